#pragma once
// One tooltip record per hover index; marks carry the index in data-idx.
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
};

}  // namespace korv::plot
