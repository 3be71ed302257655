#pragma once
// The parallel categories diagram's input record and renderer.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace korv::plot {

struct ParcatsInput {
  std::string_view title;
  std::uint64_t axes = 0;
  std::span<const std::vector<std::string>> rows;
  std::span<const std::uint32_t> palette;
  std::int32_t width = 900;
  std::int32_t height = 520;
  std::int32_t bar_width = 90;
  std::int32_t bar_gap = 4;
};

// The whole page, or an empty text when there is nothing to draw.
std::string render_parcats(const ParcatsInput& in, bool highlight);

}  // namespace korv::plot
