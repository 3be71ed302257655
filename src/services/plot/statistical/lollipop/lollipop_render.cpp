// The lollipop dispatch and the basic, cleveland, diverging and
// conditional_color branches.
#include <cmath>

#include "platform/text/numtext.hpp"
#include "services/plot/statistical/common/axes.hpp"
#include "services/plot/statistical/common/small_marks.hpp"
#include "services/plot/statistical/lollipop/lollipop.hpp"
#include "services/plot/statistical/common/missing.hpp"

namespace korv::plot {

// The mean of the present values, or 0 when there are none, so callers never divide by zero. Two
// values of 1e308 add up to infinity, and only then is present_mean used.
double lollipop_mean(std::span<const double> shown) noexcept {
  const std::size_t present = count_present(shown);
  double mean = present == 0 ? 0.0 : present_sum(shown) / double(present);
  if (!std::isfinite(mean) && present > 0) mean = present_mean(shown);  // a sum past the largest double
  return mean;
}

// Stretches the range to include 0, where the stems start: values 3 to 10 give 0 to 10, and -4 to
// 6 keep -4 to 6, with zero four tenths of the way up. All zeros or all missing give a span of 1,
// which keeps later divisions defined.
LollipopScale zero_scale(const LollipopRows& rows) noexcept {
  const double lo = rows.min_value < 0.0 ? rows.min_value : 0.0;
  const double hi = rows.max_value > 0.0 ? rows.max_value : 0.0;
  double span = hi - lo;
  if (!(span > 0.0)) span = 1.0;
  // If the span itself overflows, lo + span would be infinite too, so the top is given as hi
  // directly.
  return {lo, span, std::isfinite(span) ? lo + span : hi};
}

// Writes six ticks at the fifths where the grid lines run. All values go to AxisTickTexts before
// any is written, as the texts are formed as one set.
void write_lollipop_y_ticks(PlotFrame& f, const LollipopScale& sc) {
  const std::int32_t L = f.left, B = add32(f.top, f.plot_height), PH = f.plot_height;
  double values[6], xs[6];
  for (int k = 0; k <= 5; ++k) {
    values[k] = sc.at(k / 5.0);
    xs[k] = add32(L, -4);
  }
  const AxisTickTexts ticks(values, xs, TickAnchor::end, TickForm::y_rule, sc.step());
  // The baseline sits 4 px below its grid line, so the figures stand roughly centred on it.
  for (int k = 0; k <= 5; ++k)
    write_y_tick_label(f.out, add32(L, -4), sub32(add32(B, 4), text::to_px((k / 5.0) * PH)), ticks,
                       static_cast<std::size_t>(k));
}

namespace {

using text::put_f2;
using text::put_hex;
using text::put_i;
using text::to_px;

// Moves the frame away, so neither f nor a reference to f.out may be used after this call.
std::string finish(PlotFrame& f) { return close_svg_in_page(std::move(f)); }

// The frame of the vertical variants (basic, highlight): grid, value axis
// with its title and ticks, axis lines; the zero line and the row slots.
struct VerticalFrame {
  // Owns the SVG text being built; the renderers write through references into this member, so the
  // struct must outlive them.
  PlotFrame f;
  LollipopScale sc;
  std::int32_t L, B, y0;
  RealSlots slots;
  double x(std::size_t i) const noexcept { return slots.centre(i); }
  // Pixel rows grow downwards, hence the subtraction from the bottom edge: with B = 342 and a plot
  // 300 high, a value halfway up the scale lands at 192.
  std::int32_t tip(double v) const noexcept { return sub32(B, to_px(sc.part(v) * f.plot_height)); }
};

// Draws the background first, because SVG paints in document order and the stems and heads must
// lie over the grid and axes.
VerticalFrame open_vertical(const LollipopChart& chart, const LollipopRows& rows) {
  const std::size_t n = rows.count;
  PlotFrame f = open_lollipop_frame(chart, 56, 42, 20, lollipop_bottom_margin(n));
  const std::int32_t L = f.left, T = f.top, PW = f.plot_width, PH = f.plot_height, B = add32(T, PH);
  const LollipopScale sc = zero_scale(rows);
  for (int k = 0; k <= 5; ++k) write_lollipop_h_grid(f, L, add32(L, PW), sub32(B, to_px(k * double(PH) / 5)), chart.gridlines);
  write_y_axis_label(f.out, chart.y_label, 12, T, PH);
  write_lollipop_y_ticks(f, sc);
  write_axis_lines(f.out, L, T, PW, PH);
  const std::int32_t y0 = sub32(B, to_px(sc.part(0.0) * PH));
  // The frame is moved out here; the other members use copies taken earlier, so nothing reads f
  // after the move.
  return {std::move(f), sc, L, B, y0, RealSlots(L, PW, n)};
}

void render_basic(std::string& out, const LollipopChart& chart) {
  auto rows = prepare_lollipop_rows(chart);
  if (!rows) return out.clear();
  const std::size_t n = rows->count;
  VerticalFrame vf = open_vertical(chart, *rows);
  PlotFrame& f = vf.f;
  const std::int32_t B = vf.B, y0 = vf.y0;
  const auto colours = lollipop_row_colors(chart, rows->groups, n);
  std::string& o = f.out;
  // Every tip is registered before the first label is tried, so an early row's value can also keep
  // clear of heads that are drawn later. The 5.0 is the head radius used below and must change
  // with it.
  LollipopTexts texts(vf.y0);
  if (chart.show_values)
    for (std::size_t i = 0; i < n; ++i)
      if (is_present(rows->values[i])) texts.point(vf.x(i), vf.tip(rows->values[i]), 5.0);
  char num[text::kValueMax];
  for (std::size_t i = 0; i < n; ++i) {
    const double v = rows->values[i];
    const double at = vf.x(i);
    const std::int32_t x = to_px(at);
    if (is_missing(v)) {  // no stem or head; the category keeps its slot
      write_lollipop_category(f, *rows, i, x, add32(B, 14));
      continue;
    }
    const std::int32_t y1 = vf.tip(v);
    open_lollipop_stem(f, *rows, i, vf.slots, at, y0, at, y1);
    put_hex(o, "\" stroke=\"", colours[i]);
    o.append("\" stroke-width=\"1.8\"/>");
    write_lollipop_head(f, *rows, i, vf.slots, at, y1, 5, colours[i]);
    // The order of the test matters: take claims room, so it runs only when values are wanted, and
    // the text is written only after it agrees. Position and size given to it must equal those
    // written.
    if (chart.show_values &&
        texts.take(x, add32(y1, -9), std::string_view(num, static_cast<std::size_t>(text::write_label(num, v) - num)),
                   10.0, 0)) {
      put_i(o, "<text x=\"", x);
      put_i(o, "\" y=\"", add32(y1, -9));
      text::put_lbl(o, "\" text-anchor=\"middle\" font-family=\"-apple-system,Arial,sans-serif\" font-size=\"10\" "
                "fill=\"#374151\">", v);
      o.append("</text>");
    }
    // Written even when the value text was refused, so names do not depend on collisions.
    write_lollipop_category(f, *rows, i, x, add32(B, 14));
  }
  out = finish(f);
}

// Six value ticks under a horizontal plot, in one form.
void write_bottom_ticks(PlotFrame& f, const LollipopScale& sc) {
  const std::int32_t L = f.left, PW = f.plot_width, B = add32(f.top, f.plot_height);
  double values[6], xs[6];
  for (int k = 0; k <= 5; ++k) {
    values[k] = sc.at(k / 5.0);
    xs[k] = add32(L, to_px((k / 5.0) * PW));
  }
  const AxisTickTexts ticks(values, xs, TickAnchor::middle, TickForm::two_decimals, sc.step(), 10.0);
  for (int k = 0; k <= 5; ++k) {
    const std::size_t i = static_cast<std::size_t>(k);
    // The positions were already rounded to whole pixels, so the cast loses nothing.
    put_i(f.out, "<text x=\"", static_cast<std::int32_t>(xs[k]));
    put_i(f.out, "\" y=\"", add32(B, 14));
    f.out.append("\" text-anchor=\"").append(ticks.anchor(i));
    f.out.append("\" font-family=\"Arial,sans-serif\" font-size=\"");
    append_tick_px(f.out, ticks.font_px());
    f.out.append("\" ");
    // No '>' is written here, so the paint text or the tick text after it has to close the start
    // tag.
    f.out.append(lollipop_look().bottom_tick_paint);
    ticks.append(f.out, i);
    f.out.append("</text>");
  }
}

// Cleveland and conditional_color share the frame, grid, rows and ticks.
void render_horizontal(std::string& out, const LollipopChart& chart, bool conditional) {
  // Rows run from top to bottom and values from left to right. The flag switches colours, head
  // size, stem style and guides, while the geometry stays the same.
  auto rows = prepare_lollipop_rows(chart);
  if (!rows) return out.clear();
  const std::size_t n = rows->count;
  PlotFrame f = open_lollipop_frame(chart, 140, 42, 28, 44);
  const std::int32_t L = f.left, T = f.top, PW = f.plot_width, PH = f.plot_height, B = add32(T, PH);
  const LollipopScale sc = zero_scale(*rows);
  for (int k = 0; k <= 5; ++k) write_lollipop_v_grid(f, add32(L, to_px(k * double(PW) / 5)), T, B, chart.gridlines);
  write_axis_lines(f.out, L, T, PW, PH);
  const std::int32_t x0 = add32(L, to_px(sc.part(0.0) * PW));
  std::string& o = f.out;
  if (conditional) {
    put_i(o, "<line x1=\"", x0);
    put_i(o, "\" y1=\"", T);
    put_i(o, "\" x2=\"", x0);
    put_i(o, "\" y2=\"", B);
    o.append("\" stroke=\"#94a3b8\" stroke-width=\"1\"/>");
  }
  // The conditional form colours by sign and leaves this vector empty, so it may be indexed only
  // in the other form.
  const std::vector<std::uint32_t> colours =
      conditional ? std::vector<std::uint32_t>{} : lollipop_row_colors(chart, rows->groups, n);
  const RealSlots slots(T, PH, n);
  const double s = slots.size;
  // Names stacked across the rows need a line of their 11 px each.
  const std::size_t every = label_step(s, 13.0);
  const auto row_y = [&](std::size_t i) { return slots.centre(i); };
  // Heads are registered for all rows before any value is placed; their radii, 5 and 6, repeat
  // those passed to write_lollipop_head.
  LollipopTexts texts;
  if (chart.show_values)
    for (std::size_t i = 0; i < n; ++i)
      if (is_present(rows->values[i]))
        texts.head(add32(L, to_px(sc.part(rows->values[i]) * PW)), row_y(i), conditional ? 5.0 : 6.0);
  for (std::size_t i = 0; i < n; ++i) {
    const double v = rows->values[i];
    const double at = row_y(i);
    const std::int32_t y = to_px(at);
    const std::int32_t x1 = add32(L, to_px(sc.part(v) * PW));
    const bool named = i % every == 0;
    // Zero counts as positive and takes the first colour.
    const std::uint32_t c = conditional ? (v >= 0.0 ? 0xE69F00u : 0x56B4E9u) : colours[i];
    // The dashed guide comes before the check for a missing value, so an empty row still has its
    // guide, and before the stem, so it lies beneath.
    if (!conditional) {
      put_i(o, "<line x1=\"", L);
      slots.put(o, "\" y1=\"", at);
      put_i(o, "\" x2=\"", add32(L, PW));
      slots.put(o, "\" y2=\"", at);
      o.append("\" stroke=\"#e5e7eb\" stroke-width=\"0.8\" stroke-dasharray=\"2,3\"/>");
    }
    if (is_missing(v)) {
      if (named) write_lollipop_row_label(f, add32(L, -8), add32(y, 4), rows->labels[i]);
      continue;
    }
    open_lollipop_stem(f, *rows, i, slots, x0, at, x1, at);
    put_hex(o, "\" stroke=\"", c);
    o.append(conditional ? "\" stroke-width=\"2.2\" stroke-opacity=\"0.6\"/>" : "\" stroke-width=\"2\"/>");
    write_lollipop_head(f, *rows, i, slots, x1, at, conditional ? 5 : 6, c);
    if (named) write_lollipop_row_label(f, add32(L, -8), add32(y, 4), rows->labels[i]);
    if (chart.show_values) write_lollipop_side_value(f, x1, y, v, &texts);
  }
  write_bottom_ticks(f, sc);
  out = finish(f);
}

void render_diverging(std::string& out, const LollipopChart& chart) {
  auto rows = prepare_lollipop_rows(chart);
  if (!rows) return out.clear();
  const std::size_t n = rows->count;
  PlotFrame f = open_lollipop_frame(chart, 64, 42, 20, lollipop_bottom_margin(n));
  const std::int32_t L = f.left, T = f.top, PW = f.plot_width, PH = f.plot_height, B = add32(T, PH);
  // The mean and the spread are those of the present values.
  const double mean = chart.whole_mean ? *chart.whole_mean : lollipop_mean(std::span<const double>(rows->values).first(n));
  // Deviations past the largest double (values near +-1e308 on both sides)
  // are taken in halves, unit 1; a spread floored only where it is 0.
  int unit = 0;
  // Captures unit by reference, so a change made during the loop below affects the very next call.
  // For v = 1.5e308 and mean = -0.5e308 the plain difference overflows, while the halves give
  // 1e308.
  const auto deviation = [&](double v) { return unit == 0 ? v - mean : v * 0.5 - mean * 0.5; };
  double dev = 0.0;
  // The first pass may switch to halves midway and leave dev a mix of both units, so a second pass
  // starts again from 0. If no deviation overflowed, one pass is enough.
  for (int pass = 0; pass < 2; ++pass) {
    dev = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
      const double d = std::fabs(deviation(rows->values[i]));
      if (is_present(d) && d > dev) dev = d;
      if (std::isinf(d) && is_present(rows->values[i])) unit = 1;
    }
    if (unit == 0 || pass == 1) break;
  }
  // When all values equal the mean, dev is 0; dividing by 1 instead puts every head on the centre
  // line.
  const double scale = dev > 0.0 ? dev : 1.0;
  const std::int32_t C = add32(T, PH / 2);
  // The 8 px held back leave room for the head, whose radius is 5. In a plot 316 high the reach is
  // 150, so half the largest deviation is drawn 75 px from the centre.
  const double reach = 0.5 * PH - 8.0;
  write_y_axis_label(f.out, chart.y_label, 12, T, PH);
  write_axis_lines(f.out, L, T, PW, PH);
  std::string& o = f.out;
  put_i(o, "<line x1=\"", L);
  put_i(o, "\" y1=\"", C);
  put_i(o, "\" x2=\"", add32(L, PW));
  put_i(o, "\" y2=\"", C);
  o.append("\" stroke=\"#94a3b8\" stroke-width=\"1\" stroke-dasharray=\"4,3\"/>");
  put_i(o, "<text x=\"", add32(add32(L, PW), -4));
  put_i(o, "\" y=\"", add32(C, -6));
  text::put_lbl(o, "\" text-anchor=\"end\" font-family=\"Arial,sans-serif\" font-size=\"10\" fill=\"#64748b\">mean ", mean);
  o.append("</text>");
  const RealSlots slots(L, PW, n);
  const auto tip_of = [&](double d) { return sub32(C, to_px(d / scale * reach)); };
  const auto x_of = [&](std::size_t i) { return slots.centre(i); };
  LollipopTexts texts(C);
  if (chart.show_values)
    for (std::size_t i = 0; i < n; ++i) {
      const double d = deviation(rows->values[i]);
      if (is_present(d)) texts.point(x_of(i), tip_of(d), 5.0);
    }
  std::string value_text;  // one row's, measured before it is written
  for (std::size_t i = 0; i < n; ++i) {
    const double d = deviation(rows->values[i]);
    const bool up = d >= 0.0;
    const std::uint32_t c = up ? 0x10B981u : 0xEF4444u;
    const double at = x_of(i);
    const std::int32_t x = to_px(at);
    // The test is on the deviation rather than the value; such a row keeps only its category name.
    if (is_missing(d)) {
      write_lollipop_category(f, *rows, i, x, add32(B, 14));
      continue;
    }
    const std::int32_t y1 = tip_of(d);
    open_lollipop_stem(f, *rows, i, slots, at, C, at, y1);
    put_hex(o, "\" stroke=\"", c);
    o.append("\" stroke-width=\"2\" opacity=\"0.85\"/>");
    write_lollipop_head(f, *rows, i, slots, at, y1, 5, c);
    if (chart.show_values) {
      value_text.clear();
      if (up) value_text.push_back('+');
      // In halves d is only half the deviation, so unit goes along with it for the number to be
      // written at full size.
      if (unit == 0) text::append_label(value_text, d);
      else append_scaled_number(value_text, d, unit);
      // Above the tip the baseline is 9 px up; below it is 14 px down, since the text rises 8 px
      // from its baseline. Its top is then at y1 + 6, 1 px clear of the head.
      if (texts.take(x, add32(y1, up ? -9 : 14), value_text, 10.0, 0)) {
        put_i(o, "<text x=\"", x);
        put_i(o, "\" y=\"", add32(y1, up ? -9 : 14));
        o.append("\" text-anchor=\"middle\" font-family=\"-apple-system,Arial,sans-serif\" font-size=\"10\" "
                 "fill=\"#374151\">");
        o.append(value_text);
        o.append("</text>");
      }
    }
    write_lollipop_category(f, *rows, i, x, add32(B, 14));
  }
  out = finish(f);
}

// The earlier build's highlight: one row in colour, the others greyed.
void render_highlight(std::string& out, const LollipopChart& chart) {
  auto rows = prepare_lollipop_rows(chart);
  if (!rows) return out.clear();
  const std::size_t n = rows->count;
  VerticalFrame vf = open_vertical(chart, *rows);
  PlotFrame& f = vf.f;
  const std::int32_t B = vf.B, y0 = vf.y0;
  // The row asked for, else the first of the largest values (missing ones never).
  std::size_t h = 0;
  // A negative index asks for the automatic choice. Any other is compared with the drawn position,
  // so one of n or more lights no row.
  if (chart.highlight_index >= 0) {
    h = static_cast<std::size_t>(chart.highlight_index);
  } else {
    bool found = false;
    for (std::size_t i = 0; i < n; ++i) {
      const double v = rows->values[i];
      // The strict comparison keeps the first of equal values, and found avoids comparing with row
      // 0 when that one is missing: missing, 5, 9, 9 picks row 2.
      if (is_present(v) && (!found || v > rows->values[h])) {
        h = i;
        found = true;
      }
    }
  }
  // Zero means no colour was chosen, so pure black also falls back to the red.
  const std::uint32_t lit = chart.color != 0 ? chart.color : 0xef4444u;
  std::string& o = f.out;
  for (std::size_t i = 0; i < n; ++i) {
    const double v = rows->values[i];
    const double at = vf.x(i);
    const std::int32_t x = to_px(at);
    if (is_missing(v)) {
      write_lollipop_category(f, *rows, i, x, add32(B, 14));
      continue;
    }
    const bool on = i == h;
    const std::int32_t y1 = vf.tip(v);
    open_lollipop_stem(f, *rows, i, vf.slots, at, y0, at, y1);
    if (on) {
      put_hex(o, "\" stroke=\"", lit);
      o.append("\" stroke-width=\"2.6\"/>");
    } else {
      o.append("\" stroke=\"#cbd5e1\" stroke-width=\"1.4\" opacity=\"0.7\"/>");
    }
    write_lollipop_head(f, *rows, i, vf.slots, at, y1, on ? 7 : 4, on ? lit : 0xcbd5e1u);
    // At most one value is written, so no collision check is needed; 12 px clears the larger head
    // of radius 7.
    if (on && chart.show_values) {
      put_i(o, "<text x=\"", x);
      put_i(o, "\" y=\"", add32(y1, -12));
      put_hex(o, "\" text-anchor=\"middle\" font-family=\"-apple-system,Arial,sans-serif\" font-weight=\"700\" "
                 "font-size=\"11\" fill=\"", lit);
      text::put_lbl(o, "\">", v);
      o.append("</text>");
    }
    write_lollipop_category(f, *rows, i, x, add32(B, 14));
  }
  out = finish(f);
}

}  // namespace

// The basic form shares its case with default, so an unknown variant value still draws a chart.
void render_lollipop(std::string& out, const LollipopChart& chart) {
  switch (chart.variant) {
    case LOLLIPOP_CLEVELAND: return render_horizontal(out, chart, false);
    case LOLLIPOP_DIVERGING: return render_diverging(out, chart);
    case LOLLIPOP_CIRCULAR: return render_lollipop_circular(out, chart);
    case LOLLIPOP_OFFICE: return render_lollipop_office(out, chart);
    case LOLLIPOP_CONDITIONAL_COLOR: return render_horizontal(out, chart, true);
    case LOLLIPOP_TREND: return render_lollipop_trend(out, chart);
    case LOLLIPOP_CUSTOM: return render_lollipop_custom(out, chart);
    case LOLLIPOP_HIGHLIGHT: return render_highlight(out, chart);
    case LOLLIPOP_BASIC:
    default: return render_basic(out, chart);
  }
}

}  // namespace korv::plot
