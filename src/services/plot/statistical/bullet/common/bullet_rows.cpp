/*
 * Turns a BulletSpec into lists in drawing order plus the pixel layout, and works out the scale of
 * a row. One sort order is applied to each list, so index i means the same bullet throughout, and
 * short optional lists are padded with 0 so that rows can index them without a size check.
 */
#include <algorithm>
#include <cmath>

#include "services/plot/statistical/bullet/bullet_record.hpp"
#include "services/plot/statistical/bullet/common/bullet_pieces.hpp"
#include "services/plot/statistical/common/collect.hpp"
#include "services/plot/statistical/common/sorting.hpp"
#include "services/plot/statistical/common/missing.hpp"

namespace korv::plot {
namespace {

std::vector<double> gather_or_zero(std::span<const std::size_t> order, const std::vector<double>& source) {
  std::vector<double> out;
  out.reserve(order.size());
  // A missing target, maximum, range or comparison is none, as a short list's end.
  for (std::size_t i : order) out.push_back(i < source.size() ? present_or(source[i], 0.0) : 0.0);
  return out;
}

}  // namespace

std::optional<BulletRows> build_bullet_rows(const BulletSpec& spec) {
  const std::size_t n = std::min(spec.labels.size(), spec.values.size());
  if (n == 0) return std::nullopt;
  const std::vector<std::size_t> order = sort_order(n, spec.values, spec.labels, spec.sort);

  BulletRows rows;
  rows.count = n;
  rows.labels = gather_labels(order, spec.labels);
  rows.values.reserve(n);
  for (std::size_t i : order) rows.values.push_back(spec.values[i]);
  rows.targets = gather_or_zero(order, spec.targets);
  rows.max_vals = gather_or_zero(order, spec.max_vals);
  rows.ranges = gather_or_zero(order, spec.ranges);
  rows.comparisons = gather_or_zero(order, spec.comparisons);

  // Sizes from the row count are computed in 64 bits and saturated.
  const std::int64_t wanted = static_cast<std::int64_t>(std::min<std::size_t>(n, INT32_MAX)) * 50 + 60;
  // The spec's height is a minimum: ten rows want 560 px, so 400 grows to 560, and without a title
  // each row gets (560 - 20 - 20) / 10 = 52 px.
  rows.height = bullet_sat(std::max<std::int64_t>(wanted, spec.height));
  rows.left = 130;
  rows.top = spec.title.empty() ? 20 : 46;
  rows.row_height = bullet_sat((static_cast<std::int64_t>(rows.height) - rows.top - 20) / static_cast<std::int64_t>(n));
  rows.plot_width = bullet_sat(static_cast<std::int64_t>(spec.width) - 160);
  return rows;
}

double bullet_scale_max(const BulletRows& rows, std::size_t i) noexcept {
  if (rows.max_vals[i] > 0.0) return rows.max_vals[i];
  double top = NAN;
  for (double v : {rows.values[i], rows.targets[i], rows.comparisons[i]})
    if (is_present(v) && (std::isnan(top) || v > top)) top = v;
  if (std::isnan(top)) return 1.0;
  // A value of 60 with a target of 90 gives a scale of 108. The floor of 1.0 keeps the scale above
  // 0 for the callers that divide by it.
  return std::max(1.0, 1.2 * top);
}

}  // namespace korv::plot
