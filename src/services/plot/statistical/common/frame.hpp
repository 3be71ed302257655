#pragma once
// The SVG document of one statistical chart: the frame a renderer writes
// into, the svg opening and title, and the two closers that finish the page.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "services/plot/html/hover/hover_slot.hpp"
#include "services/plot/html/hover/page.hpp"

namespace korv::plot {

struct PlotFrame {
  std::string out;            // usually starts with the page head
  std::uint64_t chart_id = 0;  // the id passed to the page head writer
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::int32_t left = 0;  // plot rectangle
  std::int32_t top = 0;
  std::int32_t plot_width = 0;
  std::int32_t plot_height = 0;
  std::size_t head_bytes = 0;  // the page head ahead of the SVG (open_svg_in_page)
  std::string hover_json{};    // the tail's hover data (open_svg_in_page)
  // Marks the page's own script makes (they are not in its text): counted
  // with those of the text for drawing the page still.
  std::size_t script_marks = 0;
};

inline constexpr std::string_view SVG_NS = "http://www.w3.org/2000/svg";

// 32-bit sums of coordinates wrap instead of overflowing.
constexpr std::int32_t add32(std::int32_t a, std::int32_t b) noexcept {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}
// Differences wrap the same way, so a saturated INT32_MIN is never negated.
constexpr std::int32_t sub32(std::int32_t a, std::int32_t b) noexcept {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) - static_cast<std::uint32_t>(b));
}

// ` x=".." y=".." width=".." height=".."` in two decimals, unclamped; the raw
// form (see text::Room) writes at most kRectAttrsMost bytes.
void write_rect_attrs(std::string& out, double x, double y, double w, double h);
inline constexpr std::size_t kRectAttrsMost = 128;
char* write_rect_attrs(char* p, double x, double y, double w, double h) noexcept;

// svg start tag and the zk-bg rectangle.
void write_svg_open(std::string& out, std::int32_t width, std::int32_t height);
// The same with the plot rectangle in data-zk, for charts with axes.
void write_svg_open_plot_area(std::string& out, std::int32_t width, std::int32_t height, std::int32_t left,
                              std::int32_t top, std::int32_t plot_width, std::int32_t plot_height);
// Accessible name, and the visible title when it is not empty.
void write_svg_title(std::string& out, std::string_view title, std::int32_t x, std::int32_t y);
// The visible title text centred at (x, y), kept inside the svg being
// written (the width its opener noted): moved inward where it would pass an
// edge, and where the svg is narrower than the title, cut with an ellipsis
// and whole in the text's own title element. Bold, at font_px.
void write_title_text(std::string& out, std::string_view title, std::int32_t x, std::int32_t y,
                      std::int32_t font_px = 15);

// Ends the SVG and appends the page tail with the frame's chart id; kv_keys
// as for write_page_tail.
std::string close_svg_with_tail(PlotFrame&& frame, std::string_view hover_json, html::KvKeys kv_keys = {});
// A frame whose buffer holds the page head with a new chart id and room for
// the SVG, the hover data and the tail: the renderer writes its SVG after the
// head and close_svg_with_tail ends the page, so that the SVG is never copied
// into a page. Same bytes as write_chart_page around the same SVG.
PlotFrame open_svg_page(std::string_view title, std::size_t svg_bytes, std::size_t hover_bytes);
// For renderers that learn their page's id only when they end it: the buffer
// starts with the page head written with the id the next page will take, and
// the renderer writes its SVG after it (hover_json is kept in the frame for
// the tail; a renderer that builds it later sets it and counts it in
// svg_bytes). close_svg_in_page takes the id then, as write_chart_page does,
// mends the head's id when another page took that one meanwhile, and ends the
// page in place: the SVG is never copied into a page, and the bytes are those
// write_chart_page writes around the same SVG with the id taken at the close. Edits to the head before the close keep
// head_bytes at the head's end.
PlotFrame open_svg_in_page(std::string_view title, std::size_t svg_bytes, std::string hover_json = {},
                           bool responsive = true);
std::string close_svg_in_page(PlotFrame&& frame, html::KvKeys kv_keys = {});
// The same close for a body that is not one SVG: nothing is appended to it.
std::string close_body_in_page(PlotFrame&& frame, html::KvKeys kv_keys = {});

}  // namespace korv::plot
