// A raised, reduced dial of the base style above a history card with a
// change pill, an area, the line with its halo and the last point.
#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

#include "services/plot/statistical/common/draw_allowance.hpp"
#include "platform/text/numtext.hpp"
#include "services/plot/statistical/common/frame.hpp"
#include "services/plot/statistical/common/ink.hpp"
#include "services/plot/statistical/common/missing.hpp"
#include "services/plot/statistical/gauge/gauge_drawers.hpp"

namespace korv::plot {

using text::put_f2;
using text::put_hex;

namespace {

constexpr std::uint32_t kCard = 0xf8fafc;  // the history card's fill

// Each channel moved 85 % of the way to white, halves away from zero.
std::uint32_t lighten(std::uint32_t c) {
  std::uint32_t out = 0;
  for (int shift = 16; shift >= 0; shift -= 8) {
    const double ch = static_cast<double>((c >> shift) & 0xFF);
    const double v = std::round((255.0 - ch) * 0.85 + ch);
    out |= static_cast<std::uint32_t>(v) << shift;
  }
  return out;
}

// Unicode scalar values of UTF-8 text: every byte that is no continuation byte.
std::size_t scalar_count(std::string_view s) {
  std::size_t n = 0;
  for (unsigned char ch : s) n += (ch & 0xC0) != 0x80;
  return n;
}

void append_points(std::string& svg, const std::vector<std::pair<double, double>>& pts, std::size_t a,
                   std::size_t e) {
  for (std::size_t i = a; i < e; ++i) {
    if (i != a) svg.push_back(' ');
    text::append_two_decimals(svg, pts[i].first);
    put_f2(svg, ",", pts[i].second);
  }
}

void write_history_card(std::string& svg, const GaugeSpec& spec, const GaugeGeometry& geo, double lo, double hi) {
  const double W = static_cast<double>(spec.width);
  const double H = static_cast<double>(spec.height);
  const std::uint32_t line = gauge_band_colour(geo.bands, geo.fraction);
  const std::uint32_t area = lighten(line);

  const double Y = geo.cy + 62;
  const double CH = std::max(H - Y - 14, 36.0);
  const double T = Y + 26;
  const double B = Y + CH - 8;
  const double PH = std::max(B - T, 6.0);
  const double BL = T + PH;
  const double PLW = W - 64;

  // A narrow chart must not give the card a negative width.
  put_f2(svg, "<rect x=\"22.00\" y=\"", Y);
  put_f2(svg, "\" width=\"", std::max(W - 44, 0.0));
  put_f2(svg, "\" height=\"", CH);
  put_hex(svg, "\" rx=\"10\" fill=\"", kCard);
  svg.append("\" stroke=\"#e2e8f0\" stroke-width=\"1\"/>");

  // The change runs from the first present point to the last one.
  std::size_t first_at = 0, last_at = spec.history.size() - 1;
  while (is_missing(spec.history[first_at])) ++first_at;
  while (is_missing(spec.history[last_at])) --last_at;
  const double first = spec.history[first_at];
  const double last = spec.history[last_at];
  const double p = std::abs(first) > 1e-9 ? (last - first) / std::abs(first) * 100 : 0.0;
  // A change too large for a double has no badge.
  if (std::isfinite(p)) {
    const bool down = p < 0;
    std::string delta = down ? "\xE2\x96\xBC " : "\xE2\x96\xB2 ";
    append_one_decimal(delta, std::abs(p));
    delta.push_back('%');
    const double PW = 6.0 * static_cast<double>(scalar_count(delta)) + 14;
    const double PX = (W - 22) - PW - 8;
    put_f2(svg, "<rect class=\"zk-val\" x=\"", PX);
    put_f2(svg, "\" y=\"", Y + 8);
    put_f2(svg, "\" width=\"", PW);
    const std::uint32_t pill = down ? 0xEF4444 : 0x10B981;
    svg.append("\" height=\"17\" rx=\"8.5\" fill=\"");
    svg.append(down ? "#EF4444" : "#10B981");
    svg.append("\" opacity=\"0.94\"/>");
    put_f2(svg, "<text class=\"zk-val\" x=\"", PX + 0.5 * PW);
    put_f2(svg, "\" y=\"", Y + 8 + 12.5);
    svg.append(
        "\" text-anchor=\"middle\" font-family=\"Arial,sans-serif\" font-size=\"10\" font-weight=\"700\" "
        "fill=\"");
    // the pill and the card carry no data: the theme leaves them as drawn
    svg.append(ink_on_mark(pill, 0.94, "#fff", theme::MarkKind::Plain)).append("\">");
    svg.append(delta);
    svg.append("</text>");
  }
  put_f2(svg, "<text x=\"32.00\" y=\"", Y + 17);
  svg.append("\" font-family=\"Arial,sans-serif\" font-size=\"9\" font-weight=\"700\" fill=\"");
  svg.append(ink_on_mark(kCard, 1.0, "#94a3b8", theme::MarkKind::Plain)).append("\">HISTORY</text>");

  const std::size_t n = spec.history.size();
  std::vector<std::pair<double, double>> pts;
  pts.reserve(n);
  // (a thinned history's points stand at their own places among all)
  const bool thinned = spec.history_at.size() == n;
  const double den = static_cast<double>((thinned ? spec.history_points : n) - 1);
  for (std::size_t i = 0; i < n; ++i)
    pts.emplace_back(32 + (static_cast<double>(thinned ? spec.history_at[i] : i) / den) * PLW,
                     BL - ((spec.history[i] - lo) / (hi - lo)) * PH);

  // Area and line break at a missing point.
  for_each_present_run(spec.history, [&](std::size_t a, std::size_t e) {
    put_f2(svg, "<path d=\"M ", pts[a].first);
    put_f2(svg, ",", B);
    for (std::size_t i = a; i < e; ++i) {
      put_f2(svg, " L ", pts[i].first);
      put_f2(svg, ",", pts[i].second);
    }
    put_f2(svg, " L ", pts[e - 1].first);
    put_f2(svg, ",", B);
    put_hex(svg, " Z\" fill=\"", area);
    svg.append("\" opacity=\"0.65\"/>");
  });
  for_each_present_run(spec.history, [&](std::size_t a, std::size_t e) {
    svg.append("<polyline points=\"");
    append_points(svg, pts, a, e);
    svg.append("\" fill=\"none\" stroke=\"#ffffff\" stroke-width=\"3.6\" stroke-linecap=\"round\" "
               "stroke-linejoin=\"round\"/>");
  });
  for_each_present_run(spec.history, [&](std::size_t a, std::size_t e) {
    svg.append("<polyline points=\"");
    append_points(svg, pts, a, e);
    put_hex(svg, "\" fill=\"none\" stroke=\"", line);
    svg.append("\" stroke-width=\"2\" stroke-linecap=\"round\" stroke-linejoin=\"round\"/>");
  });
  put_f2(svg, "<circle cx=\"", pts[last_at].first);
  put_f2(svg, "\" cy=\"", pts[last_at].second);
  put_hex(svg, "\" r=\"5.5\" fill=\"", line);
  svg.append("\" opacity=\"0.25\"/>");
  put_f2(svg, "<circle cx=\"", pts[last_at].first);
  put_f2(svg, "\" cy=\"", pts[last_at].second);
  put_hex(svg, "\" r=\"3\" fill=\"", line);
  svg.append("\" stroke=\"#fff\" stroke-width=\"1.3\"/>");
}

// The raised dial shrinks, about its centre, until what it draws above the
// arc's middle (its stroke, and the tick style's labels) ends below the
// title's line.
void fit_dial_below_title(GaugeGeometry& geo, const GaugeSpec& spec, std::uint8_t style) {
  if (spec.title.empty()) return;
  constexpr double kTitleFoot = 34.0;  // the title's baseline is at 28, its 15 px glyphs end near 31
  // Above cy: k * radius + c, the tick style's labels (9 px, 12 px past its
  // long ticks) being the highest texts of a dial.
  const bool ticks = style == GAUGE_TICK;
  const double k = ticks ? 1.0 + 0.85 * 0.18 : 1.09;
  const double c = ticks ? 12.0 - 3.0 + 0.75 * 9.0 : 2.0;
  const double room = (geo.cy - kTitleFoot - c) / k;
  if (!(room < geo.radius)) return;
  geo.radius = std::max(room, 0.5 * geo.radius);
  geo.thickness = 0.18 * geo.radius;
}

}  // namespace

void thin_gauge_history(GaugeSpec& spec) {
  const std::size_t keep = draw_allowance();
  if (keep == kNoAllowance || spec.variant != GAUGE_SPARKLINE) return;
  const std::size_t n = spec.history.size();
  // the change's first and last present points are drawn, and the line
  // breaks where the whole breaks
  std::vector<std::size_t> ends;
  for (std::size_t i = 0; i < n && ends.empty(); ++i)
    if (std::isfinite(spec.history[i])) ends.push_back(i);
  for (std::size_t i = n; i-- > 0 && ends.size() == 1;)
    if (std::isfinite(spec.history[i]) && i != ends[0]) ends.push_back(i);
  const std::span<const double> line[] = {spec.history};
  const LineKeys keys{line, line, ends};
  std::vector<std::size_t> kept =
      plan_line_columns(n, std::max(static_cast<double>(spec.width) - 64.0, 40.0), keep, keys);
  if (kept.size() >= n) return note_thinned(n, n, "points", kDecimateForm);
  note_whole_values(spec.history);
  spec.history = gather_kept(kept, std::move(spec.history));
  note_thinned(kept.size(), n, "points", kDecimateForm);
  spec.history_at = std::move(kept);
  spec.history_points = n;
}

void build_gauge_sparkline(std::string& page, const GaugeSpec& spec) {
  const std::uint8_t style = match_gauge_variant(spec.base_style);
  GaugeGeometry geo = gauge_geometry(spec, 0.42, 0.27);
  fit_dial_below_title(geo, spec, style);
  // The history card: under 64 bytes a point in its area and two lines, and
  // under 512 a run of present points (a gap starts another).
  const std::size_t gaps = static_cast<std::size_t>(
      std::count_if(spec.history.begin(), spec.history.end(), [](double v) { return !std::isfinite(v); }));
  PlotFrame f = open_svg_in_page(spec.title, gauge_svg_bytes(spec) + 1024 + 64 * spec.history.size() + 512 * gaps,
                                 html::hover_data_json(spec.hover));
  std::string& svg = f.out;
  write_gauge_svg_root(svg, spec);
  gauge_drawer(style)(svg, spec, geo);

  double lo = std::numeric_limits<double>::infinity();
  double hi = -lo;
  for (double v : spec.history)
    if (std::isfinite(v)) {
      lo = std::min(lo, v);
      hi = std::max(hi, v);
    }
  if (spec.history.size() >= 2 && hi > lo) write_history_card(svg, spec, geo, lo, hi);
  page = close_svg_in_page(std::move(f));
}

}  // namespace korv::plot
