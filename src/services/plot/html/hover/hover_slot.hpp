#pragma once
// One tooltip record per hover index; marks carry the index in data-idx.
#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace korv::plot {

struct HoverSlot {
  std::string title;
  std::vector<std::pair<std::string, std::string>> kv;
  std::optional<std::string> image;
  std::optional<std::string> video;
  std::optional<std::string> html;
  // On a page with shared tip texts: the text appended to the title, and
  // whether html names shared texts by "<!--tK-->".
  std::optional<std::size_t> title_tail = {};
  bool html_refs = false;
};

}  // namespace korv::plot
