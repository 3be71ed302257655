// Two concentric half rings: the value outside, the comparison (or a faint
// echo of the value) inside.
#include "platform/text/numtext.hpp"
#include "services/plot/statistical/common/ink.hpp"
#include "services/plot/statistical/gauge/gauge_drawers.hpp"

namespace korv::plot {

using text::put_f2;

void draw_gauge_concentric(std::string& svg, const GaugeSpec& spec, const GaugeGeometry& g) {
  const double w = 0.7 * g.thickness;
  const double inner = 0.62 * g.radius;
  write_gauge_arc(svg, g.cx, g.cy, g.radius, GAUGE_PI, 0.0, 0xE5E7EB, w, 1);
  write_gauge_arc(svg, g.cx, g.cy, inner, GAUGE_PI, 0.0, 0xE5E7EB, w, 1);
  if (g.fraction > 0.001)
    write_gauge_arc(svg, g.cx, g.cy, g.radius, GAUGE_PI, GAUGE_PI - g.fraction * GAUGE_PI,
                    gauge_band_colour(g.bands, g.fraction), w + 1.5, 1);
  const bool has_comparison = g.comparison_fraction > 0.001;
  const double extent = has_comparison ? g.comparison_fraction : 0.7 * g.fraction;
  write_gauge_arc(svg, g.cx, g.cy, inner, GAUGE_PI, GAUGE_PI - extent * GAUGE_PI, 0x94A3B8, w + 1,
                  has_comparison ? 0.95 : 0.6);
  write_gauge_value(svg, spec, g.cx, g.cy + 18, 28);
  write_gauge_caption(svg, spec.caption, g.cx, g.cy + 40);
  if (!(spec.comparison > 0) && !g.has_value) return;  // nothing to read
  put_f2(svg, gauge_value_text_open(spec), g.cx);
  put_f2(svg, "\" y=\"", g.cy - 8);
  svg.append("\" text-anchor=\"middle\" font-family=\"Arial,sans-serif\" font-size=\"10\" fill=\"");
  svg.append(ink_on_page("#94a3b8")).append("\">");
  // Each number gets its share of the room, so "value/max" keeps inside as one text.
  const double room = gauge_centred_room(g.cx, static_cast<double>(spec.width));
  if (spec.comparison > 0) {
    svg.append("vs ");
    append_gauge_readout(svg, spec, spec.comparison, 0, 10.0, false, room - 15.0);
  } else {
    append_gauge_readout(svg, spec, spec.value, 0, 10.0, false, 0.5 * room - 4.0);
    svg.push_back('/');
    append_gauge_readout(svg, spec, spec.max_val, 0, 10.0, false, 0.5 * room - 4.0);
  }
  svg.append("</text>");
}

}  // namespace korv::plot
