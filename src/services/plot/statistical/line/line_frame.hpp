#pragma once
// The frame shared by the spline, filled, dashed, connected-scatter, gapped
// and stepped line renderers: point count, value range, page head, axes,
// point mapping, x labels, legend and page tail.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <span>
#include <string_view>
#include <vector>

#include "platform/text/numtext.hpp"
#include "services/plot/statistical/common/axis_names.hpp"
#include "services/plot/statistical/common/draw_allowance.hpp"
#include "services/plot/statistical/common/frame.hpp"
#include "services/plot/statistical/common/value_span.hpp"
#include "services/plot/statistical/common/missing.hpp"
#include "services/plot/statistical/line/line_record.hpp"

namespace korv::plot {

struct LineFrameSeries {
  std::string_view name;
  std::span<const double> values;
  std::uint32_t colour = 0;
  // The j-th number, missing past the series' end.
  double at(std::size_t j) const noexcept {
    return j < values.size() ? values[j] : std::numeric_limits<double>::quiet_NaN();
  }
  // False where the j-th number is missing, as it is past the end of a short
  // series: n labels and n short series would otherwise draw n * n points.
  bool present(std::size_t j) const noexcept { return j < values.size() && std::isfinite(values[j]); }
  // Calls run(start, end) for each run of present numbers among 0..K-1.
  template <class Run>
  void runs(std::size_t K, Run&& run) const {
    for_each_run(
        K, [this](std::size_t j) { return present(j); }, run);
  }
};

struct LineFrame {
  PlotFrame f;
  bool multi = false;
  // the points drawn; on a page past its budget, fewer than the whole's
  // `whole`, point j being the whole's at[j] (each at its own place)
  std::size_t K = 0;
  std::size_t whole = 0;
  DrawnItems at;
  double lo = 0.0, hi = 1.0, span = 1.0;
  bool stack_fits = true;  // the stacked sums stay below the largest double
  std::int32_t L = 56, T = 42, PW = 0, PH = 0;
  double dx = 0.0;
  std::vector<LineFrameSeries> series;
  std::span<const std::string> axis_labels;  // the whole's
  // a thinned frame's own lists: its series' drawn values, its points' names
  std::vector<NamedSeries> drawn_series;
  std::vector<std::vector<double>> drawn_values;
  std::vector<std::string> drawn_names;

  std::size_t place(std::size_t j) const noexcept { return at[j]; }
  // Whether drawn points j - 1 and j are neighbours in the whole.
  bool adjacent(std::size_t j) const noexcept { return at.adjacent(j); }
  // The x of the whole's point i, and of drawn point j.
  std::int32_t axis_x(std::size_t i) const noexcept { return add32(L, text::to_px(static_cast<double>(i) * dx)); }
  std::int32_t x(std::size_t j) const noexcept { return axis_x(place(j)); }
  // Where v lies between lo and hi, 0 to 1 (a span past the largest double,
  // of values near +-1e308, through halves).
  double part(double v) const noexcept { return axis_part(v, lo, hi, span); }
  std::int32_t y(double v) const noexcept { return add32(T, text::to_px(PH * (1.0 - part(v)))); }
};

struct LineFrameOptions {
  bool force_single = false;   // the spline and stepped variants ignore `series`
  std::size_t per_point = 100;  // reserve estimate
  bool stacked_range = false;  // the range also covers the running sums of the series
  // a step between neighbours past this breaks a line (the gapped variant's)
  double break_step = std::numeric_limits<double>::quiet_NaN();
};

// Steps up to the axis captions. False, with nothing written and no chart
// id taken, when fewer than two points exist. Past the page's budget the
// frame draws fewer points and series, every number (the value axis, the
// names along it) the whole's: its points each pixel column's first, last,
// least and greatest and where a line breaks, its series past the
// allowance a sample holding the least and greatest value, or a stack's
// least folded into one of their sums.
bool open_line_frame(LineFrame& fr, const LineRenderSpec& spec, const LineFrameOptions& opt);

// The step of the x labels, cut and thinned where they would run into one
// another.
AxisNameStep line_name_step(const LineFrame& fr) noexcept;

// The svg's card names (the x labels and the series names, once), the x
// labels (with or without the zk-xt class), the legend in multi-series
// mode, the SVG close and the page tail with empty hover data.
std::string close_line_frame(LineFrame&& fr, const LineRenderSpec& spec, bool label_class = true);

// A line's points are its cards' marks: point j of series i takes hover
// index i * K + j. Opens a polyline over points a..e-1 of series i that
// carries their cards; the caller goes on with its stroke and points.
void open_card_line(std::string& out, const LineFrame& fr, std::size_t i, std::size_t a, std::size_t e);
std::int64_t line_card_base(const LineFrame& fr, std::size_t i) noexcept;
// An unpainted line carrying the cards of points a..e-1 of series i, over
// a line drawn in another shape (a curve, a staircase); `y(j)` is the y
// point j is drawn at.
template <class Y>
void write_line_cards(std::string& out, const LineFrame& fr, std::size_t i, std::size_t a, std::size_t e, Y&& y) {
  const LineFrameSeries& s = fr.series[i];
  write_point_cards(
      out, line_card_base(fr, i), a, e, [&](std::size_t j) { return std::pair<double, double>(fr.x(j), y(j)); },
      [&](std::size_t j) { return s.at(j); }, i);
}

// The points attribute of one series over positions start..end-1.
void append_line_points(std::string& out, const LineFrame& fr, const LineFrameSeries& s, std::size_t start,
                        std::size_t end);
// One polyline per run of two or more present points of series i (a line
// breaks at a missing number), carrying the run's cards: `style` is the
// markup after its card names up to the opening quote of its points
// attribute (" fill=... points=").
void write_line_runs(std::string& out, const LineFrame& fr, std::size_t i, std::string_view style);

}  // namespace korv::plot
