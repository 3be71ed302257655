// Two strokes and a large whole-number readout.
#include "platform/text/numtext.hpp"
#include "services/plot/statistical/gauge/gauge_drawers.hpp"

namespace korv::plot {

using text::put_f2;

void draw_gauge_sleek(std::string& svg, const GaugeSpec& spec, const GaugeGeometry& g) {
  put_f2(svg, "<path d=\"M ", g.cx - g.radius);
  put_f2(svg, " ", g.cy);
  put_f2(svg, " A ", g.radius);
  put_f2(svg, " ", g.radius);
  // The end points lie a full diameter apart, so the sweep flag alone decides that the upper half
  // is drawn.
  put_f2(svg, " 0 0 1 ", g.cx + g.radius);
  put_f2(svg, " ", g.cy);
  put_f2(svg, "\" fill=\"none\" stroke=\"#e5e7eb\" stroke-width=\"", g.thickness + 4);
  svg.append("\" stroke-linecap=\"round\"/>");
  // The value stroke has the track's width and is painted later, so it hides the track up to the
  // value.
  if (g.fraction > 0.001)
    write_gauge_arc(svg, g.cx, g.cy, g.radius, GAUGE_PI, GAUGE_PI - g.fraction * GAUGE_PI,
                    gauge_band_colour(g.bands, g.fraction), g.thickness + 4, 1);
  // Without a value the whole text element is skipped, while the caption below keeps its place.
  if (g.has_value) {
    put_f2(svg, gauge_value_text_open(spec), g.cx);
    put_f2(svg, "\" y=\"", g.cy + 10);
    svg.append(
        "\" text-anchor=\"middle\" font-family=\"Arial,sans-serif\" font-weight=\"800\" font-size=\"40\" "
        "fill=\"#0f172a\">");
    // The 40.0 repeats the font size set in the tag above, so change both together.
    append_gauge_readout(svg, spec, spec.value, 0, 40.0, true,
                         gauge_centred_room(g.cx, static_cast<double>(spec.width)));
    svg.append("</text>");
  }
  write_gauge_caption(svg, spec.caption, g.cx, g.cy + 36);
}

}  // namespace korv::plot
