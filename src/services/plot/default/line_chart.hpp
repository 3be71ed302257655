#pragma once
// The default line chart: a chart builder of the call registry.
#include <span>
#include <string>
#include <string_view>

namespace korv::plot {

void build_line_chart(std::string_view json, std::string& out);
// The same page with each point at its x position on a linear axis (one
// finite position per value; see render_default_line).
void build_line_chart_at(std::string_view json, std::span<const double> positions, std::string& out);

}  // namespace korv::plot
