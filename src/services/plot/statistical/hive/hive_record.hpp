#pragma once
// The hive plot's input record and renderer.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "services/plot/html/hover/hover_slot.hpp"

namespace korv::plot {

// Borrows every list but the hover slots from the builder.
struct HiveInput {
  std::string_view title;
  std::vector<HoverSlot> hover;
  std::span<const std::string> axes;
  std::span<const std::string> labels;
  std::span<const std::string> categories;
  std::span<const double> values;
  std::span<const std::int32_t> sources;
  std::span<const std::int32_t> targets;
  std::span<const double> weights;
  std::span<const std::uint32_t> palette;
  double inner_r = 40.0;
  double outer_r = 242.0;
  std::int32_t width = 620;
  std::int32_t height = 580;
};

// The whole page, or an empty text when there is no axis.
std::string render_hive(const HiveInput& in, bool curved, bool weighted, bool directed, bool minimal);

}  // namespace korv::plot
