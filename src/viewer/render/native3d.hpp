#pragma once
// Drawing 3D charts with the 2D painter: a look-at projection with a
// perspective divide, the box lattice with its three axes, and the column of
// value labels every native 3D chart draws first. Single precision throughout.
#include <optional>

#include "services/plot/registry/plot3d_record.hpp"

namespace korv::viewer {

using plot::Camera3D;
using plot::Point2f;
using plot::Rect2f;
using plot::Vec3f;

// Normalised screen point (x right, y up), absent outside |x|,|y| <= 2, out
// of the depth range, or for a degenerate camera.
std::optional<Point2f> project_point_3d(const Camera3D& cam, const Vec3f& p);

// The screen point of a normalised point inside a rectangle.
inline Point2f to_screen(const Rect2f& r, Point2f p) {
  const float cx = (r.min_x + r.max_x) * 0.5f, cy = (r.min_y + r.max_y) * 0.5f;
  const float hx = (r.max_x - r.min_x) * 0.5f, hy = (r.max_y - r.min_y) * 0.5f;
  return {cx + p.x * hx, cy - p.y * hy};
}

struct LatticeBox {
  Vec3f centre{0, 0, 0};
  float edge = 0.5f;
};

void paint_3d_axes(plot::ChartPainter& painter, const LatticeBox& box, const Camera3D& cam, const Rect2f& rect);
void paint_value_ticks(plot::ChartPainter& painter, const Rect2f& rect, double max);

// Recomputes eye and target from the orbit state.
void orbit_update(Camera3D& cam);

}  // namespace korv::viewer
