// The area renderer: one closed area per series over the category axis, in
// one of four stacking rules and three edge shapes, with transparent hover
// markers (at most 30 per series), at most 12 category labels and hidden
// legend rows. When a sort reorders the series, their tooltip slots move with
// them.
#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

#include "platform/alloc/alloc.hpp"
#include "platform/alloc/page_buffer.hpp"
#include "platform/text/numtext.hpp"
#include "platform/text/escape.hpp"
#include "services/plot/statistical/common/value_span.hpp"
#include "services/plot/html/hover/page.hpp"
#include "services/plot/statistical/area/area_record.hpp"
#include "services/plot/statistical/common/axes.hpp"
#include "services/plot/statistical/common/axis_names.hpp"
#include "services/plot/statistical/common/card_name.hpp"
#include "services/plot/statistical/common/collect.hpp"
#include "services/plot/statistical/common/draw_allowance.hpp"
#include "services/plot/statistical/common/frame.hpp"
#include "services/plot/statistical/common/hover_grid.hpp"
#include "services/plot/statistical/common/legend.hpp"
#include "services/plot/statistical/common/missing.hpp"
#include "services/plot/statistical/common/reserve.hpp"
#include "services/plot/statistical/common/sorting.hpp"
#include "services/plot/statistical/multiline/named_series.hpp"

namespace korv::plot {

using text::put_f2;
using text::put_v;
using text::put_hex;
using text::put_i;

namespace {

void pair(std::string& o, const AreaPoint& p) {
  text::append_two_decimals(o, p.x);
  o.push_back(',');
  text::append_two_decimals(o, p.y);
}

}  // namespace

std::string render_area(const AreaRenderSpec& whole, AreaStackMode stack_mode, AreaCurveMode curve_mode,
                        bool gradient_fill, bool dark_outline, std::optional<double> opacity_override) {
  const std::size_t n = whole.labels.size();
  if (n < 2 || whole.series.empty()) return {};
  // Past the page's budget a stack's least series fold into one of their
  // sums (its totals and shares the whole's), and overlaid ones are drawn
  // as a sample holding the least and greatest value; each keeps its colour
  // and its row of the tooltips.
  const std::size_t keep = draw_allowance();
  AreaRenderSpec spec = whole;
  std::optional<ThinnedSeries> thinned;
  std::vector<HoverSlot> kept_hover;
  if (keep != kNoAllowance) {
    thinned = thin_named_series(whole.series, whole.palette,
                                stack_mode == 0   ? SeriesWhole::sample
                                : stack_mode == 3 ? SeriesWhole::sums
                                                  : SeriesWhole::positive_sums,
                                keep);
    if (thinned) {
      spec.series = thinned->series;
      spec.palette = thinned->palette;
      std::vector<std::size_t> all(n);
      std::iota(all.begin(), all.end(), std::size_t{0});
      kept_hover = gather_grid_kept(whole.hover, whole.series.size(), n, thinned->rows, all);
      if (thinned->folded && whole.hover.size() >= sat_mul(whole.series.size(), n))
        kept_hover.insert(kept_hover.begin() + std::ptrdiff_t(thinned->rows.size() * n), n,
                          HoverSlot{thinned->series.back().name, {}});
      spec.hover = kept_hover;
    }
  }
  const std::size_t S = spec.series.size();

  std::vector<std::size_t> order(S);
  for (std::size_t i = 0; i < S; ++i) order[i] = i;
  const bool sorting = !(spec.sort_order == "none" || spec.sort_order.empty() || S == 1);
  if (sorting) {
    std::vector<double> totals(S, 0.0);
    std::vector<std::string> names(S);
    for (std::size_t i = 0; i < S; ++i) {
      totals[i] = present_sum(spec.series[i].values);
      names[i] = spec.series[i].name;
    }
    order = sort_order(S, totals, names, spec.sort_order);
  }
  std::vector<HoverSlot> hover(spec.hover.begin(), spec.hover.end());
  if (sorting) hover = permute_grid_hover(std::move(hover), order, n);
  auto ser = [&](std::size_t s) -> const NamedSeries& { return spec.series[order[s]]; };
  auto own = [&](std::size_t s, std::size_t i) {
    const auto& v = ser(s).values;
    return i < v.size() ? v[i] : std::numeric_limits<double>::quiet_NaN();
  };
  // A missing value breaks its series' area and adds nothing to a stack;
  // past a short series' end its values are missing (n labels and n short
  // series would otherwise draw n * n points).
  auto present = [&](std::size_t s, std::size_t i) { return is_present(own(s, i)); };

  // Every drawn point of a run writes at least "x,y" with two decimals, and
  // the stack keeps a row per series: a lower bound of what this page holds.
  std::size_t drawn = 0;
  {
    for (const NamedSeries& sr : spec.series) {
      const std::size_t given = std::min(sr.values.size(), n);
      std::size_t run = 0;
      for (std::size_t i = 0; i < given; ++i) {
        if (is_present(sr.values[i])) {
          ++run;
        } else {
          if (run >= 2) drawn += run;
          run = 0;
        }
      }
      if (run >= 2) drawn += run;
    }
  }
  // A series draws nothing past its own end: every loop over its points
  // stops there, so many short series cost their values, not labels * series.
  auto extent = [&](std::size_t s) { return std::min(n, ser(s).values.size()); };
  // A stack row holds its series' sums as far as it or the series above it
  // reads them (the one above traces this one as its lower edge); past that
  // the sums are the rows' below, or 0.
  auto row_len = [&](std::size_t s) { return std::max(extent(s), s + 1 < S ? extent(s + 1) : std::size_t(0)); };
  std::size_t stacked = 0;
  if (stack_mode != 0)
    for (std::size_t s = 0; s < S; ++s) stacked = sat_add(stacked, row_len(s));
  alloc::require(sat_add(sat_mul(drawn, 11), sat_mul(stacked, sizeof(double))));

  std::vector<std::vector<double>> cum;
  std::vector<double> totals(n, 0.0);
  // Stacks whose sums pass the largest double (values near 1e308) are
  // taken in units of a power of two that holds them.
  int unit = 0;
  const auto stack = [&](int u) {
    std::vector<double> running(n, 0.0);
    totals.assign(n, 0.0);
    cum.clear();
    cum.reserve(S);
    bool fits = true;
    for (std::size_t s = 0; s < S; ++s) {
      // past a series' end its values are missing and add nothing
      for (std::size_t i = 0, len = extent(s); i < len; ++i) {
        const double v = std::ldexp(present_or(own(s, i), 0.0), -u);
        const double c = stack_mode == 3 ? v : (v > 0.0 ? v : 0.0);
        running[i] += c;
        totals[i] += c;
        fits = fits && std::isfinite(running[i]);
      }
      cum.emplace_back(running.begin(), running.begin() + static_cast<std::ptrdiff_t>(row_len(s)));
    }
    return fits;
  };
  if (stack_mode >= 1 && stack_mode <= 3 && !stack(0)) {
    double top = 0.0;
    for (std::size_t s = 0; s < S; ++s)
      for (std::size_t i = 0, len = extent(s); i < len; ++i) top = std::max(top, std::fabs(present_or(own(s, i), 0.0)));
    unit = sum_unit(top, S);
    stack(unit);
  }

  double lo = 0.0, hi = 0.0;
  if (stack_mode == 1) {
    // (stacks below 1 keep their own top; all-zero ones take 1)
    for (double v : totals) hi = std::max(hi, v);  // the top row's sums
    if (!(hi > 0.0)) hi = 1.0;
  } else if (stack_mode == 2) {
    hi = 100.0;
  } else if (stack_mode == 3) {
    for (const auto& row : cum)
      for (double v : row)
        if (!std::isnan(v)) {
          lo = std::min(lo, v);
          hi = std::max(hi, v);
        }
    if (!(hi > lo)) hi = lo + 1.0;  // only all zeros; a span of any size is its own
  } else {
    for (const NamedSeries& s : spec.series)
      for (double v : s.values)
        if (std::isfinite(v)) {
          lo = std::min(lo, v);
          hi = std::max(hi, v);
        }
    if (!(hi > lo)) hi = lo + 1.0;  // only all zeros; a span of any size is its own
  }
  const double span = map_span(lo, hi);

  const std::int32_t L = 56, T = 42;
  const std::int32_t PW = add32(spec.width, -216), PH = add32(spec.height, -94);
  const double step = static_cast<double>(PW) / static_cast<double>(n - 1);
  auto value_at = [&](std::size_t s, std::size_t i) {
    switch (stack_mode) {
      case 1:
      case 3: return cum[s][i];
      case 2: return totals[i] > 0.0 ? cum[s][i] / totals[i] * 100.0 : 0.0;
      default: return own(s, i);
    }
  };
  // (a span past the largest double, of values near +-1e308, through halves)
  auto part = [&](double v) { return axis_part(v, lo, hi, span); };
  auto point = [&](std::size_t s, std::size_t i) {
    const double t = std::clamp(part(value_at(s, i)), 0.0, 1.0);
    return AreaPoint{static_cast<double>(i) * step + L, (1.0 - t) * PH + T};
  };
  const double y0 = (1.0 - part(0.0)) * PH + T;

  // Past the budget the points drawn are each pixel column's first, last,
  // least and greatest of what every series is drawn at, where a series
  // breaks and every marker's, each at its own place; `D` of them, drawn
  // point d the whole's at[d].
  const std::size_t m = std::max<std::size_t>(1, (n + 29) / 30);
  DrawnItems at({}, n);
  if (keep != kNoAllowance) {
    std::vector<std::vector<double>> drawn_at(S);
    std::vector<std::span<const double>> keys, breaks;
    for (std::size_t s = 0; s < S; ++s) {
      drawn_at[s].resize(extent(s));
      for (std::size_t i = 0; i < extent(s); ++i) drawn_at[s][i] = present(s, i) ? value_at(s, i) : NAN;
      keys.emplace_back(drawn_at[s]);
      breaks.emplace_back(ser(s).values);
    }
    std::vector<std::size_t> marked;
    for (std::size_t i = 0; i < n; i += m) marked.push_back(i);
    at = DrawnItems(plan_line_columns(n, PW, keep, {.values = keys, .breaks = breaks, .marked = marked}), n);
    note_thinned(at.size(), n, "points", kDecimateForm);
  }
  const std::size_t D = at.size();
  auto place = [&](std::size_t d) { return at[d]; };
  // the drawn points of series s: those within its own extent
  auto drawn_extent = [&](std::size_t s) { return at.within(extent(s)); };
  if (at.thinned()) drawn = std::min(drawn, sat_mul(D, S));
  if (at.thinned() && !hover.empty()) {
    std::vector<std::size_t> rows(S);
    std::iota(rows.begin(), rows.end(), std::size_t{0});
    hover = gather_grid_kept(std::span<const HoverSlot>(hover), S, n, rows, at.at);
  }

  const std::string hover_json = hover.empty() ? std::string("[]") : html::hover_data_json(hover);
  // A drawn point takes at most about 55 bytes of a curve, twice that when
  // its run also traces the series below; a series adds its defs, at most 31
  // markers and its legend row, each with its name.
  std::size_t names = 0;
  for (const NamedSeries& sr : spec.series) names += sr.name.size();
  std::size_t svg_bytes =
      sat_add(capped_reserve(16048 + 200 * names, 12288, S), capped_reserve(0, stack_mode != 0 ? 160 : 80, drawn));
  // and each marker its point's label
  std::size_t marker_labels = 0;
  for (std::size_t i = 0; i < n && i < spec.labels.size(); i += std::max<std::size_t>(1, (n + 29) / 30))
    marker_labels += spec.labels[i].size();
  svg_bytes = sat_add(svg_bytes, sat_mul(S, sat_mul(6, marker_labels)));
  const AxisNameStep names_step =
      axis_name_step(spec.labels, n, step, 8.0, 12, std::max<std::size_t>(1, (n + 11) / 12));
  // Point cards, where names are thinned: per point its value, place and
  // "series — name" quoted for markup, the name escaped at most twice over.
  if (!names_step.all_whole)
    svg_bytes = sat_add(svg_bytes, sat_add(capped_reserve(0, 80 + 12 * names, drawn),
                                           sat_mul(S, sat_mul(3, text_bytes(spec.labels, n)))));
  PlotFrame f;
  f.chart_id = next_chart_id();
  f.width = spec.width;
  f.height = spec.height;
  f.left = L;
  f.top = T;
  f.plot_width = PW;
  f.plot_height = PH;
  std::string& o = f.out;
  o = html::chart_page_buffer(spec.title, f.chart_id, html::page_frame_size(spec.title) + svg_bytes + html::page_tail_size(hover_json.size()));
  write_svg_open_plot_area(o, spec.width, spec.height, L, T, PW, PH);
  write_svg_title(o, spec.title, add32(L, PW / 2), 26);
  write_y_value_axis(f, lo, hi, spec.grid, stack_mode == 1 || stack_mode == 3 ? unit : 0);
  write_axis_lines(o, L, T, PW, PH);
  write_x_axis_label(o, spec.x_label, add32(L, PW / 2), add32(spec.height, -4));
  write_y_axis_label(o, spec.y_label, 14, T, PH);

  if (gradient_fill) {
    o.append("<defs>");
    for (std::size_t s = 0; s < S; ++s) {
      const std::uint32_t c = series_colour(spec.palette, s);
      put_i(o, "<linearGradient id=\"zkAreaG", static_cast<std::int64_t>(s));
      put_hex(o, "\" x1=\"0\" y1=\"0\" x2=\"0\" y2=\"1\"><stop offset=\"0\" stop-color=\"", c);
      put_hex(o, "\" stop-opacity=\"0.65\"/><stop offset=\"1\" stop-color=\"", c);
      o.append("\" stop-opacity=\"0.02\"/></linearGradient>");
    }
    o.append("</defs>");
  }
  const double opacity = opacity_override ? *opacity_override : (gradient_fill ? 1.0 : 0.35);

  std::vector<AreaPoint> pts(D), below(D);
  for (std::size_t s = S; s-- > 0;) {
    const std::uint32_t c = series_colour(spec.palette, s);
    const std::size_t len = drawn_extent(s);
    for (std::size_t d = 0; d < len; ++d) pts[d] = point(s, place(d));
    for_each_run(
        len, [&](std::size_t d) { return present(s, place(d)); },
        [&](std::size_t a, std::size_t e) {
          if (e - a < 2) return;
          const std::size_t k = e - a;
          const std::span<const AreaPoint> top(pts.data() + a, k);
          put_i(o, "<path data-series=\"", static_cast<std::int64_t>(s));
          o.append("\" d=\"M");
          pair(o, top[0]);
          append_area_path(o, top, k, curve_mode);
          if (stack_mode != 0 && s > 0) {
            for (std::size_t i = 0; i < k; ++i) below[i] = point(s - 1, place(e - 1 - i));
            o.append(" L");
            pair(o, below[0]);
            append_area_path(o, below, k, curve_mode);
          } else {
            o.append(" L");
            pair(o, {top[k - 1].x, y0});
            o.append(" L");
            pair(o, {top[0].x, y0});
          }
          o.append(" Z\" fill=\"");
          if (gradient_fill)
            put_i(o, "url(#zkAreaG", static_cast<std::int64_t>(s)), o.push_back(')');
          else
            text::append_hex_rgb(o, c);
          put_f2(o, "\" fill-opacity=\"", opacity);
          o.append("\" stroke=\"");
          text::append_hex_rgb(o, dark_outline ? 0x1a1a1a : c);
          put_f2(o, "\" stroke-width=\"", dark_outline ? 2.0 : 1.5);
          o.append("\"/>");
        });
  }

  if (!names_step.all_whole) {
    // what a mean or median line reads off the cards: every point's own value
    if (keep != kNoAllowance) {
      std::vector<double> all;
      for (const NamedSeries& sr : whole.series)
        all.insert(all.end(), sr.values.begin(), sr.values.begin() + std::ptrdiff_t(std::min(sr.values.size(), n)));
      note_whole_values(all);
    }
    const std::vector<std::string> drawn_names = texts_at(at.at, spec.labels);
    write_card_names(o, at.thinned() ? std::span<const std::string>(drawn_names) : spec.labels, D, S,
                     [&](std::size_t s) { return std::string_view(ser(s).name); });
  }
  for (std::size_t s = 0; s < S; ++s) {
    const std::uint32_t c = series_colour(spec.palette, s);
    // drawn point d of series s names its x on the card of its marker's slot
    if (!names_step.all_whole)
      for_each_run(
          drawn_extent(s), [&](std::size_t d) { return present(s, place(d)); },
          [&](std::size_t a, std::size_t e) {
            write_point_cards(
                o, static_cast<std::int64_t>(std::min(sat_mul(s, D), std::size_t(INT64_MAX))), a, e,
                [&](std::size_t d) {
                  const AreaPoint p = point(s, place(d));
                  return std::pair<double, double>(p.x, p.y);
                },
                [&](std::size_t d) { return own(s, place(d)); }, s);
          });
    for (std::size_t d = 0, len = drawn_extent(s); d < len; ++d) {
      const std::size_t i = place(d);
      if (i % m != 0 || !present(s, i)) continue;
      const AreaPoint p = point(s, i);
      put_i(o, "<circle data-series=\"", static_cast<std::int64_t>(s));
      put_i(o, "\" data-idx=\"", static_cast<std::int64_t>(std::min(sat_mul(s, D) + d, std::size_t(INT64_MAX))));
      put_v(o, "\" data-y=\"", own(s, i));
      // "series — label": the marker's card names its place as well
      o.append("\" data-lbl=\"");
      append_card_name(o, ser(s).name, i < spec.labels.size() ? std::string_view(spec.labels[i]) : std::string_view());
      put_f2(o, "\" cx=\"", p.x);
      put_f2(o, "\" cy=\"", p.y);
      put_hex(o, "\" r=\"2.5\" fill=\"", c);
      // The shared entry animation ends at opacity 1, which beats the
      // attribute; zero fill and stroke opacity keep the markers invisible.
      o.append("\" stroke=\"#fff\" stroke-width=\".8\" opacity=\"0\" fill-opacity=\"0\" stroke-opacity=\"0\"/>");
    }
  }
  write_axis_names(o, spec.labels, n, names_step, [&](std::size_t i) { return static_cast<double>(i) * step + L; },
                   add32(add32(T, PH), 14), 8.0, 12,
                   "\" font-family=\"Arial,sans-serif\" font-size=\"8\" fill=\"#6b7280\" class=\"zk-xt\">");
  for (std::size_t s = 0; s < S; ++s) {
    const auto si = static_cast<std::int32_t>(static_cast<std::uint32_t>(s));
    put_i(o, "<g data-legend=\"1\" style=\"display:none\" data-series=\"", si);
    put_i(o, "\"><rect x=\"", add32(spec.width, -146));
    put_i(o, "\" y=\"", add32(T + 6, static_cast<std::int32_t>(static_cast<std::uint32_t>(18u * s))));
    put_hex(o, "\" width=\"12\" height=\"12\" rx=\"2\" fill=\"", series_colour(spec.palette, s));
    put_i(o, "\" fill-opacity=\".5\"/><text x=\"", add32(spec.width, -130));
    put_i(o, "\" y=\"", add32(T + 16, static_cast<std::int32_t>(static_cast<std::uint32_t>(18u * s))));
    o.append("\" font-family=\"Arial,sans-serif\" font-size=\"9\" fill=\"#374151\">");
    push_marked_name(o, ser(s).name, 18);
    o.append("</text></g>");
  }
  return close_svg_with_tail(std::move(f), hover_json);
}

}  // namespace korv::plot
