/*
 * Checks how a grid of categories and series becomes a flat list of boxes, each with a category
 * position x, a sideways offset y and a value range z0 to z1. The flag picks side by side (false)
 * or stacked (true).
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "services/plot/statistical/bar/bar_segments.hpp"

namespace {

using korv::plot::BarRenderInput;
using korv::plot::layout_bar_segments;

BarRenderInput grid(std::size_t categories, std::vector<std::vector<double>> rows) {
  BarRenderInput in;
  for (std::size_t i = 0; i < categories; ++i) in.category_labels.push_back("c" + std::to_string(i));
  for (auto& r : rows) in.series.push_back({"s", std::move(r)});
  return in;
}

TEST(BarSegments, GroupedOffsetsAroundTheCategory) {
  const auto segs = layout_bar_segments(grid(2, {{1, 2}, {3, 4}, {5, 6}}), false);
  ASSERT_EQ(segs.size(), 6u);
  // Offsets are centred on the category: three series give -1, 0 and 1, two give -0.5 and 0.5. All
  // series of one category come before the next category, hence k / 3 and k % 3.
  const double ys[] = {-1, 0, 1};
  for (std::size_t k = 0; k < 6; ++k) {
    EXPECT_EQ(segs[k].x, double(k / 3));
    EXPECT_EQ(segs[k].y, ys[k % 3]);
    EXPECT_EQ(segs[k].z0, 0.0);
    EXPECT_EQ(segs[k].series, k % 3);
    EXPECT_EQ(segs[k].half_width, 0.32);
  }
  EXPECT_EQ(segs[4].z1, 4.0);
  const auto two = layout_bar_segments(grid(1, {{1}, {2}}), false);
  EXPECT_EQ(two[0].y, -0.5);
  EXPECT_EQ(two[1].y, 0.5);
}

TEST(BarSegments, StacksRunOnAndSkipNonFinite) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const auto segs = layout_bar_segments(grid(1, {{2}, {3}, {4}}), true);
  ASSERT_EQ(segs.size(), 3u);
  EXPECT_EQ(segs[0].z1, 2.0);
  EXPECT_EQ(segs[1].z0, 2.0);
  EXPECT_EQ(segs[2].z0, 5.0);
  EXPECT_EQ(segs[2].z1, 9.0);
  EXPECT_EQ(segs[2].y, 0.0);

  const auto gap = layout_bar_segments(grid(1, {{2}, {nan}, {4}}), true);
  ASSERT_EQ(gap.size(), 2u);
  // The NaN adds nothing to the running sum, so the 4 starts at 2; it is second in the list but
  // still reports series 2.
  EXPECT_EQ(gap[1].z0, 2.0);
  EXPECT_EQ(gap[1].series, 2u);

  // a short series gives no box past its end; a negative value lowers the sum
  const auto mixed = layout_bar_segments(grid(2, {{-3}, {5, 1}}), true);
  // Category 0 runs from 0 to -3, then from -3 up to 2; category 1 has only the second series and
  // starts again at 0.
  ASSERT_EQ(mixed.size(), 3u);
  EXPECT_EQ(mixed[1].z0, -3.0);
  EXPECT_EQ(mixed[1].z1, 2.0);
  EXPECT_EQ(mixed[2].series, 1u);
  EXPECT_EQ(mixed[2].z0, 0.0);
  EXPECT_EQ(mixed[2].z1, 1.0);
}

TEST(BarSegments, NothingWithoutCategoriesOrSeries) {
  EXPECT_TRUE(layout_bar_segments(grid(0, {{1}}), false).empty());
  EXPECT_TRUE(layout_bar_segments(grid(3, {}), true).empty());
}

}  // namespace
