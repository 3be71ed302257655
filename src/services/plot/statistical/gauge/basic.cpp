// Half-circle speedometer: faint band zones, value arc with a tip, needle,
// hub, readout, caption and end labels.
#include "platform/text/numtext.hpp"
#include "services/plot/statistical/gauge/gauge_drawers.hpp"

namespace korv::plot {

using text::put_f2;
using text::put_hex;

void draw_gauge_basic(std::string& svg, const GaugeSpec& spec, const GaugeGeometry& g) {
  const std::size_t n = g.bands.size();
  for (std::size_t i = 0; i < n; ++i) {
    // The half circle runs from π at the left to 0 at the right, so a fraction of 0.6 stands at
    // 0.4π. The last band closes at angle 0.
    const double a0 = GAUGE_PI - g.bands[i].start * GAUGE_PI;
    const double a1 = i + 1 < n ? GAUGE_PI - g.bands[i + 1].start * GAUGE_PI : 0.0;
    write_gauge_arc(svg, g.cx, g.cy, g.radius, a0, a1, g.bands[i].colour, g.thickness, 0.25);
  }
  // Worked out before the test below because the needle needs it too: at fraction 0 there is no
  // arc or tip, yet the needle still points left at π.
  const double theta = GAUGE_PI - g.fraction * GAUGE_PI;
  if (g.fraction > 0.001) {
    const std::uint32_t c = gauge_band_colour(g.bands, g.fraction);
    write_gauge_arc(svg, g.cx, g.cy, g.radius, GAUGE_PI, theta, c, g.thickness + 2, 1);
    // The tip sits on the arc's centre line at the value's angle, in the arc's own colour.
    put_f2(svg, "<circle cx=\"", gauge_px(g.cx, g.radius, theta));
    put_f2(svg, "\" cy=\"", gauge_py(g.cy, g.radius, theta));
    put_f2(svg, "\" r=\"", 0.4 * g.thickness);
    put_hex(svg, "\" fill=\"", c);
    svg.append("\"/>");
  }
  write_gauge_needle(svg, g, theta, 0.72 * g.radius, "\" stroke=\"#1e293b\" stroke-width=\"2.5\" stroke-linecap=\"round\"/>");
  // The hub follows the needle because SVG paints in document order, so the discs cover the
  // needle's inner end.
  put_f2(svg, "<circle cx=\"", g.cx);
  put_f2(svg, "\" cy=\"", g.cy);
  svg.append("\" r=\"8\" fill=\"#1e293b\"/>");
  put_f2(svg, "<circle cx=\"", g.cx);
  put_f2(svg, "\" cy=\"", g.cy);
  svg.append("\" r=\"4\" fill=\"#fff\"/>");
  write_gauge_value(svg, spec, g.cx, g.cy + 30, 28);
  write_gauge_caption(svg, spec.caption, g.cx, g.cy + 50);
  write_gauge_scale_labels(svg, spec, g);
}

}  // namespace korv::plot
