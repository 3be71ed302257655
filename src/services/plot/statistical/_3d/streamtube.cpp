/*
 * Turns scattered samples of a vector field into a page of tubes that follow the flow. Planning
 * comes first: plan_stream_tubes filters the samples and settles step count, step size and radius
 * within the work and page limits. Each kept sample then serves twice, as a seed for
 * trace_streamline and as a source that field_at blends at each step. sweep_tube wraps every
 * traced line in rings of eight vertices, and the resulting parts are merged into one mesh for the
 * page.
 */
#include "services/plot/statistical/common/list_lengths.hpp"
#include "services/plot/statistical/_3d/streamtube.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "services/registry/call_registry.hpp"
#include "services/registry/page_thinning.hpp"
#include "platform/diag.hpp"
#include "services/plot/statistical/common/page_budget.hpp"

namespace korv::plot::stat3d {
namespace {

using V3 = std::array<double, 3>;
constexpr double kTwoPi = 6.283185307179586;

V3 sub(const V3& a, const V3& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
V3 add_scaled(const V3& a, double k, const V3& b) { return {a[0] + k * b[0], a[1] + k * b[1], a[2] + k * b[2]}; }
double dot(const V3& a, const V3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
V3 cross(const V3& a, const V3& b) {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
// The length is floored at 1e-9, so a zero vector comes back as zero instead of NaN; anything
// shorter than the floor stays shorter than unit length.
V3 unit(const V3& a) {
  const double l = std::max(std::sqrt(dot(a, a)), 1e-9);
  return {a[0] / l, a[1] / l, a[2] / l};
}

bool finite(const FieldSample& s) {
  return std::isfinite(s.x) && std::isfinite(s.y) && std::isfinite(s.z) && std::isfinite(s.u) &&
         std::isfinite(s.v) && std::isfinite(s.w);
}

void build_streamtube_chart(std::string_view json, std::string& out) {
  guarded("stream tube", [&] {
    All all = parse_chart_input(json);
    const ChartData& d = all.data;
    // Static because get returns a reference, which must outlive the lambda call.
    static const std::vector<double> none;
    auto get = [&](const std::optional<std::vector<double>>& l) -> const std::vector<double>& {
      return l ? *l : none;
    };
    say_first_drawn("streamtube",
                    {{"x", get(d.x).size()}, {"y", get(d.y).size()}, {"z", get(d.z).size()}, {"u", get(d.u).size()},
                     {"v", get(d.v).size()}, {"w", get(d.w).size()}},
                    "samples");
    // The point limit is the smaller of the fixed cap and the rings that fit the page: a budget of
    // 8,000,000 bytes at 800 per ring allows 10,000.
    TubePlan plan = plan_stream_tubes(get(d.x), get(d.y), get(d.z), get(d.u), get(d.v), get(d.w),
                                      all.options.n_steps, all.options.tube_radius,
                                      std::min(kTubeMaxPoints, page_budget(json.size()) / kTubeRingBytes));
    // With no finite sample nothing is delivered and out is left as it was.
    if (plan.samples.empty()) return;
    if (!plan.note.empty()) diag::write_line(plan.note);
    std::vector<MeshPart> tubes;
    tubes.reserve(plan.samples.size());
    for (const FieldSample& s : plan.samples) {
      const auto line = trace_streamline(plan.samples, {s.x, s.y, s.z}, plan.steps, plan.h);
      tubes.push_back(sweep_tube(line, plan.radius));
    }
    const Frame3D f = read_frame(all);
    std::string page;
    write_mesh_page(page, f, merge_mesh_parts(std::move(tubes)), false, true);
    deliver(std::move(page), all.options, out);
  });
}

}  // namespace

TubePlan plan_stream_tubes(std::span<const double> x, std::span<const double> y, std::span<const double> z,
                           std::span<const double> u, std::span<const double> v, std::span<const double> w,
                           std::optional<std::uint64_t> steps, std::optional<double> radius,
                           std::size_t max_points) {
  TubePlan p;
  // The shortest list decides; surplus entries in the others are ignored.
  const std::size_t n = std::min({x.size(), y.size(), z.size(), u.size(), v.size(), w.size()});
  std::size_t finite_count = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const FieldSample s{x[i], y[i], z[i], u[i], v[i], w[i]};
    if (!finite(s)) continue;
    // Counting continues past the cap, so the note below can tell that samples were cut.
    ++finite_count;
    if (p.samples.size() < kTubeMaxSamples) p.samples.push_back(s);
  }
  if (p.samples.empty()) return p;

  V3 lo{std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity(),
        std::numeric_limits<double>::infinity()};
  V3 hi{-lo[0], -lo[1], -lo[2]};
  for (const FieldSample& s : p.samples) {
    const V3 q{s.x, s.y, s.z};
    for (int a = 0; a < 3; ++a) {
      lo[a] = std::min(lo[a], q[a]);
      hi[a] = std::max(hi[a], q[a]);
    }
  }
  const V3 ext = sub(hi, lo);
  double diag = std::sqrt(dot(ext, ext));
  // A single sample, or samples all at one place, has a diagonal of 0; the floor keeps the step
  // size above zero.
  if (!(diag >= 1e-6)) diag = 1e-6;  // also an overflowing diagonal
  if (!std::isfinite(diag)) diag = std::numeric_limits<double>::max();

  const std::uint64_t asked = steps ? std::max<std::uint64_t>(*steps, 1) : 30;
  const double ns = static_cast<double>(p.samples.size());
  // Total visits are seeds x steps x 4 x samples, hence the square. With 1000 samples, 2e8 / 4e6
  // allows 50 steps.
  const auto by_work = static_cast<std::uint64_t>(std::max(1.0, kTubeMaxFieldVisits / (4.0 * ns * ns)));
  // A line has one more point than steps: 60000 points over 1000 samples is 60 each, so 59 steps.
  // The floor of 2 leaves at least one step, without which sweep_tube would return nothing.
  const std::uint64_t by_points = std::max<std::uint64_t>(max_points / p.samples.size(), 2) - 1;
  p.steps = static_cast<std::size_t>(std::min({asked, static_cast<std::uint64_t>(kTubeMaxSteps), by_work, by_points}));
  // steps x h is half the diagonal, so cutting the steps coarsens a line rather than shortening
  // its span. The field is not normalised: the distance covered also scales with its magnitude.
  p.h = diag / (2.0 * static_cast<double>(p.steps));
  double r = radius ? *radius : 0.02 * diag;
  // Written as a negation so that a NaN radius also ends at the floor, like zero and negative
  // ones.
  if (!(r >= 1e-6)) r = 1e-6;
  p.radius = r;

  // Samples dropped for non-finite values do not count as a cut; only the sample cap or a lowered
  // step count does.
  if (finite_count > p.samples.size() || p.steps < asked) {
    p.note = "korvanth: stream tube request cut to " + std::to_string(p.samples.size()) + " samples and " +
             std::to_string(p.steps) + " steps to bound the work and the page\n";
  }
  return p;
}

V3 field_at(std::span<const FieldSample> s, const V3& p) {
  double sw = 0, fu = 0, fv = 0, fw = 0;
  for (const FieldSample& q : s) {
    const double dx = p[0] - q.x, dy = p[1] - q.y, dz = p[2] - q.z;
    // The 1e-6 keeps the weight finite on top of a sample: 1e6 there, against about 1 at distance
    // 1.
    const double wt = 1.0 / (dx * dx + dy * dy + dz * dz + 1e-6);
    sw += wt;
    fu += wt * q.u;
    fv += wt * q.v;
    fw += wt * q.w;
  }
  // Reached when every squared distance overflows and the weights become 0; the negation catches a
  // NaN sum too.
  if (!(sw > 0)) return {0, 0, 0};
  return {fu / sw, fv / sw, fw / sw};
}

std::vector<V3> trace_streamline(std::span<const FieldSample> s, V3 p, std::size_t steps, double h) {
  std::vector<V3> line;
  line.reserve(steps + 1);
  line.push_back(p);
  for (std::size_t k = 0; k < steps; ++k) {
    const V3 k1 = field_at(s, p);
    const V3 k2 = field_at(s, add_scaled(p, h / 2, k1));
    const V3 k3 = field_at(s, add_scaled(p, h / 2, k2));
    const V3 k4 = field_at(s, add_scaled(p, h, k3));
    // p may move only after all four slopes are taken, since each one starts from the same point.
    for (int a = 0; a < 3; ++a) p[a] += (h / 6) * (k1[a] + 2 * k2[a] + 2 * k3[a] + k4[a]);
    line.push_back(p);
  }
  return line;
}

// Carries a frame along the line, with tangent t and normals r and s, then places a ring in the
// r-s plane at each point. Fewer than two points give an empty part.
MeshPart sweep_tube(std::span<const V3> pts, double radius) {
  MeshPart part;
  const std::size_t m1 = pts.size();
  if (m1 < 2) return part;
  const std::size_t m = m1 - 1;
  std::vector<V3> t(m1), r(m1), s(m1);
  const V3 d0 = sub(pts[1], pts[0]);
  t[0] = dot(d0, d0) < 1e-18 ? V3{0, 0, 1} : unit(d0);
  for (std::size_t i = 1; i <= m; ++i) {
    // The last point has no segment ahead and reuses the one behind it. A segment of almost no
    // length keeps the previous tangent, so a stalled line still has a direction.
    const V3 d = i < m ? sub(pts[i + 1], pts[i]) : sub(pts[m], pts[m - 1]);
    t[i] = dot(d, d) >= 1e-18 ? unit(d) : t[i - 1];
  }
  // The helper axis must not be near parallel to the tangent, or the cross product would vanish; X
  // replaces Z once the tangent leans 0.9 or more along Z.
  const V3 a = std::fabs(t[0][2]) < 0.9 ? V3{0, 0, 1} : V3{1, 0, 0};
  r[0] = unit(cross(a, t[0]));
  if (std::fabs(r[0][0]) < 1e-12 && std::fabs(r[0][1]) < 1e-12 && std::fabs(r[0][2]) < 1e-12)
    r[0] = unit(cross(V3{0, 1, 0}, t[0]));
  s[0] = unit(cross(t[0], r[0]));
  // Rotation-minimising frame by double reflection.
  for (std::size_t i = 1; i <= m; ++i) {
    // The first reflection mirrors the previous frame across the plane halfway along the segment;
    // the second takes the mirrored tangent onto t[i]. Each is skipped when its vector is almost
    // zero, as it divides by the squared length.
    const V3 dp = sub(pts[i], pts[i - 1]);
    const double c1 = dot(dp, dp);
    V3 rl = r[i - 1], tl = t[i - 1];
    if (c1 >= 1e-18) {
      rl = add_scaled(r[i - 1], -(2 / c1) * dot(dp, r[i - 1]), dp);
      tl = add_scaled(t[i - 1], -(2 / c1) * dot(dp, t[i - 1]), dp);
    }
    const V3 dt = sub(t[i], tl);
    const double c2 = dot(dt, dt);
    if (c2 >= 1e-18) rl = add_scaled(rl, -(2 / c2) * dot(dt, rl), dt);
    r[i] = unit(rl);
    s[i] = unit(cross(t[i], r[i]));
  }
  part.vertices.reserve(8 * m1);
  for (std::size_t i = 0; i < m1; ++i)
    for (int k = 0; k < 8; ++k) {
      // Eighths of a turn: k = 1 is 45 degrees. Vertex k of ring i gets index 8 * i + k, which the
      // triangles below rely on.
      const double th = k * kTwoPi * 0.125, c = std::cos(th), sn = std::sin(th);
      part.vertices.push_back({pts[i][0] + radius * (c * r[i][0] + sn * s[i][0]),
                               pts[i][1] + radius * (c * r[i][1] + sn * s[i][1]),
                               pts[i][2] + radius * (c * r[i][2] + sn * s[i][2])});
    }
  part.triangles.reserve(16 * m);
  for (std::uint64_t i = 0; i < m; ++i) {
    const std::uint64_t b = 8 * i;
    for (std::uint64_t k = 0; k < 8; ++k) {
      // Wraps the last side to the first vertex: for i = 1, k = 7 the triangles are (15, 8, 16)
      // and (15, 16, 23).
      const std::uint64_t k2 = (k + 1) % 8;
      part.triangles.push_back({b + k, b + k2, b + 8 + k2});
      part.triangles.push_back({b + k, b + 8 + k2, b + 8 + k});
    }
  }
  return part;
}

}  // namespace korv::plot::stat3d

KORV_REGISTER_CALL(build_streamtube_chart, ::korv::plot::stat3d::build_streamtube_chart)
KORV_THINNING(build_streamtube_chart, ::korv::kLeadingCut)
