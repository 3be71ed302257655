#pragma once
// Draws the option "annotations" as one SVG group at the end of the chart's
// last svg element.
#include <string>

#include "services/plot/chart_input/parse/chart_options.hpp"

namespace korv::plot {

// Returns the page with the annotation group added, or the page unchanged
// (no annotations, only unknown kinds, or no "</svg>"). Never fails.
std::string draw_annotations(std::string page, const ChartOptions& options);

}  // namespace korv::plot
