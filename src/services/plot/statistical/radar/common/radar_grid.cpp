#include "services/plot/statistical/radar/common/radar_grid.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <optional>

#include "platform/text/numtext.hpp"
#include "platform/text/escape.hpp"
#include "services/plot/statistical/common/missing.hpp"
#include "services/plot/statistical/common/axes.hpp"
#include "services/plot/statistical/common/ink.hpp"
#include "services/plot/statistical/common/sector_path.hpp"
#include "services/plot/statistical/common/small_marks.hpp"
#include "services/plot/statistical/common/signed_scale.hpp"
#include "services/plot/statistical/common/value_span.hpp"

namespace korv::plot {

namespace {
// The points a ring's number is looked up at: its centre, then a grid over
// its figures' band.
constexpr std::size_t kRingTickPoints = 16;

void put_point(std::string& svg, double x, double y) {
  text::append_two_decimals(svg, x);
  svg.push_back(',');
  text::append_two_decimals(svg, y);
}

}  // namespace

RadarGeometry radar_layout(std::int32_t width, std::int32_t height, std::int32_t right_reserve,
                           std::int32_t title_band, std::uint64_t axes, std::uint64_t series) {
  // 64-bit differences: a canvas near the i32 limits cannot overflow.
  const std::int64_t c = (static_cast<std::int64_t>(width) - right_reserve) / 2;
  const std::int64_t half = (static_cast<std::int64_t>(height) - title_band) / 2;
  RadarGeometry g;
  g.cx = static_cast<double>(c);
  g.cy = static_cast<double>(half + title_band);
  g.radius = std::max(20.0, static_cast<double>(std::min(c - 64, half - 44)));
  g.width = width;
  g.right_reserve = right_reserve;
  g.title_band = title_band;
  g.axis_count = axes;
  g.series_count = series;
  return g;
}

double radar_scale_max(const std::vector<RadarSeries>& series) noexcept {
  double m = 0.0;
  for (const RadarSeries& s : series)
    for (double v : s.values)
      if (is_present(v) && v > m) m = v;
  // Floored only where nothing is above 0: rates and shares below 1 fill
  // the plot as larger values do.
  return fitted_top(m);
}

double radar_axis_angle(std::uint64_t j, std::uint64_t n) noexcept {
  return static_cast<double>(j) * -6.283185307179586 / static_cast<double>(n) + 1.5707963267948966;
}

void write_points(std::string& svg, const RadarPoints& points) {
  for (std::size_t i = 0; i < points.size(); ++i) {
    if (i) svg.push_back(' ');
    put_point(svg, points[i].first, points[i].second);
  }
}

void write_polygon_points(std::string& svg, const RadarPoints& points) {
  svg.append("<polygon points=\"");
  write_points(svg, points);
  svg.push_back('"');
}

void write_vertex_dots(std::string& svg, const RadarPoints& points, std::string_view colour, double r) {
  if (points.empty()) return;
  std::string rad;
  text::append_two_decimals(rad, r);
  for (const auto& [x, y] : points) {
    text::put_f2(svg, "<circle cx=\"", x);
    text::put_f2(svg, "\" cy=\"", y);
    svg.append("\" r=\"").append(rad).append("\" fill=\"#").append(colour).append("\"/>");
  }
}

namespace {

// The ring scale texts in one form: whole numbers where every ring is whole,
// else two decimals (the shared tick texts; rings past the largest double
// from their units).
struct RingTicks {
  double values[5];
  double xs[5];
  AxisTickTexts texts;
  explicit RingTicks(const RadarGeometry& g) : texts(make(g, values, xs)) {}

  static AxisTickTexts make(const RadarGeometry& g, double (&values)[5], double (&xs)[5]) {
    bool whole = true;
    for (int k = 1; k <= 5; ++k) {
      values[k - 1] = (k / 5.0) * g.max_value;
      xs[k - 1] = g.cx + 4.0;
      whole = whole && values[k - 1] - std::trunc(values[k - 1]) == 0.0;
    }
    return AxisTickTexts(values, xs, TickAnchor::start, whole ? TickForm::whole : TickForm::two_decimals,
                         g.max_value / 5.0);
  }
  double font_px(const RadarGeometry& g) const noexcept { return g.unit != 0 ? 9.0 : texts.font_px(); }
  void append(std::string& svg, const RadarGeometry& g, int k) const {
    if (g.unit != 0) append_scaled_number(svg, values[k - 1], g.unit);
    else texts.append(svg, static_cast<std::size_t>(k - 1));
  }
  // Baseline of ring k's text, just above the ring on the upward spoke.
  static double baseline(const RadarGeometry& g, int k) noexcept { return (g.cy - g.radius * (k / 5.0)) - 2.0; }
};

void write_ring_tick(std::string& svg, const RadarGeometry& g, const RingTicks& ticks, int k, std::string_view ink,
                     std::optional<std::uint32_t> halo = std::nullopt) {
  svg.append("<text x=\"");
  text::append_two_decimals(svg, g.cx + 4.0);
  text::put_f2(svg, "\" y=\"", RingTicks::baseline(g, k));
  svg.append("\" font-family=\"-apple-system,Arial,sans-serif\" font-size=\"");
  append_tick_px(svg, ticks.font_px(g));
  svg.append("\" fill=\"").append(ink).push_back('"');
  if (halo) append_halo(svg, *halo);
  svg.push_back('>');
  ticks.append(svg, g, k);
  svg.append("</text>");
}

}  // namespace

void write_radar_grid(std::string& svg, const std::vector<std::string>& axes, const RadarGeometry& g,
                      SeenAtPoints* ticks_over) {
  const std::uint64_t n = g.axis_count;
  std::vector<std::pair<double, double>> dir;  // cos and sin per axis
  dir.reserve(std::min<std::uint64_t>(n, 4096));
  for (std::uint64_t j = 0; j < n; ++j) {
    const double a = radar_axis_angle(j, n);
    dir.emplace_back(std::cos(a), std::sin(a));
  }
  const RingTicks ticks(g);
  std::string tick;
  for (int k = 1; k <= 5; ++k) {
    const double d = g.radius * (k / 5.0);
    svg.append("<polygon points=\"");
    for (std::size_t j = 0; j < dir.size(); ++j) {
      if (j) svg.push_back(' ');
      put_point(svg, g.cx + dir[j].first * d, g.cy - dir[j].second * d);
    }
    svg.append("\" fill=\"none\" stroke=\"#e2e8f0\" stroke-width=\"0.9\" class=\"zk-gl\"/>");
    if (!ticks_over) {
      write_ring_tick(svg, g, ticks, k, "#6b7280");
      continue;
    }
    // Written over the series later: the fills drawn over it are looked up
    // at the text's centre and across its figures' band, where a series'
    // edge may cross it.
    tick.clear();
    ticks.append(tick, g, k);
    const double px = ticks.font_px(g), w = number_text_width(tick, px), x = g.cx + 4.0;
    const double base = RingTicks::baseline(g, k);
    ticks_over->add(x + w * 0.5, base - 0.35 * px);
    for (const double fy : {0.7, 0.35, 0.05})
      for (const double fx : {0.0, 0.25, 0.5, 0.75, 1.0}) ticks_over->add(x + fx * w, base - fy * px);
  }
  std::string centre;
  text::put_f2(centre, "<line x1=\"", g.cx);
  text::put_f2(centre, "\" y1=\"", g.cy);
  const double L = g.radius + 24.0;
  // Where a name sits at its spoke's end: anchored outward, within the svg,
  // cut with an ellipsis where it must be.
  struct Placed {
    const char* anchor;
    double x, y, room;
  };
  const double W = static_cast<double>(g.width);
  auto place = [&](std::size_t j) {
    const auto [c, s] = dir[j];
    const char* anchor = std::fabs(c) < 0.12 ? "middle" : c > 0 ? "start" : "end";
    const double x = g.cx + c * L;
    const double room = anchor[0] == 's' ? W - x - 2.0 : anchor[0] == 'e' ? x - 2.0 : 2.0 * std::min(x, W - x) - 4.0;
    return Placed{anchor, x, (g.cy - s * L) + (s > 0.3 ? -4.0 : s < -0.3 ? 12.0 : 4.0), room};
  };
  // Every k-th name where neighbours would run into one another: the rim by
  // a spoke whose name is left unwritten names it on its card.
  const RingLabels named = least_clear_ring_step(dir.size(), [&](std::size_t j, double* b) {
    const Placed p = place(j);
    const double w = j < axes.size() ? name_text_width(fitted_name(axes[j], 11.0, p.room, kAnyLength, true), 11.0, true)
                                     : 0.0;
    b[0] = p.anchor[0] == 's' ? p.x : p.anchor[0] == 'e' ? p.x - w : p.x - w / 2;
    b[2] = b[0] + w;
    b[1] = p.y - 0.905 * 11.0;
    b[3] = p.y + 0.212 * 11.0;
  });
  for (std::size_t j = 0; j < dir.size(); ++j) {
    const auto [c, s] = dir[j];
    svg.append(centre);
    text::put_f2(svg, "\" x2=\"", g.cx + c * g.radius);
    text::put_f2(svg, "\" y2=\"", g.cy - s * g.radius);
    svg.append("\" stroke=\"#6b7280\" stroke-width=\"0.8\" class=\"zk-ax-y\"/>");
    if (!named.shown(j)) {
      if (j < axes.size()) {
        const double turn = static_cast<double>(j) / static_cast<double>(n), half = 0.5 / static_cast<double>(n);
        // past the series' own indexes
        const std::uint64_t idx = g.series_count + j;
        text::put_i(svg, "<path data-idx=\"", static_cast<std::int64_t>(std::min<std::uint64_t>(idx, INT64_MAX)));
        svg.append("\" data-lbl=\"");
        text::push_xml_escaped(svg, axes[j]);
        svg.append("\" d=\"");
        write_sector_path(svg, g.cx, g.cy, g.radius, L, turn - half, turn + half);
        svg.append("\" fill=\"transparent\"/>");
      }
      continue;
    }
    const Placed p = place(j);
    text::put_f2(svg, "<text x=\"", p.x);
    text::put_f2(svg, "\" y=\"", p.y);
    svg.append("\" text-anchor=\"").append(p.anchor);
    svg.append("\" font-family=\"-apple-system,Arial,sans-serif\" font-size=\"11\" font-weight=\"600\" fill=\"#374151\">");
    if (j < axes.size()) {
      // the title holds the whole name of a cut one
      if (append_fitted_name(svg, axes[j], 11.0, p.room, kAnyLength, true)) {
        svg.append("<title>");
        text::push_xml_escaped(svg, axes[j]);
        svg.append("</title>");
      }
    }
    svg.append("</text>");
  }
}

void write_radar_ring_ticks(std::string& svg, const RadarGeometry& g, const SeenAtPoints& over) {
  const RingTicks ticks(g);
  for (int k = 1; k <= 5; ++k) {
    std::array<std::uint32_t, kRingTickPoints> grounds;
    for (std::size_t p = 0; p < grounds.size(); ++p) grounds[p] = over.seen((k - 1) * kRingTickPoints + p);
    const InkAcross ink = ink_across(grounds, "#6b7280");
    write_ring_tick(svg, g, ticks, k, ink.ink, ink.halo);
  }
}

double radar_value(const std::vector<double>& values, std::uint64_t j) noexcept {
  // Past the end of a short list the value is missing too: n axes and n
  // short series would otherwise draw n * n vertices.
  if (j >= values.size() || !is_present(values[j])) return std::numeric_limits<double>::quiet_NaN();
  return values[j];
}

std::pair<double, double> radar_point(double v, std::uint64_t j, const RadarGeometry& g) noexcept {
  double f = std::max(v, 0.0) / g.max_value;
  if (!(f < 1.0)) f = 1.0;
  const double a = radar_axis_angle(j, g.axis_count);
  const double rho = f * g.radius;
  return {g.cx + std::cos(a) * rho, g.cy - std::sin(a) * rho};
}

RadarPoints radar_series_points(const std::vector<RadarSeries>& series, std::size_t index, const RadarGeometry& g) {
  const std::vector<double>& vals = series[index].values;
  const std::uint64_t n = g.axis_count;
  RadarPoints pts;
  pts.reserve(std::min<std::uint64_t>(n, 4096));
  for (std::uint64_t j = 0; j < n; ++j) {
    const double v = radar_value(vals, j);
    if (is_present(v)) pts.push_back(radar_point(v, j, g));
  }
  return pts;
}

std::string colour_digits(std::uint32_t rgb) {
  std::string s;
  text::append_hex_rgb(s, rgb);
  return s.substr(1);
}

std::int32_t radar_legend_y(std::int32_t top, std::int32_t height, std::uint64_t count, std::uint64_t row) noexcept {
  constexpr std::int64_t lim = std::numeric_limits<std::int32_t>::max();
  const std::int64_t c = static_cast<std::int64_t>(std::min<std::uint64_t>(count, 1u << 26));
  const std::int64_t r = static_cast<std::int64_t>(std::min<std::uint64_t>(row, 1u << 26));
  const std::int64_t y0 = std::max<std::int64_t>(static_cast<std::int64_t>(height / 2) - 11 * c, top);
  const std::int64_t y = y0 + 24 * r;
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(y, -lim - 1, lim));
}

}  // namespace korv::plot
