/*
 * Feeds the scatter renderers coordinates, sizes and colour values that hold NaN or infinities,
 * and checks which points reach the page. Most checks share one path: a spec goes in, a renderer
 * writes a page into a string, and mark_indices reads back the data-idx values in page order.
 * Comparing those lists with the indices of the complete points shows both what was left out and
 * that survivors keep their original index.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "services/plot/default/scatter.hpp"
#include "services/plot/statistical/scatter/scatter_record.hpp"
#include "services/plot/statistical/scatterternary/ternary_record.hpp"

using namespace korv::plot;

namespace {
const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

// Only index 2 has a finite x and y, the pair (2, 2). The series values pair differently with x:
// indices 1, 2 and 5 are complete there, since y's own gaps play no part, while x is still
// infinite at 3 and 4. Point size and stroke width are NaN too, so a style number can't leak into
// the markup either.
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

// Returns the values as text, in page order and with duplicates kept, so a point drawn twice fails
// a comparison. The 10 is the length of the searched text up to and including its opening quote.
std::vector<std::string> mark_indices(const std::string& page) {
  std::vector<std::string> out;
  for (std::size_t p = 0; (p = page.find("data-idx=\"", p)) != std::string::npos;) {
    p += 10;
    out.push_back(page.substr(p, page.find('"', p) - p));
  }
  return out;
}

// Missing values (NaN, infinities) never stop a chart or reach undefined
// conversions: every variant writes a whole page, and only the points with
// both coordinates present are drawn.
TEST(ScatterNaN, EveryVariantDrawsOnlyCompletePoints) {
  for (std::uint8_t v = 0; v < SCATTER_VARIANT_COUNT; ++v) {
    std::string out;
    render_scatter_variant(out, nan_spec(v));
    if (v == SCATTER_RESIDUAL) {  // one complete point: no fit, no page
      EXPECT_EQ(out, "");
      continue;
    }
    EXPECT_NE(out.find("</html>"), std::string::npos) << int(v);
    EXPECT_EQ(out.find("nan"), std::string::npos) << int(v);
    // Wide form (and basic, which has series) pairs x with the series values.
    const std::vector<std::string> want = v == SCATTER_WIDE_FORM || v == SCATTER_BASIC
                                              ? std::vector<std::string>{"1", "2", "5"}
                                              : std::vector<std::string>{"2"};
    EXPECT_EQ(mark_indices(out), want) << int(v);
  }
}

TEST(ScatterNaN, PlainLeavesOutPointsAndRanges) {
  ScatterSpec s;
  // The 100 is paired with an infinite y. If it still counted towards the x range, the point at x
  // 2 would land far left of the expected cx of 468.
  s.x = {kNaN, 1, 2, 100};
  s.y = {1, kNaN, 2, kInf};
  std::string out;
  render_scatter_plain(out, s);
  EXPECT_EQ(mark_indices(out), std::vector<std::string>{"2"});
  // The ranges come from the drawn point alone (x 2 is in the middle).
  EXPECT_NE(out.find("<g data-idx=\"2\" data-x=\"2.00\" data-y=\"2.00\"><circle cx=\"468\""), std::string::npos);
}

TEST(ScatterNaN, AMissingSizeOrHueValueDrawsNoPoint) {
  ScatterSpec s;
  s.x = {1, 2, 3};
  s.y = {1, 2, 3};
  s.color_values = {1, kNaN, 3};
  std::string out;
  render_scatter_sized(out, s);
  EXPECT_EQ(mark_indices(out), (std::vector<std::string>{"0", "2"}));
  // The string still holds the previous page. Expecting two indices, not four, means the renderer
  // replaces the content and does not append to it.
  render_scatter_continuous_hue(out, s);
  EXPECT_EQ(mark_indices(out), (std::vector<std::string>{"0", "2"}));
  // With no usable value at all there is no range to map colours over, yet a whole page without
  // marks is still expected.
  s.color_values = {kNaN, kNaN, kNaN};
  render_scatter_continuous_hue(out, s);
  EXPECT_NE(out.find("</html>"), std::string::npos);
  EXPECT_TRUE(mark_indices(out).empty());
}

TEST(ScatterNaN, DefaultAndCanvasAndTernary) {
  DefaultScatterInput in;
  in.x = {kNaN, 1, kInf, 4, 5};
  in.y = {1, kNaN, 2, 3, 6};
  // Shorter than x and y on purpose: the two drawn points, 3 and 4, have no size entry.
  in.sizes = {kNaN, 1};
  in.fit = true;
  std::string out;
  render_scatter(out, in);
  EXPECT_EQ(mark_indices(out), (std::vector<std::string>{"3", "4"}));
  EXPECT_NE(out.find("stroke-dasharray=\"8,4\""), std::string::npos);  // fitted over the two
  // No point can be drawn here, yet a canvas is expected, so the choice goes by the input length
  // and not by the number of complete points. The fit is still on and has nothing to work with,
  // and must not print a NaN.
  in.x.assign(3001, kNaN);
  in.y.assign(3001, 1);
  render_scatter(out, in);
  EXPECT_NE(out.find("<canvas"), std::string::npos);
  EXPECT_EQ(out.find("nan"), std::string::npos);
  TernarySpec t;
  t.x = {kNaN, 1, 1};
  t.y = {1, kNaN, 1};
  t.z = {1, 1, 1};
  const std::string page = render_scatter_ternary(t);
  EXPECT_EQ(mark_indices(page), std::vector<std::string>{"2"});
}
