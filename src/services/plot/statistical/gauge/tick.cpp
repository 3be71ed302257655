// Instrument dial: grey track, value arc, 21-tick ruler with five labels,
// needle and hub.
#include "platform/text/numtext.hpp"
#include "services/plot/statistical/gauge/gauge_drawers.hpp"

namespace korv::plot {

using text::put_f2;

void draw_gauge_tick(std::string& svg, const GaugeSpec& spec, const GaugeGeometry& g) {
  write_gauge_arc(svg, g.cx, g.cy, g.radius, GAUGE_PI, 0.0, 0xE5E7EB, g.thickness, 1);
  // Worked out ahead of the test because the needle needs it even when no arc is drawn: fraction 0
  // gives a half turn, pointing left.
  const double theta = GAUGE_PI - g.fraction * GAUGE_PI;
  if (g.fraction > 0.001)
    write_gauge_arc(svg, g.cx, g.cy, g.radius, GAUGE_PI, theta, gauge_band_colour(g.bands, g.fraction),
                    g.thickness + 2, 1);
  const double ri = g.radius - 0.65 * g.thickness;
  // The five labels in one form, where they stand beside their ticks.
  double values[5], xs[5];
  for (int j = 0; j < 5; ++j) {
    const double t = static_cast<double>(5 * j) / 20.0;
    values[j] = span_point(spec.min_val, spec.max_val, t);
    // Label j belongs to tick 5 * j, which is odd or even as j is, so j % 2 picks the same tick
    // length as i % 2 does in the ruler loop. This x has to match the one the label is written at.
    xs[j] = gauge_px(g.cx, g.radius + (j % 2 == 0 ? 0.85 : 0.55) * g.thickness + 12, GAUGE_PI - t * GAUGE_PI);
  }
  const AxisTickTexts labels = gauge_label_texts(values, xs, 9.0);
  for (int i = 0; i <= 20; ++i) {
    const double t = static_cast<double>(i) / 20.0;
    const double a = GAUGE_PI - t * GAUGE_PI;
    // With thickness 20 a tick starts 13 px inside the radius and ends 17 or 11 px outside it. The
    // sparkline's fit_dial_below_title repeats the 0.85, the 12 px label offset and the 3 px drop,
    // so a change here belongs there too.
    const double ro = g.radius + (i % 2 == 0 ? 0.85 : 0.55) * g.thickness;
    put_f2(svg, "<line x1=\"", gauge_px(g.cx, ri, a));
    put_f2(svg, "\" y1=\"", gauge_py(g.cy, ri, a));
    put_f2(svg, "\" x2=\"", gauge_px(g.cx, ro, a));
    put_f2(svg, "\" y2=\"", gauge_py(g.cy, ro, a));
    svg.append("\" stroke=\"#475569\" stroke-width=\"1\"/>");
    if (i % 5 == 0) {
      write_gauge_label(svg, gauge_px(g.cx, ro + 12, a), gauge_py(g.cy, ro + 12, a) + 3, "#64748b", labels,
                        static_cast<std::size_t>(i / 5));
    }
  }
  // Later SVG elements paint over earlier ones, so the needle crosses the arc and ruler, and the
  // hub covers the dial's centre.
  write_gauge_needle(svg, g, theta, 0.7 * g.radius, "\" stroke=\"#0f172a\" stroke-width=\"2.4\" stroke-linecap=\"round\"/>");
  put_f2(svg, "<circle cx=\"", g.cx);
  put_f2(svg, "\" cy=\"", g.cy);
  svg.append("\" r=\"6\" fill=\"#0f172a\"/>");
  write_gauge_value(svg, spec, g.cx, g.cy + 50, 22);
  write_gauge_caption(svg, spec.caption, g.cx, g.cy + 68);
}

}  // namespace korv::plot
