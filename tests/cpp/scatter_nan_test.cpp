#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "services/plot/default/scatter.hpp"
#include "services/plot/statistical/scatter/scatter_record.hpp"
#include "services/plot/statistical/scatterternary/ternary_record.hpp"

using namespace korv::plot;

namespace {
const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

ScatterSpec nan_spec(std::uint8_t variant) {
  ScatterSpec s;
  s.x = {kNaN, 1, 2, kInf, -kInf, 3};
  s.y = {1, kNaN, 2, 3, kInf, -kInf};
  s.hue = {"a", "b", "a", "", "b", "a"};
  s.style = {"p", "q", "p", "q", "p", "q"};
  s.labels = {"l0", "l1", "l2", "l3", "l4", "l5"};
  s.color_values = {kNaN, 1, 2, kInf, 3, -kInf};
  s.series = {{"S1", {kNaN, 1, 2, 3, 4, 5}}};
  s.point_size = kNaN;
  s.stroke_width = kNaN;
  s.variant = variant;
  return s;
}
}  // namespace

// Values that are not numbers, and infinities, never stop a chart or reach
// undefined conversions: every variant writes a whole page.
TEST(ScatterNaN, EveryVariantWritesAPage) {
  for (std::uint8_t v = 0; v < SCATTER_VARIANT_COUNT; ++v) {
    std::string out;
    render_scatter_variant(out, nan_spec(v));
    // Wide form (and basic, which has series) meets a -inf x: no page.
    if (v == SCATTER_WIDE_FORM || v == SCATTER_BASIC) {
      EXPECT_EQ(out, "") << int(v);
      continue;
    }
    EXPECT_NE(out.find("</svg>"), std::string::npos) << int(v);
    EXPECT_NE(out.find("</html>"), std::string::npos) << int(v);
  }
  // NaN data make every residual NaN: drawn on the bottom edge as 0.00.
  std::string out;
  render_scatter_variant(out, nan_spec(SCATTER_RESIDUAL));
  EXPECT_NE(out.find("data-kv-Residual=\"0.00\"><circle cx=\"56\" cy=\"448\""), std::string::npos);
}

TEST(ScatterNaN, PlainPlacesNaNOnTheEdges) {
  ScatterSpec s;
  s.x = {kNaN, 1, 2};
  s.y = {1, kNaN, 2};
  std::string out;
  render_scatter_plain(out, s);
  EXPECT_NE(out.find("<g data-idx=\"0\" data-x=\"0.00\" data-y=\"1.00\"><circle cx=\"56\""), std::string::npos);
  EXPECT_NE(out.find("<g data-idx=\"1\" data-x=\"1.00\" data-y=\"0.00\"><circle cx=\"100\" cy=\"448\""),
            std::string::npos);
}

TEST(ScatterNaN, SizedAndHueNaNValues) {
  ScatterSpec s;
  s.x = {1, 2, 3};
  s.y = {1, 2, 3};
  s.color_values = {1, kNaN, 3};
  std::string out;
  render_scatter_sized(out, s);
  EXPECT_NE(out.find("r=\"0.00\" fill=\"#000000\""), std::string::npos);
  render_scatter_continuous_hue(out, s);
  EXPECT_NE(out.find("data-v=\"0.00\"><circle"), std::string::npos);
  EXPECT_NE(out.find("fill=\"#000000\""), std::string::npos);
  s.color_values = {kNaN, kNaN, kNaN};
  render_scatter_continuous_hue(out, s);
  EXPECT_NE(out.find("</html>"), std::string::npos);
}

TEST(ScatterNaN, DefaultAndCanvasAndTernary) {
  DefaultScatterInput in;
  in.x = {kNaN, 1, kInf};
  in.y = {1, kNaN, 2};
  in.sizes = {kNaN, 1};
  in.fit = true;
  std::string out;
  render_scatter(out, in);
  EXPECT_NE(out.find("</svg>"), std::string::npos);
  in.x.assign(3001, kNaN);
  in.y.assign(3001, 1);
  render_scatter(out, in);
  EXPECT_NE(out.find("<canvas"), std::string::npos);
  TernarySpec t;
  t.x = {kNaN, 1};
  t.y = {1, kNaN};
  t.z = {1, 1};
  const std::string page = render_scatter_ternary(t);
  EXPECT_NE(page.find("<circle data-idx=\"0\" cx=\"0.00\" cy=\"0.00\""), std::string::npos);
}
