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
  // Drawn under a page's allowance: each set's place in the payload (its colour).
  std::span<const std::size_t> source;
};

// The colour of set i: its own place's.
std::uint32_t venn_set_colour(const VennInput& in, std::size_t i) noexcept;

struct VennCircle {
  double x = 0, y = 0, r = 0;
  std::uint64_t set = 0;
};

// The whole page, or an empty text when there is no set.
std::string render_venn(const VennInput& in);

}  // namespace korv::plot
