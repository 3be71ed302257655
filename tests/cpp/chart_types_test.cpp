#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "services/plot/default/chart_types.hpp"

using namespace korv::plot;

namespace {

struct Recorder : ChartPainter {
  std::vector<std::string> ops;
  static std::string f(float v) { return std::to_string(static_cast<int>(v * 100) / 100.0).substr(0, 7); }
  void fill_rect(float x0, float y0, float x1, float y1, std::uint32_t c) override {
    ops.push_back("rect " + f(x0) + " " + f(y0) + " " + f(x1) + " " + f(y1) + " " + std::to_string(c));
  }
  void fill_circle(float cx, float cy, float r, std::uint32_t c) override {
    ops.push_back("circle " + f(cx) + " " + f(cy) + " " + f(r) + " " + std::to_string(c));
  }
  void line(float x0, float y0, float x1, float y1, float w, std::uint32_t c) override {
    ops.push_back("line " + f(x0) + " " + f(y0) + " " + f(x1) + " " + f(y1) + " " + f(w) + " " + std::to_string(c));
  }
  void text(float, float, TextAnchor, float, std::uint32_t, std::string_view s) override {
    ops.push_back("text " + std::string(s));
  }
};

constexpr std::uint32_t A = rgba(1, 2, 3), B = rgba(4, 5, 6);

TEST(ChartTypes, LineDrawFunction) {
  const std::vector<std::uint32_t> palette = {A, B};
  const std::vector<double> values = {0, 10};
  const std::vector<std::uint64_t> two = {0, 1}, one = {1};
  Recorder r;
  ChartDrawContext c{std::nullopt, &r, palette, values, one, {}, 0, 0, 100, 50, 10, true};
  draw_line_type(c);
  EXPECT_TRUE(r.ops.empty());  // one item: nothing
  c.visible = two;
  c.hovered = 1;
  draw_line_type(c);
  const std::vector<std::string> want = {
      "circle " + Recorder::f(0) + " " + Recorder::f(50) + " " + Recorder::f(4) + " " + std::to_string(A),
      "line " + Recorder::f(0) + " " + Recorder::f(50) + " " + Recorder::f(100) + " " + Recorder::f(0) + " " +
          Recorder::f(2) + " " + std::to_string(B),
      "circle " + Recorder::f(100) + " " + Recorder::f(0) + " " + Recorder::f(6) + " " + std::to_string(kHighlight),
  };
  EXPECT_EQ(r.ops, want);
}

TEST(ChartTypes, BarDrawFunction) {
  const std::vector<std::uint32_t> palette = {A};
  const std::vector<double> values = {0.5, 2, 9};
  const std::vector<std::uint64_t> one = {0}, bad = {7, 1};
  const std::vector<std::string> labels = {"x"};
  Recorder r;
  ChartDrawContext c{std::nullopt, &r, palette, values, one, labels, 0, 0, 100, 50, 0.2, true};
  draw_bar_type(c);  // a ceiling below 1 scales against 1; the only bar sits in the middle of its one slot
  EXPECT_EQ(r.ops, (std::vector<std::string>{"rect " + Recorder::f(20) + " " + Recorder::f(25) + " " +
                                                 Recorder::f(80) + " " + Recorder::f(50) + " " + std::to_string(A),
                                             "text x"}));
  r.ops.clear();
  c.visible = bad;  // an index past the values is skipped; a missing label is empty
  c.hovered = 1;
  draw_bar_type(c);
  ASSERT_EQ(r.ops.size(), 2u);
  EXPECT_NE(r.ops[0].find(std::to_string(kHighlight)), std::string::npos);
  EXPECT_EQ(r.ops[1], "text ");
}

TEST(ChartTypes, BarRectsStayInTheFrame) {
  const Rect2f frame{40, 20, 640, 420};
  struct Case {
    std::size_t k, n;
    double fraction;
    bool vertical;
    Rect2f want;
  } const cases[] = {
      {0, 3, 1.0, true, {80, 20, 200, 420}},        // slot 0 of 200 px: 60 % of it, centred
      {2, 3, 0.5, true, {480, 220, 600, 420}},      // the last bar ends 40 px inside the right edge
      {1, 4, -2.0, true, {220, 420, 310, 420}},     // below the axis: flat on it
      {0, 1, 3.0, true, {160, 20, 520, 420}},       // one bar, taller than the frame: the frame's height
      {3, 4, 0.25, false, {40, 340, 190, 400}},     // horizontal: slots from the top
  };
  for (const Case& c : cases) {
    const Rect2f r = bar_rect(c.k, c.n, c.fraction, frame, c.vertical);
    EXPECT_FLOAT_EQ(r.min_x, c.want.min_x) << c.k << "/" << c.n;
    EXPECT_FLOAT_EQ(r.min_y, c.want.min_y) << c.k << "/" << c.n;
    EXPECT_FLOAT_EQ(r.max_x, c.want.max_x) << c.k << "/" << c.n;
    EXPECT_FLOAT_EQ(r.max_y, c.want.max_y) << c.k << "/" << c.n;
    EXPECT_GE(r.min_x, frame.min_x);
    EXPECT_LE(r.max_x, frame.max_x);
  }
}

TEST(ChartTypes, BarSvg) {
  std::string out;
  bar_type_svg(out, std::vector<double>{1, 2}, std::vector<std::string>{"#a", "#b"}, 80, 1080, 580,
               signed_scale(0, 0, 2), true);
  // Each bar in the middle 60 % of its slot: slots of 540 from x 80.
  EXPECT_EQ(out,
            "<rect x=\"188\" y=\"370\" width=\"324\" height=\"290\" fill=\"#a\" stroke=\"#ccc\" stroke-width=\"0.5\" "
            "class=\"interactive-bar\" data-index=\"0\"/><rect x=\"728\" y=\"80\" width=\"324\" height=\"580\" "
            "fill=\"#b\" stroke=\"#ccc\" stroke-width=\"0.5\" class=\"interactive-bar\" data-index=\"1\"/>");
  std::string three;
  bar_type_svg(three, std::vector<double>{1, 2, 3}, std::vector<std::string>{"#c"}, 0, 30, 30, signed_scale(0, 0, 3),
               false);
  // horizontal: slots of 10, one colour for all
  EXPECT_EQ(three.substr(0, 49), "<rect x=\"0\" y=\"2\" width=\"10\" height=\"6\" fill=\"#c\"");
  EXPECT_NE(three.find("<rect x=\"0\" y=\"22\" width=\"30\" height=\"6\" fill=\"#c\""), std::string::npos);
  std::string none;
  bar_type_svg(none, std::vector<double>{}, std::vector<std::string>{"#c"}, 0, 30, 30, signed_scale(0, 0, 3), true);
  EXPECT_TRUE(none.empty());
}

// An axis from -1 to 3 puts 0 a quarter along it; a bar below 0 hangs from
// there (or reaches left of it), one above stands on it, and a value that is
// not finite has none.
TEST(ChartTypes, BarSvgAroundZero) {
  SignedScale s;
  s.lo = -1;
  s.hi = 3;
  s.zero_tick = 1;
  s.step = 1;
  s.steps = 4;
  struct Case {
    std::vector<double> values;
    bool vertical;
    std::vector<std::string> rects;  // x, y, width, height of each bar
  } cases[] = {
      {{-1, 3}, true, {"20 300 60 100", "120 0 60 300"}},
      {{-1, NAN, 3, INFINITY}, false, {"0 20 50 60", "50 220 150 60"}},
  };
  for (const Case& c : cases) {
    std::string out;
    bar_type_svg(out, c.values, std::vector<std::string>{"#c"}, 0, 200, 400, s, c.vertical);
    std::vector<std::string> got;
    for (std::size_t at = out.find("<rect x=\""); at != std::string::npos; at = out.find("<rect x=\"", at + 1)) {
      int x, y, w, h;
      ASSERT_EQ(std::sscanf(out.c_str() + at, "<rect x=\"%d\" y=\"%d\" width=\"%d\" height=\"%d\"", &x, &y, &w, &h), 4);
      got.push_back(std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(w) + " " + std::to_string(h));
    }
    EXPECT_EQ(got, c.rects) << out;
  }
}

}  // namespace
