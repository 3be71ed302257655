/*
 * Turns the computed steps of a waterfall into SVG text: the value axis first, then bars,
 * connectors, names and value texts row by row. run_vertical_frame opens the page with
 * open_vertical_frame, calls the variant's marks for each row and ends with close_waterfall_page;
 * the marks take a row's StepGeometry and hand it to the writers. The raw_ writers put bytes
 * through a bare pointer and return the new end, checking no bound, so their caller must have
 * taken enough room; the write_ forms around them take it themselves. Value texts share
 * s.value_room, so the order they are asked for decides which are shown.
 */
#include "services/plot/statistical/waterfall/common/waterfall_marks.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "platform/text/numtext.hpp"
#include "platform/text/escape.hpp"
#include "services/plot/html/hover/css_value.hpp"
#include "services/plot/statistical/common/axes.hpp"
#include "services/plot/statistical/common/frame.hpp"
#include "services/plot/statistical/common/ink.hpp"
#include "services/plot/statistical/common/legend.hpp"
#include "services/plot/statistical/common/titled_frame.hpp"

namespace korv::plot {

using text::put_f2;
using text::put_i;

AxisTickTexts waterfall_tick_texts(const WaterfallSteps& s, std::span<const double> xs, TickAnchor anchor) {
  // Ticks in the data's numbers where they are doubles, else in units (a
  // running total past the largest double), every tick in one form.
  const std::size_t n = std::min<std::size_t>(xs.size(), 16);
  // Seven places make six parts, so tick 3 stands at 0.5 of the axis; a single place still gives
  // one part, which keeps the divisions below off zero.
  const double parts = static_cast<double>(n > 1 ? n - 1 : 1);
  double values[16];
  bool finite = true;
  for (std::size_t k = 0; k < n; ++k) {
    values[k] = s.at(static_cast<double>(k) / parts);
    finite = finite && std::isfinite(std::ldexp(values[k], s.unit));
  }
  if (finite)
    for (std::size_t k = 0; k < n; ++k) values[k] = std::ldexp(values[k], s.unit);
  // The step must be in the same scale as the ticks. The exponent passed last is 0 once the unit
  // is already worked into the numbers.
  const double step = s.span / parts;
  return AxisTickTexts(std::span<const double>(values, n), xs.first(n), anchor, TickForm::y_rule,
                       finite ? std::ldexp(step, s.unit) : step, 9.0, finite ? 0 : s.unit);
}

// The steps hold their sums in units of 2^unit, so the label scales them back first; only a result
// that overflows to infinity needs the longer way below.
char* write_units_label(char* p, double u, int unit) noexcept {
  const double v = std::ldexp(u, unit);
  if (std::isfinite(v)) return text::write_compact_label(p, v);
  // A total past the largest double, from its units: a dozen bytes at most,
  // held by the string's own buffer.
  std::string t;
  append_scaled_number(t, u, unit);
  return text::write_text(p, t);
}

// Seven ticks from the bottom up: with plot_h 300, tick 2 lies 200 px below s.top. All the numbers
// end at the same x, 4 px left of the axis.
void write_value_axis(std::string& out, bool grid, const WaterfallSteps& s) {
  const std::int32_t right = wrap32(std::int64_t{s.left} + s.plot_w);
  const std::int32_t x = wrap32(std::int64_t{s.left} - 4);
  double xs[7];
  std::fill(xs, xs + 7, static_cast<double>(x));
  const AxisTickTexts ticks = waterfall_tick_texts(s, xs, TickAnchor::end);
  for (int i = 0; i <= 6; ++i) {
    const double f = static_cast<double>(i) / 6.0;
    const std::int32_t y = wrap32(std::int64_t{s.top} + text::to_px((1.0 - f) * static_cast<double>(s.plot_h)));
    // The bottom tick gets a number but no grid line. With grid off the lines are still written,
    // only hidden by their style.
    if (i >= 1) {
      put_i(out, "<line x1=\"", s.left);
      put_i(out, "\" y1=\"", y);
      put_i(out, "\" x2=\"", right);
      put_i(out, "\" y2=\"", y);
      out.append("\" stroke=\"#e2e8f0\" stroke-width=\"0.5\" class=\"zk-gl\"");
      if (!grid) out.append(" style=\"display:none\"");
      out.append("/>");
    }
    write_tick_text(out, x, wrap32(std::int64_t{y} + 4), ticks, static_cast<std::size_t>(i), "fill=\"#6b7280\"");
  }
  // The zero line comes after the grid lines and so lies over them. It leaves the bottom edge when
  // the running total goes below 0.
  put_i(out, "<line x1=\"", s.left);
  put_i(out, "\" y1=\"", s.zero_y);
  put_i(out, "\" x2=\"", right);
  put_i(out, "\" y2=\"", s.zero_y);
  out.append("\" stroke=\"#6b7280\" stroke-width=\"0.8\"/>");
  put_i(out, "<line x1=\"", s.left);
  put_i(out, "\" y1=\"", s.top);
  put_i(out, "\" x2=\"", s.left);
  put_i(out, "\" y2=\"", wrap32(std::int64_t{s.top} + s.plot_h));
  out.append("\" stroke=\"#6b7280\" stroke-width=\"1\"/>");
}

// Tries over the mark, then inside it, then under it. If the shown size were 10 px, a bar top at
// 40 with above 3 would give baseline 37 and letters up to 29, past the limit of 30; a bar at
// least 14 px tall would then take the text inside at baseline 51.
ValueTextPlace value_text_place(std::int32_t mark_top, std::int32_t mark_bottom, std::int32_t above,
                                std::uint32_t rgb, double opacity, bool holds) noexcept {
  // The shown letters rise 0.8 em over their baseline; 4 px stay clear of
  // the title's baseline.
  const double rise = 0.8 * kValueShownPx;
  const double clear = WATERFALL_TITLE_BASELINE + 4.0;
  const std::int32_t over = wrap32(std::int64_t{mark_top} - above);
  if (static_cast<double>(over) - rise >= clear) return {over, kValueInk};
  const std::int32_t inside = wrap32(std::int64_t{mark_top} + text::to_px(rise) + 3);
  // Heights are subtracted as doubles, so far apart edges can't overflow 32 bits.
  if (holds && static_cast<double>(mark_bottom) - static_cast<double>(mark_top) >= kValueShownPx + 4.0) {
    char hex[7];
    text::write_hex_rgb(hex, seen_bar(rgb, 1.0, opacity));
    // The ink is picked against the colour seen after opacity, not the bar's own rgb; an empty
    // answer falls back to the usual ink.
    const std::string_view ink = html::readable_title_colour(std::string_view(hex, 7));
    return {inside, ink.empty() ? kValueInk : ink};
  }
  return {wrap32(std::int64_t{mark_bottom} + text::to_px(rise) + 3), kValueInk};
}

// Writes at most kValueLabelMost bytes into the caller's room. The text ignores the pointer, so
// hovering over it still reaches the bar beneath. The fill goes in unescaped and must be a plain
// colour text.
char* raw_value_label(char* p, std::int32_t x, std::int32_t y, double value, int unit,
                      std::string_view fill) noexcept {
  p = text::write_lit(p, "<text class=\"zk-val\" x=\"");
  p = text::write_int(p, x);
  p = text::write_lit(p, "\" y=\"");
  p = text::write_int(p, y);
  p = text::write_lit(p, "\" text-anchor=\"middle\" font-family=\"Arial,sans-serif\"");
  p = write_value_font(p, kValueShownPx);
  p = text::write_lit(p, " fill=\"");
  p = text::write_text(p, fill);
  p = text::write_lit(p, "\" pointer-events=\"none\">");
  p = write_units_label(p, value, unit);
  return text::write_lit(p, "</text>");
}

void write_value_label(std::string& out, std::int32_t x, std::int32_t y, double value, int unit,
                       std::string_view fill) {
  text::Room w(out, kValueLabelMost);
  w.p = raw_value_label(w.p, x, y, value, unit, fill);
}

// The name is cut while it is written, which is why a fixed room does for a label of any length.
char* raw_category_label(char* p, std::int32_t x, std::int32_t y, std::string_view label) noexcept {
  p = text::write_lit(p, "<text x=\"");
  p = text::write_int(p, x);
  p = text::write_lit(p, "\" y=\"");
  p = text::write_int(p, y);
  p = text::write_lit(p, "\" text-anchor=\"middle\" font-family=\"Arial,sans-serif\" font-size=\"9\" "
                         "fill=\"#6b7280\">");
  p = write_marked_name(p, label, 10);
  return text::write_lit(p, "</text>");
}

void write_category_label(std::string& out, std::int32_t x, std::int32_t y, std::string_view label) {
  text::Room w(out, kCategoryLabelMost);
  w.p = raw_category_label(w.p, x, y, label);
}

// With name_every 3, rows 0, 3 and 6 are named; for the others p comes back unmoved and nothing is
// added.
char* raw_step_name(char* p, const WaterfallSteps& s, std::size_t k, std::int32_t x) noexcept {
  return k % s.name_every == 0 ? raw_category_label(p, x, category_label_y(s), s.labels[k]) : p;
}

void write_step_name(std::string& out, const WaterfallSteps& s, std::size_t k, std::int32_t x) {
  text::Room w(out, kCategoryLabelMost);
  w.p = raw_step_name(w.p, s, k, x);
}

// Measures the very text raw_value_label will show. Ask once per text and write it if the answer
// is true: a yes has already taken the room, so a second call would collide with the first.
bool value_text_free(const WaterfallSteps& s, std::int32_t x, std::int32_t y, double value) {
  char num[text::kValueMax];
  return text_free(s, x, y, std::string_view(num, static_cast<std::size_t>(write_units_label(num, value, s.unit) - num)));
}

double value_text_width(const WaterfallSteps& s, double value) {
  char num[text::kValueMax];
  return name_text_width(std::string_view(num, static_cast<std::size_t>(write_units_label(num, value, s.unit) - num)),
                         kValueShownPx, false);
}

bool text_free(const WaterfallSteps& s, std::int32_t x, std::int32_t y, std::string_view shown, bool bold) {
  // measured at the size the page shows value texts
  const double half = 0.5 * name_text_width(shown, kValueShownPx, bold);
  const double cx = static_cast<double>(x), base = static_cast<double>(y);
  // figures rise 0.8 em over the baseline and hardly fall below it
  return s.value_room.take(cx - half, base - 0.8 * kValueShownPx, cx + half, base + 0.1 * kValueShownPx, 0.0);
}

// Goes inside a tag that is already open. The index is s.order[k], not k, because rows may have
// been sorted and the hover data is looked up by the row's own place.
char* raw_step_hover_attrs(char* p, const WaterfallSteps& s, std::size_t k) noexcept {
  p = text::write_lit(p, " data-idx=\"");
  p = text::write_uint(p, s.order[k]);
  p = text::write_lit(p, "\" data-y=\"");
  // A total's card shows the running total its bar and value text show (a
  // sum the chart made); a step's, the data's own value.
  p = s.is_total[k] ? text::write_derived(p, s.real(s.ends[k])) : text::write_value(p, s.values[k]);
  p = text::write_lit(p, "\" data-lbl=\"");
  p = text::write_xml_escaped(p, s.labels[k]);
  *p++ = '"';
  return p;
}

void write_step_hover_attrs(std::string& out, const WaterfallSteps& s, std::size_t k) {
  text::Room w(out, kHoverAttrsMost + 6 * s.labels[k].size());
  w.p = raw_step_hover_attrs(w.p, s, k);
}

// Totals are settled before the sign is looked at, so a negative total keeps the total colour. A
// step of 0 counts as rising.
std::uint32_t step_colour(const WaterfallSteps& s, std::size_t k) noexcept {
  if (s.is_total[k]) return 0x636efa;
  return s.values[k] >= 0.0 ? 0x10b981 : 0xf43f5e;
}

double slot_mid(const WaterfallSteps& s, std::size_t k) noexcept { return s.slots.within(k, 0.5); }

double bar_x_of(const WaterfallSteps& s, std::size_t k) noexcept { return slot_mid(s, k) - s.slots.at(s.bar_w / 2); }

std::int32_t category_label_y(const WaterfallSteps& s) noexcept {
  return wrap32(std::int64_t{s.top} + s.plot_h + 14);
}

// The bound is tested first because the later tests read row k + 1. A total bar starts at 0 rather
// than at the running total, so no connector leads into it, though one may lead out of it.
bool connector_after(const WaterfallSteps& s, std::size_t k) noexcept {
  return k + 1 < s.count && !s.is_total[k + 1] && !s.missing[k] && !s.missing[k + 1];
}

StepGeometry step_geometry(const WaterfallSteps& s, std::size_t k) noexcept {
  StepGeometry g{};
  g.y_start = plot_y(s, s.starts[k]);
  g.y_end = plot_y(s, s.ends[k]);
  g.bar_top = std::min(g.y_start, g.y_end);
  g.raw_h = wrap32(std::llabs(std::int64_t{g.y_end} - g.y_start));
  // Steps of 0 to 2 px are drawn 2 px high so they stay visible. raw_h keeps the true height, by
  // which callers decide whether a value text is worth showing.
  g.drawn_h = g.raw_h >= 3 ? g.raw_h : 2;
  g.bar_x = bar_x_of(s, k);
  g.mid = g.bar_x + s.slots.at(s.bar_w / 2);
  g.centre = text::to_px(g.mid);
  // Both cases end in the steps' units: ends already are, while the data's own value is scaled
  // down by 2^unit. write_units_label undoes this.
  g.label_value = s.is_total[k] ? s.ends[k] : std::ldexp(s.values[k], -s.unit);
  return g;
}

// Call only where connector_after holds, since it reads row k + 1. That row starts where this one
// ends, so y_end serves both ends of the line. The style must open with the quote that closes y2
// and finish the tag.
char* raw_bar_connector(char* p, const WaterfallSteps& s, std::size_t k, const StepGeometry& g,
                        std::string_view style) noexcept {
  p = text::write_lit(p, "<line x1=\"");
  p = s.slots.write(p, g.bar_x + s.bar_w);
  p = text::write_lit(p, "\" y1=\"");
  p = text::write_int(p, g.y_end);
  p = text::write_lit(p, "\" x2=\"");
  p = s.slots.write(p, bar_x_of(s, k + 1));
  p = text::write_lit(p, "\" y2=\"");
  p = text::write_int(p, g.y_end);
  return text::write_text(p, style);
}

void write_bar_connector(std::string& out, const WaterfallSteps& s, std::size_t k, const StepGeometry& g,
                         std::string_view style) {
  text::Room w(out, kConnectorMost + style.size());
  w.p = raw_bar_connector(w.p, s, k, g, style);
}

char* raw_step_bar(char* p, const WaterfallSteps& s, std::size_t k, const StepGeometry& g,
                   std::string_view opacity) noexcept {
  p = text::write_lit(p, "<rect");
  p = raw_step_hover_attrs(p, s, k);
  p = text::write_lit(p, " x=\"");
  p = s.slots.write(p, g.bar_x);
  p = text::write_lit(p, "\" y=\"");
  p = text::write_int(p, g.bar_top);
  p = text::write_lit(p, "\" width=\"");
  p = s.slots.write(p, s.bar_w);
  p = text::write_lit(p, "\" height=\"");
  p = text::write_int(p, g.drawn_h);
  p = text::write_lit(p, "\" fill=\"");
  p = text::write_hex_rgb(p, step_colour(s, k));
  p = text::write_lit(p, "\" rx=\"2\" opacity=\"");
  p = text::write_text(p, opacity);
  return text::write_lit(p, "\"/>");
}

// The label counts six bytes for each of its own, the longest an escaped character gets.
void write_step_bar(std::string& out, const WaterfallSteps& s, std::size_t k, const StepGeometry& g,
                    std::string_view opacity) {
  text::Room w(out, kStepBarMost + opacity.size() + 6 * s.labels[k].size());
  w.p = raw_step_bar(w.p, s, k, g, opacity);
}

// Limiting the rows before multiplying keeps the product from overflowing; per_row must not be 0.
// 100 rows of 560 bytes give 58048, and 2 million such rows stop at the cap of 2^30.
std::size_t waterfall_reserve(std::size_t count, std::size_t per_row) noexcept {
  constexpr std::size_t cap = std::size_t{1} << 30;  // room never written costs nothing
  const std::size_t rows = std::min(count, cap / per_row);
  return std::min(rows * per_row + 2048, cap);
}

PlotFrame open_waterfall_page(const WaterfallSpec& spec, std::size_t count, std::size_t per_row,
                              std::string_view hover_json) {
  return open_svg_page(spec.title, waterfall_reserve(count, per_row), hover_json.size());
}

// The axis is written before any row, so bars and texts lie over the grid lines.
PlotFrame open_vertical_frame(const WaterfallSpec& spec, const WaterfallSteps& s, std::size_t per_row,
                              std::string_view hover_json) {
  PlotFrame page = open_waterfall_page(spec, s.count, per_row, hover_json);
  write_svg_open_titled(page.out, spec, WATERFALL_TITLE_BASELINE);
  write_value_axis(page.out, spec.grid, s);
  return page;
}

// Uses up the page: nothing may be added to its text afterwards. Pass the same hover data whose
// size the page was opened with.
void close_waterfall_page(std::string& out, PlotFrame&& page, std::string_view hover_json) {
  out = close_svg_with_tail(std::move(page), hover_json);
}

}  // namespace korv::plot
