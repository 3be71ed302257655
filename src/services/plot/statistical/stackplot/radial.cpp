// Radial stackplot: every label a spoke, every series a ring band between
// its stacked boundaries, around a centre disc.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/text/numtext.hpp"
#include "platform/text/escape.hpp"
#include "services/plot/statistical/common/value_span.hpp"
#include "services/plot/statistical/common/card_name.hpp"
#include "services/plot/html/hover/page.hpp"
#include "services/plot/statistical/common/legend.hpp"
#include "services/plot/statistical/stackplot/stackplot_record.hpp"
#include "services/plot/statistical/common/axes.hpp"
#include "services/plot/statistical/common/axis_names.hpp"
#include "services/plot/statistical/common/missing.hpp"
#include "services/plot/statistical/common/reserve.hpp"
#include "services/plot/statistical/common/ink.hpp"
#include "services/plot/statistical/common/label_room.hpp"
#include "services/plot/statistical/common/small_marks.hpp"

namespace korv::plot {

using text::put_f2;
using text::put_hex;
using text::put_i;

void render_radial_stackplot(std::string& out, const StackplotSpec& spec) {
  const auto layers = compute_stack_layers(spec, false);
  if (!layers) return;
  const std::size_t n = layers->points, S = layers->series_count;
  PlotFrame f = open_stack_page(spec, *layers, 160);
  f.width = spec.width;
  f.height = spec.height;
  f.left = 20;
  f.top = 42;
  f.plot_width = add32(spec.width, -180);
  f.plot_height = add32(spec.height, -62);
  const std::int32_t cx = add32(f.plot_width / 2, 20), cy = add32(f.plot_height / 2, 42);
  const double R = std::max(0.5 * std::min<double>(f.plot_width, f.plot_height) - 14.0, 10.0);
  const double r0 = 0.2 * R;
  const double span = map_span(layers->y_min, layers->y_max);
  auto rho = [&](double v) { return (v - layers->y_min) / span * (R - r0) + r0; };
  std::string& o = f.out;
  write_svg_open(o, f.width, f.height);
  write_svg_title(o, spec.title, cx, 26);
  // Gradient ids carry the chart id so that charts sharing a document keep their own.
  auto grad_id = [&](std::size_t s) {
    o.append("zkRadG");
    text::append_uint(o, f.chart_id);
    put_i(o, "-", static_cast<std::int64_t>(s));
  };
  o.append("<defs>");
  for (std::size_t s = 0; s < S; ++s) {
    const std::uint32_t c = series_colour(spec.palette, s);
    o.append("<radialGradient id=\"");
    grad_id(s);
    put_hex(o, "\" cx=\"50%\" cy=\"50%\" r=\"65%\"><stop offset=\"0%\" stop-color=\"", c);
    put_hex(o, "\" stop-opacity=\"0.45\"/><stop offset=\"100%\" stop-color=\"", c);
    o.append("\" stop-opacity=\"0.92\"/></radialGradient>");
  }
  o.append("</defs>");
  // The ring labels in one form that tells them apart (in the stack's units
  // where its sums pass the largest double).
  double ring_values[4], ring_xs[4];
  for (int k = 1; k <= 4; ++k) {
    ring_values[k - 1] = span_point(layers->y_min, layers->y_max, k * 0.25);
    ring_xs[k - 1] = cx + ((R - r0) * (k * 0.25) + r0) * 0.3334870921408145 + 3;
  }
  const AxisTickTexts ring_texts(ring_values, ring_xs, TickAnchor::start, TickForm::two_decimals,
                                 (layers->y_max - layers->y_min) * 0.25, 8.0, layers->unit);
  // The ring texts are written over the bands, in the ink that reads on
  // what the bands lay over their centres.
  auto tick_x = [&](double rk) { return cx + rk * 0.3334870921408145 + 3; };
  auto tick_y = [&](double rk) { return cy - rk * 0.9427546655283462 - 2; };
  SeenAtPoints over;
  std::string tick;
  for (int k = 0; k <= 4; ++k) {
    const double rk = (R - r0) * (k * 0.25) + r0;
    put_i(o, "<circle cx=\"", cx);
    put_i(o, "\" cy=\"", cy);
    put_f2(o, "\" r=\"", rk);
    o.append("\" fill=\"none\" stroke=\"#e2e8f0\" stroke-width=\"0.6\" class=\"zk-gl\"/>");
    if (k >= 1) {
      tick.clear();
      ring_texts.append(tick, static_cast<std::size_t>(k - 1));
      over.add(tick_x(rk) + number_text_width(tick, 8.0) * 0.5, tick_y(rk) - 0.35 * 8.0);
    }
  }
  // past the page's budget the spokes drawn, each at its own angle
  const DrawnItems at = plan_stack_positions(spec, *layers, 2.0 * std::numbers::pi * R);
  const std::size_t D = at.size();
  std::vector<double> cs(n), sn(n);
  for (std::size_t j = 0; j < n; ++j) {
    const double th = static_cast<double>(j) * 2.0 * std::numbers::pi / static_cast<double>(n) - std::numbers::pi / 2;
    cs[j] = std::cos(th);
    sn[j] = std::sin(th);
  }
  // Spoke names: every k-th where the ring of them is too crowded for all,
  // and none over a ring's value text (the bands' cards keep every name).
  constexpr double kSpokePx = 9.0;
  double widest = 0.0;
  std::string shown;
  for (std::size_t j = 0; j < n; ++j) {
    shown = marked_name(spec.labels[j], 10);
    widest = std::max(widest, name_text_width(shown, kSpokePx));
  }
  const RingLabels named = ring_label_step(n, R + 12.0, widest + 4.0);
  LabelRoom room;
  for (int k = 1; k <= 4; ++k) {
    const double rk = (R - r0) * (k * 0.25) + r0;
    tick.clear();
    ring_texts.append(tick, static_cast<std::size_t>(k - 1));
    room.hold(tick_x(rk), tick_y(rk) - 0.8 * 8.0, tick_x(rk) + number_text_width(tick, 8.0), tick_y(rk) + 0.25 * 8.0);
  }
  auto spoke = [&](std::size_t j) {
    const double c = cs[j], s = sn[j];
    put_f2(o, "<line x1=\"", cx + r0 * c);
    put_f2(o, "\" y1=\"", cy + r0 * s);
    put_f2(o, "\" x2=\"", cx + R * c);
    put_f2(o, "\" y2=\"", cy + R * s);
    o.append("\" stroke=\"#e2e8f0\" stroke-width=\"0.6\" class=\"zk-gl\"/>");
  };
  // (a thinned ring's spokes are those drawn; its names, the whole's)
  if (at.thinned())
    for (std::size_t d = 0; d < D; ++d) spoke(at[d]);
  for (std::size_t j = 0; j < n; ++j) {
    const double c = cs[j], s = sn[j];
    if (!at.thinned()) spoke(j);
    if (!named.shown(j)) continue;
    const double x = cx + (R + 12) * c, y = cy + (R + 12) * s + 3;
    const std::string_view anchor = c > 0.3 ? "start" : c < -0.3 ? "end" : "middle";
    shown = marked_name(spec.labels[j], 10);
    const double w = name_text_width(shown, kSpokePx);
    const double x0 = anchor == "start" ? x : anchor == "end" ? x - w : x - 0.5 * w;
    if (!room.take(x0, y - 0.8 * kSpokePx, x0 + w, y + 0.25 * kSpokePx, 0.0)) continue;
    put_f2(o, "<text x=\"", x);
    put_f2(o, "\" y=\"", y);
    o.append("\" text-anchor=\"");
    o.append(anchor);
    o.append("\" font-family=\"Arial,sans-serif\" font-size=\"9\" fill=\"#6b7280\" class=\"zk-xt\">");
    push_marked_name(o, spec.labels[j], 10);
    o.append("</text>");
  }
  auto vertex = [&](double b, std::size_t j) {
    const double r = rho(b);
    text::append_two_decimals(o, cx + r * cs[j]);
    put_f2(o, ",", cy + r * sn[j]);
  };
  auto outline = [&](const std::vector<double>& b) {
    for (std::size_t d = 0; d < D; ++d) {
      if (d) o.push_back('L');
      vertex(b[at[d]], at[d]);
    }
  };
  // What a band lays over the ring texts: its gradient's stops, 0.45 and
  // 0.92, taken at their mean.
  std::vector<SeenAtPoints::Point> outer, inner;
  auto point = [&](double b, std::size_t j) { return SeenAtPoints::Point{cx + rho(b) * cs[j], cy + rho(b) * sn[j]}; };
  auto cover_band = [&](std::size_t s, std::size_t m) {
    outer.clear();
    inner.clear();
    const std::size_t md = at.within(m);
    for (std::size_t d = 0; d < md; ++d) outer.push_back(point(layers->upper[s][at[d]], at[d]));
    if (m == n) {
      for (std::size_t d = 0; d < D; ++d) inner.push_back(point(layers->lower[s][at[d]], at[d]));
    } else {
      for (std::size_t d = md; d-- > 0;) outer.push_back(point(layers->lower[s][at[d]], at[d]));
    }
    over.cover_outlines({outer, inner}, series_colour(spec.palette, s), (0.45 + 0.92) * 0.5);
  };
  // A ring's card names its series and its total; each spoke's point is a
  // mark of its own (slot S + s * n + j, as the flat stack numbers its
  // points) naming the series and the spoke, from the names written once.
  const std::vector<std::string> drawn_names = texts_at(at.at, spec.labels);
  write_card_names(o, at.thinned() ? std::span<const std::string>(drawn_names) : spec.labels, D, S,
                   [&](std::size_t s) { return std::string_view(spec.series[s].name); });
  for (std::size_t s = 0; s < S; ++s) {
    const std::size_t m = layers->upper[s].size();
    if (m == 0) continue;
    const std::span<const double> own = spec.series[s].values;
    put_i(o, "<path data-idx=\"", static_cast<std::int64_t>(s));
    o.push_back('"');
    append_card_label(o, spec.series[s].name, {});
    double total = 0.0;
    bool any = false;
    for (std::size_t j = 0; j < m && j < own.size(); ++j)
      if (is_present(own[j])) total += own[j], any = true;
    if (any) {
      text::put_v(o, " data-v=\"", total);
      o.push_back('"');
    }
    o.push_back(' ');
    if (m == n) {
      // A whole ring: its outer and inner outlines, the even-odd rule between.
      o.append("d=\"M");
      outline(layers->upper[s]);
      o.append("Z M");
      outline(layers->lower[s]);
    } else {
      // A series that ends early: a band over its own spokes only.
      o.append("d=\"M");
      const std::size_t md = at.within(m);
      for (std::size_t d = 0; d < md; ++d) {
        if (d) o.push_back('L');
        vertex(layers->upper[s][at[d]], at[d]);
      }
      for (std::size_t d = md; d-- > 0;) {
        o.push_back('L');
        vertex(layers->lower[s][at[d]], at[d]);
      }
    }
    o.append("Z\" fill=\"url(#");
    cover_band(s, m);
    grad_id(s);
    put_hex(o, ")\" fill-rule=\"evenodd\" stroke=\"", series_colour(spec.palette, s));
    o.append("\" stroke-width=\"1\" stroke-linejoin=\"round\"/>");
  }
  put_i(o, "<circle cx=\"", cx);
  put_i(o, "\" cy=\"", cy);
  put_f2(o, "\" r=\"", r0 - 2);
  o.append("\" fill=\"#ffffff\" stroke=\"#e2e8f0\" stroke-width=\"1\"/>");
  // (over every ring and the centre: a ring drawn later would cover the points on its inner edge)
  for (std::size_t s = 0; s < S; ++s) {
    const std::size_t m = layers->upper[s].size();
    const std::span<const double> own = spec.series[s].values;
    const std::int64_t base = static_cast<std::int64_t>(std::min<std::size_t>(sat_add(S, sat_mul(s, D)), INT64_MAX / 2));
    for (std::size_t d = 0, md = at.within(std::min(m, own.size())); d < md; ++d) {
      const std::size_t j = at[d];
      if (!is_present(own[j])) continue;  // a missing value has no point to hover
      put_i(o, "<circle data-idx=\"", base + static_cast<std::int64_t>(d));
      text::put_v(o, "\" data-v=\"", own[j]);
      o.push_back('"');
      add_cell_card(o, s, d);
      const SeenAtPoints::Point p = point(layers->upper[s][j], j);
      put_f2(o, " cx=\"", p.first);
      put_f2(o, "\" cy=\"", p.second);
      o.append("\" r=\"4\" fill=\"transparent\"/>");
    }
  }
  for (int k = 1; k <= 4; ++k) {
    const double rk = (R - r0) * (k * 0.25) + r0;
    put_f2(o, "<text x=\"", tick_x(rk));
    put_f2(o, "\" y=\"", tick_y(rk));
    o.append("\" font-family=\"Arial,sans-serif\" font-size=\"8\" fill=\"");
    o.append(over.ink(static_cast<std::size_t>(k - 1), "#6b7280"));
    o.append("\" class=\"zk-yt\">");
    ring_texts.append(o, static_cast<std::size_t>(k - 1));
    o.append("</text>");
  }
  write_stack_legend(f, spec);
  out = close_stack_page(std::move(f));
}

}  // namespace korv::plot
