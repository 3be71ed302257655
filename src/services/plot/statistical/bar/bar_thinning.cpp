// Past its page's budget a bar chart's lists are thinned before they are
// drawn, every number the page writes staying the whole data's: bars along
// an axis keep each pixel column's first, last, least and greatest (so the
// value axis and the series' span are the whole's), series past the
// allowance fold into one "Other (N items)" series of their sums (so every
// stack keeps its total and every share its whole), marimekko columns fold
// as parts of their whole, a distribution's groups pool into one.
#include "services/plot/statistical/bar/bar_thinning.hpp"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>
#include <numeric>
#include <span>

#include "services/common/compensated_sum.hpp"
#include "services/plot/statistical/bar/bar_catalog.hpp"
#include "services/plot/statistical/bar/bar_renderers.hpp"
#include "services/plot/statistical/common/draw_allowance.hpp"
#include "services/plot/statistical/common/first_seen.hpp"
#include "services/plot/statistical/common/legend.hpp"
#include "services/plot/statistical/common/missing.hpp"
#include "services/plot/statistical/common/small_marks.hpp"
#include "services/plot/statistical/common/sorting.hpp"
#include "services/plot/statistical/common/value_span.hpp"

namespace korv::plot {
namespace {

constexpr double kMissing = std::numeric_limits<double>::quiet_NaN();

// The pixels the categories share along their axis: across the plot, down
// it where bars lie along rows, round the ring of a circular chart.
double category_pixels(const BarRenderInput& in) {
  const double w = std::max(in.width, 0), h = std::max(in.height, 0);
  double px;
  switch (in.variant) {
    case BAR_CIRCULAR:
    case BAR_CIRCULAR_GROUPED: px = 2.0 * 3.141592653589793 * 0.42 * std::min(w, h); break;
    case BAR_HORIZONTAL:
    case BAR_DIVERGING:
    case BAR_POPULATION_PYRAMID: px = h - 90; break;
    default: px = in.orientation == 'h' && in.variant <= BAR_STACKED ? h - 90 : w - 100; break;
  }
  return std::max(px, 40.0);
}

// Every list that runs beside the categories, at the planned ones.
void gather_categories(BarRenderInput& in, std::span<const std::size_t> kept, std::size_t n) {
  in.labels = gather_kept(kept, std::move(in.labels));
  in.category_labels = gather_kept(kept, std::move(in.category_labels));
  if (in.values.size() >= n) in.values = gather_kept(kept, std::move(in.values));
  if (in.color_groups.size() >= n) in.color_groups = gather_kept(kept, std::move(in.color_groups));
  if (in.widths.size() >= n) in.widths = gather_kept(kept, std::move(in.widths));
  if (in.super_categories.size() >= n) in.super_categories = gather_kept(kept, std::move(in.super_categories));
}

// Hover slots of a grid of categories by series (category c's series s at
// c * series + s): those of the kept, the folded series' slot named for it.
std::vector<HoverSlot> gathered_grid_slots(std::vector<HoverSlot>&& hover, std::size_t series,
                                           std::span<const std::size_t> kept_categories,
                                           std::span<const std::size_t> kept_series, const std::string* other) {
  std::vector<HoverSlot> out;
  if (hover.empty() || series == 0) return out;
  out.reserve(kept_categories.size() * (kept_series.size() + (other ? 1 : 0)));
  for (std::size_t c : kept_categories) {
    for (std::size_t s : kept_series) {
      const std::size_t at = c * series + s;
      if (at >= hover.size()) return out;
      out.push_back(std::move(hover[at]));
    }
    if (other) out.push_back(HoverSlot{*other, {}});
  }
  return out;
}

// The order the variant draws its bars in: sorted by its word, sectors of
// a circular chart by group; nothing where it is the input's.
std::vector<std::size_t> drawn_order(const BarRenderInput& in, std::size_t n) {
  if (in.variant == BAR_CIRCULAR_GROUPED && in.color_groups.size() == n) {
    // sectors by group, in the order the groups are first seen
    std::vector<std::size_t> order(n), group(n);
    std::iota(order.begin(), order.end(), std::size_t{0});
    FirstSeen seen;
    for (std::size_t i = 0; i < n; ++i) group[i] = seen.add(in.color_groups[i]).first;
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return group[a] < group[b]; });
    return order;
  }
  const bool sorts =
      !bar_styled(in) && (in.variant == BAR_BASIC || in.variant == BAR_HORIZONTAL || in.variant == BAR_DIVERGING);
  if (!sorts || in.sort_order.empty() || in.sort_order == "none") return {};
  return sort_order(n, in.values, in.labels, in.sort_order);
}

// Bars beside their labels, along an axis: each pixel column's first, last,
// least and greatest, in the order they are drawn.
void decimate_bars(BarRenderInput& in, std::size_t keep) {
  const std::size_t n = std::min(in.labels.size(), in.values.size());
  const std::span<const double> values = std::span<const double>(in.values).first(n);
  std::vector<std::size_t> kept = plan_pixel_columns(n, category_pixels(in), keep, values);
  if (kept.size() >= n) return note_thinned(n, n, "bars", kDecimateForm);
  note_whole_values(values);
  const std::vector<std::size_t> order = drawn_order(in, n);
  if (!order.empty()) {
    // the lists in the order drawn, which then needs no sorting
    if (in.hover.size() >= n) in.hover = gather_kept(order, std::move(in.hover));
    gather_categories(in, order, n);
    in.sort_order = "none";
    kept = plan_pixel_columns(n, category_pixels(in), keep, std::span<const double>(in.values).first(n));
  }
  if (in.color_groups.size() >= n) {
    // Each colour group's first bar is kept, so the groups are numbered,
    // coloured and listed as the whole page numbers them (a group first
    // seen among the kept bars alone would take another's colour).
    std::vector<std::size_t> firsts;
    FirstSeen seen;
    for (std::size_t i = 0; i < n && firsts.size() < keep / 4; ++i)
      if (seen.add(in.color_groups[i]).second) firsts.push_back(i);
    kept = plan_pixel_columns(n, category_pixels(in), keep - firsts.size(),
                              std::span<const double>(in.values).first(n));
    std::vector<std::size_t> merged;
    merged.reserve(kept.size() + firsts.size());
    std::set_union(kept.begin(), kept.end(), firsts.begin(), firsts.end(), std::back_inserter(merged));
    kept = std::move(merged);
  }
  // the items a method marks are drawn: the whole's greatest, as many as
  // ranks are badged, and where a share threshold falls at each whole percent
  const WholeMarks marks = whole_marks(std::span<const double>(in.values).first(n));
  {
    std::vector<std::size_t> marked = marks.greatest, merged;
    marked.insert(marked.end(), marks.share_cuts.begin(), marks.share_cuts.end());
    std::sort(marked.begin(), marked.end());
    marked.erase(std::unique(marked.begin(), marked.end()), marked.end());
    merged.reserve(kept.size() + marked.size());
    std::set_union(kept.begin(), kept.end(), marked.begin(), marked.end(), std::back_inserter(merged));
    kept = std::move(merged);
  }
  // a bar coloured by its place keeps its own colour (a theme's styled bars
  // take their own palette)
  if (in.color_hex == 0 && in.color_groups.size() < n && !bar_styled(in)) {
    std::vector<std::uint32_t> palette;
    palette.reserve(kept.size());
    for (std::size_t i : kept) palette.push_back(series_colour(in.palette, order.empty() ? i : order[i]));
    in.palette = std::move(palette);
  }
  note_whole_running(std::span<const double>(in.values).first(n), kept, marks.share_cuts);
  in.hover = gather_kept(kept, std::move(in.hover));
  gather_categories(in, kept, n);
  note_thinned(kept.size(), n, "bars", kDecimateForm);
}

// Series past the allowance: the least of them (by the magnitude of their
// values) fold into one series of their sums, each kept series its colour.
void fold_series(BarRenderInput& in, std::size_t keep, std::size_t categories) {
  const std::size_t s_count = in.series.size();
  std::vector<double> weights(s_count, 0.0);
  for (std::size_t s = 0; s < s_count; ++s) {
    CompensatedSum w;
    for (double v : in.series[s].values)
      if (is_present(v)) w += std::fabs(v);
    // a series of zeros is still a series
    weights[s] = w.value() > 0 ? w.value() : std::numeric_limits<double>::min();
  }
  const FoldPlan plan = plan_fold(weights, keep);
  if (!plan.folds()) return note_thinned(s_count, s_count, "series", kFoldForm);
  BarSeries other;
  other.name = other_label(plan.folded.size());
  std::size_t longest = 0;
  for (std::size_t s : plan.folded) longest = std::max(longest, in.series[s].values.size());
  other.values.assign(longest, kMissing);
  for (std::size_t c = 0; c < longest; ++c) {
    CompensatedSum sum;
    bool any = false;
    for (std::size_t s : plan.folded) {
      const std::vector<double>& v = in.series[s].values;
      if (c < v.size() && is_present(v[c])) {
        sum += v[c];
        any = true;
      }
    }
    if (any) other.values[c] = sum.value();
  }
  std::vector<std::uint32_t> palette;
  for (std::size_t s : plan.kept) palette.push_back(series_colour(in.palette, s));
  palette.push_back(kMergedMarkColour);
  if (in.offset_groups.size() >= s_count) {
    in.offset_groups = gather_kept(plan.kept, std::move(in.offset_groups));
    in.offset_groups.push_back(other.name);
  }
  in.hover = gathered_grid_slots(std::move(in.hover), s_count, [&] {
    std::vector<std::size_t> all(categories);
    std::iota(all.begin(), all.end(), std::size_t{0});
    return all;
  }(), plan.kept, &other.name);
  in.series = gather_kept(plan.kept, std::move(in.series));
  in.series.push_back(std::move(other));
  in.palette = std::move(palette);
  note_thinned(plan.kept.size(), s_count, "series", kFoldForm);
}

// Categories along the axis: each pixel column's first and last, and those
// of its least and greatest stack either side of 0 and single bar.
void decimate_categories(BarRenderInput& in, std::size_t keep) {
  const std::size_t n = in.category_labels.size(), s_count = in.series.size();
  std::vector<double> up(n, kMissing), down(n, kMissing), high(n, kMissing), low(n, kMissing);
  for (const BarSeries& s : in.series)
    for (std::size_t c = 0; c < n && c < s.values.size(); ++c) {
      const double v = s.values[c];
      if (!is_present(v)) continue;
      if (v >= 0) up[c] = is_present(up[c]) ? up[c] + v : v;
      else down[c] = is_present(down[c]) ? down[c] + v : v;
      if (!(v <= high[c])) high[c] = v;
      if (!(v >= low[c])) low[c] = v;
    }
  const std::span<const double> keys[] = {up, down, high, low};
  const std::vector<std::size_t> kept = plan_pixel_columns(n, category_pixels(in), keep, keys);
  if (kept.size() >= n) return note_thinned(n, n, "categories", kDecimateForm);
  std::vector<std::size_t> series(s_count);
  std::iota(series.begin(), series.end(), std::size_t{0});
  in.hover = in.variant == BAR_POPULATION_PYRAMID ? gathered_grid_slots(std::move(in.hover), 2, kept, {{0, 1}}, nullptr)
                                                  : gathered_grid_slots(std::move(in.hover), s_count, kept, series, nullptr);
  for (BarSeries& s : in.series) {
    std::vector<double> v;
    v.reserve(kept.size());
    for (std::size_t c : kept) v.push_back(c < s.values.size() ? s.values[c] : kMissing);
    s.values = std::move(v);
  }
  gather_categories(in, kept, n);
  note_thinned(kept.size(), n, "categories", kDecimateForm);
}

// A marimekko's columns are parts of its whole: the least fold into one
// column of their sums and weights, so every column's width is its share.
void fold_columns(BarRenderInput& in, std::size_t keep) {
  const std::size_t n = in.category_labels.size();
  std::vector<double> totals(n, 0.0);
  for (const BarSeries& s : in.series)
    for (std::size_t c = 0; c < n && c < s.values.size(); ++c)
      if (is_present(s.values[c]) && s.values[c] > 0) totals[c] += s.values[c];
  const bool weighted = in.widths.size() == n;
  const FoldPlan plan = plan_fold(weighted ? std::span<const double>(in.widths) : std::span<const double>(totals), keep);
  if (!plan.folds()) return note_thinned(n, n, "columns", kFoldForm);
  const std::string name = other_label(plan.folded.size());
  for (BarSeries& s : in.series) {
    CompensatedSum sum;
    bool any = false;
    for (std::size_t c : plan.folded)
      if (c < s.values.size() && is_present(s.values[c]) && s.values[c] > 0) {
        sum += s.values[c];
        any = true;
      }
    std::vector<double> v;
    v.reserve(plan.kept.size() + 1);
    for (std::size_t c : plan.kept) v.push_back(c < s.values.size() ? s.values[c] : kMissing);
    v.push_back(any ? sum.value() : kMissing);
    s.values = std::move(v);
  }
  // an unweighted column weighs 1: the folded ones as many as they are
  double folded_weight = double(plan.folded.size());
  if (weighted) {
    CompensatedSum w;
    for (std::size_t c : plan.folded) w += present_or(in.widths[c], 1.0);
    folded_weight = w.value();
  }
  gather_categories(in, plan.kept, n);
  in.labels.push_back(name);
  in.category_labels.push_back(name);
  in.widths.resize(in.category_labels.size() - 1, 1.0);
  in.widths.push_back(folded_weight);
  note_thinned(plan.kept.size(), n, "columns", kFoldForm);
}

// A distribution draws a box a group: the groups of fewest values pool into
// one, whose statistics are of all of theirs.
void fold_groups(BarRenderInput& in, std::size_t keep) {
  const std::size_t n = std::min(in.category_labels.size(), in.series.size());
  std::vector<double> counts(n);
  for (std::size_t i = 0; i < n; ++i) counts[i] = double(count_present(in.series[i].values));
  const FoldPlan plan = plan_fold(counts, keep);
  if (!plan.folds()) return note_thinned(n, n, "groups", kFoldForm);
  BarSeries pooled;
  pooled.name = other_label(plan.folded.size());
  for (std::size_t i : plan.folded)
    pooled.values.insert(pooled.values.end(), in.series[i].values.begin(), in.series[i].values.end());
  in.hover = gather_kept(plan.kept, std::move(in.hover));
  in.series = gather_kept(plan.kept, std::move(in.series));
  in.series.push_back(std::move(pooled));
  gather_categories(in, plan.kept, n);
  in.labels.push_back(in.series.back().name);
  in.category_labels.push_back(in.series.back().name);
  note_thinned(plan.kept.size(), n, "groups", kFoldForm);
}

}  // namespace

void thin_bar_input(BarRenderInput& in) {
  const std::size_t keep = draw_allowance();
  if (keep == kNoAllowance) return;
  // the pictogram thins its icons itself, from the unit all its values fit
  if (in.variant == BAR_PICTOGRAM && !bar_draws_series(in)) return;
  if (!bar_draws_series(in)) {
    decimate_bars(in, keep);
    return;
  }
  if (in.variant == BAR_DISTRIBUTION) {
    fold_groups(in, keep);
    return;
  }
  // what a mean or median line reads: every value of every series
  std::vector<double> all;
  for (const BarSeries& s : in.series)
    all.insert(all.end(), s.values.begin(), s.values.begin() + std::ptrdiff_t(std::min(s.values.size(),
                                                                                       in.category_labels.size())));
  const std::size_t categories = in.category_labels.size();
  if (in.variant != BAR_POPULATION_PYRAMID) fold_series(in, keep, categories);
  if (in.variant == BAR_MARIMEKKO) {
    fold_columns(in, keep);
  } else {
    decimate_categories(in, keep);
  }
  if (!all.empty()) note_whole_values(all);
}

}  // namespace korv::plot
