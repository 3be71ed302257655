#pragma once
// Named value series of the multi-series bar charts and their reader.
#include <cstddef>
#include <string>
#include <vector>

#include "services/plot/chart_input/parse/chart_data.hpp"
#include "services/plot/chart_input/parse/chart_options.hpp"

namespace korv::plot {

// Value i belongs to category i; a series may be shorter or longer than the
// category list.
struct BarSeries {
  std::string name;
  std::vector<double> values;
};
using NamedSeries = BarSeries;

// Data `series` rows when present (names from `series_names`, else "S<i+1>"),
// else `values` cut into one block of label_count per series name, padded
// with zeros. Never fails.
std::vector<BarSeries> bar_series_from_input(const ChartData& data, const ChartOptions& options,
                                             std::size_t label_count);

}  // namespace korv::plot
