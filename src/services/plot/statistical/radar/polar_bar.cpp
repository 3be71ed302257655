// The `polar_bar` radar variant: one wedge per series and axis, the wedges
// of an axis side by side around its spoke.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include "platform/text/numtext.hpp"
#include "services/plot/statistical/common/legend.hpp"
#include "services/plot/statistical/common/missing.hpp"
#include "services/plot/statistical/radar/radar_drawers.hpp"

namespace korv::plot {

void draw_radar_polar_bar(std::string& svg, const RadarSpec& spec, const RadarGeometry& g, SeenAtPoints& over) {
  const std::size_t q = spec.axes.size();
  const std::size_t n = spec.series.size();
  // The wedges of an axis share 78% of its angular slot, which leaves a gap between neighbouring
  // axes. With 6 axes and 2 series, group is about 0.817, w 0.408, h 0.204 and first -0.204, so
  // the wedge centres lie 0.204 before and after the spoke, clockwise in series order.
  const double group = 6.283185307179586 / static_cast<double>(q) * 0.78;
  const double w = group / static_cast<double>(n);
  const double h = w * 0.5;
  const double first = h - group * 0.5;
  std::string o;
  text::append_two_decimals(o, std::min(std::max(spec.fill_opacity / 255.0 * 1.6, 0.35), 0.95));
  // Read back from the two-decimal text, so the cover recorded in over has the same opacity as the
  // one written to the SVG.
  const double fill_opacity = std::strtod(o.c_str(), nullptr);
  std::string start;
  text::put_f2(start, "<path d=\"M ", g.cx);
  text::put_f2(start, " ", g.cy);
  for (std::size_t i = 0; i < n; ++i) {
    const std::vector<double>& vals = spec.series[i].values;
    const std::uint32_t colour = series_colour(spec.palette, i);
    const std::string c = colour_digits(colour);
    open_radar_group(svg, i, spec.series[i].name);
    for (std::size_t j = 0; j < q; ++j) {
      const double v = present_at(vals, j, 0.0);  // a missing value has no wedge
      double f = std::max(v, 0.0) / g.max_value;
      // The negated test also catches NaN (inf / inf), which then draws to the outer ring like a
      // value above the maximum.
      if (!(f < 1.0)) f = 1.0;
      if (f <= 0.0) continue;
      const double theta = radar_axis_angle(j, q) - (static_cast<double>(i) * w + first);
      const double rho = f * g.radius;
      svg.append(start);
      text::put_f2(svg, " L ", g.cx + std::cos(theta - h) * rho);
      text::put_f2(svg, " ", g.cy - std::sin(theta - h) * rho);
      text::put_f2(svg, " A ", rho);
      text::put_f2(svg, " ", rho);
      // The large-arc flag can stay 0: render_radar asks for at least 3 axes, so a wedge spans at
      // most 0.78 of a third of a turn, below half a turn.
      text::put_f2(svg, " 0 0 0 ", g.cx + std::cos(theta + h) * rho);
      text::put_f2(svg, " ", g.cy - std::sin(theta + h) * rho);
      svg.append(" Z\" fill=\"#").append(c).append("\" fill-opacity=\"").append(o);
      svg.append("\" stroke=\"#").append(c).append("\" stroke-width=\"1\"/>");
      over.cover_wedge(g.cx, g.cy, rho, theta - h, theta + h, colour, fill_opacity);
    }
    svg.append("</g>");
  }
}

}  // namespace korv::plot
