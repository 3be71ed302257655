#pragma once
// The one-dimensional Gaussian kernel density estimate, the series order by
// mean and the evaluation grid shared by the one-dimensional density charts.
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "services/plot/statistical/kde/kde_record.hpp"

namespace korv::plot {

// Silverman's rule over the finite samples, or the option when it is above 0.
// Samples without spread (none beyond their rounding) take a tenth of `span`
// (the x range the density is drawn over; 1 when it is not given). Always
// above 0 and finite, at any scale of the samples.
double kde_bandwidth(std::span<const double> samples, double bandwidth, double span = 0.0) noexcept;

// The finite samples: `samples` itself when all are, else copied into keep.
std::span<const double> kde_finite(std::span<const double> samples, std::vector<double>& keep);
// The samples a density is summed over: all finite ones up to 10,000, past
// that 10,000 evenly spaced ranks of them (sorted, copied into keep). Each
// one used weighs 1/m of the density, m the count returned.
std::span<const double> kde_sample_ranks(std::span<const double> finite, std::vector<double>& keep);

// One density per grid point over the finite samples, of unit area; past
// 10,000 samples, 10,000 evenly spaced ranks stand for them. Kernel terms at
// |z| >= 4 are skipped.
std::vector<double> kde_density(std::span<const double> samples, std::span<const double> grid, double bandwidth);
// The same into a caller's buffer (resized to the grid's length).
void kde_density_into(std::vector<double>& out, std::span<const double> samples, std::span<const double> grid,
                      double bandwidth);

// Copies of the series in display order by the record's sort word over the
// series means; "none", "" or fewer than two series keep the given order.
std::vector<DensitySeries> order_series_by_mean(const DensitySpec& spec);
// The same order as display position -> input series.
std::vector<std::size_t> series_order_by_mean(const DensitySpec& spec);

// The common x range and grid of a chart: min and max over the finite values,
// padded by 12% of the range, however small; one repeated value (a range
// within its rounding) gets the unit range around it. nullopt when no value
// is finite.
struct DensityGrid {
  double lo = 0.0;
  double hi = 0.0;
  double span = 0.0;
  std::vector<double> points;
  // The values (and lo, hi and the points) are in units of 2^-unit, their
  // densities in units of 2^unit: 0 but for values among the subnormal
  // numbers, whose densities pass the largest double.
  int unit = 0;
};
std::optional<DensityGrid> density_grid(std::span<const DensitySeries> series, std::uint64_t n_points,
                                        std::uint64_t floor);

}  // namespace korv::plot
