#pragma once
// Named series of the multi-line and area charts, paired by position with
// `series_names`. Without names every series keeps an empty name; a series
// past the last name is named "S<i+1>" rather than dropped.
#include <optional>
#include <string>
#include <vector>

#include "services/plot/statistical/bar/bar_series.hpp"

namespace korv::plot {

std::vector<NamedSeries> pair_series_names(std::optional<std::vector<std::vector<double>>>& rows,
                                           const std::optional<std::vector<std::string>>& names);

}  // namespace korv::plot
