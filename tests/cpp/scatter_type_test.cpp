/*
 * Checks the two scatter renderers of the default charts: one draws through a painter interface,
 * the other appends SVG text. The first is run against a painter that records discs, so positions,
 * radii and colours can be compared as numbers. The second is checked by counting circles in its
 * output and by one exact string.
 */
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "services/plot/default/chart_types.hpp"

using namespace korv::plot;

namespace {

// Keeps the discs in call order and drops everything else, so d[i] belongs to the i-th entry of
// the drawn order, not to data index i.
struct Discs : ChartPainter {
  struct D {
    float x, y, r;
    std::uint32_t c;
  };
  std::vector<D> d;
  void fill_rect(float, float, float, float, std::uint32_t) override {}
  void fill_circle(float x, float y, float r, std::uint32_t c) override { d.push_back({x, y, r, c}); }
  void line(float, float, float, float, float, std::uint32_t) override {}
  void text(float, float, TextAnchor, float, std::uint32_t, std::string_view) override {}
};

TEST(ScatterType, NativeDiscs) {
  const std::vector<std::uint32_t> pal = {rgba(1, 0, 0), rgba(2, 0, 0), rgba(3, 0, 0), rgba(4, 0, 0)};
  const std::vector<double> values = {0, 0.5, 0, 2, 0, 1};
  // Data indices, last first. Horizontal place follows the position in this list, so index 1, in
  // third place, sits at the full width of 100. Colour follows the data index: 5 % 4 picks pal[1].
  // Index 3 equals the context's first field and gets radius 6 and its own colour instead of
  // pal[3].
  const std::vector<std::uint64_t> order = {5, 3, 1};
  Discs p;
  ChartDrawContext c{3, &p, pal, values, order, {}, 0, 0, 100, 50, 0.5, true};
  scatter_renderer(c);
  ASSERT_EQ(p.d.size(), 3u);
  EXPECT_EQ(p.d[1].r, 6.0f);
  EXPECT_EQ(p.d[1].c, rgba(255, 200, 0));
  EXPECT_EQ(p.d[0].c, pal[5 % 4]);
  EXPECT_EQ(p.d[2].c, pal[1]);
  EXPECT_FLOAT_EQ(p.d[2].y, 25.0f);  // vmax is at least 1: 0.5 reaches half the height
  EXPECT_FLOAT_EQ(p.d[2].x, 100.0f);
  EXPECT_FLOAT_EQ(p.d[1].y, -50.0f);  // above the maximum: not clamped
  Discs none;
  c.painter = &none;
  c.visible = {};
  scatter_renderer(c);
  EXPECT_TRUE(none.d.empty());
}

TEST(ScatterType, SvgSampling) {
  struct Case {
    std::size_t count;
    std::size_t written, last;
  } cases[] = {{2000, 2000, 1999}, {5000, 1667, 4998}, {1, 1, 0}};
  // 5000 values are thinned by a step of three: 0, 3, up to 4998 makes 1667 circles. 2000 values
  // are still written in full.
  const std::vector<std::string> colours = {"#111", "#222"};
  for (const Case& c : cases) {
    std::vector<double> v(c.count, 1.0);
    std::string out;
    scatter_svg_renderer(out, v, colours, 80, 1440, 580, signed_scale(0, 0, 1), true);
    // pos must move past each match, or find would return the same circle forever.
    std::size_t n = 0, pos = 0;
    while ((pos = out.find("<circle", pos)) != std::string::npos) ++n, ++pos;
    EXPECT_EQ(n, c.written) << c.count;
    EXPECT_NE(out.find("data-index=\"" + std::to_string(c.last) + "\"/>"), std::string::npos) << c.count;
  }
  std::string out;
  // With offset 10, width 100 and height 50, 0.5 lands at 10 + 50 - 25 = 35 and 2 at 10 + 50 - 100
  // = -40: values above the scale are not clamped here either.
  scatter_svg_renderer(out, std::vector<double>{0.5, 2}, colours, 10, 100, 50, signed_scale(0, 0, 1), true);
  EXPECT_EQ(out,
            "<circle cx=\"10\" cy=\"35\" r=\"4\" fill=\"#111\" stroke=\"white\" stroke-width=\"1\" "
            "class=\"interactive-point\" data-index=\"0\"/><circle cx=\"110\" cy=\"-40\" r=\"4\" fill=\"#222\" "
            "stroke=\"white\" stroke-width=\"1\" class=\"interactive-point\" data-index=\"1\"/>");
  std::string empty;
  scatter_svg_renderer(empty, std::vector<double>{}, colours, 0, 10, 10, signed_scale(0, 0, 1), true);
  EXPECT_EQ(empty, "");
}

}  // namespace
