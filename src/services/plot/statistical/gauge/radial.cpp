// Full ring: grey track, value ring from the top clockwise, readout,
// caption and a small percentage.
#include "platform/text/numtext.hpp"
#include "services/plot/statistical/common/ink.hpp"
#include "services/plot/statistical/gauge/gauge_drawers.hpp"

namespace korv::plot {

using text::put_f2;
using text::put_hex;

void draw_gauge_radial(std::string& svg, const GaugeSpec& spec, const GaugeGeometry& g) {
  put_f2(svg, "<circle cx=\"", g.cx);
  put_f2(svg, "\" cy=\"", g.cy);
  put_f2(svg, "\" r=\"", g.radius);
  put_f2(svg, "\" fill=\"none\" stroke=\"#e5e7eb\" stroke-width=\"", g.thickness);
  svg.append("\"/>");
  if (g.fraction > 0.001) {
    // The ring is one dash of the circumference's lit share, followed by a gap of a whole
    // circumference so that no second dash can begin. With radius 50 and fraction 0.25 the dash is
    // 78.54 and the gap 314.16, more than the 235.62 left to cover.
    const double circ = 6.283185307179586 * g.radius;
    put_f2(svg, "<circle cx=\"", g.cx);
    put_f2(svg, "\" cy=\"", g.cy);
    put_f2(svg, "\" r=\"", g.radius);
    put_hex(svg, "\" fill=\"none\" stroke=\"", gauge_band_colour(g.bands, g.fraction));
    put_f2(svg, "\" stroke-width=\"", g.thickness + 2);
    put_f2(svg, "\" stroke-linecap=\"round\" stroke-dasharray=\"", circ * g.fraction);
    put_f2(svg, " ", circ);
    // A circle's stroke starts at three o'clock; the quarter turn back about the centre moves the
    // start to the top.
    put_f2(svg, "\" transform=\"rotate(-90 ", g.cx);
    put_f2(svg, " ", g.cy);
    svg.append(")\"/>");
  }
  write_gauge_value(svg, spec, g.cx, g.cy + 6, 28);
  write_gauge_caption(svg, spec.caption, g.cx, g.cy + 28);
  // Only the percentage depends on this test here: the readout and caption calls above are made
  // either way.
  if (!g.has_value) return;
  put_f2(svg, gauge_value_text_open(spec), g.cx);
  // Clear above the readout's glyphs (28 px, from cy + 6 up to about cy - 14).
  put_f2(svg, "\" y=\"", g.cy - 20);
  svg.append("\" text-anchor=\"middle\" font-family=\"Arial,sans-serif\" font-size=\"10\" fill=\"");
  svg.append(ink_on_page("#94a3b8")).append("\">");
  // The figure is the dial's fraction, not the raw value: 0.25 gives 25%.
  append_own_decimals(svg, g.fraction * 100, 0);
  svg.append("%</text>");
}

}  // namespace korv::plot
