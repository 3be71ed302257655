#include "services/plot/statistical/kde/kde_density.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <numeric>
#include <string>

#include "services/common/equal_bins.hpp"
#include "services/plot/statistical/common/collect.hpp"
#include "services/plot/statistical/common/sorting.hpp"
#include "services/plot/statistical/common/value_span.hpp"

namespace korv::plot {
namespace {

constexpr double kInvSqrt2Pi = 0.3989422804014327;
// Up to this many samples every one takes part; beyond it, evenly spaced
// ranks stand for the rest, closer together than any curve can show.
constexpr std::size_t kFullSampleLimit = 10000;

}  // namespace

double kde_bandwidth(std::span<const double> samples, double bandwidth, double span) noexcept {
  if (bandwidth > 0.0) return bandwidth;
  std::size_t n = 0;
  double top = 0.0;
  for (double x : samples)
    if (std::isfinite(x)) {
      ++n;
      top = std::max(top, std::fabs(x));
    }
  if (n < 2) return 1.0;
  const double s = deviation(samples, 1);
  const double h = std::pow(static_cast<double>(n), -0.2) * (1.06 * s);
  // Equal samples (a spread within their rounding) would give a needle that
  // no grid point meets. Any other spread, however small or large, sets the
  // width: samples in tiny units draw as those in ordinary ones.
  if (!(s > rounding_span(top, top, 1.0)) || !(h > 0.0))
    return span > 0.0 && std::isfinite(span) ? span * 0.1 : 1.0;
  return std::min(h, kLargestValue);
}

std::span<const double> kde_finite(std::span<const double> all_samples, std::vector<double>& keep) {
  if (std::all_of(all_samples.begin(), all_samples.end(), [](double x) { return std::isfinite(x); }))
    return all_samples;
  keep.clear();
  for (double x : all_samples)
    if (std::isfinite(x)) keep.push_back(x);
  return keep;
}

std::span<const double> kde_sample_ranks(std::span<const double> finite, std::vector<double>& keep) {
  if (finite.size() <= kFullSampleLimit) return finite;
  std::vector<double> ranks(finite.begin(), finite.end());
  std::sort(ranks.begin(), ranks.end());
  const double n = static_cast<double>(ranks.size());
  for (std::size_t b = 0; b < kFullSampleLimit; ++b)
    ranks[b] = ranks[static_cast<std::size_t>((static_cast<double>(b) + 0.5) * n / kFullSampleLimit)];
  ranks.resize(kFullSampleLimit);
  keep = std::move(ranks);
  return keep;
}

void kde_density_into(std::vector<double>& out, std::span<const double> all_samples, std::span<const double> grid,
                      double bandwidth) {
  out.assign(grid.size(), 0.0);
  std::vector<double> finite, ranks;
  std::span<const double> samples = kde_finite(all_samples, finite);
  const double span = grid.size() >= 2 ? grid.back() - grid.front() : 0.0;
  const double h = kde_bandwidth(samples, bandwidth, span);
  samples = kde_sample_ranks(samples, ranks);
  const std::size_t m = samples.size();
  if (m == 0 || !(h > 0.0)) return;
  // Every used sample weighs 1/m, so the curve has unit area.
  const double mh = static_cast<double>(m) * h;
  const double c = (std::isfinite(mh) ? 1.0 / mh : 1.0 / static_cast<double>(m) / h) * kInvSqrt2Pi;
  for (std::size_t j = 0; j < grid.size(); ++j) {
    const double g = grid[j];
    double sum = 0.0;
    for (double x : samples) {
      const double z = (g - x) / h;
      const double z2 = z * z;
      if (z2 < 16.0) sum += std::exp(z2 * -0.5) * c;
    }
    out[j] = sum;
  }
}

std::vector<double> kde_density(std::span<const double> samples, std::span<const double> grid, double bandwidth) {
  std::vector<double> out;
  kde_density_into(out, samples, grid, bandwidth);
  return out;
}

std::vector<DensitySeries> order_series_by_mean(const DensitySpec& spec) {
  return gather_series(std::span<const std::size_t>(series_order_by_mean(spec)), spec.series);
}

std::vector<std::size_t> series_order_by_mean(const DensitySpec& spec) {
  const auto& series = spec.series;
  if (spec.sort_order == "none" || spec.sort_order.empty() || series.size() < 2) {
    std::vector<std::size_t> order(series.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    return order;
  }
  std::vector<double> means;
  std::vector<std::string> names;
  means.reserve(series.size());
  names.reserve(series.size());
  for (const auto& s : series) {
    double sum = -0.0;
    for (double v : s.values) sum += v;
    means.push_back(s.values.empty() ? 0.0 : sum / static_cast<double>(s.values.size()));
    names.push_back(s.name);
  }
  return sort_order(series.size(), means, names, spec.sort_order);
}

std::optional<DensityGrid> density_grid(std::span<const DensitySeries> series, std::uint64_t n_points,
                                        std::uint64_t floor) {
  bool any = false;
  double mn = 0.0, mx = 0.0;
  for (const auto& s : series)
    for (double v : s.values) {
      if (!std::isfinite(v)) continue;
      if (!any) {
        mn = mx = v;
        any = true;
      } else {
        mn = std::min(mn, v);
        mx = std::max(mx, v);
      }
    }
  if (!any) return std::nullopt;
  DensityGrid g;
  // The data's own spread, however small; only a constant column takes the
  // unit range around its value.
  double pad = is_constant_span(mn, mx) ? std::max(0.5, std::abs(mn) * 1e-12) : 0.12 * saturated_span(mn, mx);
  g.lo = saturated_add(mn, -pad);
  g.hi = saturated_add(mx, pad);
  if (!(g.hi > g.lo)) {
    // Equal values so large that the absolute pad vanishes: pad relative to
    // the value so that the x range keeps a width.
    pad = 0.12e-12 * std::abs(mn);
    g.lo = mn - pad;
    g.hi = mx + pad;
  }
  g.span = g.hi - g.lo;
  const std::uint64_t count = std::max(n_points, floor);
  g.points.resize(static_cast<std::size_t>(count));
  const double last = static_cast<double>(count - 1);
  for (std::size_t i = 0; i < g.points.size(); ++i) g.points[i] = grid_point(g.lo, g.hi, static_cast<double>(i), last);
  return g;
}

}  // namespace korv::plot
