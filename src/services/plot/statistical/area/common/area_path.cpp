/*
 * Writes a run of points as SVG path commands with straight, stepped or smooth edges; the renderer
 * uses it for an area's top and, in reverse, a stack's lower edge.
 */
#include "platform/text/numtext.hpp"
#include "services/plot/statistical/area/area_record.hpp"

namespace korv::plot {
namespace {

void pair(std::string& o, double x, double y) {
  text::append_two_decimals(o, x);
  o.push_back(',');
  text::append_two_decimals(o, y);
}

}  // namespace

void append_area_path(std::string& out, std::span<const AreaPoint> p, std::size_t n, AreaCurveMode mode) {
  // The renderer's lower-edge buffer can be longer than the run, so n bounds the read.
  n = std::min(n, p.size());
  if (mode == 1) {
    double prev = n ? p[0].y : 0.0;
    for (std::size_t i = 0; i < n; ++i) {
      if (i > 0) {
        // The step falls midway: (0,10) to (20,30) goes through (10,10) and (10,30).
        const double m = (p[i - 1].x + p[i].x) * 0.5;
        out.append(" L");
        pair(out, m, prev);
        out.append(" L");
        pair(out, m, p[i].y);
      }
      out.append(" L");
      pair(out, p[i].x, p[i].y);
      prev = p[i].y;
    }
    return;
  }
  if (mode == 2 && n >= 3) {
    for (std::size_t i = 0; i + 1 < n; ++i) {
      // Catmull-Rom tangents become cubic Bezier controls; the end points stand in for their
      // missing neighbours, keeping indices in range.
      const AreaPoint p0 = p[i == 0 ? 0 : i - 1], p1 = p[i], p2 = p[i + 1];
      const AreaPoint p3 = p[i + 2 == n ? i + 1 : i + 2];
      out.append(" C");
      pair(out, p1.x + (p2.x - p0.x) / 6.0, p1.y + (p2.y - p0.y) / 6.0);
      out.push_back(' ');
      pair(out, p2.x - (p3.x - p1.x) / 6.0, p2.y - (p3.y - p1.y) / 6.0);
      out.push_back(' ');
      pair(out, p2.x, p2.y);
    }
    return;
  }
  // Straight edges (every point, the first included); smooth with fewer than
  // three points draws straight on from the first.
  for (std::size_t i = mode == 2 ? 1 : 0; i < n; ++i) {
    out.append(" L");
    pair(out, p[i].x, p[i].y);
  }
}

}  // namespace korv::plot
