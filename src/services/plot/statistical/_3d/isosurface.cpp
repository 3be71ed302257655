/*
 * Cuts a triangle surface out of values sampled on an x by y by z grid and writes it as a mesh
 * page. The chart builder parses the request and reports a field of the wrong length, then the
 * extraction walks the cells, splits each into six tetrahedra and collects at most two triangles
 * from each. The triangles share no vertices, so turning them into mesh arrays is plain numbering.
 */
#include "services/plot/statistical/common/list_lengths.hpp"
#include "services/plot/statistical/_3d/isosurface.hpp"

#include <algorithm>
#include <cmath>

#include "services/registry/call_registry.hpp"
#include "services/registry/page_thinning.hpp"
#include "platform/diag.hpp"

namespace korv::plot::stat3d {
namespace {

using V3 = std::array<double, 3>;
V3 sub(const V3& a, const V3& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
double dot(const V3& a, const V3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
V3 cross(const V3& a, const V3& b) {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
V3 scaled(const V3& a, double k) { return {a[0] * k, a[1] * k, a[2] * k}; }

constexpr int kCorner[8][3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0},
                               {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}};
// All six share the edge 0-6. Opposite faces of a cell are split along matching diagonals (0-7 on
// the low x face, 1-6 on the high one), so neighbouring cells cut their common face alike and the
// surface has no cracks there. Changing one row breaks that match.
constexpr int kCellTetrahedra[6][4] = {{0, 1, 2, 6}, {0, 2, 3, 6}, {0, 3, 7, 6},
                                       {0, 7, 4, 6}, {0, 4, 5, 6}, {0, 5, 1, 6}};

// Multiplication that saturates instead of wrapping.
std::size_t mul_sat(std::size_t a, std::size_t b) {
  // Dividing first detects the overflow without performing it; a must be nonzero for the division.
  if (a != 0 && b > static_cast<std::size_t>(-1) / a) return static_cast<std::size_t>(-1);
  return a * b;
}

// Splits the corners into those at or above the level and those below, and puts one point on each
// edge joining the two sets. A 1-3 split gives three points and one triangle, a 2-2 split four
// points and two triangles.
void tetrahedron(const V3* p, const double* f, double level, std::vector<IsoTriangle>& out) {
  int in[4], ex[4], ni = 0, no = 0;
  for (int c = 0; c < 4; ++c) {
    if (f[c] >= level) in[ni++] = c;
    else if (f[c] < level) ex[no++] = c;
  }
  // A NaN level fails both comparisons above, so the counts fall short of 4 and nothing is drawn.
  if (ni == 0 || no == 0 || ni + no < 4) return;
  V3 q[4];
  int nq = 0;
  for (int a = 0; a < ni; ++a)
    for (int b = 0; b < no; ++b) {
      const int ia = in[a], ib = ex[b];
      const double df = f[ib] - f[ia];
      // With level 0.5, an inner value 2 and an outer value 0, t is (0.5 - 2) / (0 - 2) = 0.75 of
      // the way outwards. Nearly equal ends take the midpoint rather than divide by almost zero.
      const double t = std::fabs(df) < 1e-12 ? 0.5 : (level - f[ia]) / df;
      q[nq++] = {p[ia][0] + t * (p[ib][0] - p[ia][0]), p[ia][1] + t * (p[ib][1] - p[ia][1]),
                 p[ia][2] + t * (p[ib][2] - p[ia][2])};
    }
  V3 ci{0, 0, 0}, co{0, 0, 0};
  for (int a = 0; a < ni; ++a)
    for (int k = 0; k < 3; ++k) ci[k] += p[in[a]][k] / ni;
  for (int b = 0; b < no; ++b)
    for (int k = 0; k < 3; ++k) co[k] += p[ex[b]][k] / no;
  // Points from the centre of the inner corners to that of the outer ones, the side every triangle
  // must face.
  const V3 d = sub(co, ci);
  if (nq == 3) {
    const V3 n = cross(sub(q[1], q[0]), sub(q[2], q[0]));
    if (dot(n, d) < 0) std::swap(q[1], q[2]);
    out.push_back({q[0], q[1], q[2]});
    return;
  }
  // The four points arrive as a0b0, a0b1, a1b0, a1b1, which zigzags across the quad. They are
  // sorted by angle around their centre before the quad is split, or the two triangles would
  // overlap.
  V3 c{0, 0, 0};
  for (int k = 0; k < 4; ++k)
    for (int a = 0; a < 3; ++a) c[a] += q[k][a] / 4;
  V3 u = sub(q[0], c);
  u = scaled(u, 1.0 / std::max(std::sqrt(dot(u, u)), 1e-12));
  V3 n = cross(sub(q[1], q[0]), sub(q[2], q[0]));
  // Flipping n also flips v, so rising angles run counterclockwise as seen from the lower side.
  if (dot(n, d) < 0) n = scaled(n, -1);
  V3 v = cross(n, u);
  v = scaled(v, 1.0 / std::max(std::sqrt(dot(v, v)), 1e-12));
  double ang[4];
  int order[4] = {0, 1, 2, 3};
  for (int k = 0; k < 4; ++k) {
    const V3 r = sub(q[k], c);
    ang[k] = std::atan2(dot(r, v), dot(r, u));
  }
  std::stable_sort(order, order + 4, [&](int a, int b) { return ang[a] < ang[b]; });
  out.push_back({q[order[0]], q[order[1]], q[order[2]]});
  out.push_back({q[order[0]], q[order[2]], q[order[3]]});
}

void build_isosurface_chart(std::string_view json, std::string& out) {
  guarded("isosurface", [&] {
    All all = parse_chart_input(json);
    const ChartData& d = all.data;
    static const std::vector<double> none;
    auto get = [&](const std::optional<std::vector<double>>& l) -> const std::vector<double>& {
      return l ? *l : none;
    };
    // The field holds a value for each point of the grid of x by y by z, x fastest.
    const std::size_t points = mul_sat(mul_sat(get(d.x).size(), get(d.y).size()), get(d.z).size());
    if (points && d.field && d.field->size() != points)
      say_lengths_differ("isosurface",
                         {{"field", d.field->size()}, {"x", get(d.x).size()}, {"y", get(d.y).size()}, {"z", get(d.z).size()}},
                         d.field->size() < points
                             ? "the grid of x by y by z has " + std::to_string(points) + " points: no surface is drawn"
                             : "the grid of x by y by z has " + std::to_string(points) +
                                   " points: the values past them are left out");
    const auto tris = extract_isosurface(get(d.x), get(d.y), get(d.z), get(d.field),
                                         all.options.iso_level.value_or(0.0));
    if (tris.size() == kMaxIsoTriangles)
      diag::write_line("korvanth: isosurface cut to its first " + std::to_string(kMaxIsoTriangles) + " triangles\n");
    const Frame3D f = read_frame(all);
    std::string page;
    write_mesh_page(page, f, soup_mesh(tris), false, true);
    deliver(std::move(page), all.options, out);
  });
}

}  // namespace

std::vector<IsoTriangle> extract_isosurface(std::span<const double> x, std::span<const double> y,
                                            std::span<const double> z, std::span<const double> field,
                                            double level, std::size_t max_triangles) {
  std::vector<IsoTriangle> out;
  const std::size_t nx = x.size(), ny = y.size(), nz = z.size();
  if (nx < 2 || ny < 2 || nz < 2) return out;
  // Also keeps nx * ny below from wrapping, since a saturated product exceeds the length of the
  // field. Surplus values are accepted and never read.
  if (field.size() < mul_sat(mul_sat(nx, ny), nz)) return out;
  const std::size_t sy = nx, sz = nx * ny;
  for (std::size_t k = 0; k + 1 < nz; ++k)
    for (std::size_t j = 0; j + 1 < ny; ++j)
      for (std::size_t i = 0; i + 1 < nx; ++i) {
        // Tested once per cell, and a cell adds up to 12 triangles, so the list can overshoot the
        // limit; hence the resize here and after the loops.
        if (out.size() >= max_triangles) {
          out.resize(max_triangles);
          return out;
        }
        V3 cp[8];
        double cf[8];
        bool finite[8];
        for (int c = 0; c < 8; ++c) {
          const std::size_t ii = i + kCorner[c][0], jj = j + kCorner[c][1], kk = k + kCorner[c][2];
          cp[c] = {x[ii], y[jj], z[kk]};
          // With nx = 3 and ny = 2, sample (1, 1, 1) is at 1 + 3 + 6 = 10.
          cf[c] = field[ii + sy * jj + sz * kk];
          finite[c] = std::isfinite(cf[c]) && std::isfinite(x[ii]) && std::isfinite(y[jj]) && std::isfinite(z[kk]);
        }
        for (const auto& tet : kCellTetrahedra) {
          V3 p[4];
          double f[4];
          bool ok = true;
          for (int c = 0; c < 4; ++c) {
            ok = ok && finite[tet[c]];
            p[c] = cp[tet[c]];
            f[c] = cf[tet[c]];
          }
          if (ok) tetrahedron(p, f, level, out);
        }
      }
  if (out.size() > max_triangles) out.resize(max_triangles);
  return out;
}

MeshArrays soup_mesh(std::span<const IsoTriangle> tris) {
  MeshArrays m;
  m.x.reserve(3 * tris.size());
  m.y.reserve(3 * tris.size());
  m.z.reserve(3 * tris.size());
  m.ti.reserve(3 * tris.size());
  for (const IsoTriangle& t : tris)
    for (const auto& p : t) {
      // The index is the size of x before the push, so this line must come first.
      m.ti.push_back(static_cast<std::int64_t>(m.x.size()));
      m.x.push_back(p[0]);
      m.y.push_back(p[1]);
      m.z.push_back(p[2]);
    }
  return m;
}

}  // namespace korv::plot::stat3d

KORV_REGISTER_CALL(build_isosurface_chart, ::korv::plot::stat3d::build_isosurface_chart)
KORV_THINNING(build_isosurface_chart, ::korv::kLeadingCut)
