#pragma once
// The plot frame shared by the one-dimensional density charts: preparation
// (series order and grid), the page and axes around the series marks, and
// the coordinate mapping of grid and density values.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "services/plot/statistical/common/frame.hpp"
#include "services/plot/statistical/common/value_span.hpp"
#include "services/plot/statistical/kde/kde_density.hpp"
#include "services/plot/statistical/kde/kde_record.hpp"

namespace korv::plot {

struct DensityPrep {
  std::vector<DensitySeries> series;  // display order, in the grid's units
  // Display position -> input series; marks carry the input series as
  // data-idx, so each keeps its own tooltip through the sort.
  std::vector<std::size_t> order;
  DensityGrid grid;
  // The caller's bandwidth in the grid's units (0: chosen from the data).
  double bandwidth = 0.0;
};

// "<g data-series="i" data-idx="idx" data-lbl="name">" of a series' marks,
// naming it on their cards.
void open_density_group(std::string& out, std::size_t i, std::size_t idx, std::string_view name);

// Ordered series and their common grid with the variant's grid floor;
// nullopt when there is nothing to draw (no series, no finite value).
std::optional<DensityPrep> prepare_density(const DensitySpec& spec, std::uint64_t grid_floor);

// The largest density over all lists, NaN skipped; 1e-12 when none is
// above 0 (data near +-1e308 have densities near 1e-309, which stay).
double density_ymax(std::span<const std::vector<double>> densities) noexcept;

// Grid value to x and density to y inside the plot rectangle.
struct DensityScale {
  double left = 0.0;
  double bottom = 0.0;
  double plot_width = 0.0;
  double plot_height = 0.0;
  double lo = 0.0;
  double span = 1.0;
  double hi = 1.0;
  double ymax = 1.0;
  double x(double g) const noexcept { return left + plot_width * span_part(g, lo, hi); }
  double y(double v) const noexcept { return bottom - (v / ymax) * plot_height; }
};

// Takes the chart id, reserves the page, writes the page head, svg root and
// title, the density y scale with its grid lines, the axis lines and the two
// axis titles. Plot sizes that would be negative are clamped to 0.
struct DensityAxes {
  double tick_top = 1.0;        // value of the top y tick
  std::string_view y_title;     // written unchanged; nothing when empty
  std::int32_t below_plot = 52;  // pixels between the plot and the svg bottom
  int unit = 0;                  // the ticks are in units of 2^unit (DensityGrid::unit)
};
PlotFrame open_density_frame(const DensitySpec& spec, std::size_t series_count, std::uint64_t reserve,
                             const DensityAxes& axes);

// The list divided by its trapezoid area over the grid; a list of zeros
// stays zeros.
void scale_to_unit_area(std::vector<double>& d, std::span<const double> grid) noexcept;
DensityScale density_scale(const PlotFrame& frame, const DensityGrid& grid, double ymax) noexcept;

// The x scale over [lo, hi], the hidden legend rows when there are two or
// more series, then "</svg>" and the page tail with the record's hover data.
std::string close_density_frame(PlotFrame&& frame, const DensitySpec& spec, std::span<const DensitySeries> series,
                                const DensityGrid& grid);

// "x,y x,y ..." of the first min(|grid|, |d|) points, two decimals each.
void append_density_points(std::string& out, const DensityScale& scale, std::span<const double> grid,
                           std::span<const double> d);

// a * b + c in 64 bits, saturating.
std::uint64_t reserve_bytes(std::uint64_t a, std::uint64_t b, std::uint64_t c) noexcept;

}  // namespace korv::plot
