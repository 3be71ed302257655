#pragma once
// Readers that chart builders and page finishers call on the options record
// after the chart input has been parsed: hover slots and palette. The
// orientation test is ChartOptions::is_horizontal; escaping is text::html_escape.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "services/plot/chart_input/parse/chart_options.hpp"
#include "services/plot/html/hover/hover_slot.hpp"

namespace korv::plot {

// Slots of the option `hover_json`; empty on any problem with it.
std::vector<HoverSlot> parse_hover_slots(const ChartOptions& options);

// The chart's own palette when it holds a colour, else the calling thread's.
std::vector<std::uint32_t> resolve_palette(const ChartOptions& options);

}  // namespace korv::plot
