#pragma once
// Pages embedded as iframe srcdoc documents: the size a page asks for, the
// notebook frame of one page and the grid page of several.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace korv::pages {

struct PageSize {
  std::uint32_t width;
  std::uint32_t height;
  bool operator==(const PageSize&) const = default;
};

// From the first "<svg" through the end of the last "</svg>"; absent when
// either is missing or the last end comes before the first start.
std::optional<std::string_view> extract_svg(std::string_view page);

// The SVG part `svg` (a span of `page`) as a picture of its own: the page's
// style rules for the chart's own classes (".zk-bg{fill:...}" gives the
// background, ".zk-ttl{...}" the title) come with it in a style element
// first inside the svg, since outside the page nothing else would apply them.
std::string standalone_svg(std::string_view page, std::string_view svg);

// The first `name="` value that is an unsigned integer in 150..cap, else dflt.
std::uint32_t page_size_attr(std::string_view page, std::string_view name, std::uint32_t cap, std::uint32_t dflt);
PageSize chart_size(std::string_view page);

// "&" then the double quote, for a double-quoted attribute value.
void push_attr_escaped(std::string& out, std::string_view s);
// The length of s so escaped.
std::size_t attr_escaped_size(std::string_view s);

std::string notebook_iframe(std::string_view page);
void append_notebook_iframe(std::string& out, std::string_view page);

std::string grid_page(const std::vector<std::string_view>& pages, std::uint32_t cols,
                      const std::optional<std::string_view>& title, std::uint32_t gap, std::string_view background);

}  // namespace korv::pages
