#pragma once
// The default bar chart (vertical, or horizontal by the orientation option)
// and the default horizontal-bar chart: chart builders of the call registry.
#include <string>
#include <string_view>

namespace korv::plot {

void build_bar_chart(std::string_view json, std::string& out);
void build_hbar(std::string_view json, std::string& out);

}  // namespace korv::plot
