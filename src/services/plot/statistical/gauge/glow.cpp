// Neon half dial: dark track, blurred value arc and knob, readout, caption,
// end labels.
#include "platform/text/numtext.hpp"
#include "services/plot/statistical/gauge/gauge_drawers.hpp"

namespace korv::plot {

using text::put_f2;
using text::put_hex;

namespace {
// The merge lays the blurred copy down first, so the sharp shape is painted over its own halo. The
// region reaches half a bounding box past each side to leave the blur room before it is cut off.
constexpr std::string_view kGlowFilter =
    "<defs><filter id=\"zk-g-glow\" x=\"-50%\" y=\"-50%\" width=\"200%\" height=\"200%\">"
    "<feGaussianBlur stdDeviation=\"6\" result=\"blur\"/><feMerge><feMergeNode in=\"blur\"/>"
    "<feMergeNode in=\"SourceGraphic\"/></feMerge></filter></defs>";
}  // namespace

void draw_gauge_glow(std::string& svg, const GaugeSpec& spec, const GaugeGeometry& g) {
  svg.append(kGlowFilter);
  write_gauge_arc(svg, g.cx, g.cy, g.radius, GAUGE_PI, 0.0, 0x1E293B, g.thickness + 2, 0.4);
  // At or below 0.1 % the arc and knob are both left out, so an empty gauge shows the bare track
  // and no knob at its left end.
  if (g.fraction > 0.001) {
    const std::uint32_t c = gauge_band_colour(g.bands, g.fraction);
    const double theta = GAUGE_PI - g.fraction * GAUGE_PI;
    const double ex = gauge_px(g.cx, g.radius, theta);
    const double ey = gauge_py(g.cy, g.radius, theta);
    put_f2(svg, "<path d=\"M ", g.cx - g.radius);
    put_f2(svg, " ", g.cy);
    put_f2(svg, " A ", g.radius);
    put_f2(svg, " ", g.radius);
    // The large-arc flag can stay 0 because a fraction up to 1 sweeps at most a half turn; sweep
    // flag 1 takes the arc clockwise over the top.
    put_f2(svg, " 0 0 1 ", ex);
    put_f2(svg, " ", ey);
    put_hex(svg, "\" fill=\"none\" stroke=\"", c);
    put_f2(svg, "\" stroke-width=\"", g.thickness + 4);
    svg.append("\" stroke-linecap=\"round\" filter=\"url(#zk-g-glow)\"/>");
    put_f2(svg, "<circle cx=\"", ex);
    put_f2(svg, "\" cy=\"", ey);
    // The knob is 1.2 thicknesses across and the arc thickness + 4, so it is the wider of the two
    // only above a thickness of 20.
    put_f2(svg, "\" r=\"", 0.6 * g.thickness);
    put_hex(svg, "\" fill=\"", c);
    svg.append("\" filter=\"url(#zk-g-glow)\"/>");
  }
  write_gauge_value(svg, spec, g.cx, g.cy + 30, 28);
  write_gauge_caption(svg, spec.caption, g.cx, g.cy + 50);
  write_gauge_scale_labels(svg, spec, g);
}

}  // namespace korv::plot
