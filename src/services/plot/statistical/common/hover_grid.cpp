/*
 * Rebuilds a row-major list of tooltip slots by moving the wanted ones into a new vector, then
 * appends whatever follows the grid in its old order.
 */
#include "services/plot/statistical/common/hover_grid.hpp"

#include "services/plot/statistical/common/reserve.hpp"

namespace korv::plot {

std::vector<HoverSlot> thin_grid_hover(std::vector<HoverSlot> hover, std::size_t rows, std::size_t old_n,
                                       std::span<const std::size_t> kept) {
  const std::size_t grid = sat_mul(rows, old_n);
  if (rows == 0 || old_n == 0 || hover.size() < grid) return hover;
  std::vector<HoverSlot> out;
  out.reserve(sat_mul(rows, kept.size()) + (hover.size() - grid));
  // With 2 rows, old_n 3 and kept {0, 2}, this takes slots 0, 2, 3 and 5.
  for (std::size_t r = 0; r < rows; ++r)
    for (std::size_t j : kept)
      if (j < old_n) out.push_back(std::move(hover[r * old_n + j]));
  for (std::size_t k = grid; k < hover.size(); ++k) out.push_back(std::move(hover[k]));
  return out;
}

std::vector<HoverSlot> permute_grid_hover(std::vector<HoverSlot> hover, std::span<const std::size_t> order,
                                          std::size_t n) {
  const std::size_t rows = order.size();
  const std::size_t grid = sat_mul(rows, n);
  if (rows == 0 || n == 0 || hover.size() < grid) return hover;
  std::vector<HoverSlot> out;
  out.reserve(hover.size());
  // order must name each row once, since slots are moved out and a repeated row would yield
  // moved-from ones. With order {1, 0} and n 2 the slots leave as 2, 3, 0, 1.
  for (std::size_t r = 0; r < rows; ++r)
    for (std::size_t j = 0; j < n; ++j) out.push_back(std::move(hover[order[r] * n + j]));
  for (std::size_t k = grid; k < hover.size(); ++k) out.push_back(std::move(hover[k]));
  return out;
}

}  // namespace korv::plot
