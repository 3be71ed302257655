/*
 * Builds the SVG text that scatter renderers have in common, appending it to a string. A renderer
 * opens a frame, which turns the data's extremes into padded axis ranges and writes the page head,
 * ticks, grid and titles. It then maps each value to pixels through the AxisMaps, appends its
 * marks to the frame's buffer and closes the frame to get the finished page. Label lists turn
 * category names into positions, from which renderers pick colours and shapes. Pixel sums go
 * through add32 and wrap at the ends of the 32-bit range.
 */
#include "services/plot/statistical/scatter/common.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "platform/text/numtext.hpp"
#include "platform/text/escape.hpp"
#include "services/plot/html/hover/page.hpp"
#include "services/plot/statistical/common/reserve.hpp"
#include "services/plot/statistical/common/axes.hpp"

namespace korv::plot {
namespace {

using text::append_int;
using text::append_two_decimals;
using text::to_px;

enum class Shape { circle, square, diamond, up, down, star, plus, cross };

// Matching is exact and case-sensitive; an unknown or empty name falls through to the circle, so a
// mark is still drawn.
Shape shape_of(std::string_view s) noexcept {
  if (s == "circle" || s == "o") return Shape::circle;
  if (s == "square" || s == "s") return Shape::square;
  if (s == "diamond" || s == "D" || s == "d") return Shape::diamond;
  if (s == "triangle" || s == "triangle-up" || s == "^") return Shape::up;
  if (s == "triangle-down" || s == "v") return Shape::down;
  if (s == "star" || s == "*") return Shape::star;
  if (s == "plus" || s == "+") return Shape::plus;
  if (s == "cross" || s == "x") return Shape::cross;
  return Shape::circle;
}

void point(std::string& out, std::int32_t x, std::int32_t y) {
  append_int(out, x);
  out.push_back(',');
  append_int(out, y);
}

// Starts by closing the quote of the attribute value the caller left open and ends by closing the
// element, so it has to be the last write of a shape.
void paint(std::string& out, std::uint32_t fill, std::uint32_t stroke, double sw, double opacity) {
  text::put_hex(out, "\" fill=\"", fill);
  text::put_f2(out, "\" fill-opacity=\"", opacity);
  text::put_hex(out, "\" stroke=\"", stroke);
  text::put_f2(out, "\" stroke-width=\"", sw);
  out.append("\"/>");
}

// Draws the segments 1-2 and 3-4 as a complete group of its own, so paint must not follow it.
void line_pair(std::string& out, std::uint32_t stroke, double sw, std::int32_t x1, std::int32_t y1, std::int32_t x2,
               std::int32_t y2, std::int32_t x3, std::int32_t y3, std::int32_t x4, std::int32_t y4) {
  // NaN is tested first because std::max(NaN, 1.5) would return the NaN.
  const double w = std::isnan(sw) ? 1.5 : std::max(sw, 1.5);
  text::put_hex(out, "<g stroke=\"", stroke);
  text::put_f2(out, "\" stroke-width=\"", w);
  text::put_i(out, "\" stroke-linecap=\"round\"><line x1=\"", x1);
  text::put_i(out, "\" y1=\"", y1);
  text::put_i(out, "\" x2=\"", x2);
  text::put_i(out, "\" y2=\"", y2);
  text::put_i(out, "\"/><line x1=\"", x3);
  text::put_i(out, "\" y1=\"", y3);
  text::put_i(out, "\" x2=\"", x4);
  text::put_i(out, "\" y2=\"", y4);
  out.append("\"/></g>");
}

}  // namespace

void write_scatter_marker(std::string& out, std::string_view shape, std::int32_t cx, std::int32_t cy, double size,
                          std::uint32_t fill, std::uint32_t stroke, double sw, double opacity) {
  const double r = std::isnan(size) ? 1.0 : std::max(size, 1.0);
  // Vertex sums wrap in 32 bits for centres clamped at the ends of the range.
  const auto a = add32;
  // Negating through unsigned keeps the smallest 32-bit value defined: it maps to itself instead
  // of overflowing.
  const auto neg = [](std::int32_t k) { return static_cast<std::int32_t>(0u - static_cast<std::uint32_t>(k)); };
  switch (shape_of(shape)) {
    case Shape::circle:
      text::put_i(out, "<circle cx=\"", cx);
      text::put_i(out, "\" cy=\"", cy);
      text::put_f2(out, "\" r=\"", r);
      paint(out, fill, stroke, sw, opacity);
      return;
    case Shape::square: {
      // Size 6 gives a side of 10 and starts 5 px left of the centre. An odd side of 11 also
      // halves to 5, so the extra pixel falls to the right and below.
      const std::int32_t s = to_px(r * 1.7), h = s / 2;
      text::put_i(out, "<rect x=\"", a(cx, neg(h)));
      text::put_i(out, "\" y=\"", a(cy, neg(h)));
      text::put_i(out, "\" width=\"", s);
      text::put_i(out, "\" height=\"", s);
      paint(out, fill, stroke, sw, opacity);
      return;
    }
    case Shape::diamond:
    case Shape::up:
    case Shape::down: {
      // Half the extent of all three polygons: size 8 gives k = 10, a mark 20 px across.
      const std::int32_t k = to_px(r * 1.25);
      const Shape sh = shape_of(shape);
      out.append("<polygon points=\"");
      if (sh == Shape::diamond) {
        point(out, cx, a(cy, neg(k)));
        out.push_back(' ');
        point(out, a(cx, k), cy);
        out.push_back(' ');
        point(out, cx, a(cy, k));
        out.push_back(' ');
        point(out, a(cx, neg(k)), cy);
      } else if (sh == Shape::up) {
        // SVG's y grows downwards, so cy - k is the apex at the top.
        point(out, cx, a(cy, neg(k)));
        out.push_back(' ');
        point(out, a(cx, k), a(cy, k));
        out.push_back(' ');
        point(out, a(cx, neg(k)), a(cy, k));
      } else {
        point(out, a(cx, neg(k)), a(cy, neg(k)));
        out.push_back(' ');
        point(out, a(cx, k), a(cy, neg(k)));
        out.push_back(' ');
        point(out, cx, a(cy, k));
      }
      paint(out, fill, stroke, sw, opacity);
      return;
    }
    case Shape::star: {
      // Ten vertices alternate between the outer and the inner radius; size 10 gives 13 and 5.85.
      const double ro = r * 1.3, ri = ro * 0.45;
      out.append("<polygon points=\"");
      for (int i = 0; i < 10; ++i) {
        // Steps of 36 degrees from straight up: i = 0 is the top tip, and i = 5 is the inner
        // vertex straight below the centre.
        const double ang = i * std::numbers::pi / 5 + -std::numbers::pi / 2;
        const double rad = (i % 2 == 0) ? ro : ri;
        if (i) out.push_back(' ');
        point(out, a(cx, to_px(std::cos(ang) * rad)), a(cy, to_px(std::sin(ang) * rad)));
      }
      paint(out, fill, stroke, sw, opacity);
      return;
    }
    case Shape::plus: {
      const std::int32_t k = to_px(r * 1.2);
      // The horizontal arm, then the vertical one. Plus and cross are strokes only, so fill and
      // opacity have no effect on them.
      line_pair(out, stroke, sw, a(cx, neg(k)), cy, a(cx, k), cy, cx, a(cy, neg(k)), cx, a(cy, k));
      return;
    }
    case Shape::cross: {
      const std::int32_t k = to_px(r * 1.1);
      line_pair(out, stroke, sw, a(cx, neg(k)), a(cy, neg(k)), a(cx, k), a(cy, k), a(cx, neg(k)), a(cy, k), a(cx, k),
                a(cy, neg(k)));
      return;
    }
  }
}

void write_scatter_key_entry(std::string& out, std::string_view shape, std::uint32_t colour, std::int32_t x,
                             std::int32_t baseline, std::string_view name, std::string_view ink, double page_w) {
  // The mark's size is fixed at 6, so key rows look alike whatever point size the chart uses.
  write_scatter_marker(out, shape, add32(x, -14), add32(baseline, -4), 6.0, colour, colour, 1.2, 0.85);
  text::put_i(out, "<text x=\"", x);
  text::put_i(out, "\" y=\"", baseline);
  out.append("\" font-family=\"Arial,sans-serif\" font-size=\"11\" fill=\"").append(ink).append("\">");
  append_name_on_page(out, name, 11.0, x, TickAnchor::start, page_w);
  out.append("</text>");
}

// For the labels b, empty, a, b the names are b, a. The table refers to the strings in `labels`,
// so these must outlive the list.
LabelList distinct_labels(std::span<const std::string> labels, std::size_t n) {
  LabelList out;
  const std::size_t m = std::min(n, labels.size());
  for (std::size_t i = 0; i < m; ++i) {
    const std::string& l = labels[i];
    // Empty labels are rejected before the table sees them, and a name is pushed only when the
    // table took it; so a position in the table is also the index in names.
    if (!l.empty() && out.at.add(l).second) out.names.push_back(l);
  }
  return out;
}

// Names supplied with the spec win and are taken in full, whatever n is; otherwise the points' own
// labels are collected.
LabelList hue_labels(const ScatterSpec& spec, std::size_t n) {
  return spec.hue_names.empty() ? distinct_labels(spec.hue, n) : distinct_labels(spec.hue_names, spec.hue_names.size());
}

LabelList style_labels(const ScatterSpec& spec, std::size_t n) {
  return spec.style_names.empty() ? distinct_labels(spec.style, n)
                                  : distinct_labels(spec.style_names, spec.style_names.size());
}

// The table's find answers size() for an unknown label, which becomes 0 here. Callers therefore
// cannot tell an unknown label from the first category, and such a point takes the first one's
// colour or shape.
std::size_t label_position(const LabelList& list, std::span<const std::string> labels, std::size_t i) {
  if (i >= labels.size() || list.names.empty() || labels[i].empty()) return 0;
  const std::size_t k = list.at.find(labels[i]);
  return k == list.at.size() ? 0 : k;
}

// Starting from inverted infinities leaves lo > hi when nothing was counted, which is the sign
// padded() looks for.
Extremes extremes(std::span<const double> values, std::size_t n) noexcept {
  Extremes e{std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()};
  const std::size_t m = std::min(n, values.size());
  for (std::size_t i = 0; i < m; ++i) {
    const double v = values[i];
    if (is_missing(v)) continue;
    if (v < e.lo) e.lo = v;
    if (v > e.hi) e.hi = v;
  }
  return e;
}

// A point lacking either coordinate counts for neither axis: x = 5 with a missing y does not widen
// the x range. n must not exceed point_count, as the values are indexed unchecked.
Extremes point_extremes(const ScatterSpec& s, std::size_t n, bool of_x) noexcept {
  Extremes e{std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()};
  const std::vector<double>& values = of_x ? s.x : s.y;
  for (std::size_t i = 0; i < n; ++i) {
    if (!point_present(s, i)) continue;
    e.lo = std::min(e.lo, values[i]);
    e.hi = std::max(e.hi, values[i]);
  }
  return e;
}

PaddedRange padded(Extremes e, double factor) noexcept {
  // Written as a negation so that NaN ends are caught together with the inverted infinities of an
  // empty set.
  if (!(e.lo <= e.hi)) return {};
  // The pad is a share of the data's own span, however small, so tiny data
  // spreads as its multiples do; a constant column pads by its size.
  const double pad = axis_pad(e.lo, e.hi, factor);
  return {saturated_add(e.lo, -pad), saturated_add(e.hi, pad)};
}

// On a range of 0 to 10 over 500 px starting at 56, the value 2.5 lands at 56 + 125 = 181.
std::int32_t scale_px(std::int32_t start, const AxisMap& m, double v) noexcept {
  return add32(start, to_px(axis_offset(m, v)));
}

namespace {
// Flips the axis, since screen y grows downwards. The offset is truncated before it is subtracted:
// top 38, length 300 and offset 100.7 give 338 - 100 = 238, where truncating the difference would
// give 237.
std::int32_t py_at(std::int32_t top, const AxisMap& m, double offset) noexcept {
  const std::int32_t off = to_px(offset);
  return add32(add32(top, to_px(m.length)), static_cast<std::int32_t>(0u - static_cast<std::uint32_t>(off)));
}
}  // namespace

std::int32_t scale_py(std::int32_t top, const AxisMap& m, double v) noexcept {
  return py_at(top, m, axis_offset(m, v));
}

std::int32_t scale_py_half(std::int32_t top, const AxisMap& m, double h) noexcept {
  return py_at(top, m, m.half_offset(h));
}

// Returns a frame whose SVG is still open: the caller appends marks to its buffer and passes it to
// close_scatter_frame.
PlotFrame open_scatter_frame(const ScatterSpec& spec, const ScatterFrameSpec& fs) {
  PlotFrame f;
  f.chart_id = next_chart_id();
  f.width = spec.width;
  f.height = spec.height;
  // The drawing calls below repeat 56 and 38 as literals, while renderers place marks by left and
  // top; the two must change together.
  f.left = 56;
  f.top = 38;
  f.plot_width = fs.plot_width;
  f.plot_height = add32(spec.height, -90);
  // Built before the page buffer, because its size is part of the reservation.
  f.hover_json = html::hover_data_json(spec.hover_slots);
  f.out = html::chart_page_buffer(spec.title, f.chart_id, sat_add(html::page_frame_size(spec.title) + html::page_tail_size(f.hover_json.size()), fs.reserve));
  std::string& o = f.out;
  const std::int32_t pw = f.plot_width, ph = f.plot_height;
  write_svg_open_plot_area(o, f.width, f.height, 56, 38, pw, ph);
  write_svg_title(o, spec.title, add32(pw / 2, 56), 26);
  // Each axis writes its ticks in one form.
  const AxisMap xm = fs.xr.map(pw), ym = fs.yr.map(ph);
  // Six x intervals need seven labels and five y intervals need six; these sizes, the loops and
  // the counts given to map_tick_texts belong together.
  double xx[7], yx[6];
  for (int j = 0; j <= 6; ++j) xx[j] = add32(56, to_px(static_cast<double>(pw) * (j / 6.0)));
  for (int k = 0; k <= 5; ++k) yx[k] = 52;
  const AxisTickTexts xt = map_tick_texts(xm, 6, xx, TickAnchor::middle, TickForm::x_rule);
  const AxisTickTexts yt = map_tick_texts(ym, 5, yx, TickAnchor::end, TickForm::y_rule);
  const auto x_ticks = [&] {
    for (int j = 0; j <= 6; ++j) {
      const double t = j / 6.0;
      const std::int32_t px = add32(56, to_px(static_cast<double>(pw) * t));
      // The first tick gets no grid line, as the axis line is drawn there.
      if (j > 0) write_v_grid_line(o, px, 38, add32(38, ph), spec.gridlines);
      write_x_tick_label(o, px, add32(add32(38, ph), 14), xt, static_cast<std::size_t>(j));
    }
  };
  const auto y_ticks = [&] {
    for (int k = 0; k <= 5; ++k) {
      const double t = k / 5.0;
      // 1 - t puts tick 0 at the bottom: with a height of 300, k = 1 lies at 38 + 240 = 278.
      const std::int32_t py = add32(38, to_px(static_cast<double>(ph) * (1 - t)));
      if (k > 0) write_h_grid_line(o, 56, add32(56, pw), py, spec.gridlines);
      write_y_tick_label(o, 52, add32(py, 4), yt, static_cast<std::size_t>(k));
    }
  };
  // The lines and labels are the same either way; only their order in the SVG differs.
  if (fs.y_first) {
    y_ticks();
    x_ticks();
  } else {
    x_ticks();
    y_ticks();
  }
  // Written after the grid so that the axes paint over it.
  write_axis_lines(o, 56, 38, pw, ph);
  write_x_axis_label(o, spec.x_label, add32(pw / 2, 56), add32(spec.height, -4));
  write_y_axis_label(o, spec.y_label, 14, 38, ph);
  return f;
}

std::string close_scatter_frame(PlotFrame&& frame) {
  // Taken out first, because the next call moves the frame away while still reading this text.
  const std::string hover_json = std::move(frame.hover_json);
  return close_svg_with_tail(std::move(frame), hover_json);
}

// An estimate for reserving, not a limit: a 10-byte label adds 300 + 120 = 420 bytes, and the sum
// saturates instead of wrapping.
std::size_t point_bytes(const ScatterSpec& spec, std::size_t n) {
  // A point's mark and data; each of its texts in an attribute and maybe a
  // legend row.
  std::size_t svg = capped_reserve(18096, 220, n);
  for (const auto* texts : {&spec.hue, &spec.style, &spec.labels, &spec.symbols})
    for (std::size_t i = 0; i < std::min(n, texts->size()); ++i) svg = sat_add(svg, 300 + 12 * (*texts)[i].size());
  return svg;
}

PointFrame open_point_frame(const ScatterSpec& spec, std::size_t n, std::int32_t width_change) {
  const PaddedRange xr = padded(point_extremes(spec, n, true), 0.06);
  const PaddedRange yr = padded(point_extremes(spec, n, false), 0.08);
  ScatterFrameSpec fs;
  fs.plot_width = add32(spec.width, width_change);
  fs.reserve = point_bytes(spec, n);
  fs.xr = xr;
  fs.yr = yr;
  PlotFrame f = open_scatter_frame(spec, fs);
  // Uses the sizes the frame settled on, and must come before f is moved into the result.
  const AxisMap xm = xr.map(f.plot_width), ym = yr.map(f.plot_height);
  return {std::move(f), xm, ym};
}

// The caller appends the mark and the closing tag. i selects the data, while idx is only written
// out.
void open_point_group(std::string& out, const ScatterSpec& spec, std::size_t i, std::size_t idx) {
  text::put_i(out, "<g data-idx=\"", static_cast<std::int64_t>(idx));
  text::put_v(out, "\" data-x=\"", spec.x[i]);
  text::put_v(out, "\" data-y=\"", spec.y[i]);
  // Relies on the value of data-y still being open; the quote that follows closes whichever
  // attribute came last.
  put_point_name(out, spec, spec.labels, i);
  out.append("\">");
}

// With neither thinning nor numbers, a name within range is written even when empty, and a point
// past the names gets no attribute. Otherwise an empty or absent name becomes "Point N".
void put_point_name(std::string& out, const ScatterSpec& spec, std::span<const std::string> names, std::size_t i) {
  const bool thinned = spec.drawn.thinned() || !spec.numbers.empty();
  if (i < names.size() && (!thinned || !names[i].empty())) {
    out.append("\" data-lbl=\"");
    text::push_xml_escaped(out, names[i]);
  } else if (thinned) {
    // N counts from 1: for i = 4, numbers[4] = 120 gives "Point 121", but where drawn.thinned()
    // holds, i itself is used and gives "Point 5".
    text::put_i(out, "\" data-lbl=\"Point ",
                static_cast<std::int64_t>((spec.drawn.thinned() || i >= spec.numbers.size() ? i : spec.numbers[i]) + 1));
  }
}

// Blends red, green and blue separately: black to white at t = 0.5 gives 127.5 per channel,
// rounded to 128, so 0x808080.
std::uint32_t mix_colour(std::uint32_t low, std::uint32_t high, double t) noexcept {
  std::uint32_t out = 0;
  for (int shift = 16; shift >= 0; shift -= 8) {
    const double lo = static_cast<double>((low >> shift) & 0xff);
    const double hi = static_cast<double>((high >> shift) & 0xff);
    const double c = std::round(lo + t * (hi - lo));
    // The range is checked before the cast, since converting NaN or an out-of-range double to an
    // integer is undefined.
    const std::uint32_t b = (std::isnan(c) || c < 0) ? 0u : (c > 255 ? 255u : static_cast<std::uint32_t>(c));
    out |= b << shift;
  }
  return out;
}

}  // namespace korv::plot
