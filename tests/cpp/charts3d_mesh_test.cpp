/*
 * Checks the geometry behind the 3D mesh charts on inputs small enough to work out vertices and
 * indices by hand. Parts such as voxels, cones and tubes carry indices local to themselves, and
 * merging shifts them into one flat list that holds three entries per triangle. Stream tubes go
 * through three stages: a plan bounds the work, a trace follows the field, and a sweep wraps rings
 * around the path. Isosurfaces come out as loose triangles that are then numbered in order. Size
 * checks with ASSERT stand before the indexing that relies on them, and the tests share constants
 * and helpers but no changing state.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "services/plot/statistical/_3d/isosurface.hpp"
#include "services/plot/statistical/_3d/mesh3d.hpp"
#include "services/plot/statistical/_3d/streamtube.hpp"

using namespace korv::plot::stat3d;
using korv::plot::ChartData;

namespace {
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
using Tri = std::vector<std::int64_t>;
using Nums = std::vector<double>;
}  // namespace

// Indices are written as 32-bit signed numbers, so larger ones wrap: 2147483648 comes out as
// -2147483648 and 4294967297 as 1. Negative indices pass through as they are, and an empty list
// still declares TI so that the script can read it.
TEST(MeshScript, IndicesAndWireFlag) {
  struct Case {
    std::vector<std::int64_t> ti;
    bool wire;
    const char* want;
  } cases[] = {
      {{0, 1, 2, 2, 1, 3}, false, "var TI=[0,1,2,2,1,3];var WIRE=false;"},
      {{}, false, "var TI=[];var WIRE=false;"},
      {{}, true, "var TI=[];var WIRE=true;"},
      {{2147483647, 2147483648LL, 4294967297LL}, false, "var TI=[2147483647,-2147483648,1];var WIRE=false;"},
      {{-5}, true, "var TI=[-5];var WIRE=true;"},
  };
  for (const Case& c : cases) {
    std::string s;
    append_mesh_script(s, c.ti, c.wire);
    EXPECT_EQ(s, c.want);
  }
}

// A voxel has 8 corners and 12 triangles, so two of them give 16 vertices and 2 * 36 = 72 indices.
TEST(MeshMerge, OffsetsFollowingParts) {
  std::vector<MeshPart> parts{voxel_part(0, 0, 0, 0.4), voxel_part(5, 5, 5, 0.4)};
  const MeshArrays m = merge_mesh_parts(std::move(parts));
  ASSERT_EQ(m.x.size(), 16u);
  ASSERT_EQ(m.ti.size(), 72u);
  // Entry 36 starts the second voxel. Its local triangle 0, 2, 1 is shifted by the 8 vertices in
  // front of it and becomes 8, 10, 9.
  EXPECT_EQ(Tri(m.ti.begin() + 36, m.ti.begin() + 39), (Tri{8, 10, 9}));
  for (std::size_t k = 0; k < 36; ++k) EXPECT_EQ(m.ti[36 + k], m.ti[k] + 8);
  // Vertex 8 is the first corner of the voxel centred on 5 with half width 0.4, so it lies at 5 -
  // 0.4; the last corner lies at 5 + 0.4.
  EXPECT_DOUBLE_EQ(m.x[8], 4.6);
  EXPECT_DOUBLE_EQ(m.z[15], 5.4);
}

// Triangles the page cannot draw are left out instead of reading past the
// vertex lists; vertices with a non-finite coordinate go with them.
TEST(MeshDrawable, OutOfRangeAndNonFiniteCornersDropped) {
  // A vertex counts only if x, y and z all have an entry for it, yet a short z alone does not
  // shrink x. Removing a non-finite vertex moves the later ones down: without vertex 0, the
  // triangle 1, 2, 3 becomes 0, 1, 2. In the "non-finite vertex" row, vertices 1 and 2 go and each
  // triangle uses one of them, so two vertices remain with nothing to draw.
  struct Case {
    const char* what;
    std::vector<double> x, y, z;
    std::vector<std::int64_t> ti;
    std::vector<std::int64_t> want_ti;
    std::size_t want_vertices;
  } cases[] = {
      {"in range", {0, 1, 2, 3}, {0, 1, 2, 3}, {0, 1, 2, 3}, {0, 1, 2, 2, 1, 3}, {0, 1, 2, 2, 1, 3}, 4},
      {"past the end", {0, 1, 2, 3}, {0, 1, 2, 3}, {0, 1, 2, 3}, {0, 1, 4, 0, 1, 2}, {0, 1, 2}, 4},
      {"negative", {0, 1, 2}, {0, 1, 2}, {0, 1, 2}, {-1, 1, 2, 0, 1, 2}, {0, 1, 2}, 3},
      {"past the shortest list", {0, 1, 2, 3}, {0, 1, 2, 3}, {0, 1, 2}, {1, 2, 3, 0, 1, 2}, {0, 1, 2}, 4},
      {"trailing partial triangle", {0, 1, 2}, {0, 1, 2}, {0, 1, 2}, {0, 1, 2, 0, 1}, {0, 1, 2}, 3},
      {"non-finite vertex", {0, kNaN, 2, 3}, {0, 1, 2, 3}, {0, 1, kInf, 3}, {0, 1, 3, 0, 3, 2, 3, 0, 1}, {}, 2},
      {"renumbered", {kNaN, 1, 2, 3}, {0, 1, 2, 3}, {0, 1, 2, 3}, {1, 2, 3, 0, 1, 2}, {0, 1, 2}, 3},
  };
  for (const Case& c : cases) {
    MeshArrays m{c.x, c.y, c.z, c.ti};
    keep_drawable_triangles(m);
    EXPECT_EQ(m.ti, c.want_ti) << c.what;
    EXPECT_EQ(m.x.size(), c.want_vertices) << c.what;
  }
}

// Without x and y the column and row numbers serve as coordinates. Three rows of four give 12
// vertices and 3 * 2 cells of two triangles each, hence 36 indices.
TEST(SurfaceGrid, DefaultsAndTriangles) {
  ChartData d;
  d.matrix = std::vector<std::vector<double>>{{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}};
  SurfaceGrid g = read_surface_grid(d);
  EXPECT_EQ(g.xs, (std::vector<double>{0, 1, 2, 3}));
  EXPECT_EQ(g.ys, (std::vector<double>{0, 1, 2}));
  MeshArrays m = triangulate_grid(g.xs, g.ys, g.rows);
  EXPECT_EQ(m.x.size(), 12u);
  ASSERT_EQ(m.ti.size(), 36u);
  // The first cell has corners 0 and 1 in row 0 and 4 and 5 in row 1. It is split along the
  // diagonal from 1 to 4.
  EXPECT_EQ(Tri(m.ti.begin(), m.ti.begin() + 6), (Tri{0, 1, 4, 1, 5, 4}));
  // Vertices run row by row, so vertex 6 is row 1, column 2 of the four columns.
  EXPECT_DOUBLE_EQ(m.z[6], 7);
  EXPECT_DOUBLE_EQ(m.y[6], 1);

  d.x = std::vector<double>{};  // empty counts as absent
  d.y = std::vector<double>{10, 20};
  g = read_surface_grid(d);
  EXPECT_EQ(g.xs.size(), 4u);
  m = triangulate_grid(g.xs, g.ys, g.rows);
  EXPECT_EQ(m.x.size(), 8u);  // rows past y are dropped
  // Two rows of four leave three cells: 3 * 2 * 3 = 18 indices.
  EXPECT_EQ(m.ti.size(), 18u);

  d.matrix = std::vector<std::vector<double>>{{1, 2, 3}};
  d.y.reset();
  g = read_surface_grid(d);
  m = triangulate_grid(g.xs, g.ys, g.rows);
  EXPECT_EQ(m.x.size(), 3u);
  // A single row still yields its vertices, but a cell needs two rows, so there is no triangle.
  EXPECT_TRUE(m.ti.empty());

  d.matrix.reset();
  g = read_surface_grid(d);
  EXPECT_TRUE(g.xs.empty());
  EXPECT_TRUE(triangulate_grid(g.xs, g.ys, g.rows).x.empty());
}

// A ragged matrix (or x longer than the rows) only joins vertices that exist.
TEST(SurfaceGrid, RaggedRowsStayInsideTheVertexList) {
  // Vertex numbers follow the real row lengths, not row * columns. In the first case the rows
  // start at 0, 3 and 5, and two neighbouring rows are joined only as far as the shorter one
  // reaches, which gives one cell each. In the last case x cuts row 0 to two vertices, and the
  // single vertex of row 1 cannot close a cell.
  struct Case {
    std::vector<double> xs;
    std::vector<std::vector<double>> rows;
    std::size_t vertices;
    Tri ti;
  } cases[] = {
      {{0, 1, 2}, {{1, 2, 3}, {4, 5}, {6, 7, 8}}, 8, {0, 1, 3, 1, 4, 3, 3, 4, 5, 4, 6, 5}},
      {{0, 1, 2, 3}, {{1, 2}, {3, 4}}, 4, {0, 1, 2, 1, 3, 2}},
      {{0, 1}, {{1, 2, 3}, {4}}, 3, {}},
  };
  for (const Case& c : cases) {
    std::vector<double> ys(c.rows.size());
    for (std::size_t r = 0; r < ys.size(); ++r) ys[r] = static_cast<double>(r);
    const MeshArrays m = triangulate_grid(c.xs, ys, c.rows);
    EXPECT_EQ(m.x.size(), c.vertices);
    EXPECT_EQ(m.ti, c.ti);
    for (std::int64_t v : m.ti) EXPECT_LT(v, static_cast<std::int64_t>(m.x.size()));
  }
}

// j and k hold four entries, so four triangles result and the fifth entry of i is not used.
TEST(MeshIndices, ShortestListDecides) {
  const std::vector<std::int64_t> i{0, 1, 2, 3, 4}, j{1, 2, 3, 4}, k{2, 3, 4, 5};
  const auto ti = interleave_indices(i, j, k);
  EXPECT_EQ(ti, (Tri{0, 1, 2, 1, 2, 3, 2, 3, 4, 3, 4, 5}));
}

// Vertex 0 is the tip, vertex 1 the hub of the base fan, and 2 to 13 are twelve rim points 30
// degrees apart, so vertex 5 is the one at 90 degrees. The rim keeps its 0.35 radius for a vector
// of length 2 as for length 1; only the tip moves. Each rim edge carries one side and one base
// triangle, 24 in all.
TEST(ConePart, FrameAndRim) {
  struct Case {
    double u, v, w;
    std::array<double, 3> rim0, rim3;  // theta 0 and pi/2
  } cases[] = {
      {0, 0, 2, {0, -0.35, 0}, {0.35, 0, 0}},
      {1, 0, 0, {0, 0.35, 0}, {0, 0, 0.35}},
  };
  for (const Case& c : cases) {
    const MeshPart p = cone_part(0, 0, 0, c.u, c.v, c.w, 1.0);
    ASSERT_EQ(p.vertices.size(), 14u);
    ASSERT_EQ(p.triangles.size(), 24u);
    EXPECT_DOUBLE_EQ(p.vertices[0][0], c.u);
    EXPECT_DOUBLE_EQ(p.vertices[0][2], c.w);
    for (int a = 0; a < 3; ++a) {
      EXPECT_NEAR(p.vertices[2][a], c.rim0[a], 1e-12);
      EXPECT_NEAR(p.vertices[5][a], c.rim3[a], 1e-12);
    }
  }
  const MeshPart p = cone_part(1, 1, 1, 0, 0, 0, 2.0);  // zero vector: tip on the base point
  EXPECT_EQ(p.vertices[0], (std::array<double, 3>{1, 1, 1}));
  EXPECT_EQ(p.triangles[0], (std::array<std::uint64_t, 3>{0, 2, 3}));
  EXPECT_EQ(p.triangles[1], (std::array<std::uint64_t, 3>{1, 3, 2}));
  // The last base triangle closes the fan from rim vertex 13 back to rim vertex 2.
  EXPECT_EQ(p.triangles[23], (std::array<std::uint64_t, 3>{1, 2, 13}));
}

// One sample spans no distance, so step length and radius fall back to values built on 1e-6 and
// stay above zero.
TEST(StreamTube, SingleSampleDefaults) {
  const std::vector<double> x{1}, y{2}, z{3}, u{1}, v{0}, w{0};
  const TubePlan plan = plan_stream_tubes(x, y, z, u, v, w, std::nullopt, std::nullopt);
  ASSERT_EQ(plan.samples.size(), 1u);
  EXPECT_EQ(plan.steps, 30u);
  EXPECT_DOUBLE_EQ(plan.h, 1e-6 / 60);
  EXPECT_DOUBLE_EQ(plan.radius, 1e-6);
  EXPECT_TRUE(plan.note.empty());
  const auto line = trace_streamline(plan.samples, {1, 2, 3}, plan.steps, plan.h);
  // The path holds its starting point as well as the point after each of the 30 steps.
  ASSERT_EQ(line.size(), 31u);
  // The field is 1 along x everywhere, so each step advances x by exactly h and leaves y alone.
  EXPECT_NEAR(line[30][0] - 1, 30 * plan.h, 1e-13);
  EXPECT_DOUBLE_EQ(line[30][1], 2);
  const MeshPart tube = sweep_tube(line, plan.radius);
  // 31 rings of 8 vertices make 248; the 30 gaps between rings hold 8 quads of two triangles each,
  // 480 in all.
  EXPECT_EQ(tube.vertices.size(), 248u);
  EXPECT_EQ(tube.triangles.size(), 480u);
  // r0 = (0, 1, 0), s0 = (0, 0, 1): ring vertex 0 above y, vertex 2 above z.
  EXPECT_NEAR(tube.vertices[0][1], 2 + 1e-6, 1e-15);
  EXPECT_NEAR(tube.vertices[2][2], 3 + 1e-6, 1e-15);
  // Vertices 0 to 7 form the first ring and 8 to 15 the second. The quad 0, 1, 9, 8 is split along
  // the line from 0 to 9.
  EXPECT_EQ(tube.triangles[0], (std::array<std::uint64_t, 3>{0, 1, 9}));
  EXPECT_EQ(tube.triangles[1], (std::array<std::uint64_t, 3>{0, 9, 8}));
}

TEST(StreamTube, StepsRadiusAndBounds) {
  const std::vector<double> one{0}, two{0, 1};
  // The samples lie at (0, 0, 0) and (1, 1, 0), so the default radius is 0.02 times the diagonal
  // sqrt(2). A radius of zero or less becomes 1e-6, and zero steps become one. Of these
  // adjustments, only cutting the steps at the upper limit leaves a note.
  struct Case {
    std::optional<std::uint64_t> steps;
    std::optional<double> radius;
    std::size_t want_steps;
    double want_radius;
    bool noted;
  } cases[] = {
      {0, std::nullopt, 1, 0.02 * std::sqrt(2.0), false},
      {5, 0.0, 5, 1e-6, false},
      {5, -3.0, 5, 1e-6, false},
      {5, 0.25, 5, 0.25, false},
      {1000000000000ULL, std::nullopt, kTubeMaxSteps, 0.02 * std::sqrt(2.0), true},
  };
  for (const Case& c : cases) {
    const TubePlan p = plan_stream_tubes(two, two, Nums{0.0, 0.0}, two, two, two, c.steps, c.radius);
    EXPECT_EQ(p.steps, c.want_steps);
    EXPECT_NEAR(p.radius, c.want_radius, 1e-15);
    EXPECT_EQ(!p.note.empty(), c.noted);
  }
  // Many samples: fewer steps so that the field visits stay bounded.
  std::vector<double> many(kTubeMaxSamples + 10);
  for (std::size_t i = 0; i < many.size(); ++i) many[i] = static_cast<double>(i);
  const TubePlan p = plan_stream_tubes(many, many, many, many, many, many, 30, std::nullopt);
  EXPECT_EQ(p.samples.size(), kTubeMaxSamples);
  // Each sample seeds a streamline, and each step reads the field four times over all samples, so
  // the cost grows with the square of the sample count. The second term of the maximum covers a
  // plan already down to one step, which cannot shrink further.
  EXPECT_LE(4.0 * p.steps * static_cast<double>(p.samples.size()) * static_cast<double>(p.samples.size()),
            std::max(kTubeMaxFieldVisits, 4.0 * static_cast<double>(p.samples.size() * p.samples.size())));
  EXPECT_LE(p.samples.size() * (p.steps + 1), kTubeMaxPoints);
  EXPECT_NE(p.note.find("stream tube"), std::string::npos);
}

// One non-finite sample would make every weight sum NaN and stop every
// streamline; it is left out of the field instead.
TEST(StreamTube, NonFiniteSamplesLeftOut) {
  // Sample 1 goes because of its x and sample 2 because of its w, so one bad number in a position
  // or a velocity removes the whole sample.
  const std::vector<double> x{0, kNaN, 1}, y{0, 0, 0}, z{0, 0, 0}, u{1, 1, 1}, v{0, 0, 0}, w{0, 0, kInf};
  const TubePlan p = plan_stream_tubes(x, y, z, u, v, w, 10, std::nullopt);
  ASSERT_EQ(p.samples.size(), 1u);
  const auto line = trace_streamline(p.samples, {0, 0, 0}, p.steps, p.h);
  EXPECT_GT(line.back()[0], 0);
  EXPECT_TRUE(plan_stream_tubes({}, {}, {}, {}, {}, {}, std::nullopt, std::nullopt).samples.empty());
}

// The weights fall with distance: at a sample's own position the other one, 100 away, shifts the
// result by less than 1e-9. Halfway between them the weights are equal and the opposite velocities
// cancel. Without samples the field is zero, not a division of 0 by 0.
TEST(StreamTube, OwnSeedDominatesNearby) {
  std::vector<FieldSample> s{{0, 0, 0, 0, 1, 0}, {100, 0, 0, 0, -1, 0}};
  EXPECT_NEAR(field_at(s, {0, 0, 0})[1], 1, 1e-9);
  EXPECT_NEAR(field_at(s, {100, 0, 0})[1], -1, 1e-9);
  EXPECT_NEAR(field_at(s, {50, 0, 0})[1], 0, 1e-12);
  EXPECT_EQ(field_at({}, {1, 2, 3}), (std::array<double, 3>{0, 0, 0}));
}

namespace {
// Two coordinates per axis make a grid of exactly one cell with eight corners.
const std::vector<double> kUnit{0, 1};
std::array<double, 3> P(double a, double b, double c) { return {a, b, c}; }
void expect_point(const std::array<double, 3>& got, const std::array<double, 3>& want) {
  for (int a = 0; a < 3; ++a) EXPECT_NEAR(got[a], want[a], 1e-12);
}
}  // namespace

TEST(Isosurface, CornerCutsAndWinding) {
  // A cell is cut as six tetrahedra that share its main diagonal, so separating corner 0 gives one
  // triangle in each. Crossings are interpolated along the edges: from 1 to 0 at level 0.75, t is
  // 0.25, which on axes of length 1, 2 and 4 puts the main diagonal's crossing at (0.25, 0.5, 1).
  // Swapping inside and outside swaps the last two points, which keeps the winding tied to the
  // inside.
  struct Case {
    std::vector<double> x, y, z, field;
    double level;
    std::size_t triangles;
    std::array<std::array<double, 3>, 3> first;
  } cases[] = {
      {kUnit, kUnit, kUnit, {1, 0, 0, 0, 0, 0, 0, 0}, 0.5, 6, {P(0.5, 0, 0), P(0.5, 0.5, 0), P(0.5, 0.5, 0.5)}},
      {kUnit, kUnit, kUnit, {0, 1, 1, 1, 1, 1, 1, 1}, 0.5, 6, {P(0.5, 0, 0), P(0.5, 0.5, 0.5), P(0.5, 0.5, 0)}},
      {{0, 1}, {0, 2}, {0, 4}, {1, 0, 0, 0, 0, 0, 0, 0}, 0.75, 6, {P(0.25, 0, 0), P(0.25, 0.5, 0), P(0.25, 0.5, 1)}},
  };
  for (const Case& c : cases) {
    const auto t = extract_isosurface(c.x, c.y, c.z, c.field, c.level);
    ASSERT_EQ(t.size(), c.triangles);
    for (int k = 0; k < 3; ++k) expect_point(t[0][k], c.first[k]);
  }
  const auto t = extract_isosurface(kUnit, kUnit, kUnit, Nums{1, 0, 0, 0, 0, 0, 0, 0}, 0.5);
  const MeshArrays m = soup_mesh(t);
  EXPECT_EQ(m.x.size(), 18u);
  // No vertices are shared: six triangles bring 18 of their own, numbered as they come.
  for (std::size_t k = 0; k < 18; ++k) EXPECT_EQ(m.ti[k], static_cast<std::int64_t>(k));
}

TEST(Isosurface, EmptyAndDegenerateInputs) {
  const std::vector<double> eight{1, 0, 0, 0, 0, 0, 0, 0};
  // A field too short for the grid gives nothing, while surplus values are ignored. A non-finite
  // corner removes only the tetrahedra that touch it: corner 2 lies in two of the six, so four
  // triangles stay, but corner 7 ends the shared diagonal and takes all six with it.
  struct Case {
    const char* what;
    std::vector<double> x, field;
    double level;
    std::size_t triangles;
  } cases[] = {
      {"all above", kUnit, {1, 1, 1, 1, 1, 1, 1, 1}, 0.5, 0},
      {"all below", kUnit, {0, 0, 0, 0, 0, 0, 0, 0}, 0.5, 0},
      {"all at the level are inside", kUnit, {0.5, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5}, 0.5, 0},
      {"single x", {0}, eight, 0.5, 0},
      {"field one short", kUnit, {1, 0, 0, 0, 0, 0, 0}, 0.5, 0},
      {"longer field", kUnit, {1, 0, 0, 0, 0, 0, 0, 0, 5, 5}, 0.5, 6},
      {"NaN level", kUnit, eight, kNaN, 0},
      {"NaN corner drops its tetrahedra", kUnit, {1, 0, kNaN, 0, 0, 0, 0, 0}, 0.5, 4},
      {"infinite corner on the shared diagonal", kUnit, {1, 0, 0, 0, 0, 0, 0, kInf}, 0.5, 0},
      {"non-finite coordinate", {0, kInf}, eight, 0.5, 0},
  };
  for (const Case& c : cases) {
    const auto t = extract_isosurface(c.x, kUnit, kUnit, c.field, c.level);
    EXPECT_EQ(t.size(), c.triangles) << c.what;
    for (const auto& tri : t)
      for (const auto& p : tri)
        for (double v : p) EXPECT_TRUE(std::isfinite(v)) << c.what;
  }
  // A value exactly at the level is inside: corner 0 at 0.5 is cut with t = 0.
  const auto t = extract_isosurface(kUnit, kUnit, kUnit, Nums{0.5, 0, 0, 0, 0, 0, 0, 0}, 0.5);
  ASSERT_EQ(t.size(), 6u);
  expect_point(t[0][0], P(0, 0, 0));
  // Opposite sides closer than 1e-12: the crossing is the edge midpoint.
  const double lo = 0.5 - 1e-13;
  // Plain interpolation would give t = 0 here and put the point on corner 0, so the expected x of
  // 0.5 shows that the midpoint rule was taken.
  const auto m = extract_isosurface(kUnit, kUnit, kUnit, Nums{0.5, lo, lo, lo, lo, lo, lo, lo}, 0.5);
  ASSERT_EQ(m.size(), 6u);
  expect_point(m[0][0], P(0.5, 0, 0));
}

TEST(Isosurface, TriangleCountBounded) {
  // Every cell of a checkerboard field is cut; the extraction stops at the bound.
  const std::size_t n = 6;
  std::vector<double> g(n), field(n * n * n);
  for (std::size_t i = 0; i < n; ++i) g[i] = static_cast<double>(i);
  // k is split into its three grid coordinates, and the parity of their sum is the value, so
  // neighbours along an axis differ.
  for (std::size_t k = 0; k < field.size(); ++k) field[k] = static_cast<double>((k % n + k / n % n + k / (n * n)) % 2);
  const std::size_t all = extract_isosurface(g, g, g, field, 0.5).size();
  ASSERT_GT(all, 100u);
  EXPECT_EQ(extract_isosurface(g, g, g, field, 0.5, 100).size(), 100u);
  // A bound equal to the full count must not lose the last triangle.
  EXPECT_EQ(extract_isosurface(g, g, g, field, 0.5, all).size(), all);
}
