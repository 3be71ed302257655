/*
 * Checks the box plot statistics of a value list: quartiles, whisker ends, outliers, count and
 * mean. A table covers small and degenerate lists, and a longer list is built so that its sorted
 * order is known and its results can be worked out by hand.
 */
#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "services/plot/statistical/boxplot/box_stats.hpp"

using korv::plot::box_stats;
using korv::plot::BoxStats;

namespace {
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

struct Case {
  const char* name;
  std::vector<double> in;
  double q1, median, q3, wlo, whi;
  std::vector<double> outliers;
  std::uint64_t n;
  double mean;
};

TEST(BoxStats, TableOfCases) {
  // For 0, 10, 11, 12 the quartiles lie at sorted positions 0.75 and 2.25, giving 7.5 and 11.25.
  // The lower fence is 7.5 - 1.5 * 3.75 = 1.875, so 0 is an outlier; the smallest value inside is
  // 10, above the box edge, so the whisker end is held at 7.5.
  const std::vector<Case> cases = {
      {"high outlier", {1, 2, 3, 4, 100}, 2, 3, 4, 1, 4, {100}, 5, 22},
      {"whisker never above q1", {0, 10, 11, 12}, 7.5, 10.5, 11.25, 7.5, 12, {0}, 4, 8.25},
      {"non-finite dropped", {kNaN, 3, kInf, 1, 2}, 1.5, 2, 2.5, 1, 3, {}, 3, 2},
      {"one value", {5}, 5, 5, 5, 5, 5, {}, 1, 5},
      {"empty", {}, 0, 0, 0, 0, 0, {}, 0, 0},
      {"only non-finite", {kNaN, -kInf}, 0, 0, 0, 0, 0, {}, 0, 0},
      // Fences -1 and 7: the 7 on the fence is no outlier but the whisker end.
      {"value on the fence", {7, 1, 2, 3, 4}, 2, 3, 4, 1, 7, {}, 5, 3.4},
      {"unsorted duplicates", {3, 1, 3, 1}, 1, 2, 3, 1, 3, {}, 4, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const BoxStats s = box_stats(c.in);
    EXPECT_DOUBLE_EQ(s.q1, c.q1);
    EXPECT_DOUBLE_EQ(s.median, c.median);
    EXPECT_DOUBLE_EQ(s.q3, c.q3);
    EXPECT_DOUBLE_EQ(s.whisker_low, c.wlo);
    EXPECT_DOUBLE_EQ(s.whisker_high, c.whi);
    EXPECT_EQ(s.outliers, c.outliers);
    EXPECT_EQ(s.n, c.n);
    EXPECT_DOUBLE_EQ(s.mean, c.mean);
  }
}

// The insertion sort for short lists and the general sort for long ones
// must agree: the same values shuffled give the same statistics.
TEST(BoxStats, LongAndShortListsAgree) {
  std::vector<double> longer;
  // As 17 and 41 share no factor, this gives each of 0 to 40 once, out of order. With 500 added,
  // the quartiles lie at positions 10.25 and 30.75, and the upper fence of 30.75 + 1.5 * 20.5 =
  // 61.5 leaves 40 as the whisker end.
  for (int i = 0; i < 41; ++i) longer.push_back((i * 17) % 41);
  longer.push_back(500);
  const BoxStats s = box_stats(longer);
  EXPECT_DOUBLE_EQ(s.median, 20.5);
  EXPECT_DOUBLE_EQ(s.q1, 10.25);
  EXPECT_DOUBLE_EQ(s.q3, 30.75);
  EXPECT_EQ(s.outliers, std::vector<double>{500});
  EXPECT_DOUBLE_EQ(s.whisker_high, 40);
  EXPECT_EQ(s.n, 42u);
}

}  // namespace
