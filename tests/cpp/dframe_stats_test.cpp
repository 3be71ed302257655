/*
 * Pins how the column statistics treat empty input, NaN and lists long enough to be split.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "services/data/dframe/aggregate/stats.hpp"

using korv::data::column_min_max_sum;
using korv::data::sample_std_dev;

TEST(DFrameStats, MinMaxSum) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  auto e = column_min_max_sum({});
  EXPECT_EQ(e.min, 0.0);
  EXPECT_EQ(e.max, 0.0);
  EXPECT_EQ(e.count, 0u);
  // Unlike the empty list, an all-NaN one leaves the extremes at their infinities, and its NaNs
  // still count.
  auto n = column_min_max_sum({nan, nan});
  EXPECT_EQ(n.min, inf);
  EXPECT_EQ(n.max, -inf);
  EXPECT_TRUE(std::isnan(n.sum));
  EXPECT_EQ(n.count, 2u);
  auto m = column_min_max_sum({1, nan, 3});
  EXPECT_EQ(m.min, 1.0);
  EXPECT_EQ(m.max, 3.0);
  EXPECT_TRUE(std::isnan(m.sum));
  EXPECT_EQ(m.count, 3u);
  // The parallel road finds the same extremes, NaN anywhere.
  std::vector<double> big(500000);
  // 100003 is prime, so each remainder up to 100002 turns up at least four times, and the two
  // overwrites below cannot remove the maximum.
  for (std::size_t i = 0; i < big.size(); ++i) big[i] = double((i * 7919) % 100003);
  big[12345] = nan;
  big[400000] = -5;
  auto b = column_min_max_sum(big);
  EXPECT_EQ(b.min, -5.0);
  EXPECT_EQ(b.max, 100002.0);
  EXPECT_TRUE(std::isnan(b.sum));
}

TEST(DFrameStats, SampleStdDev) {
  // One value has no sample deviation: missing, not 0.
  EXPECT_TRUE(std::isnan(sample_std_dev({7}, 7)));
  EXPECT_TRUE(std::isnan(sample_std_dev({}, 0)));
  EXPECT_DOUBLE_EQ(sample_std_dev({1, 2, 3, 4}, 2.5), 1.2909944487358056);
  std::vector<double> big(300000, 2.0);
  // Half the values are 2 and half 4, so each lies 1 from the mean: 300000 over n - 1.
  for (std::size_t i = 0; i < big.size(); i += 2) big[i] = 4.0;
  EXPECT_NEAR(sample_std_dev(big, 3.0), std::sqrt(300000.0 / 299999.0), 1e-12);
}
