// 270-degree arc open at the bottom: faint bands, value arc, readout,
// caption and end labels below the arc's ends.
#include "platform/text/numtext.hpp"
#include "services/plot/statistical/common/ink.hpp"
#include "services/plot/statistical/gauge/gauge_drawers.hpp"

namespace korv::plot {

using text::put_f2;

namespace {
// Angles count anticlockwise from the right, so the scale runs clockwise by subtracting: fraction
// 0 lies at 225 degrees, 0.5 at 90 (the top) and 1 at -45, the lower right.
constexpr double kStart = 3.9269908169872414;  // 5π/4, the lower left
constexpr double kSweep = 4.71238898038469;    // 3π/2
double arc_angle(double f) { return kStart - f * kSweep; }

}  // namespace

void draw_gauge_arc270(std::string& svg, const GaugeSpec& spec, const GaugeGeometry& g) {
  const std::size_t n = g.bands.size();
  for (std::size_t i = 0; i < n; ++i) {
    const double a0 = arc_angle(g.bands[i].start);
    // A band stores just its start, so it ends where its neighbour starts, and the last one runs
    // to the end of the scale.
    const double a1 = arc_angle(i + 1 < n ? g.bands[i + 1].start : 1.0);
    write_gauge_arc(svg, g.cx, g.cy, g.radius, a0, a1, g.bands[i].colour, g.thickness, 0.22);
  }
  // The arc has round caps, which would show as a blob at a fraction near 0.
  if (g.fraction > 0.001)
    write_gauge_arc(svg, g.cx, g.cy, g.radius, kStart, arc_angle(g.fraction), gauge_band_colour(g.bands, g.fraction),
                    g.thickness + 2, 1);
  write_gauge_value(svg, spec, g.cx, g.cy + 8, 30);
  write_gauge_caption(svg, spec.caption, g.cx, g.cy + 30);
  // The arc's ends lie about 0.71 of the radius sideways and below the centre, so 0.78 and 0.85
  // put the labels slightly outside and under them.
  const double xs[2] = {g.cx - 0.78 * g.radius, g.cx + 0.78 * g.radius};
  const double values[2] = {spec.min_val, spec.max_val};
  const AxisTickTexts ends = gauge_label_texts(values, xs, 10.0);
  const std::string_view ink = ink_on_page("#94a3b8");
  for (std::size_t k = 0; k < 2; ++k) write_gauge_label(svg, xs[k], g.cy + 0.85 * g.radius, ink, ends, k);
}

}  // namespace korv::plot
