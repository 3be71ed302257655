// Surface, wireframe, mesh, cone and voxel charts: all of them end in one
// triangle mesh on the 3D page.
#include "services/plot/statistical/_3d/mesh3d.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "services/plot/statistical/common/list_lengths.hpp"
#include "services/registry/call_registry.hpp"
#include "services/registry/page_thinning.hpp"

namespace korv::plot::stat3d {
namespace {

constexpr double kTwoPi = 6.283185307179586;

using V3 = std::array<double, 3>;
V3 cross(const V3& a, const V3& b) {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
double norm(const V3& a) { return std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]); }

// Returns a reference to one shared empty list when the input is absent, so callers can take sizes
// without a check and nothing is copied. The reference is valid only as long as the optional it
// came from.
const std::vector<double>& or_empty(const std::optional<std::vector<double>>& v) {
  static const std::vector<double> none;
  return v ? *v : none;
}

// Surface and wireframe share the whole path from grid to page and differ only in the wire flag.
void build_grid_chart(std::string_view json, std::string& out, bool wire) {
  All all = parse_chart_input(json);
  const SurfaceGrid g = read_surface_grid(all.data);
  MeshArrays mesh = triangulate_grid(g.xs, g.ys, g.rows);
  const Frame3D f = read_frame(all);
  std::string page;
  write_mesh_page(page, f, std::move(mesh), wire, false);
  deliver(std::move(page), all.options, out);
}

void build_surface3d_chart(std::string_view json, std::string& out) {
  guarded("surface", [&] { build_grid_chart(json, out, false); });
}

void build_wireframe3d_chart(std::string_view json, std::string& out) {
  guarded("wireframe", [&] { build_grid_chart(json, out, true); });
}

// Draws a mesh whose points and corner indices both come from the input. Corners that name no
// point are reported and their triangles removed before the page is written.
void build_mesh3d_chart(std::string_view json, std::string& out) {
  guarded("mesh", [&] {
    All all = parse_chart_input(json);
    ChartData& d = all.data;
    MeshArrays mesh;
    // The coordinates are moved out of the parsed data, so from here on their lengths must be read
    // from mesh, not from d. The index lists below stay in d and are only referred to.
    if (d.x) mesh.x = std::move(*d.x);
    if (d.y) mesh.y = std::move(*d.y);
    if (d.z) mesh.z = std::move(*d.z);
    static const std::vector<std::int64_t> none;
    const std::vector<std::int64_t>& mi = d.mesh_i ? *d.mesh_i : none;
    const std::vector<std::int64_t>& mj = d.mesh_j ? *d.mesh_j : none;
    const std::vector<std::int64_t>& mk = d.mesh_k ? *d.mesh_k : none;
    // The shortest coordinate list bounds the valid indices: with 5 x, 5 y and 4 z values, index 4
    // is out of range.
    const std::size_t points = std::min({mesh.x.size(), mesh.y.size(), mesh.z.size()});
    say_lengths_differ("mesh3d", {{"x", mesh.x.size()}, {"y", mesh.y.size()}, {"z", mesh.z.size()}},
                       "the first " + std::to_string(points) + " points are the mesh's");
    const std::size_t triangles = std::min({mi.size(), mj.size(), mk.size()});
    say_lengths_differ("mesh3d", {{"mesh_i", mi.size()}, {"mesh_j", mj.size()}, {"mesh_k", mk.size()}},
                       "the first " + std::to_string(triangles) + " triangles are drawn");
    mesh.ti = interleave_indices(mi, mj, mk);
    // A corner that is no point has no place: its triangle is left out.
    std::size_t outside = 0;
    // The pointer comparison picks the name reported for each list. Afterwards it matters only
    // whether the sum is zero.
    for (const std::vector<std::int64_t>* list : {&mi, &mj, &mk})
      outside += name_indices_outside("mesh3d", "triangles",
                                      list == &mi ? "'mesh_i'" : list == &mj ? "'mesh_j'" : "'mesh_k'",
                                      std::span<const std::int64_t>(*list), {}, triangles, points, "x");
    if (outside) {
      std::size_t kept = 0;
      const auto point = [&](std::int64_t v) { return v >= 0 && static_cast<std::uint64_t>(v) < points; };
      for (std::size_t t = 0; t + 2 < mesh.ti.size(); t += 3) {
        if (!point(mesh.ti[t]) || !point(mesh.ti[t + 1]) || !point(mesh.ti[t + 2])) continue;
        // Compacts in place. The write position never passes the read position, so no unread
        // corner is overwritten: if the second of three triangles goes, entries 6 to 8 move to 3
        // to 5.
        for (std::size_t c = 0; c < 3; ++c) mesh.ti[kept++] = mesh.ti[t + c];
      }
      mesh.ti.resize(kept);
    }
    const Frame3D f = read_frame(all);
    std::string page;
    write_mesh_page(page, f, std::move(mesh), false, false);
    deliver(std::move(page), all.options, out);
  });
}

void build_cone_chart(std::string_view json, std::string& out) {
  guarded("cone", [&] {
    All all = parse_chart_input(json);
    const ChartData& d = all.data;
    const auto &x = or_empty(d.x), &y = or_empty(d.y), &z = or_empty(d.z);
    const auto &u = or_empty(d.u), &v = or_empty(d.v), &w = or_empty(d.w);
    // A cone needs all six numbers, so the shortest list sets the count.
    const std::size_t n = std::min({x.size(), y.size(), z.size(), u.size(), v.size(), w.size()});
    const double s = all.options.cone_size.value_or(1.0);
    std::vector<MeshPart> parts;
    parts.reserve(n);
    for (std::size_t i = 0; i < n; ++i) parts.push_back(cone_part(x[i], y[i], z[i], u[i], v[i], w[i], s));
    const Frame3D f = read_frame(all);
    std::string page;
    write_mesh_page(page, f, merge_mesh_parts(std::move(parts)), false, true);
    deliver(std::move(page), all.options, out);
  });
}

void build_voxels_chart(std::string_view json, std::string& out) {
  guarded("voxels", [&] {
    All all = parse_chart_input(json);
    const ChartData& d = all.data;
    const auto &x = or_empty(d.x), &y = or_empty(d.y), &z = or_empty(d.z);
    const std::size_t n = std::min({x.size(), y.size(), z.size()});
    // The option is the full edge of a cube and voxel_part takes half of it. Without the option
    // the edge is 0.8, which leaves gaps of 0.2 between cubes at unit spacing.
    const double h = all.options.voxel_size ? *all.options.voxel_size * 0.5 : 0.4;
    std::vector<MeshPart> parts;
    parts.reserve(n);
    for (std::size_t i = 0; i < n; ++i) parts.push_back(voxel_part(x[i], y[i], z[i], h));
    const Frame3D f = read_frame(all);
    std::string page;
    write_mesh_page(page, f, merge_mesh_parts(std::move(parts)), false, true);
    deliver(std::move(page), all.options, out);
  });
}

}  // namespace

// Copies the lists and leaves d as it was. Lengths are not matched here; triangulate_grid copes
// with rows, xs and ys that disagree.
SurfaceGrid read_surface_grid(const ChartData& d) {
  SurfaceGrid g;
  if (d.matrix) g.rows = *d.matrix;
  if (d.x && !d.x->empty()) {
    g.xs = *d.x;
  } else if (!g.rows.empty()) {
    // Only the first row sets the default positions: if it has 4 values, xs is 0, 1, 2, 3 and
    // longer rows are cut to that later.
    g.xs.resize(g.rows.front().size());
    for (std::size_t i = 0; i < g.xs.size(); ++i) g.xs[i] = static_cast<double>(i);
  }
  if (d.y && !d.y->empty()) {
    g.ys = *d.y;
  } else {
    g.ys.resize(g.rows.size());
    for (std::size_t r = 0; r < g.ys.size(); ++r) g.ys[r] = static_cast<double>(r);
  }
  return g;
}

MeshArrays triangulate_grid(std::span<const double> xs, std::span<const double> ys,
                            std::span<const std::vector<double>> rows) {
  MeshArrays m;
  const std::size_t R = std::min(rows.size(), ys.size());
  const std::size_t C = xs.size();
  // Rows may be shorter than xs: each row is numbered by its own length and a
  // square is drawn only where both of its rows reach its right edge.
  std::vector<std::size_t> first(R + 1, 0);
  // first[r] is the number of the first vertex in row r. Row lengths 3, 2, 3 with C = 3 give 0, 3,
  // 5, 8, and the last entry is the vertex total.
  for (std::size_t r = 0; r < R; ++r) first[r + 1] = first[r] + std::min(rows[r].size(), C);
  m.x.reserve(first[R]);
  m.y.reserve(first[R]);
  m.z.reserve(first[R]);
  for (std::size_t r = 0; r < R; ++r) {
    const std::size_t len = first[r + 1] - first[r];
    for (std::size_t i = 0; i < len; ++i) {
      m.x.push_back(xs[i]);
      m.y.push_back(ys[r]);
      m.z.push_back(rows[r][i]);
    }
  }
  // Also keeps the unsigned R - 1 and C - 1 below from wrapping. The vertices are still returned,
  // without triangles.
  if (R < 2 || C < 2) return m;
  m.ti.reserve(6 * (R - 1) * (C - 1));
  for (std::size_t r = 0; r + 1 < R; ++r) {
    // For rows of 3 and 2 values the span is 2, so one square is drawn: vertices 0, 1 and 3, 4
    // give triangles (0, 1, 3) and (1, 4, 3).
    const std::size_t span = std::min(first[r + 1] - first[r], first[r + 2] - first[r + 1]);
    for (std::size_t i = 0; i + 1 < span; ++i) {
      const auto a = static_cast<std::int64_t>(first[r] + i);
      const auto b = static_cast<std::int64_t>(first[r + 1] + i);
      m.ti.insert(m.ti.end(), {a, a + 1, b, a + 1, b + 1, b});
    }
  }
  return m;
}

// Indices are not checked against any vertex count; that is left to the caller.
std::vector<std::int64_t> interleave_indices(std::span<const std::int64_t> i, std::span<const std::int64_t> j,
                                             std::span<const std::int64_t> k) {
  const std::size_t m = std::min({i.size(), j.size(), k.size()});
  std::vector<std::int64_t> ti;
  ti.reserve(3 * m);
  for (std::size_t t = 0; t < m; ++t) ti.insert(ti.end(), {i[t], j[t], k[t]});
  return ti;
}

// Builds two unit vectors e1 and e2 square to the cone's direction t, then places the rim as a
// circle in their plane around the base centre.
MeshPart cone_part(double px, double py, double pz, double u, double v, double w, double s) {
  const V3 d{s * u, s * v, s * w};
  // The floor avoids dividing by zero. A zero vector gives zero t, e1 and e2, so all 14 vertices
  // fall on the base point and the cone has no extent.
  const double L = std::max(norm(d), 1e-9);
  const V3 t{d[0] / L, d[1] / L, d[2] / L};
  // The helper axis must not be parallel to t, or the cross product vanishes. For t = (0, 0, 1)
  // the x axis is taken and e1 becomes (0, -1, 0).
  const V3 a = std::fabs(t[2]) < 0.9 ? V3{0, 0, 1} : V3{1, 0, 0};
  V3 e1 = cross(a, t);
  const double l1 = std::max(norm(e1), 1e-9);
  e1 = {e1[0] / l1, e1[1] / l1, e1[2] / l1};
  // Already of unit length, as t and e1 are perpendicular unit vectors.
  const V3 e2 = cross(t, e1);
  // The radius follows s alone, so a longer vector makes a slimmer cone.
  const double r = 0.35 * s;
  MeshPart p;
  p.vertices.resize(14);
  p.triangles.resize(24);
  p.vertices[0] = {px + d[0], py + d[1], pz + d[2]};
  p.vertices[1] = {px, py, pz};
  for (int k = 0; k < 12; ++k) {
    const double th = k * kTwoPi / 12, c = std::cos(th), sn = std::sin(th);
    p.vertices[2 + k] = {px + r * (c * e1[0] + sn * e2[0]), py + r * (c * e1[1] + sn * e2[1]),
                         pz + r * (c * e1[2] + sn * e2[2])};
  }
  for (std::uint64_t k = 0; k < 12; ++k) {
    // Closes the ring: k = 11 joins rim vertex 13 to rim vertex 2.
    const std::uint64_t k2 = (k + 1) % 12;
    p.triangles[2 * k] = {0, 2 + k, 2 + k2};
    // The rim runs in the opposite direction from the side triangle, so the base faces away from
    // the tip.
    p.triangles[2 * k + 1] = {1, 2 + k2, 2 + k};
  }
  return p;
}

MeshPart voxel_part(double x, double y, double z, double h) {
  MeshPart p;
  // Corners 0 to 3 go round the low z face and 4 to 7 lie above them in the same order; the
  // triangles below depend on this numbering.
  p.vertices = {{x - h, y - h, z - h}, {x + h, y - h, z - h}, {x + h, y + h, z - h}, {x - h, y + h, z - h},
                {x - h, y - h, z + h}, {x + h, y - h, z + h}, {x + h, y + h, z + h}, {x - h, y + h, z + h}};
  // Two triangles per face, each wound so that it faces out of the cube. Keep the corner order
  // when editing.
  p.triangles = {{0, 2, 1}, {0, 3, 2}, {4, 5, 6}, {4, 6, 7}, {0, 4, 7}, {0, 7, 3},
                 {1, 2, 6}, {1, 6, 5}, {0, 1, 5}, {0, 5, 4}, {3, 7, 6}, {3, 6, 2}};
  return p;
}

}  // namespace korv::plot::stat3d

KORV_REGISTER_CALL(build_surface3d_chart, ::korv::plot::stat3d::build_surface3d_chart)
KORV_REGISTER_CALL(build_wireframe3d_chart, ::korv::plot::stat3d::build_wireframe3d_chart)
KORV_REGISTER_CALL(build_mesh3d_chart, ::korv::plot::stat3d::build_mesh3d_chart)
KORV_THINNING(build_mesh3d_chart, ::korv::kLeadingCut)
KORV_REGISTER_CALL(build_cone_chart, ::korv::plot::stat3d::build_cone_chart)
KORV_REGISTER_CALL(build_voxels_chart, ::korv::plot::stat3d::build_voxels_chart)
