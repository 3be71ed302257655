#pragma once
// The default line chart: a chart builder of the call registry.
#include <string>
#include <string_view>

namespace korv::plot {

void build_line_chart(std::string_view json, std::string& out);

}  // namespace korv::plot
