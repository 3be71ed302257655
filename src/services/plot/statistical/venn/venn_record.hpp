#pragma once
// The venn diagram's input record and renderer.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "services/plot/html/hover/hover_slot.hpp"

namespace korv::plot {

// Borrows every list but the hover slots from the builder.
struct VennInput {
  std::string_view title;
  std::vector<HoverSlot> hover;
  std::span<const std::string> labels;
  std::span<const double> values;
  std::span<const std::uint32_t> palette;
  std::int32_t width = 560;
  std::int32_t height = 420;
  bool euler = false, filled = false, minimal = false, exclusive = false;
  // The earlier build: radial-gradient circles; no root role.
  bool gradient = false;
  bool earlier_form = false;
};

struct VennCircle {
  double x = 0, y = 0, r = 0;
  std::uint64_t set = 0;
};

// The whole page, or an empty text when there is no set.
std::string render_venn(const VennInput& in);

}  // namespace korv::plot
