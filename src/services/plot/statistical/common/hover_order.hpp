#pragma once
// Hover slots that follow their marks when a renderer draws its items in
// another order than they were given.
#include <cstddef>
#include <span>
#include <vector>

#include "services/plot/html/hover/hover_slot.hpp"

namespace korv::plot {

// Hover slots in drawing order: slot k belongs to the mark of item order[k].
// Items with no slot of their own before the last slotted one get a slot
// built by `fill` so that later slots keep their places. An unmoved order
// keeps the list as given.
template <class Fill>
std::vector<HoverSlot> hover_in_order(const std::vector<HoverSlot>& hover, std::span<const std::size_t> order,
                                      Fill fill) {
  bool moved = false;
  for (std::size_t k = 0; k < order.size() && !moved; ++k) moved = order[k] != k;
  if (!moved) return hover;
  std::vector<HoverSlot> out;
  if (hover.empty()) return out;
  std::size_t last = 0;
  bool any = false;
  for (std::size_t k = 0; k < order.size(); ++k)
    if (order[k] < hover.size()) last = k, any = true;
  if (!any) return out;
  out.reserve(last + 1);
  for (std::size_t k = 0; k <= last; ++k) out.push_back(order[k] < hover.size() ? hover[order[k]] : fill(k));
  return out;
}

}  // namespace korv::plot
