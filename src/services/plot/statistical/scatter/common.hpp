#pragma once
// What the scatter renderers share: the mark writer, the category lists, the
// padded ranges, the pixel mapping and the scatter plot frame.
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "services/plot/statistical/common/first_seen.hpp"
#include "services/plot/statistical/common/frame.hpp"
#include "services/plot/statistical/common/missing.hpp"
#include "services/plot/statistical/common/value_span.hpp"
#include "services/plot/statistical/scatter/scatter_record.hpp"

namespace korv::plot {

inline constexpr std::array<std::string_view, 8> SCATTER_SHAPES = {
    "circle", "square", "diamond", "triangle", "cross", "plus", "star", "triangle-down",
};

// One mark centred on (cx, cy); the caller wraps data points in their group.
void write_scatter_marker(std::string& out, std::string_view shape, std::int32_t cx, std::int32_t cy, double size,
                          std::uint32_t fill, std::uint32_t stroke, double stroke_width, double opacity);

// One entry of a key column the page writes placed: its mark 14 px left of
// the name and 4 px above its baseline, the name at 11 px cut where it would
// reach the page's right edge, whole in its title.
void write_scatter_key_entry(std::string& out, std::string_view shape, std::uint32_t colour, std::int32_t x,
                             std::int32_t baseline, std::string_view name, std::string_view ink, double page_w);

// Distinct non-empty labels among the first n, in order of first appearance,
// found by a hash of the label (the table views the labels).
struct LabelList {
  std::vector<std::string> names;
  FirstSeen at;
};
LabelList distinct_labels(std::span<const std::string> labels, std::size_t n);
// The categories (hue) or styles of the first n points a key names: on a
// thinned page the whole request's.
LabelList hue_labels(const ScatterSpec& spec, std::size_t n);
LabelList style_labels(const ScatterSpec& spec, std::size_t n);
// Position of labels[i] in the list; 0 when absent, empty or out of range.
std::size_t label_position(const LabelList& list, std::span<const std::string> labels, std::size_t i);

// Running extremes over the present values; +inf / -inf when nothing counted.
struct Extremes {
  double lo;
  double hi;
};
Extremes extremes(std::span<const double> values, std::size_t n) noexcept;

// (v - lo) / span held to [0, 1], through halves where the extremes lie
// past the largest double apart; NaN stays NaN.
inline double scale_position(double v, Extremes e, double span) noexcept {
  double t = axis_part(v, e.lo, e.hi, span);
  if (t < 0) t = 0;
  if (t > 1) t = 1;
  return t;
}

// A padded value axis: the data's extremes moved out by a share of their
// span (axis_span: a constant column's own size, 1 for zeros), the ends kept
// in the double range.
struct PaddedRange {
  double lo = 0.0;
  double hi = 1.0;
  // The shared map of the axis laid on `length` pixels.
  AxisMap map(std::int32_t length) const noexcept { return axis_map(lo, hi, static_cast<double>(length)); }
};
// lo = min - pad, hi = max + pad with pad = axis_span(min, max) * factor;
// the unit axis where no value is present.
PaddedRange padded(Extremes e, double factor) noexcept;

// Pixels from the axis's start to v: the quotient first, then the product,
// the arithmetic these pages were always written with, over a finite span;
// through the shared map's halves past the largest double.
inline double axis_offset(const AxisMap& m, double v) noexcept {
  return std::isfinite(m.span) ? m.length * ((v - m.lo) / m.span) : m.offset(v);
}
// start + trunc(offset), the sum wrapping in 32 bits.
std::int32_t scale_px(std::int32_t start, const AxisMap& m, double v) noexcept;
// (top + length) - trunc(offset).
std::int32_t scale_py(std::int32_t top, const AxisMap& m, double v) noexcept;
// The same for a value known by its half h (AxisMap::half_offset).
std::int32_t scale_py_half(std::int32_t top, const AxisMap& m, double h) noexcept;

// The frame of the axis renderers, up to the marks: page head, svg root,
// title, ticks with grid, axes and axis titles; `y_first` writes the y
// ticks before the x ticks.
struct ScatterFrameSpec {
  std::int32_t plot_width = 0;
  std::size_t reserve = 0;
  PaddedRange xr{};
  PaddedRange yr{};
  bool y_first = false;
};
// The page with room for fs.reserve bytes of SVG and the tail with the
// spec's hover data, taken here.
PlotFrame open_scatter_frame(const ScatterSpec& spec, const ScatterFrameSpec& fs);
// Ends the SVG and appends the page tail with the hover data.
std::string close_scatter_frame(PlotFrame&& frame);

// The frame of the point renderers: x padded by 6 %, y by 8 % over the first
// n points, the plot `width_change` wider than the chart (a negative margin).
struct PointFrame {
  PlotFrame frame;
  AxisMap xr;  // over the plot's width and height
  AxisMap yr;
};
PointFrame open_point_frame(const ScatterSpec& spec, std::size_t n, std::int32_t width_change);
// The bytes of n points' marks and texts, as a point frame reserves them.
std::size_t point_bytes(const ScatterSpec& spec, std::size_t n);
// Opens point i's group with its index (idx on a thinned page), x, y and,
// when it has one, its label.
void open_point_group(std::string& out, const ScatterSpec& spec, std::size_t i, std::size_t idx);
inline void open_point_group(std::string& out, const ScatterSpec& spec, std::size_t i) {
  open_point_group(out, spec, i, i);
}
// The name point i's card opens with, where the payload gives one
// (`" data-lbl="...`, after an attribute whose value is still open); on a
// thinned page an unnamed point is named by its place in the whole request,
// as its whole page's card names it.
void put_point_name(std::string& out, const ScatterSpec& spec, std::span<const std::string> names, std::size_t i);

// The colour of ungrouped points: color_hex, else #636efa.
constexpr std::uint32_t point_colour(std::uint32_t color_hex) noexcept {
  return color_hex != 0 ? color_hex : 0x636efa;
}

// Two-colour blend, each channel rounded half away from zero; negative and
// NaN channels give 0.
std::uint32_t mix_colour(std::uint32_t low, std::uint32_t high, double t) noexcept;

// Point count of the axis renderers.
inline std::size_t point_count(const ScatterSpec& s) noexcept { return std::min(s.x.size(), s.y.size()); }
// A point is drawn, and shapes the ranges, only when both coordinates are
// present; i must be below point_count.
inline bool point_present(const ScatterSpec& s, std::size_t i) noexcept {
  return is_present(s.x[i]) && is_present(s.y[i]);
}
// Extremes of x (of_x) or y over the drawn points among the first n.
Extremes point_extremes(const ScatterSpec& s, std::size_t n, bool of_x) noexcept;

}  // namespace korv::plot

