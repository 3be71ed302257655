/*
 * Turns a density record into ordered, scaled series with a common grid, and writes the page
 * around the marks that a renderer draws from them. A renderer prepares first, computes its
 * densities and their maximum, opens the frame with that maximum, maps grid and density values
 * through the scale, and closes the frame last. The PlotFrame carries the growing page text, the
 * plot rectangle and the hover data from opening to closing. Marks go between the two calls, since
 * opening writes the grid lines they are painted over.
 */
#include "services/plot/statistical/kde/kde_frame.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/text/numtext.hpp"
#include "services/plot/html/hover/page.hpp"
#include "services/plot/statistical/common/axes.hpp"
#include "services/plot/statistical/common/card_name.hpp"
#include "services/plot/statistical/common/collect.hpp"
#include "services/plot/statistical/common/legend.hpp"

namespace korv::plot {
namespace {

// The 42 subtracted from the height in open_density_frame is this same top margin, so the two have
// to change together.
constexpr std::int32_t kLeft = 56;
constexpr std::int32_t kTop = 42;

std::int32_t non_negative(std::int32_t v) noexcept { return v < 0 ? 0 : v; }

}  // namespace

std::optional<DensityPrep> prepare_density(const DensitySpec& spec, std::uint64_t grid_floor) {
  if (spec.series.empty()) return std::nullopt;
  DensityPrep p;
  p.order = series_order_by_mean(spec);
  p.series = gather_series(std::span<const std::size_t>(p.order), spec.series);
  // Values among the subnormal numbers have densities past the largest
  // double (1 / 1e-320): they are drawn in units of a power of two near
  // their size, which is exact, and their densities in units of its inverse.
  double top = 0.0;
  // Infinities and NaN are kept out of the maximum, since one infinity would decide the unit for
  // every value.
  for (const auto& s : p.series)
    for (double v : s.values)
      if (std::isfinite(v)) top = std::max(top, std::fabs(v));
  const int unit = -axis_unit(0.0, top);
  if (unit != 0)
    for (auto& s : p.series)
      for (double& v : s.values) v = std::ldexp(v, unit);
  // The bandwidth is a length on the x axis, so it is scaled like the values. An option that is
  // not above 0 passes through as it is and leaves the choice to the data.
  p.bandwidth = spec.bandwidth > 0.0 ? std::ldexp(spec.bandwidth, unit) : spec.bandwidth;
  // The grid is built after the scaling, so its ends and points are in the same units as the
  // values.
  auto grid = density_grid(p.series, spec.n_points, grid_floor);
  if (!grid) return std::nullopt;
  p.grid = std::move(*grid);
  // Set after the move, which replaces the whole grid; close_density_frame needs it to turn the
  // ends back into data units.
  p.grid.unit = unit;
  return p;
}

double density_ymax(std::span<const std::vector<double>> densities) noexcept {
  double m = 0.0;
  for (const auto& d : densities)
    for (double v : d)
      if (v > m) m = v;
  // The result is a divisor in DensityScale::y, so it must not be 0.
  return m > 0.0 ? m : 1e-12;
}

std::uint64_t reserve_bytes(std::uint64_t a, std::uint64_t b, std::uint64_t c) noexcept {
  constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
  // Dividing tests the product before it can wrap: for a = 2 and b = 2^63, kMax / 2 is 2^63 - 1,
  // so the result saturates. With a = 1 the function serves as a saturating addition.
  if (a != 0 && b > kMax / a) return kMax;
  const std::uint64_t p = a * b;
  return p > kMax - c ? kMax : p + c;
}

void scale_to_unit_area(std::vector<double>& d, std::span<const double> grid) noexcept {
  double area = 0.0;
  const std::size_t n = std::min(d.size(), grid.size());
  // Densities 0, 2, 0 at grid points 0, 1, 2 give 1 + 1 = 2, and the list becomes 0, 1, 0.
  for (std::size_t k = 1; k < n; ++k) area += (grid[k] - grid[k - 1]) * ((d[k - 1] + d[k]) * 0.5);
  // Only a curve of zeros keeps its values (divided by a floor); any other
  // area, however small, is the curve's own.
  if (!(area > 0.0)) area = 1e-12;
  for (double& v : d) v /= area;
}

// The group is left open; the caller writes its marks and then the closing tag.
void open_density_group(std::string& out, std::size_t i, std::size_t idx, std::string_view name) {
  text::put_i(out, "<g data-series=\"", static_cast<std::int64_t>(i));
  text::put_i(out, "\" data-idx=\"", static_cast<std::int64_t>(idx));
  out.push_back('"');
  // a key of many curves is written hidden: each curve names itself
  append_card_label(out, name, {});
  out.push_back('>');
}

PlotFrame open_density_frame(const DensitySpec& spec, std::size_t series_count, std::uint64_t reserve,
                             const DensityAxes& axes) {
  PlotFrame f;
  f.chart_id = next_chart_id();
  // Built before the page buffer, because its length is part of the reservation.
  f.hover_json = html::hover_data_json(spec.hover);
  // The legend's rows with their names besides what the marks take.
  std::uint64_t svg = reserve;
  for (const DensitySeries& s : spec.series) svg = reserve_bytes(1, svg, 400 + 6 * s.name.size());
  f.out = html::chart_page_buffer(spec.title, f.chart_id, static_cast<std::size_t>( reserve_bytes(1, svg, html::page_frame_size(spec.title) + html::page_tail_size(f.hover_json.size()))));
  // Negative sizes would make the svg and its marks invalid.
  f.width = non_negative(spec.width);
  f.height = non_negative(spec.height);
  f.left = kLeft;
  f.top = kTop;
  // The right margin is 20 pixels for one series and 140 for more, which holds the legend. At
  // width 800 the plot ends at 780 or at 660, and the legend starts at 672.
  f.plot_width = non_negative(add32(f.width, series_count == 1 ? -76 : -196));
  f.plot_height = non_negative(sub32(f.height, add32(axes.below_plot, 42)));
  write_svg_open(f.out, f.width, f.height);
  write_svg_title(f.out, spec.title, add32(f.left, f.plot_width / 2), 26);
  const std::int32_t right = add32(f.left, f.plot_width);
  double values[6], xs[6];
  for (int k = 0; k <= 5; ++k) {
    values[k] = k / 5.0 * axes.tick_top;
    xs[k] = add32(f.left, -4);
  }
  // All six ticks are handed over together, so the labels of the axis can share one form.
  const AxisTickTexts ticks(values, xs, TickAnchor::end, TickForm::y_rule, axes.tick_top / 5.0, 9.0, axes.unit);
  // k = 0 is the baseline and gets a label but no grid line; k = 5 falls on the top edge of the
  // plot.
  for (int k = 0; k <= 5; ++k) {
    const double t = k / 5.0;
    const std::int32_t y = add32(f.top, text::to_px(f.plot_height * (1.0 - t)));
    if (k >= 1) write_h_grid_line(f.out, f.left, right, y, spec.gridlines);
    write_y_tick_label(f.out, add32(f.left, -4), add32(y, 4), ticks, static_cast<std::size_t>(k));
  }
  write_axis_lines(f.out, f.left, f.top, f.plot_width, f.plot_height);
  write_x_axis_label(f.out, spec.x_label, add32(f.left, f.plot_width / 2), add32(f.height, -4));
  write_y_axis_label(f.out, axes.y_title, 14, f.top, f.plot_height);
  return f;
}

// ymax has to be the tick_top the frame was opened with, or the marks no longer agree with the
// tick labels.
DensityScale density_scale(const PlotFrame& f, const DensityGrid& grid, double ymax) noexcept {
  DensityScale s;
  s.left = f.left;
  s.bottom = static_cast<double>(f.top) + static_cast<double>(f.plot_height);
  s.plot_width = f.plot_width;
  s.plot_height = f.plot_height;
  s.lo = grid.lo;
  s.span = grid.span;
  s.hi = grid.hi;
  s.ymax = ymax;
  return s;
}

std::string close_density_frame(PlotFrame&& f, const DensitySpec& spec, std::span<const DensitySeries> series,
                                const DensityGrid& grid) {
  // The grid's ends are scaled back by the inverse power of two, so the axis shows the caller's
  // own values.
  write_x_value_axis(f, std::ldexp(grid.lo, -grid.unit), std::ldexp(grid.hi, -grid.unit));
  if (series.size() >= 2) {
    // The names are views into series, which must stay alive until the legend is written.
    std::vector<std::string_view> names;
    names.reserve(series.size());
    for (const auto& s : series) names.push_back(s.name);
    write_legend_rows(f, std::span<const std::string_view>(names), spec.palette, add32(f.width, -128));
  }
  // Moved into a local first, so the reference passed on does not point into the frame that is
  // being given up.
  const std::string hover = std::move(f.hover_json);
  return close_svg_with_tail(std::move(f), hover);
}

// With left 56, width 724, bottom 348 and height 306, the middle of the x range at half of ymax is
// written as x 418 and y 195.
void append_density_points(std::string& out, const DensityScale& s, std::span<const double> grid,
                           std::span<const double> d) {
  const std::size_t n = std::min(grid.size(), d.size());
  for (std::size_t j = 0; j < n; ++j) {
    if (j) out.push_back(' ');
    text::append_two_decimals(out, s.x(grid[j]));
    out.push_back(',');
    text::append_two_decimals(out, s.y(d[j]));
  }
}

}  // namespace korv::plot
