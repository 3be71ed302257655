#pragma once
// Named series of the multi-line and area charts, paired by position with
// `series_names`. Without names every series keeps an empty name; a series
// past the last name is named "S<i+1>" rather than dropped.
#include <cstdint>
#include <optional>
#include <span>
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

// Series past the page door's allowance (draw_allowance.hpp). Those that are
// parts of a whole (a stack's) fold: the least into one "Other (N items)" of
// their sums at each item (of their positive parts, where only those
// stack), drawn last; others are drawn as a sample holding the least and
// greatest value. Each drawn series keeps the colour it has in the whole.
enum class SeriesWhole { sample, sums, positive_sums };
struct ThinnedSeries {
  std::vector<NamedSeries> series;
  std::vector<std::uint32_t> palette;
  std::vector<std::size_t> rows;  // the whole's series drawn as themselves, in order
  bool folded = false;            // the last is the folded ones' sums
};
// Absent where every series fits the allowance; says what each became.
std::optional<ThinnedSeries> thin_named_series(std::span<const NamedSeries> series,
                                               std::span<const std::uint32_t> palette, SeriesWhole whole,
                                               std::size_t keep);

}  // namespace korv::plot
