// The grouped funnel: the groups share the stages; each row holds one segment
// per group, side by side, so every group reads as one band down the funnel.
#include <algorithm>
#include <cmath>

#include "platform/alloc/alloc.hpp"
#include "platform/text/numtext.hpp"
#include "platform/text/escape.hpp"
#include "services/plot/statistical/common/value_form.hpp"
#include "services/plot/html/hover/page.hpp"
#include "services/plot/statistical/common/axes.hpp"
#include "services/plot/statistical/common/frame.hpp"
#include "services/plot/statistical/common/legend.hpp"
#include "services/plot/statistical/common/missing.hpp"
#include "services/plot/statistical/common/page_budget.hpp"
#include "services/plot/statistical/common/reserve.hpp"
#include "services/plot/statistical/common/small_marks.hpp"
#include "services/plot/statistical/common/titled_frame.hpp"
#include "services/plot/statistical/common/value_span.hpp"
#include "services/plot/statistical/common/ink.hpp"
#include "services/plot/statistical/funnel/funnel_record.hpp"

namespace korv::plot {

using text::put_f2;
using text::put_v;
using text::put_i;

namespace {

double clamped(const FunnelSeries& g, std::size_t s) {
  if (s >= g.values.size()) return 0.0;
  const double v = g.values[s];
  return is_present(v) && v > 0.0 ? v : 0.0;  // missing values and negatives count as 0
}

// A segment's slanted sides: x at its top and bottom edges.
struct SegmentSides {
  double top_left, top_right, bottom_left, bottom_right;
  std::int32_t top, bottom;
};

// The room a text centred on x has inside a segment of some height across
// the band its letters take at px: an em above the baseline to a quarter
// em below, as much of it as the row holds. The sides slant, so the
// narrower end of the band counts, on the nearer side.
double room_across(const SegmentSides& g, double x, std::int32_t baseline, double px) {
  const double t = g.top, b = g.bottom;
  const auto room_at = [&](double y) {
    const double a = (std::clamp(y, t, b) - t) / (b - t);
    const double left = g.top_left + (g.bottom_left - g.top_left) * a;
    const double right = g.top_right + (g.bottom_right - g.top_right) * a;
    return 2.0 * std::min(x - left, right - x);
  };
  return std::min(room_at(baseline - px), room_at(baseline + px / 4.0));
}

// The largest shown size, in half pixels, at which the text fits its
// segment across its own band; 0 where none from the smallest up does.
double value_px_within(std::string_view label, const SegmentSides& g, double x, std::int32_t baseline) {
  if (g.bottom <= g.top) return 0.0;  // a row of no height holds no text
  for (double px = kValueShownPx; px >= kValueSmallestPx; px -= 0.5)
    if (value_text_px(label, room_across(g, x, baseline, px)) >= px) return px;
  return 0.0;
}

}  // namespace

void render_funnel_grouped(std::string& out, const FunnelRender& f) {
  const std::size_t n = f.labels.size(), m = f.series.size();
  if (n == 0 || m == 0) return;
  const std::int32_t W = f.width, H = f.height;
  const std::int32_t PW = std::max(sub32w(W, 280), 1);
  // A title takes the band above the rows, as over a single column.
  const std::int32_t rows_top = f.title.empty() ? 20 : 46;
  const std::int32_t AH = std::max(sub32w(H, add32w(rows_top, 20)), 1);
  // The rows the plot holds at a pixel each, as a single column does; the
  // stages past them are left out (a plot too low for one keeps them all).
  const std::size_t held = stages_held(sub32w(H, add32w(rows_top, 20)), 3);
  const std::size_t rows = held >= 1 ? std::min(n, held) : n;
  say_stages_left_out(n - rows, n, AH, held, "");
  const std::int32_t RH = div32w(sub32w(AH, mul32w(3, std::max(sub32w(count32(rows), 1), 0))), count32(rows));
  const double CX = 150.0 + static_cast<double>(PW / 2);
  // A row's texts (its name and the values inside it) share one baseline;
  // rows closer than 14 px show them on every k-th row.
  const std::size_t label_every = label_step(static_cast<double>(RH) + 3.0, 14.0);

  // Widths are shares of the widest row. Rows that add up past the largest
  // double (several values near 1e308), or to less than the floor the scale
  // keeps off 0, are summed in units of a power of two near the largest
  // value: exact, so every segment keeps its share.
  std::vector<double> totals(rows, 0.0);
  double t_max = 0.0;
  int unit = 0;
  const auto sum_rows = [&] {
    t_max = 0.0;
    for (std::size_t s = 0; s < rows; ++s) {
      totals[s] = 0.0;
      for (const auto& g : f.series) totals[s] += std::ldexp(clamped(g, s), -unit);
      if (totals[s] > t_max) t_max = totals[s];
    }
  };
  sum_rows();
  if (!std::isfinite(t_max) || (t_max > 0.0 && t_max < 1e-12)) {
    double top = 0.0;
    for (std::size_t s = 0; s < rows; ++s)
      for (const auto& g : f.series) top = std::max(top, clamped(g, s));
    unit = sum_unit(top, m);
    sum_rows();
  }
  const auto in_units = [unit](double v) { return std::ldexp(v, -unit); };
  const double scale = static_cast<double>(PW) / std::max(t_max, 1e-12);

  {
    // Each drawn segment writes its group's name twice; the svg and the page
    // holding it are alive together.
    std::size_t seg = 0;
    for (const auto& g : f.series) {
      std::size_t drawn = std::min(rows, g.values.size());
      for (std::size_t s = 0; s < std::min(rows, g.values.size()); ++s) drawn -= is_missing(g.values[s]) ? 1 : 0;
      seg = sat_add(seg, sat_mul(drawn, sat_add(sat_mul(std::min(g.name.size(), kTipTextCut), 2), 60)));
      for (std::size_t r = 0; r < std::min(rows, g.values.size()); ++r)
        if (!is_missing(g.values[r])) seg = sat_add(seg, std::min(f.labels[r].size(), kTipTextCut) + 16);
    }
    alloc::require(sat_mul(seg, 2));
  }

  const std::uint64_t cells = static_cast<std::uint64_t>(std::min<std::size_t>(rows, 1u << 20)) *
                              std::min<std::size_t>(m, 1u << 16);
  // About 380 bytes a cell.
  PlotFrame page = open_svg_in_page(f.title, static_cast<std::size_t>(std::min<std::uint64_t>(cells * 480, std::uint64_t{1} << 30)) + 2048,
                                    html::hover_data_json(f.hover));
  std::string& svg = page.out;
  write_svg_open_titled(svg, f, 26);

  // Texts reaching into the rows below go on top of them once drawn.
  std::string later;
  std::string& tx = label_every > 1 ? later : svg;

  // The segments row by row, each with its value and sides; a missing
  // value, or none past the end of a short group, has none (its slot keeps
  // its index).
  const auto walk_segments = [&](auto&& row, auto&& segment) {
    std::vector<double> above(m);
    for (std::size_t j = 0; j < m; ++j) above[j] = in_units(clamped(f.series[j], 0));
    for (std::size_t s = 0; s < rows; ++s) {
      const std::int32_t top = add32w(rows_top, mul32w(count32(s), add32w(RH, 3)));
      const std::int32_t bottom = add32w(top, RH);
      double above_sum = 0.0;
      for (double p : above) above_sum += p;
      double xT = CX - above_sum * scale / 2.0;
      double xB = CX - totals[s] * scale / 2.0;
      for (std::size_t j = 0; j < m; ++j) {
        const FunnelSeries& g = f.series[j];
        const double c = clamped(g, s), cu = in_units(c);
        const double pw = above[j] * scale, w = cu * scale;
        above[j] = cu;
        if (s >= g.values.size() || is_missing(g.values[s])) {
          segment(s, j, c, w, nullptr);
          continue;
        }
        const SegmentSides sides{xT, xT + pw, xB, xB + w, top, bottom};
        segment(s, j, c, w, &sides);
        xT += pw;
        xB += w;
      }
      row(s, top);
    }
  };
  const auto baseline_of = [&](std::int32_t top) { return add32w(add32w(top, RH / 2), 4); };
  const auto shown = [&](std::size_t s, double w) { return f.show_text && s % label_every == 0 && w > 16.0; };
  // The values take one form on the page: as written where each fits (a
  // value of ten digits or more compactly), else all compactly, smaller, or
  // not at all.
  const auto plain_px = [&](double c, double w, const SegmentSides& g) {
    char num[text::kValueMax];
    const std::string_view label(num, static_cast<std::size_t>(text::write_label(num, c) - num));
    return value_px_within(label, g, g.bottom_left + w / 2.0, baseline_of(g.top));
  };
  ValueTextForm form;
  walk_segments([](std::size_t, std::int32_t) {}, [&](std::size_t s, std::size_t, double c, double w, const SegmentSides* g) {
    if (!form.compact() && g && shown(s, w) && (c >= 1e9 || plain_px(c, w, *g) < kValueShownPx))
      form.shown_compactly(c);
  });

  std::uint64_t k = 0;
  std::size_t cut = 0;  // tooltip text left out
  // The name of the row at hand: right of the page's edge and short of the
  // widest stage's left end.
  std::string name;
  std::size_t named = rows;
  const auto name_row = [&](std::size_t s) {
    if (named == s) return;
    named = s;
    name = fitted_name(f.labels[s], 11.0, 134.0, 22);
  };
  const auto row_done = [&](std::size_t s, std::int32_t top) {
    if (s % label_every != 0) return;
    name_row(s);
    put_i(tx, "<text x=\"138\" y=\"", baseline_of(top));
    tx.append("\" text-anchor=\"end\" font-family=\"Arial,sans-serif\" font-size=\"11\" fill=\"");
    tx.append(ink_on_page("#374151")).append("\">");
    text::push_xml_escaped(tx, name);
    tx.append("</text>");
  };
  walk_segments(row_done, [&](std::size_t s, std::size_t j, double c, double w, const SegmentSides* sides) {
    const std::uint64_t idx = k++;
    if (!sides) return;
    const FunnelSeries& g = f.series[j];
    const std::uint32_t colour = funnel_series_colour(f, j);
    name_row(s);
    put_i(svg, "<path data-idx=\"", static_cast<std::int64_t>(idx));
    svg.append("\" data-lbl=\"");
    push_tip_text(svg, g.name, cut);
    svg.append("\" data-group=\"");
    push_tip_text(svg, g.name, cut);
    // The card names the segment's stage, whole, cut or not on its row.
    svg.append("\" data-kv-Stage=\"");
    push_tip_text(svg, f.labels[s], cut);
    put_v(svg, "\" data-v=\"", c);
    put_f2(svg, "\" d=\"M", sides->top_left);
    put_i(svg, ",", sides->top);
    put_f2(svg, " L", sides->top_right);
    put_i(svg, ",", sides->top);
    put_f2(svg, " L", sides->bottom_right);
    put_i(svg, ",", sides->bottom);
    put_f2(svg, " L", sides->bottom_left);
    put_i(svg, ",", sides->bottom);
    text::put_hex(svg, " Z\" fill=\"", colour);
    svg.append("\" opacity=\"0.9\"/>");
    if (!shown(s, w)) return;
    // The value keeps inside its segment, white on the fill.
    const double x = sides->bottom_left + w / 2.0;
    const std::int32_t baseline = baseline_of(sides->top);
    char num[text::kValueMax];
    const std::string_view label = form.write(num, c);
    const double px = value_px_within(label, *sides, x, baseline);
    if (px > 0) {
      put_f2(tx, "<text class=\"zk-val\" x=\"", x);
      put_i(tx, "\" y=\"", baseline);
      tx.append("\" text-anchor=\"middle\" font-family=\"Arial,sans-serif\"");
      append_value_font(tx, px);
      tx.append(" fill=\"");
      tx.append(ink_on_mark(colour, 1.0, "#fff", theme::MarkKind::Shape, 0.9));
      tx.append("\" pointer-events=\"none\">");
      tx.append(label);
      tx.append("</text>");
    }
  });
  svg.append(later);

  const std::int32_t lx = sub32w(W, 106);
  put_i(svg, "<text x=\"", lx);
  svg.append("\" y=\"30\" font-family=\"Arial,sans-serif\" font-size=\"11\" font-weight=\"700\" "
             "fill=\"");
  svg.append(ink_on_page("#374151")).append("\">group</text>");
  // a key longer than the page ends in "+N more" (those groups' stages name them on their cards)
  const std::size_t keys = legend_rows_fit(m, 41.0, 20.0, static_cast<double>(H) - 4.0);
  for (std::size_t j = 0; j < keys; ++j) {
    const std::int32_t Y = add32w(50, mul32w(20, count32(j)));
    const std::uint32_t colour = funnel_series_colour(f, j);
    // a key's swatch: the theme draws it as it draws the group's stages
    put_i(svg, "<rect class=\"zk-leg-sw\" x=\"", lx);
    put_i(svg, "\" y=\"", sub32w(Y, 9));
    text::put_hex(svg, "\" width=\"11\" height=\"11\" rx=\"2\" fill=\"", colour);
    put_i(svg, "\"/><text x=\"", sub32w(W, 90));
    put_i(svg, "\" y=\"", Y);
    svg.append("\" font-family=\"Arial,sans-serif\" font-size=\"10.5\" fill=\"");
    svg.append(ink_on_page("#374151")).append("\">");
    // cut at the page's right edge too (its stages' cards hold it whole)
    append_fitted_name(svg, f.series[j].name, 10.5, anchored_room(sub32w(W, 90), TickAnchor::start, W, 2.0), 16);
    svg.append("</text>");
  }
  write_legend_more(svg, m - keys, lx, add32w(50, mul32w(20, count32(keys))), ink_on_page("#374151"), 10.5);
  report_tip_cut("funnel chart's", cut);
  out = close_svg_in_page(std::move(page));
}

}  // namespace korv::plot
