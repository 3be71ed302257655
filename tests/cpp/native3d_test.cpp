/*
 * Checks the 3D chart path: the camera places the eye, points are laid out and projected, and the
 * result is mapped to the screen and painted. A painter that records calls in order stands in for
 * a real surface, so the tests can read colours, sizes, labels and drawing order. The position
 * functions are checked against the same layout and projection that the drawing uses.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "viewer/chart/types3d.hpp"
#include "viewer/render/native3d.hpp"

using namespace korv::viewer;
using korv::plot::rgba;
using korv::plot::TextAnchor;

namespace {

// Records paint calls in the order they arrive. For discs and rings a and b are the centre and c
// the radius; for lines a is the width and the end points are dropped. Filled rectangles leave no
// record.
struct Rec : korv::plot::ChartPainter {
  struct Op {
    std::string kind;
    float a = 0, b = 0, c = 0;
    std::uint32_t colour = 0;
    std::string text;
  };
  std::vector<Op> ops;
  void fill_rect(float, float, float, float, std::uint32_t) override {}
  void fill_circle(float x, float y, float r, std::uint32_t c) override { ops.push_back({"disc", x, y, r, c, ""}); }
  void stroke_circle(float x, float y, float r, float, std::uint32_t c) override {
    ops.push_back({"ring", x, y, r, c, ""});
  }
  void line(float, float, float, float, float w, std::uint32_t c) override { ops.push_back({"line", w, 0, 0, c, ""}); }
  void text(float x, float y, TextAnchor, float, std::uint32_t c, std::string_view s) override {
    ops.push_back({"text", x, y, 0, c, std::string(s)});
  }
  std::vector<Op> of(const std::string& k) const {
    std::vector<Op> v;
    for (const Op& o : ops)
      if (o.kind == k) v.push_back(o);
    return v;
  }
};

TEST(Camera, OrbitAndDefaults) {
  Camera3D c;
  Camera3D d = c;
  // The default eye must already agree with the default angles, distance and target, otherwise the
  // view would jump at the first orbit.
  orbit_update(d);
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(c.eye[i], d.eye[i], 1e-6) << i;
  // Zero yaw and pitch put the eye on the +x side of the target: (1, 1, 1) plus 2 along x is (3,
  // 1, 1).
  d.yaw = 0, d.pitch = 0, d.distance = 2;
  d.orbit_target = {1, 1, 1};
  orbit_update(d);
  EXPECT_FLOAT_EQ(d.eye[0], 3);
  EXPECT_FLOAT_EQ(d.eye[1], 1);
  EXPECT_FLOAT_EQ(d.eye[2], 1);
}

TEST(Projection, Cases) {
  const Camera3D base;
  auto p = project_point_3d(base, {0, 0, 0});
  ASSERT_TRUE(p);
  EXPECT_NEAR(p->x, 0, 1e-6);
  EXPECT_NEAR(p->y, 0, 1e-6);

  Camera3D same = base;
  // With the eye on its target there is no viewing direction, so nothing can be projected.
  same.target = same.eye;
  EXPECT_FALSE(project_point_3d(same, {0, 0, 0}));

  // Looking down +x from the origin: depth is the x coordinate.
  Camera3D ax;
  ax.eye = {0, 0, 0};
  ax.target = {1, 0, 0};
  // The near limit is inclusive: depth 1 projects, 0.999 does not.
  ax.near = 1.0f;
  EXPECT_TRUE(project_point_3d(ax, {1.0f, 0, 0}));
  EXPECT_FALSE(project_point_3d(ax, {0.999f, 0, 0}));
  // With fov pi/2 (k = 1), x = (r . d) / depth; r = up x f = (0,0,1)x(1,0,0) = (0,1,0).
  ax.fov_y = 1.5707964f;
  // At depth 1 the point lands at x = 2, the last accepted position; 2.001 is already outside.
  auto edge = project_point_3d(ax, {1.0f, 2.0f, 0});
  ASSERT_TRUE(edge);
  EXPECT_NEAR(edge->x, 2.0f, 1e-5);
  EXPECT_FALSE(project_point_3d(ax, {1.0f, 2.001f, 0}));

  Camera3D par = ax;
  par.up = {1, 0, 0};  // parallel to the view: every point lands at the centre
  auto z = project_point_3d(par, {3, 1, 1});
  ASSERT_TRUE(z);
  EXPECT_EQ(z->x, 0);
  EXPECT_EQ(z->y, 0);
}

TEST(Projection, ValueTicksAndAxes) {
  // The labels are quarters of the maximum. A negative or NaN maximum must yield five zeros and
  // not print itself.
  struct Case {
    double max;
    std::vector<std::string> labels;
  } cases[] = {{2.0, {"0.0", "0.5", "1.0", "1.5", "2.0"}}, {-3.0, {"0.0", "0.0", "0.0", "0.0", "0.0"}},
               {NAN, {"0.0", "0.0", "0.0", "0.0", "0.0"}}};
  for (const Case& c : cases) {
    Rec r;
    paint_value_ticks(r, {0, 0, 800, 600}, c.max);
    std::vector<std::string> got;
    for (auto& o : r.of("text")) got.push_back(o.text);
    EXPECT_EQ(got, c.labels);
    // The first text is the zero tick: y = 300 + 36 = 336 and x = 400 - 120 = 280.
    EXPECT_FLOAT_EQ(r.ops[0].b, 300 + 0.06f * 600);  // q = 0 below the centre
    EXPECT_FLOAT_EQ(r.ops[0].a, 400 - 0.15f * 800);
  }
  Rec r;
  paint_3d_axes(r, {}, Camera3D{}, {0, 0, 800, 600});
  const auto lines = r.of("line");
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(lines.size(), 108u + 3u);  // every lattice segment projects from the start view
  // The lattice is painted first, so index 108 is the first of the three axis lines, the red one.
  EXPECT_EQ(lines[108].colour, rgba(255, 0, 0));
  EXPECT_EQ(r.of("text").size(), 3u);
  Camera3D dead;
  // A camera that cannot project must leave out the lattice, the axes and their labels alike.
  dead.target = dead.eye;
  Rec none;
  paint_3d_axes(none, {}, dead, {0, 0, 800, 600});
  EXPECT_TRUE(none.ops.empty());
}

TEST(Layouts3D, Points) {
  // Eight entries fill a 2x2x2 lattice at +-0.25 whatever their heights.
  for (std::size_t k = 0; k < 8; ++k) {
    auto p = scatter_point(k, 8, 0.1f);
    for (float v : p) EXPECT_EQ(std::fabs(v), 0.25f) << k;
  }
  // A lone point sits at the centre and takes its given height as z, unlike the full lattice
  // above.
  EXPECT_EQ(scatter_point(0, 1, 0.2f), (korv::plot::Vec3f{0, 0, 0.2f}));
  EXPECT_EQ(scatter_point(8, 9, 0), (korv::plot::Vec3f{0.25f, 0.25f, -0.25f}));  // g = 3: last of layer 0
  // Bars fill a square grid row by row. Five bars need a side of 3, so bar 3 starts the second row
  // at x = -0.25 and bar 4 sits in the middle.
  struct Bar {
    std::size_t k, n;
    float x, y;
  } bars[] = {{0, 1, -0.25f, -0.25f}, {0, 5, -0.25f, -0.25f}, {1, 5, 0, -0.25f}, {2, 5, 0.25f, -0.25f},
              {3, 5, -0.25f, 0}, {4, 5, 0, 0}};
  for (const Bar& b : bars) {
    auto p = bar_point(b.k, b.n);
    EXPECT_EQ(p[0], b.x) << b.k;
    EXPECT_EQ(p[1], b.y) << b.k;
    EXPECT_EQ(p[2], -0.25f);
  }
  // Heights run from -0.25 to 0.25 and are clamped: -5 stays at the floor, 10 of 4 at the top. For
  // 0.5 of 0.5 the expected height is 0 and not the top, as if the maximum were at least 1.
  struct H {
    double v, m;
    float z;
  } hs[] = {{0, 1, -0.25f}, {-5, 1, -0.25f}, {10, 4, 0.25f}, {2, 4, 0}, {0.5, 0.5, 0}};
  for (const H& h : hs) EXPECT_FLOAT_EQ(value_height(h.v, h.m), h.z) << h.v;
}

korv::plot::Plot3DDrawContext ctx(Rec& r, const Camera3D& cam, const std::vector<std::uint32_t>& pal,
                                  const std::vector<double>& vals, const std::vector<std::uint64_t>& vis) {
  korv::plot::Plot3DDrawContext c;
  // Painter and camera are held by address, so both must outlive the context.
  c.painter = &r;
  c.camera = &cam;
  c.palette = pal;
  c.values = vals;
  c.visible = vis;
  c.rect = {0, 0, 800, 600};
  c.max_value = 3;
  return c;
}

TEST(Types3D, DrawOrderAndHover) {
  const Camera3D cam;
  const std::vector<std::uint32_t> pal = {rgba(1, 1, 1), rgba(2, 2, 2), rgba(3, 3, 3)};
  const std::vector<double> vals = {3, 1, 2};
  const std::vector<std::uint64_t> vis = {0, 1, 2};
  {
    // The line joins points in height order: 1, 2, then 0.
    Rec r;
    auto c = ctx(r, cam, pal, vals, vis);
    // hovered names an entry, not a drawing position: entry 2 has the middle value, so the second
    // disc is the highlighted one.
    c.hovered = 2;
    draw_line_3d(c);
    auto discs = r.of("disc");
    ASSERT_EQ(discs.size(), 3u);
    EXPECT_EQ(discs[0].colour, pal[1]);
    EXPECT_EQ(discs[1].colour, rgba(255, 220, 0));
    EXPECT_EQ(discs[1].c, 8.0f);
    EXPECT_EQ(discs[2].colour, pal[0]);
    ASSERT_EQ(r.of("ring").size(), 1u);
    EXPECT_EQ(r.of("ring")[0].colour, rgba(255, 255, 255));
  }
  {
    Rec r;
    const std::vector<std::uint64_t> one = {0};
    // A line needs two points, so one visible entry paints nothing. The scatter then draws into
    // the same recorder, which is still empty.
    auto c = ctx(r, cam, pal, vals, one);
    draw_line_3d(c);
    EXPECT_TRUE(r.ops.empty());  // no axes either
    draw_scatter_3d(c);
    EXPECT_EQ(r.of("disc").size(), 1u);
  }
  {
    Rec r;
    const std::vector<std::uint64_t> none;
    auto c = ctx(r, cam, pal, vals, none);
    draw_bar_3d(c);  // axes even with nothing shown
    EXPECT_FALSE(r.of("line").empty());
    EXPECT_TRUE(r.of("disc").empty());
  }
  {
    Rec r;
    auto c = ctx(r, cam, pal, vals, vis);
    c.hovered = 0;
    draw_bar_3d(c);
    // Each of the three bars paints two discs, and the hovered one gets a ring around both.
    EXPECT_EQ(r.of("disc").size(), 6u);
    EXPECT_EQ(r.of("ring").size(), 2u);
  }
}

TEST(Types3D, PositionersFollowTheDrawPoints) {
  const Camera3D cam;
  const std::vector<double> vals = {3, 1, 2, 0.5};
  // The order matters: layout uses the slot in this list, while the value and the returned index
  // belong to the entry.
  const std::vector<std::uint64_t> vis = {3, 0, 2};
  const korv::plot::Rect2f rect{0, 0, 800, 600};
  auto s = position_scatter_3d(vals, 3, vis, cam, rect);
  ASSERT_EQ(s.size(), 3u);
  EXPECT_EQ(s[0].second, 3u);
  EXPECT_EQ(s[1].second, 0u);
  // Entry 0 stands in slot 1 of 3, so its point uses slot 1 and value 3.
  auto p = project_point_3d(cam, scatter_point(1, 3, value_height(3, 3)));
  ASSERT_TRUE(p);
  EXPECT_FLOAT_EQ(s[1].first.x, to_screen(rect, *p).x);
  auto b = position_bar_3d(vals, 3, vis, cam, rect);
  ASSERT_EQ(b.size(), 3u);
  // A bar is positioned at its top: the base point of slot 2 with z replaced by the height of the
  // value 2.
  auto top = bar_point(2, 3);
  top[2] = value_height(2, 3);
  EXPECT_FLOAT_EQ(b[2].first.y, to_screen(rect, *project_point_3d(cam, top)).y);
  // A single entry gives no line position, just as it gives no line when drawn.
  EXPECT_TRUE(position_line_3d(vals, 3, std::vector<std::uint64_t>{1}, cam, rect).empty());
  EXPECT_TRUE(position_scatter_3d(vals, 3, {}, cam, rect).empty());
}

}  // namespace
