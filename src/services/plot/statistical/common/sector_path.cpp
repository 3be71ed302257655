/*
 * Writes SVG path data as text, in coordinates of two decimals. A ring piece is one closed
 * outline: out to the outer circle, clockwise along it, in to the inner circle and back the other
 * way. A whole circle needs the ring writer, since SVG draws no arc whose two ends are the same
 * point.
 */
#include "services/plot/statistical/common/sector_path.hpp"

#include <cmath>

#include "platform/text/numtext.hpp"

namespace korv::plot {
namespace {
constexpr double kTurn = 6.283185307179586;
constexpr double kQuarter = 1.5707963267948966;

void put_point(std::string& out, double x, double y) {
  text::append_two_decimals(out, x);
  out.push_back(',');
  text::append_two_decimals(out, y);
}
}  // namespace

void write_sector_path(std::string& out, double cx, double cy, double inner_radius, double outer_radius,
                       double start, double end) {
  // Angle 0 points right, so a quarter turn is taken off; y grows downwards, so larger angles run
  // clockwise. A start of 0 gives the point (cx, cy - outer_radius), and 0.25 gives (cx +
  // outer_radius, cy).
  const double a0 = start * kTurn - kQuarter;
  const double a1 = end * kTurn - kQuarter;
  const double c0 = std::cos(a0), s0 = std::sin(a0), c1 = std::cos(a1), s1 = std::sin(a1);
  // SVG's large-arc flag: a span of 0.75 needs 1, or the arc drawn would be one of less than half
  // a turn.
  const char* flag = (end - start > 0.5) ? "1" : "0";
  if (inner_radius < 0.5) {
    out.append("M ");
    put_point(out, cx, cy);
    out.append(" L ");
    put_point(out, outer_radius * c0 + cx, outer_radius * s0 + cy);
    out.append(" A ");
    put_point(out, outer_radius, outer_radius);
    out.append(" 0 ").append(flag).append(",1 ");
    put_point(out, outer_radius * c1 + cx, outer_radius * s1 + cy);
    out.append(" Z");
    return;
  }
  const double ix0 = inner_radius * c0 + cx, iy0 = inner_radius * s0 + cy;
  out.append("M ");
  put_point(out, ix0, iy0);
  out.append(" L ");
  put_point(out, outer_radius * c0 + cx, outer_radius * s0 + cy);
  out.append(" A ");
  put_point(out, outer_radius, outer_radius);
  out.append(" 0 ").append(flag).append(",1 ");
  put_point(out, outer_radius * c1 + cx, outer_radius * s1 + cy);
  out.append(" L ");
  put_point(out, inner_radius * c1 + cx, inner_radius * s1 + cy);
  out.append(" A ");
  put_point(out, inner_radius, inner_radius);
  out.append(" 0 ").append(flag).append(",0 ");
  put_point(out, ix0, iy0);
  out.append(" Z");
}

void write_ring_path(std::string& out, double cx, double cy, double inner_radius, double outer_radius) {
  const double R = outer_radius;
  out.append("M ");
  // Starts at the leftmost point: with cx 100 and R 50 the arcs run from x 50 over the top to 150,
  // then underneath back to 50.
  put_point(out, cx - R, cy);
  out.append(" A ");
  put_point(out, R, R);
  out.append(" 0 1,1 ");
  put_point(out, cx + R, cy);
  out.append(" A ");
  put_point(out, R, R);
  out.append(" 0 1,1 ");
  put_point(out, cx - R, cy);
  if (inner_radius < 0.5) {
    out.append(" Z");
    return;
  }
  const double r = inner_radius;
  out.append(" Z M ");
  put_point(out, cx - r, cy);
  out.append(" A ");
  put_point(out, r, r);
  out.append(" 0 1,0 ");
  put_point(out, cx + r, cy);
  out.append(" A ");
  put_point(out, r, r);
  out.append(" 0 1,0 ");
  put_point(out, cx - r, cy);
  out.append(" Z");
}

}  // namespace korv::plot
