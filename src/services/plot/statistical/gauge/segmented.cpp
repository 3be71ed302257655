// Half dial cut into 14 arc segments, lit up to the value.
#include "platform/text/numtext.hpp"
#include "services/plot/statistical/gauge/gauge_drawers.hpp"

namespace korv::plot {

using text::put_f2;
using text::put_hex;

void draw_gauge_segmented(std::string& svg, const GaugeSpec& spec, const GaugeGeometry& g) {
  // The angles and the lighting test below divide by a literal 14.0, so a new count has to be
  // changed there as well.
  constexpr int kSegments = 14;
  constexpr double kGap = 0.012;
  const std::uint32_t lit = gauge_band_colour(g.bands, g.fraction);
  for (int i = 0; i < kSegments; ++i) {
    // kGap is a share of the half turn taken off both ends: segment 0 runs from 0.012 to about
    // 0.059 of the sweep. The round caps then reach half a stroke width past each end.
    const double a0 = GAUGE_PI - (i / 14.0 + kGap) * GAUGE_PI;
    const double a1 = GAUGE_PI - ((i + 1) / 14.0 - kGap) * GAUGE_PI;
    put_f2(svg, "<path d=\"M ", gauge_px(g.cx, g.radius, a0));
    put_f2(svg, " ", gauge_py(g.cy, g.radius, a0));
    put_f2(svg, " A ", g.radius);
    put_f2(svg, " ", g.radius);
    put_f2(svg, " 0 0 1 ", gauge_px(g.cx, g.radius, a1));
    put_f2(svg, " ", gauge_py(g.cy, g.radius, a1));
    // A segment lights once the fraction reaches its middle: 0.03 lights none, 0.04 the first, 0.5
    // the first seven. Lit segments share the value's one band colour.
    put_hex(svg, "\" fill=\"none\" stroke=\"", g.fraction >= (i + 0.5) / 14.0 ? lit : 0xE5E7EBu);
    put_f2(svg, "\" stroke-width=\"", g.thickness + 2);
    svg.append("\" stroke-linecap=\"round\"/>");
  }
  write_gauge_value(svg, spec, g.cx, g.cy + 30, 28);
  write_gauge_caption(svg, spec.caption, g.cx, g.cy + 50);
  write_gauge_scale_labels(svg, spec, g);
}

}  // namespace korv::plot
