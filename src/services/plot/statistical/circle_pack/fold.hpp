#pragma once
// Circles past the draw's allowance (draw_allowance.hpp): the smallest fold
// into one grey "Other (N items)" circle of their sum among their siblings,
// so every value and share the page writes is the whole data's.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "services/plot/html/hover/hover_slot.hpp"
#include "services/plot/statistical/circle_pack/circle_pack_record.hpp"

namespace korv::plot {

// The flat ring and the bubbles: the items of greatest value kept, in their
// order, the rest one item after them (spec.folded), each kept item's
// colour its own place's (spec.source).
void fold_flat_circles(CirclePackSpec& spec);

// The colour of a flat item: its own place's, grey for the folded ones.
std::uint32_t flat_circle_colour(const CirclePackSpec& spec, std::size_t i) noexcept;

// The forest of the hierarchy variants drawn under the allowance: the kept
// nodes in node order, then a node for each group of siblings folded (their
// subtrees' aggregated sum, a leaf), each child list and the roots mapped
// onto them. The hover slots follow the kept nodes.
struct PackNodes {
  std::vector<std::string_view> labels, parents;
  std::vector<double> values, agg;
  std::vector<std::vector<std::size_t>> children;
  std::vector<std::size_t> roots;
  std::vector<HoverSlot> hover;
  std::vector<char> merged;  // by node: it stands for folded ones
  std::deque<std::string> names;
};

// Nothing where the n nodes fit the allowance. `reached`: the nodes the
// roots reach; `agg`: every node's aggregated value.
std::optional<PackNodes> fold_pack_nodes(const CirclePackSpec& spec, std::size_t n,
                                         std::span<const std::vector<std::size_t>> children,
                                         std::span<const std::size_t> roots, std::span<const double> agg,
                                         std::span<const char> reached);

}  // namespace korv::plot
