#pragma once
// The sankey family's input record, variant table and renderer.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "services/registry/chart_families.hpp"
#include "services/plot/html/hover/hover_slot.hpp"

namespace korv::plot {

// Borrows every list but the hover slots from the builder.
struct SankeyInput {
  std::string_view title;
  std::vector<HoverSlot> hover;
  std::span<const std::string> labels;
  std::span<const std::int32_t> sources;
  std::span<const std::int32_t> targets;
  std::span<const double> weights;
  std::span<const std::uint32_t> palette;
  std::int32_t width = 900;
  std::int32_t height = 520;
  std::int32_t node_width = 18;
  std::int32_t node_gap = 10;
  // The earlier build: bands filled from source to target colour; no root
  // role and no band ends on the bands.
  bool gradient = false;
  bool earlier_form = false;
};

struct SankeyVariant {
  std::int32_t node_width;
  std::int32_t node_gap;
  bool minimal;
  bool sorted;
  bool gradient = false;
};

std::span<const ChartVariant> sankey_variants();
// The row of a variant word; anything unknown is basic.
SankeyVariant resolve_sankey_variant(std::string_view word) noexcept;

// The whole page, or an empty text when there is no node or no link.
std::string render_sankey(const SankeyInput& in, bool minimal, bool sorted);

}  // namespace korv::plot
