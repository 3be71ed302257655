#pragma once
// Room for hover data that is written after the SVG: pages reserve their
// whole size up front, and a tail that does not fit moves the page.
#include <cstddef>
#include <vector>

#include "services/plot/html/hover/hover_slot.hpp"

namespace korv::plot {

// An upper bound of html::hover_data_json(slots).size().
std::size_t hover_upper_bytes(const std::vector<HoverSlot>& slots) noexcept;

}  // namespace korv::plot
