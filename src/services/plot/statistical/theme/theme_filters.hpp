#pragma once
// The two SVG filters of each theme effect: the shape filter of every data
// mark but bars, and the bar filter of rect marks.
#include <string>
#include <string_view>

#include "services/plot/statistical/theme/theme_effect.hpp"
#include "services/plot/statistical/theme/theme_groups.hpp"

namespace korv::plot::theme {

// The least share of a mark's box past each side (across, down) the filter
// regions hold, so that what a filter paints past a small mark is not cut
// at a square; the regions hold at least their own shares, at most
// kMostMargin (or, fitted, these shares, as few as kLeastFit, as many as
// kMostMargin: a small group of marks needs as much as a mark).
struct RegionMargin {
  double x = 0, y = 0;
  // the regions hold these shares exactly (a group's box is large: its own
  // share of it would paint far past what the filter reaches), or their own
  // share where one is below 0 (a group of marks of no extent)
  bool fit = false;
};

// Appends <filter id='shape_id'>...</filter><filter id='bar_id'>...</filter>;
// nothing for ThemeEffect::None.
void append_theme_filters(std::string& out, ThemeEffect effect, std::string_view shape_id, std::string_view bar_id,
                          RegionMargin least = {});

// What the heavier of the effect's two filters costs a mark, read from the
// filters themselves: their primitives, and their blurs and offsets with the
// effect's mark tail as the reach; none for ThemeEffect::None.
FilterCost filter_cost(ThemeEffect effect);

// What the heaviest of these filters (their text) costs a mark: its
// primitives, and its blurs and offsets as the spread and the reach; `share`
// is the least share of a mark's box the regions hold past each side.
FilterCost read_filter_cost(std::string_view filters, double share);

}  // namespace korv::plot::theme
