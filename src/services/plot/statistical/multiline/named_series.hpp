#pragma once
// Named series of the multi-line and area charts, paired by position with
// `series_names`. Without names every series keeps an empty name; a series
// past the last name is named "S<i+1>" rather than dropped.
#include <optional>
#include <string>
#include <vector>

#include "services/plot/chart_input/parse/chart_input.hpp"
#include "services/plot/html/hover/hover_slot.hpp"
#include "services/plot/statistical/bar/bar_series.hpp"

namespace korv::plot {

std::vector<NamedSeries> pair_series_names(std::optional<std::vector<std::vector<double>>>& rows,
                                           const std::optional<std::vector<std::string>>& names);

// The x labels (`x_labels`, else `labels`), named series and tooltips of a
// multi-series payload, moved out of it and thinned together by `max_points`:
// the tooltip grid follows its points when the labels cover every point.
struct SeriesGrid {
  std::vector<std::string> labels;
  std::vector<NamedSeries> series;
  std::vector<HoverSlot> hover;
};
SeriesGrid take_series_grid(All& all);

}  // namespace korv::plot
