/*
 * Builds the common parts of a styled bar chart page as SVG text in one string. open_page must run
 * first: it fixes the bar count, plot box, axis and chart id in a Frame, from which the later
 * steps take their positions. vertical_geometry turns that into slot and bar widths, and
 * vertical_bar places one bar from both. gradient_count measures bars with these same functions,
 * so its answer fits what is drawn. close_page ends the page under the id the Frame carries.
 */
#include "services/plot/statistical/bar/styled_bar.hpp"

#include <algorithm>
#include <cmath>

#include "platform/text/escape.hpp"
#include "services/plot/html/hover/page.hpp"
#include "services/plot/statistical/bar/bar_frame.hpp"
#include "services/plot/statistical/common/axes.hpp"
#include "services/plot/statistical/common/missing.hpp"
#include "services/plot/statistical/common/small_marks.hpp"
#include "services/plot/statistical/theme/theme_filters.hpp"
#include "services/plot/statistical/theme/theme_groups.hpp"
#include "services/registry/build_facts.hpp"

namespace korv::plot::styled {

using namespace bar_markup;
using text::to_px;

const build::StyledBarForms& forms() noexcept {
  static const build::StyledBarForms& f = build::styled_bar_forms();
  return f;
}

// Closes the quote of the attribute before it and leaves its own value open, so the next piece
// written must begin with a quote.
void write_value_attr(std::string& out, double v) {
  out.append("\" ").append(forms().value_attr);
  put_v(out, "=\"", v);
}

Frame open_page(std::string& out, const BarRenderInput& in, std::size_t per_bar) {
  Frame f;
  // Entries past the shorter list are left out, and the range below reads only the first n values,
  // so an undrawn one cannot stretch the axis.
  f.n = std::min(in.labels.size(), in.values.size());
  // With left 52 and top 38 this leaves 20 px at the right and 52 px below: an 800 by 450 chart
  // gets a plot of 728 by 360.
  f.pw = add32(in.width, -72);
  f.ph = add32(in.height, -90);
  const PresentRange range = present_range(std::span(in.values).first(f.n));
  f.scale = fitted_top(range.hi);
  f.axis = signed_scale(range, f.scale);
  f.id = next_chart_id();
  out = open_bar_page(in.title, f.id, reserve_size(18096 + 4 * text_bytes(in.labels, f.n), per_bar + 200, f.n),
                      hover_upper_bytes(in.hover));
  write_svg_open(out, in.width, in.height);
  write_svg_title(out, in.title, add32(f.left, f.pw / 2), 26);
  return f;
}

std::uint32_t bar_colour(const BarRenderInput& in, std::size_t i, std::span<const std::uint32_t> builtin) {
  if (!in.palette.empty()) return in.palette[i % in.palette.size()];
  // 0 means no colour given, so black has to come through the palette.
  if (in.color_hex != 0) return in.color_hex;
  return builtin[i % builtin.size()];
}

std::size_t gradient_count(const BarRenderInput& in, const Frame& f, std::size_t builtin, bool horizontal) {
  const std::size_t n = f.n;
  const auto effect = static_cast<ThemeEffect>(in.theme_effect);
  const theme::FilterCost cost = theme::filter_cost(effect);
  theme::MarkPaint paint(cost.reach);
  paint.reserve(n);
  const Geometry g = vertical_geometry(f);
  const std::int32_t across = horizontal_thickness(f);
  for (std::size_t i = 0; i < n; ++i) {
    const double v = in.values[i];
    if (!is_present(v)) continue;
    if (horizontal) paint.add(horizontal_length(f, v), across, in.width, in.height);
    else paint.add(g.drawn_w, vertical_bar(f, g, i, v).drawn_h, in.width, in.height);
  }
  if (!paint.by_group(cost)) return n;
  // Must keep the order of choice in bar_colour. A 3-colour palette with 20 bars gives 3, and bar
  // 7 takes gradient 1 and palette entry 1.
  const std::size_t cycle = !in.palette.empty() ? in.palette.size() : in.color_hex != 0 ? 1 : builtin;
  return std::min(n, std::max<std::size_t>(cycle, 1));
}

std::uint32_t mix(std::uint32_t from, std::uint32_t to, double f) {
  std::uint32_t outc = 0;
  for (int shift = 16; shift >= 0; shift -= 8) {
    const double a = (from >> shift) & 0xff, b = (to >> shift) & 0xff;
    // 0xf43f5e toward white at 0.35 gives 248, 130 and 150, so 0xf88296. The lower clamp keeps
    // negative doubles from the unsigned cast, which would be undefined.
    const double v = std::clamp(std::round(a + (b - a) * f), 0.0, 4294967295.0);
    outc |= (static_cast<std::uint32_t>(v) & 0xff) << shift;
  }
  return outc;
}

void write_value_axis(std::string& out, const Frame& f, bool gridlines) {
  for (int k = 0; k <= 5; ++k) {
    const double t = k / 5.0;
    const std::int32_t y = add32(to_px(f.ph * (1.0 - t)), f.top);
    if (k > 0 && (gridlines || forms().grid_when_off)) write_h_grid_line(out, f.left, add32(f.left, f.pw), y, gridlines);
    write_y_tick_label(out, add32(f.left, -4), add32(y, 4), f.axis, k);
  }
  if (f.axis.crosses_zero())
    write_zero_line_h(out, f.left, add32(f.left, f.pw), sub32(add32(f.top, f.ph), f.axis.zero_offset(f.ph)));
}

Geometry vertical_geometry(const Frame& f) {
  Geometry g;
  g.slot = f.pw / static_cast<double>(f.n);
  // On a 500 px plot with 10 bars the slot is 50, the bar 34 and the offset 8. The offset uses the
  // rounded width, so the bar stays centred.
  g.bw = to_px(0.68 * g.slot);
  g.offset = (g.slot - g.bw) * 0.5;
  g.half = g.bw / 2;
  g.drawn_w = g.bw >= 2 ? g.bw : 1;
  return g;
}

Bar vertical_bar(const Frame& f, const Geometry& g, std::size_t i, double v) {
  Bar b;
  // Negative values hang from the zero line.
  b.h = to_px(f.ph * f.axis.share(v < 0.0 ? -v : v));
  // Worked out from i each time, so rounding does not add up along the row.
  b.x = add32(to_px(i * g.slot + g.offset), f.left);
  const std::int32_t zero = sub32(add32(f.ph, f.top), f.axis.zero_offset(f.ph));
  // y is the top edge for either sign: with zero at row 398 and a length of 100 it is 298 above
  // zero and 398 below. The unsigned negation avoids signed overflow.
  b.y = v < 0.0 ? zero : add32(zero, static_cast<std::int32_t>(0u - static_cast<std::uint32_t>(b.h)));
  b.drawn_h = b.h >= 2 ? b.h : 1;
  return b;
}

std::int32_t horizontal_thickness(const Frame& f) { return to_px(0.62 * (f.ph / static_cast<double>(f.n))); }

std::int32_t horizontal_length(const Frame& f, double v) {
  const std::int32_t L = to_px(f.pw * f.axis.share(v < 0.0 ? -v : v));
  return L >= 2 ? L : 1;
}

std::size_t label_every_along(const BarRenderInput& in, const Frame& f, double slot) {
  // The 10.0 goes with the font size write_category_label writes; change them together.
  return along_name_step(slot, widest_marked_name(std::span(in.labels).first(f.n), 10.0, kAnyLength));
}

std::size_t label_every_across(double slot) { return across_name_step(slot, 10.0); }

void write_category_label(std::string& out, const Frame& f, std::int32_t x, std::string_view label) {
  put_i(out, "<text x=\"", x);
  put_i(out, "\" y=\"", add32(add32(f.top, f.ph), 14));
  out.append("\" text-anchor=\"middle\" font-family=\"Arial,sans-serif\" font-size=\"10\" fill=\"");
  out.append(forms().label_fill).append("\">");
  text::push_xml_escaped(out, label);
  out.append("</text>");
}

void write_vertical_axes(std::string& out, const Frame& f, std::string_view stroke) {
  const std::int32_t bottom = add32(f.top, f.ph);
  put_i(out, "<line x1=\"", f.left);
  put_i(out, "\" y1=\"", f.top);
  put_i(out, "\" x2=\"", f.left);
  put_i(out, "\" y2=\"", bottom);
  out.append("\" stroke=\"").append(stroke);
  put_i(out, "\" stroke-width=\"1.5\"/><line x1=\"", f.left);
  put_i(out, "\" y1=\"", bottom);
  put_i(out, "\" x2=\"", add32(f.left, f.pw));
  put_i(out, "\" y2=\"", bottom);
  out.append("\" stroke=\"").append(stroke).append("\" stroke-width=\"1.5\"/>");
}

void close_page(std::string& out, const Frame& f, const BarRenderInput& in) {
  // Without hover rows the tail still gets a valid, empty JSON array.
  const std::string hover = in.hover.empty() ? std::string("[]") : html::hover_data_json(in.hover);
  out.append("</svg>");
  html::write_page_tail(out, f.id, hover);
}

}  // namespace korv::plot::styled
