#pragma once
// The grouped and stacked bar commands: chart builders of the call registry.
#include <string>
#include <string_view>
#include <vector>

#include "services/plot/statistical/bar/bar_series.hpp"

namespace korv::plot {

void build_grouped_bar(std::string_view json, std::string& out);
void build_stacked_bar(std::string_view json, std::string& out);

// The flat `values` read in blocks of label_count per series: one series per
// name when names are given, else ceil(V / L) unnamed ones; short blocks are
// padded with zeros.
std::vector<BarSeries> command_series(const std::vector<std::string>* names, const std::vector<double>* values,
                                      std::size_t label_count);

}  // namespace korv::plot
