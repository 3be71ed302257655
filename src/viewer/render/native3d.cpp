/*
 * Turns model-space points into screen points and paints the box, axes and value labels with them.
 * A camera is reduced to a basis, project() maps a point to normalised coordinates or rejects it,
 * and to_screen() places the result in the rectangle. The projection reads only eye and target, so
 * orbit_update() must run after a change to the orbit fields for it to show.
 */
#include "viewer/render/native3d.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace korv::viewer {
namespace {

Vec3f sub(const Vec3f& a, const Vec3f& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
float dot(const Vec3f& a, const Vec3f& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
Vec3f cross(const Vec3f& a, const Vec3f& b) {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

// The camera basis, computed once for many projections.
struct Basis {
  bool ok = false;
  Vec3f f{}, r{}, u{};
  float k = 1;
};

// f points forward, r sideways and u up in the picture; u needs no scaling because f and r are
// perpendicular unit vectors. ok stays false when eye and target nearly coincide, as there is no
// direction to look in.
Basis basis(const Camera3D& c) {
  Basis b;
  Vec3f f = sub(c.target, c.eye);
  const float L = std::sqrt(dot(f, f));
  if (L < 1e-4f) return b;  // a NaN length falls through and fails later
  f = {f[0] / L, f[1] / L, f[2] / L};
  Vec3f r = cross(c.up, f);
  // When the view runs along the up vector the cross product vanishes; the floor then avoids a
  // division by zero.
  const float rl = std::max(std::sqrt(dot(r, r)), 1e-4f);
  r = {r[0] / rl, r[1] / rl, r[2] / rl};
  b.ok = true;
  b.f = f;
  b.r = r;
  b.u = cross(f, r);
  // Half the picture's height at depth 1, so a 90 degree field of view gives 1.
  b.k = std::tan(c.fov_y * 0.5f);
  return b;
}

// A point 1 to the side at depth 2, with aspect 1 and k 1, gets x = 0.5. A NaN coordinate passes
// the depth comparisons, which are false for NaN, and is caught by the finite checks.
std::optional<Point2f> project(const Basis& b, const Camera3D& c, const Vec3f& p) {
  if (!b.ok) return std::nullopt;
  const Vec3f d = sub(p, c.eye);
  const float depth = dot(b.f, d);
  if (depth < c.near || depth > c.far) return std::nullopt;
  const float x = dot(b.r, d) / depth / (c.aspect * b.k);
  if (!std::isfinite(x)) return std::nullopt;
  const float y = dot(b.u, d) / depth / b.k;
  if (!std::isfinite(y)) return std::nullopt;
  // The rectangle ends at 1, so a point may lie up to half a width or height outside it and still
  // anchor a line that leaves the view.
  if (std::fabs(x) > 2.0f || std::fabs(y) > 2.0f) return std::nullopt;
  return Point2f{x, y};
}

}  // namespace

std::optional<Point2f> project_point_3d(const Camera3D& cam, const Vec3f& p) { return project(basis(cam), cam, p); }

void paint_3d_axes(plot::ChartPainter& painter, const LatticeBox& box, const Camera3D& cam, const Rect2f& rect) {
  const Basis b = basis(cam);
  if (!b.ok) return;
  const float a = box.edge * 0.5f;
  const float x = box.centre[0], y = box.centre[1], z = box.centre[2];
  // Six positions from face to face: around 0 with edge 0.5 they run from -0.25 to 0.25 in steps
  // of 0.1.
  auto grid = [&](float c, int j) { return c + (static_cast<float>(j) / 5.0f - 0.5f) * box.edge; };
  // The painter blends straight alpha.
  const std::uint32_t lattice = plot::rgba(77, 77, 90, 100);
  auto seg = [&](const Vec3f& p, const Vec3f& q, float w, std::uint32_t col) {
    const auto s = project(b, cam, p), e = project(b, cam, q);
    // Segments are not clipped: one rejected end drops the whole segment.
    if (!s || !e) return;
    const Point2f S = to_screen(rect, *s), E = to_screen(rect, *e);
    painter.line(S.x, S.y, E.x, E.y, w, col);
  };
  for (int j = 0; j < 6; ++j)
    for (int k = 0; k < 6; ++k) seg({grid(x, j), grid(y, k), z - a}, {grid(x, j), grid(y, k), z + a}, 1.0f, lattice);
  for (int j = 0; j < 6; ++j)
    for (int k = 0; k < 6; ++k) seg({grid(x, j), y - a, grid(z, k)}, {grid(x, j), y + a, grid(z, k)}, 1.0f, lattice);
  for (int j = 0; j < 6; ++j)
    for (int k = 0; k < 6; ++k) seg({x - a, grid(y, j), grid(z, k)}, {x + a, grid(y, j), grid(z, k)}, 1.0f, lattice);
  const auto p0 = project(b, cam, box.centre);
  // The axes start at the centre, so without it only the lattice is shown.
  if (!p0) return;
  const Point2f P = to_screen(rect, *p0);
  static constexpr std::uint32_t kAxis[3] = {plot::rgba(255, 0, 0), plot::rgba(0, 255, 0), plot::rgba(0, 0, 255)};
  static constexpr std::uint32_t kLetter[3] = {plot::rgba(255, 100, 100), plot::rgba(100, 255, 100),
                                               plot::rgba(100, 100, 255)};
  static constexpr const char* kName[3] = {"X", "Y", "Z"};
  for (int i = 0; i < 3; ++i) {
    Vec3f end = box.centre;
    end[static_cast<std::size_t>(i)] += 0.15f;
    const auto e = project(b, cam, end);
    if (!e) continue;
    const Point2f E = to_screen(rect, *e);
    painter.line(P.x, P.y, E.x, E.y, 2.0f, kAxis[i]);
    painter.mono_text(E.x + 5, E.y - 10, plot::TextAnchor::LeftCentre, 12, kLetter[i], kName[i]);
  }
}

// Labels sit at fixed places in the rectangle and do not turn with the camera. A maximum of 40
// gives 0.0, 10.0, 20.0, 30.0 and 40.0 from bottom to top.
void paint_value_ticks(plot::ChartPainter& painter, const Rect2f& rect, double max) {
  const float cx = (rect.min_x + rect.max_x) * 0.5f, cy = (rect.min_y + rect.max_y) * 0.5f;
  const float W = rect.width(), H = rect.height();
  for (int i = 0; i < 5; ++i) {
    const float q = static_cast<float>(i) * 0.25f;
    double v = max * q;
    if (!(v > 0)) v = 0;  // NaN, negatives and -0 read 0.0
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.1f", v);
    painter.mono_text(cx - 0.15f * W, cy - 0.2f * H * (q - 0.3f), plot::TextAnchor::RightCentre, 11,
                      plot::rgba(180, 180, 200), buf);
  }
}

// Pitch lifts the eye towards +z and yaw turns it around z: with both 0 and a radius of 2, it sits
// 2 along +x from the orbit target. Values set directly in eye or target are overwritten.
void orbit_update(Camera3D& c) {
  const float r = c.distance * c.zoom;
  c.eye = {c.orbit_target[0] + r * std::cos(c.pitch) * std::cos(c.yaw),
           c.orbit_target[1] + r * std::cos(c.pitch) * std::sin(c.yaw), c.orbit_target[2] + r * std::sin(c.pitch)};
  c.target = c.orbit_target;
}

}  // namespace korv::viewer
