/*
 * Checks what scatter charts are built from: marker shapes, label grouping, least-squares and
 * logistic fits, the sampled regression curve, and the text helpers for script output. Marker
 * tests search the SVG from mark() for fragments, so attributes they don't name are left
 * unchecked. Fit functions return an optional, empty when the data cannot determine the model, and
 * regression_curve() is expected to come back empty in such cases too.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "services/plot/default/scatter.hpp"
#include "services/plot/statistical/scatter/common.hpp"
#include "services/plot/statistical/scatter/regression/fits.hpp"

using namespace korv::plot;

namespace {

std::string mark(std::string_view shape, int cx, int cy, double size, double sw = 1.0, double op = 0.75) {
  std::string s;
  write_scatter_marker(s, shape, cx, cy, size, 0x123456, 0x123456, sw, op);
  return s;
}

const double kNaN = std::numeric_limits<double>::quiet_NaN();

}  // namespace

// Size 6 does not mean the same reach for each shape: diamond, triangles, star and plus extend 7
// from the centre, the cross 6 and the square 5.
TEST(ScatterMarker, ShapesAtSwatchSize) {
  struct Case {
    const char* shape;
    int cx, cy;
    const char* expect;
  } cases[] = {
      {"diamond", 100, 200, "points=\"100,193 107,200 100,207 93,200\""},
      {"D", 100, 200, "points=\"100,193 107,200 100,207 93,200\""},
      {"triangle", 100, 200, "points=\"100,193 107,207 93,207\""},
      {"^", 100, 200, "points=\"100,193 107,207 93,207\""},
      {"triangle-down", 100, 200, "points=\"93,193 107,193 100,207\""},
      {"star", 100, 200, "points=\"100,193 102,198 107,198 103,201 104,206 100,203 96,206 97,201 93,198 98,198\""},
      {"square", 100, 200, "<rect x=\"95\" y=\"195\" width=\"10\" height=\"10\""},
      {"plus", 10, 20, "<line x1=\"3\" y1=\"20\" x2=\"17\" y2=\"20\"/><line x1=\"10\" y1=\"13\" x2=\"10\" y2=\"27\"/>"},
      {"cross", 100, 200,
       "<line x1=\"94\" y1=\"194\" x2=\"106\" y2=\"206\"/><line x1=\"94\" y1=\"206\" x2=\"106\" y2=\"194\"/>"},
  };
  for (const Case& c : cases) EXPECT_NE(mark(c.shape, c.cx, c.cy, 6.0).find(c.expect), std::string::npos) << c.shape;
}

TEST(ScatterMarker, UnknownNamesDrawCircles) {
  // Names match exactly, including case, so near misses such as "Star" or "squares" fall back to a
  // circle.
  for (const char* name : {"", "Circle", "triangleup", "squares", "X", "S", "Star"})
    EXPECT_EQ(mark(name, 1, 2, 5.0).rfind("<circle", 0), 0u) << name;
}

TEST(ScatterMarker, RadiusOpacityAndStrokeForms) {
  struct Case {
    double size, sw, op;
    const char* expect;
  } cases[] = {
      {0.5, 1, 1, "r=\"1.00\""},       {0, 1, 1, "r=\"1.00\""},
      {-3, 1, 1, "r=\"1.00\""},        {kNaN, 1, 1, "r=\"1.00\""},
      {2.345, 1, 1, "r=\"2.35\""},     {5, 1, 0.125, "fill-opacity=\"0.13\""},
      {5, 1, -0.001, "fill-opacity=\"-0.00\""}, {5, -1, 1, "stroke-width=\"-1.00\""},
      {5, kNaN, 1, "stroke-width=\"0.00\""},
  };
  // A radius below 1, or NaN, becomes 1. Ties round away from zero: 0.125 is exact in binary and
  // prints as 0.13. A small negative value keeps its sign as -0.00, and a NaN stroke width prints
  // as 0.00.
  for (const Case& c : cases) EXPECT_NE(mark("circle", 0, 0, c.size, c.sw, c.op).find(c.expect), std::string::npos);
  // Line-drawn shapes have a minimum stroke width of 1.5, which also replaces NaN.
  EXPECT_NE(mark("plus", 0, 0, 6, 1.2).find("stroke-width=\"1.50\""), std::string::npos);
  EXPECT_NE(mark("plus", 0, 0, 6, kNaN).find("stroke-width=\"1.50\""), std::string::npos);
  EXPECT_EQ(mark("cross", 0, 0, 6).find("fill"), std::string::npos);
  EXPECT_NE(mark("circle", -10, 0, 5).find("cx=\"-10\""), std::string::npos);
}

TEST(ScatterMarker, CentresAtTheEndsOfTheRangeStillWrite) {
  // Adding a reach of about 1e12 to these centres goes far beyond 32-bit integers; the test asks
  // only that a polygon is still written.
  const std::string s = mark("star", 2147483647, -2147483647 - 1, 1e12);
  EXPECT_EQ(s.rfind("<polygon", 0), 0u);
}

TEST(ScatterLabels, DistinctAndPosition) {
  const std::vector<std::string> l{"b", "", "a", "b"};
  EXPECT_EQ(distinct_labels(l, 4).names, (std::vector<std::string>{"b", "a"}));
  // The second argument limits how many labels are read, not how many names come out: the first
  // two entries are "b" and an empty one, so only "b" results. Empty labels are skipped and names
  // keep first-seen order.
  EXPECT_EQ(distinct_labels(l, 2).names, (std::vector<std::string>{"b"}));
  const auto c = distinct_labels(l, 4);
  EXPECT_EQ(label_position(c, l, 2), 1u);
  // An empty label and an index past the end both give position 0, the same as the first name.
  EXPECT_EQ(label_position(c, l, 1), 0u);
  EXPECT_EQ(label_position(c, l, 9), 0u);
}

TEST(ScatterFits, LinearCases) {
  auto f = linear_fit(std::vector<double>{0, 1}, std::vector<double>{1, 3});
  ASSERT_TRUE(f);
  EXPECT_NEAR(f->slope, 2, 1e-12);
  EXPECT_NEAR(f->r_squared, 1, 1e-12);
  EXPECT_FALSE(linear_fit(std::vector<double>{1}, std::vector<double>{1}));
  // Equal x values leave the slope undefined, so there is no fit.
  EXPECT_FALSE(linear_fit(std::vector<double>{3, 3, 3}, std::vector<double>{1, 2, 3}));
  f = linear_fit(std::vector<double>{0, 1, 2}, std::vector<double>{2, 2, 2});
  ASSERT_TRUE(f);
  EXPECT_EQ(f->slope, 0);
  EXPECT_EQ(f->intercept, 2);
  // Constant y has no variance to explain, and r_squared is set to 0 instead of 0/0.
  EXPECT_EQ(f->r_squared, 0);
  // NaN input still returns a fit: the slope carries the NaN, while r_squared stays 0.
  f = linear_fit(std::vector<double>{0, kNaN, 2}, std::vector<double>{1, 2, 3});
  ASSERT_TRUE(f);
  EXPECT_TRUE(std::isnan(f->slope));
  EXPECT_EQ(f->r_squared, 0);
}

TEST(ScatterFits, CentredSumsKeepPrecision) {
  // Timestamps: raw power sums lose every digit of the slope.
  std::vector<double> xs, ys;
  for (int i = 0; i < 100; ++i) {
    // Squares of these x values are near 2.9e18, where neighbouring doubles lie 512 apart, so sums
    // have to be taken around the mean.
    xs.push_back(1.7e9 + i * 60);
    ys.push_back(0.5 * i * 60 - 3);
  }
  const auto l = linear_fit(xs, ys);
  ASSERT_TRUE(l);
  EXPECT_NEAR(l->slope, 0.5, 1e-9);
  // Tiny spreads are real spreads when the values are small.
  const auto t = linear_fit(std::vector<double>{1e-9, 2e-9, 3e-9}, std::vector<double>{1, 2, 3});
  ASSERT_TRUE(t);
  EXPECT_NEAR(t->slope, 1e9, 1e-3);
  std::vector<double> qx, qy;
  for (int i = 0; i < 20; ++i) {
    const double x = 1e6 + i;
    qx.push_back(x);
    qy.push_back(0.5 * (x - 1e6) * (x - 1e6) + 1);
  }
  const auto q = quadratic_fit(qx, qy);
  ASSERT_TRUE(q);
  // Only c2 is compared, since it is the one coefficient that a shift of x leaves unchanged.
  EXPECT_NEAR(q->c2, 0.5, 1e-6);
}

TEST(ScatterFits, QuadraticAndLogistic) {
  const std::vector<double> xs{0, 1, 2, 3, 4, 5.5};
  std::vector<double> ys;
  for (double x : xs) ys.push_back(2 + 3 * x + 0.5 * x * x);
  const auto q = quadratic_fit(xs, ys);
  ASSERT_TRUE(q);
  EXPECT_NEAR(q->c0, 2, 1e-9);
  EXPECT_NEAR(q->c1, 3, 1e-9);
  EXPECT_NEAR(q->c2, 0.5, 1e-9);
  EXPECT_FALSE(quadratic_fit(std::vector<double>{1, 2}, std::vector<double>{1, 2}));
  // Four points but only two distinct x values; a parabola needs three.
  EXPECT_FALSE(quadratic_fit(std::vector<double>{1, 2, 1, 2}, std::vector<double>{1, 2, 3, 4}));
  // Unlike the linear fit, the logistic fit accepts equal x values, yet it still refuses a single
  // point.
  EXPECT_TRUE(logistic_fit(std::vector<double>{3, 3, 3}, std::vector<double>{0, 1, 1}));
  EXPECT_FALSE(logistic_fit(std::vector<double>{3}, std::vector<double>{1}));
  // The classes overlap at x = 2 and 3, so no threshold separates them and the best slope stays
  // finite.
  const auto g = logistic_fit(std::vector<double>{0, 1, 2, 3, 4, 5}, std::vector<double>{0, 0, 1, 0, 1, 1});
  ASSERT_TRUE(g);
  EXPECT_GT(g->slope, 0);
}

TEST(ScatterCurve, LinearCornerToCornerAndClamp) {
  const auto c = regression_curve({0, 10}, {0, 10}, "linear", 0, 10, 10, 0, 10, 800, 400);
  ASSERT_TRUE(c);
  // 80 steps give 81 points. The plot area starts at (56, 36), so the lowest value maps to y 36 +
  // 400 = 436 and the highest to 36.
  ASSERT_EQ(c->size(), 81u);
  EXPECT_EQ(c->front(), std::make_pair(56, 436));
  EXPECT_EQ(c->back(), std::make_pair(856, 36));
  EXPECT_FALSE(regression_curve({0}, {0}, "linear", 0, 0, 1, 0, 1, 800, 400));
  EXPECT_FALSE(regression_curve({1, 1}, {0, 3}, "linear", 1, 1, 1, 0, 3, 800, 400));
  // The exponential case has no positive y and the logarithmic one only a single positive x, too
  // little for a fit on logarithms.
  EXPECT_FALSE(regression_curve({0, 1}, {-1, 0}, "exp", 0, 1, 1, -1, 1, 800, 400));
  EXPECT_FALSE(regression_curve({-1, 2}, {0, 1}, "log", -1, 2, 3, 0, 1, 800, 400));
  // The parabola through these points runs from about -124 to 1000 on an axis of 0 to 1.
  // Unclamped, y would range from about 50136 to -399564, so both limits are exercised.
  const auto steep = regression_curve({0, 1, 2}, {0, 1, 1000}, "polynomial2", 0, 2, 2, 0, 1, 800, 400);
  ASSERT_TRUE(steep);
  for (auto [x, y] : *steep) {
    EXPECT_GE(y, 0);
    EXPECT_LE(y, 536);
  }
}

TEST(ScatterCanvas, JsEscapeAndBase64) {
  std::string s;
  // Angle brackets become \x3C and \x3E so that no closing script tag appears in the output;
  // non-ASCII bytes pass through unchanged.
  push_js_escaped(s, "a'b\\c\n</script>é");
  EXPECT_EQ(s, "a\\'b\\\\c\\n\\x3C/script\\x3Eé");
  const unsigned char d[] = {'M', 'a', 'n', 'M', 'a'};
  std::string b;
  // Five bytes leave two over after the first group of three, which gives one "="; four bytes
  // leave one over, which gives two.
  append_base64(b, std::span<const unsigned char>(d, 5));
  EXPECT_EQ(b, "TWFuTWE=");
  b.clear();
  append_base64(b, std::span<const unsigned char>(d, 4));
  EXPECT_EQ(b, "TWFuTQ==");
}
