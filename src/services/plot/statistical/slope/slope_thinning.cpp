// Past its page's budget a slope chart draws its rows, in the order they
// are drawn, decimated to the pixel rows of its plot: each one's first,
// last, least and greatest value in each column and change, so the value
// scale, the diverging bars' scale and the series' span are the whole's;
// the three greatest changes a highlighted chart labels are drawn, and a
// bump chart's rows keep their ranks among all rows.
#include <algorithm>
#include <array>
#include <cmath>
#include <numeric>

#include "services/plot/statistical/common/collect.hpp"
#include "services/plot/statistical/common/draw_allowance.hpp"
#include "services/plot/statistical/common/legend.hpp"
#include "services/plot/statistical/common/missing.hpp"
#include "services/plot/statistical/common/sorting.hpp"
#include "services/plot/statistical/slope/slope_record.hpp"

namespace korv::plot {
namespace {

// The rows of the three greatest changes, as the highlighted chart ranks them.
std::vector<std::size_t> greatest_changes(std::span<const double> change) {
  std::vector<std::size_t> by(change.size());
  std::iota(by.begin(), by.end(), std::size_t{0});
  const std::size_t k = std::min<std::size_t>(3, by.size());
  std::partial_sort(by.begin(), by.begin() + std::ptrdiff_t(k), by.end(), [&](std::size_t x, std::size_t y) {
    const double a = change[x], b = change[y];
    if (is_missing(a) || is_missing(b)) return is_present(a) && is_missing(b);
    return a > b || (a == b && x < y);
  });
  by.resize(k);
  return by;
}

}  // namespace

void thin_slope(SlopeRenderSpec& spec, SlopeRows& rows) {
  const std::size_t keep = draw_allowance();
  if (keep == kNoAllowance) return;
  const std::size_t n = std::min({spec.labels.size(), spec.left_values.size(), spec.right_values.size()});
  const double px = std::max(static_cast<double>(spec.height) - 86.0, 40.0);
  std::vector<double> change;
  const auto plan = [&](std::span<const double> left, std::span<const double> right) {
    change.resize(n);
    for (std::size_t i = 0; i < n; ++i) change[i] = std::fabs(right[i] - left[i]);
    const std::array<std::span<const double>, 3> keys{left.first(n), right.first(n), change};
    return plan_pixel_columns(n, px, keep, keys);
  };
  std::vector<std::size_t> kept = plan(spec.left_values, spec.right_values);
  if (kept.size() >= n) return note_thinned(n, n, "rows", kDecimateForm);
  // the rows in the order drawn, which then needs no sorting
  const std::vector<std::size_t> order = sort_order(n, spec.left_values.first(n), spec.labels.first(n), spec.sort_mode);
  rows.labels = gather_labels(order, spec.labels);
  rows.left = gather<double>(order, spec.left_values);
  rows.right = gather<double>(order, spec.right_values);
  if (spec.hover_slots.size() >= n) {
    std::vector<HoverSlot> hover;
    hover.reserve(n);
    for (std::size_t p : order) hover.push_back(std::move(spec.hover_slots[p]));
    spec.hover_slots = std::move(hover);
  }
  spec.sort_mode = "none";
  kept = plan(rows.left, rows.right);
  if (spec.variant == SLOPE_HIGHLIGHTED) {
    for (std::size_t h : greatest_changes(change)) kept.push_back(h);
    std::sort(kept.begin(), kept.end());
    kept.erase(std::unique(kept.begin(), kept.end()), kept.end());
  }
  std::vector<double> both(rows.left);
  both.insert(both.end(), rows.right.begin(), rows.right.end());
  note_whole_values(both);
  if (spec.variant == SLOPE_BUMPS) {
    spec.left_ranks = gather_kept(kept, bump_ranks(rows.left));
    spec.right_ranks = gather_kept(kept, bump_ranks(rows.right));
    spec.whole_rows = n;
  }
  // a row coloured by its place keeps its colour
  spec.palette = colours_at(spec.palette, kept);
  spec.hover_slots = gather_kept(kept, std::move(spec.hover_slots));
  rows.labels = gather_kept(kept, std::move(rows.labels));
  rows.left = gather_kept(kept, std::move(rows.left));
  rows.right = gather_kept(kept, std::move(rows.right));
  spec.labels = rows.labels;
  spec.left_values = rows.left;
  spec.right_values = rows.right;
  note_thinned(kept.size(), n, "rows", kDecimateForm);
}

}  // namespace korv::plot
