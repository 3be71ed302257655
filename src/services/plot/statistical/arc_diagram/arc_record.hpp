#pragma once
// The arc diagram's input record, variant flags and renderer.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "services/plot/html/hover/hover_slot.hpp"

namespace korv::plot {

// Borrows every list but the hover slots from the builder.
struct ArcInput {
  std::string_view title;
  std::vector<HoverSlot> hover_slots;
  std::span<const std::string> labels;
  std::span<const std::int32_t> edges_i;
  std::span<const std::int32_t> edges_j;
  std::span<const double> edges_w;
  std::span<const std::uint32_t> palette;
  double node_radius = 7.0;
  std::int32_t width = 900;
  std::int32_t height = 400;
  // The earlier build's page form: no root role, a light baseline, one edge opacity.
  bool earlier_form = false;
};

// The whole page, or an empty text when there is no label.
std::string render_arc_diagram(const ArcInput& in, bool bilateral, bool weighted, bool directed, bool minimal);

}  // namespace korv::plot
