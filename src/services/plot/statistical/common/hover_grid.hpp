#pragma once
// Tooltip slots laid out as a grid: slot r * n + j belongs to point j of row
// r (a series or a band). When a renderer thins the points or reorders the
// rows, these keep the slots with the marks they describe. A list too short
// to cover the grid has no such layout and comes back unchanged.
#include <cstddef>
#include <span>
#include <vector>

#include "services/plot/html/hover/hover_slot.hpp"

namespace korv::plot {

// Points thinned from old_n to kept.size() (kept: old positions in order).
std::vector<HoverSlot> thin_grid_hover(std::vector<HoverSlot> hover, std::size_t rows, std::size_t old_n,
                                       std::span<const std::size_t> kept);

// Rows reordered: row r of the result is row order[r] of the input.
std::vector<HoverSlot> permute_grid_hover(std::vector<HoverSlot> hover, std::span<const std::size_t> order,
                                          std::size_t n);

}  // namespace korv::plot
