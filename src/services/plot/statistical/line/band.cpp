// Band line: series 2b and 2b+1 are the lower and upper edge of band b; a
// shaded area between them, dashed edges, a centre line at their mean and a
// hover circle per point. Coordinates carry two decimals.
#include <algorithm>
#include <cmath>
#include <numeric>

#include "platform/text/escape.hpp"
#include "services/plot/html/hover/page.hpp"
#include "services/plot/statistical/common/axis_names.hpp"
#include "services/plot/statistical/common/axes.hpp"
#include "services/plot/statistical/common/draw_allowance.hpp"
#include "services/plot/statistical/common/legend.hpp"
#include "services/plot/statistical/common/missing.hpp"
#include "services/plot/statistical/common/reserve.hpp"
#include "services/plot/statistical/common/value_span.hpp"
#include "services/plot/statistical/line/line_frame.hpp"

namespace korv::plot {

using text::append_two_decimals;
using text::put_f2;
using text::put_hex;
using text::put_i;
using text::to_px;

namespace {

// The size test has to come first: with a longer suffix the unsigned subtraction would wrap round
// and substr would throw.
bool ends_with(std::string_view s, std::string_view t) {
  return s.size() >= t.size() && s.substr(s.size() - t.size()) == t;
}

// Length of a trailing white-space character (Unicode White_Space), or 0.
std::size_t trailing_space(std::string_view s) {
  // The result is a count of bytes, not characters, so the caller can cut exactly one whole UTF-8
  // character. The empty test also guards the call to back().
  if (s.empty()) return 0;
  const unsigned char c = static_cast<unsigned char>(s.back());
  if (c == ' ' || (c >= 0x09 && c <= 0x0d)) return 1;
  static constexpr std::string_view kWide[] = {
      "\xc2\x85", "\xc2\xa0", "\xe1\x9a\x80", "\xe2\x80\xa8", "\xe2\x80\xa9", "\xe2\x80\xaf",
      "\xe2\x81\x9f", "\xe3\x80\x80"};
  for (std::string_view w : kWide)
    if (ends_with(s, w)) return w.size();
  // Covers the run of three-byte spaces from e2 80 80 to e2 80 8a, which differ only in the last
  // byte, with one range test instead of eleven table entries.
  if (s.size() >= 3 && static_cast<unsigned char>(s[s.size() - 3]) == 0xe2 &&
      static_cast<unsigned char>(s[s.size() - 2]) == 0x80 && c >= 0x80 && c <= 0x8a)
    return 3;
  return 0;
}

}  // namespace

// Makes a band's name from its lower edge's name. Trailing white space goes first, since it would
// hide a suffix, then each suffix is cut as often as it repeats: "Load_low_low" becomes "Load". A
// name that is nothing but a suffix ends up empty.
std::string band_name(std::string_view name) {
  while (std::size_t k = trailing_space(name)) name.remove_suffix(k);
  for (std::string_view suffix : {std::string_view("_low"), std::string_view(" low"), std::string_view("Low")})
    while (ends_with(name, suffix)) name.remove_suffix(suffix.size());
  return std::string(name);
}

// Returns an empty string when there are fewer than two series, no x labels or no present value.
// An odd last series has no partner: it still counts towards the value range but is not drawn as a
// band.
std::string render_band_line(const LineRenderSpec& spec) {
  const std::size_t S = spec.series.size(), N = spec.x_labels.size();
  if (S < 2 || N == 0) return {};
  PresentRange range;
  for (const LineSeries& s : spec.series) range.add(s.values);
  if (range.empty()) return {};
  const double lo = range.lo, hi = range.hi;
  // The bands' own range, however small (equal edges padded by a share of
  // their size), mapped through halves where it passes the largest double.
  const double pad = 0.08 * axis_span(lo, hi);
  // With edges of 10 and 20 and a span of 10, the pad is 0.8 and the axis runs from 9.2 to 20.8.
  const double lo2 = saturated_add(lo, -pad);
  const double span = map_span(lo2, saturated_add(hi, pad));

  const std::size_t bands = S / 2;
  const std::int32_t W = spec.width, H = spec.height, L = 56, T = 42;
  // Four or more series make at least two bands and so a legend, which needs room at the right. At
  // a width of 800 the plot is 744 wide without it and 584 with it. The same test on S decides
  // further down whether the legend is written.
  const std::int32_t PW = add32(W, S < 4 ? -56 : -216);
  const std::int32_t PH = add32(H, -86);
  // Past the page's budget: a sample of the bands (those holding the least
  // and greatest value among them), and of their points each pixel
  // column's first, last, least and greatest of either edge and where an
  // edge breaks, each at its own place.
  std::vector<std::size_t> shown(bands), at;
  // Starts as every band in order, and at starts empty, which stands for every point. Both stay so
  // when there is no allowance to keep to.
  std::iota(shown.begin(), shown.end(), std::size_t{0});
  if (const std::size_t keep = draw_allowance(); keep != kNoAllowance) {
    std::vector<std::span<const double>> edges;
    for (std::size_t s = 0; s < 2 * bands; ++s) edges.push_back(spec.series[s].values);
    // what a mean or median line reads off the bands: every point's centre
    std::vector<double> centres;
    for (std::size_t b = 0; b < bands; ++b)
      for (std::size_t k = 0, m = std::min({N, edges[2 * b].size(), edges[2 * b + 1].size()}); k < m; ++k)
        if (is_present(edges[2 * b][k]) && is_present(edges[2 * b + 1][k]))
          centres.push_back(midpoint(edges[2 * b][k], edges[2 * b + 1][k]));
    // Recorded before any band is dropped, so the centres come from the whole data and not from
    // the sample. The swap after it frees the list's memory, which clear() would not.
    note_whole_values(centres);
    std::vector<double>().swap(centres);
    shown = plan_line_sample(edges, keep, 2);
    note_thinned(shown.size(), bands, "bands", kSampleForm);
    std::vector<std::span<const double>> kept_edges;
    // One list of points is planned from the edges of all kept bands together, so each band is
    // drawn at the same places.
    for (std::size_t b : shown) kept_edges.insert(kept_edges.end(), {edges[2 * b], edges[2 * b + 1]});
    at = plan_line_columns(N, PW, keep, {.values = kept_edges, .breaks = kept_edges});
    note_thinned(at.size(), N, "points", kDecimateForm);
  }
  // If the plan dropped neither points nor bands, at is emptied and the code below indexes the
  // data directly.
  const bool thinned = !at.empty() && (at.size() < N || shown.size() < bands);
  if (!thinned) at.clear();
  // From here on D counts the drawn points and place() turns a drawn index into the point's index
  // in the whole data. With at holding 0, 4 and 9, D is 3 and place(1) is 4.
  const std::size_t D = at.empty() ? N : at.size();
  auto place = [&](std::size_t j) { return at.empty() ? j : at[j]; };
  const std::string hover = thinned ? html::hover_data_json(gather_grid_kept(spec.hover, bands, N, shown, at))
                                    : html::hover_data_json(std::vector<HoverSlot>(spec.hover.begin(), spec.hover.end()));
  PlotFrame f;
  f.chart_id = next_chart_id();
  f.width = W;
  f.height = H;
  f.left = L;
  f.top = T;
  f.plot_width = PW;
  f.plot_height = PH;
  std::size_t svg = capped_reserve(8192, 360, sat_mul(shown.size(), D));
  for (const LineSeries& s : spec.series) svg = sat_add(svg, 400 + 6 * s.name.size());
  std::string& o = f.out;
  o = html::chart_page_buffer(spec.title, f.chart_id, sat_add(html::page_frame_size(spec.title) + html::page_tail_size(hover.size()), svg));
  write_svg_open_plot_area(o, W, H, L, T, PW, PH);
  write_svg_title(o, spec.title, add32(L, PW / 2), 26);
  const AxisMap map(lo2, saturated_add(hi, pad), span, static_cast<double>(PH));
  double tick_values[7], tick_xs[7];
  for (int i = 0; i <= 6; ++i) {
    tick_values[i] = map.tick(i / 6.0);
    tick_xs[i] = add32(L, -4);
  }
  const AxisTickTexts ticks(tick_values, tick_xs, TickAnchor::end, TickForm::y_rule,
                            hi > lo ? saturated_span(0.0, span) / 6.0 : 0.0);
  for (int i = 0; i <= 6; ++i) {
    // Row 0 is the bottom of the plot, where the axis line goes, so it gets a label but no grid
    // line. With a plot 314 high, row 3 lies at 42 + 157 = 199.
    const std::int32_t yi = add32(T, to_px(PH * (1.0 - i / 6.0)));
    if (i > 0) write_h_grid_line(o, L, add32(L, PW), yi, spec.gridlines);
    write_y_tick_label(o, add32(L, -4), add32(yi, 4), ticks, static_cast<std::size_t>(i));
  }
  write_axis_lines(o, L, T, PW, PH);
  write_x_axis_label(o, spec.x_label, add32(L, PW / 2), add32(H, -4));
  write_y_axis_label(o, spec.y_label, 14, T, PH);

  // A single point would divide by zero, so it takes the whole width as its step and stands at the
  // left edge. Five points over 744 pixels are 186 apart.
  const double dx = N == 1 ? static_cast<double>(PW) : static_cast<double>(PW) / static_cast<double>(N - 1);
  // Takes an index into the whole data, so drawn indices must pass through place() first.
  auto X = [&](std::size_t k) { return L + static_cast<double>(k) * dx; };
  auto Y = [&](double v) { return T + PH * (1.0 - axis_part(map, v)); };
  auto pair = [&](double x, double y) {
    append_two_decimals(o, x);
    o.push_back(',');
    append_two_decimals(o, y);
  };

  std::vector<std::string> names;
  std::vector<std::uint32_t> legend_palette;
  names.reserve(shown.size());
  std::string esc;
  std::vector<double> low_at, up_at;
  for (std::size_t r = 0; r < shown.size(); ++r) {
    // b is the band's own number and r its rank among those drawn. Colours and data-series use b,
    // so a band keeps its colour when others are left out.
    const std::size_t b = shown[r];
    const LineSeries& low_whole = spec.series[2 * b];
    const LineSeries& up_whole = spec.series[2 * b + 1];
    names.push_back(band_name(low_whole.name));
    // With bands 0 and 3 shown, the legend's second entry must take band 3's colour and not band
    // 1's. Name and colour are both added before the skip for an empty band, which keeps the two
    // lists in step.
    if (thinned) legend_palette.push_back(series_colour(spec.palette, b));
    std::size_t m = std::min({N, low_whole.values.size(), up_whole.values.size()});
    if (m == 0) continue;
    // the band's drawn points: those among the first m
    std::span<const double> lows = low_whole.values, ups = up_whole.values;
    if (!at.empty()) {
      // m turns from a count of data points into a count of drawn ones, which needs at to be in
      // ascending order. With at holding 0, 4 and 9 and m at 5, two points remain.
      m = std::size_t(std::lower_bound(at.begin(), at.end(), m) - at.begin());
      low_at = values_at(at, lows);
      up_at = values_at(at, ups);
      lows = low_at;
      ups = up_at;
    }
    const struct {
      std::span<const double> values;
    } low{lows}, up{ups};
    const std::uint32_t C = series_colour(spec.palette, b);
    esc.clear();
    text::push_xml_escaped(esc, names.back());
    put_i(o, "<g data-series=\"", static_cast<std::int64_t>(b));
    o.append("\" data-lbl=\"");
    o.append(esc);
    o.append("\">");
    // A point stands where both edges have a value; the band, its edges and
    // its centre line break elsewhere.
    auto present = [&](std::size_t k) { return is_present(low.values[k]) && is_present(up.values[k]); };
    // Each run covers a up to but not including e. The area follows the upper edge to the right
    // and the lower edge back to the left, then closes; the dashed edges and the centre line
    // follow, so they lie on top of it.
    for_each_run(m, present, [&](std::size_t a, std::size_t e) {
      o.append("<path d=\"M ");
      pair(X(place(a)), Y(up.values[a]));
      for (std::size_t k = a + 1; k < e; ++k) {
        o.append(" L ");
        pair(X(place(k)), Y(up.values[k]));
      }
      for (std::size_t k = e; k-- > a;) {
        o.append(" L ");
        pair(X(place(k)), Y(low.values[k]));
      }
      put_hex(o, " Z\" fill=\"", C);
      o.append("\" fill-opacity=\"0.20\" stroke=\"none\"/>");
      for (const auto* edge : {&low, &up}) {
        o.append("<polyline points=\"");
        for (std::size_t k = a; k < e; ++k) {
          if (k != a) o.push_back(' ');
          pair(X(place(k)), Y(edge->values[k]));
        }
        put_hex(o, "\" fill=\"none\" stroke=\"", C);
        o.append("\" stroke-width=\"1\" stroke-opacity=\"0.55\" stroke-dasharray=\"3,3\"/>");
      }
      o.append("<polyline points=\"");
      for (std::size_t k = a; k < e; ++k) {
        if (k != a) o.push_back(' ');
        pair(X(place(k)), Y(midpoint(low.values[k], up.values[k])));
      }
      put_hex(o, "\" fill=\"none\" stroke=\"", C);
      o.append("\" stroke-width=\"2.4\"/>");
    });
    for (std::size_t k = 0; k < m; ++k) {
      if (!present(k)) continue;
      const double mid = midpoint(low.values[k], up.values[k]);
      // The index must match the point's place in the hover list written with the page. Unthinned,
      // band 2 of 10 points has its point 3 at 23; thinned to 3 points a band, the second drawn
      // band has its point 2 at 5. Missing points get no circle but still use up their index.
      const auto idx = static_cast<std::int32_t>(static_cast<std::uint32_t>(thinned ? r * D + k : b * N + k));
      put_i(o, "<circle data-idx=\"", idx);
      o.append("\" data-lbl=\"");
      o.append(esc);
      // the whole name: the axis may cut it or leave it unwritten
      o.append("\" data-x=\"");
      text::push_xml_escaped(o, spec.x_labels[place(k)]);
      text::put_derived(o, "\" data-y=\"", mid);
      put_f2(o, "\" cx=\"", X(place(k)));
      put_f2(o, "\" cy=\"", Y(mid));
      put_hex(o, "\" r=\"3.2\" fill=\"", C);
      o.append("\" stroke=\"#fff\" stroke-width=\"1.2\"/>");
    }
    o.append("</g>");
  }
  // The names are laid out over all N labels even when points were thinned, because X works on
  // whole-data indices.
  write_axis_names(o, spec.x_labels, N, axis_name_step(spec.x_labels, N, dx, 9.0, 12, 1), X, add32(add32(T, PH), 16),
                   9.0, 12, "\" font-family=\"Arial,sans-serif\" font-size=\"9\" fill=\"#6b7280\" class=\"zk-xt\">");
  if (S >= 4) write_legend_at(f, names, thinned ? legend_palette : spec.palette, spec.legend_position);
  return close_svg_with_tail(std::move(f), hover);
}

}  // namespace korv::plot
