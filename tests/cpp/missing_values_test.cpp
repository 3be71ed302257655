/*
 * Checks the shared rule that NaN and both infinities count as missing. Ranges, sums, counts and
 * index lists are built from the finite values only, and have to agree with each other on the same
 * input. The conversions to integers saturate or fall back to a given value, because casting a
 * double that does not fit is undefined in C++.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "services/plot/statistical/common/missing.hpp"

using namespace korv::plot;

namespace {
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr double Inf = std::numeric_limits<double>::infinity();
}  // namespace

TEST(MissingValues, RangeAndStatisticsLeaveMissingOut) {
  struct Case {
    std::vector<double> values;
    double lo, hi;
    std::size_t count;
    double sum;
  };
  // {NaN, -3, Inf, 5, -Inf} keeps -3 and 5: count 2, sum 2. With nothing present the range is 0 to
  // 0, so only the count tells it from data that really is zero.
  const Case cases[] = {
      {{}, 0, 0, 0, 0},
      {{NaN, Inf, -Inf}, 0, 0, 0, 0},
      {{NaN, -3, Inf, 5, -Inf}, -3, 5, 2, 2},
      {{4, NaN}, 4, 4, 1, 4},
      {{-0.0, 2}, -0.0, 2, 2, 2},
  };
  for (const Case& c : cases) {
    const PresentRange r = present_range(c.values);
    EXPECT_EQ(r.count, c.count);
    EXPECT_EQ(r.lo, c.lo);
    EXPECT_EQ(r.hi, c.hi);
    EXPECT_EQ(r.empty(), c.count == 0);
    EXPECT_EQ(count_present(c.values), c.count);
    EXPECT_EQ(any_missing(c.values), c.count != c.values.size());
    EXPECT_EQ(present_sum(c.values), c.sum);
    const std::vector<std::size_t> idx = present_indices(c.values);
    const std::vector<double> kept = present_values(c.values);
    ASSERT_EQ(idx.size(), c.count);
    ASSERT_EQ(kept.size(), c.count);
    // Indices and kept values run in parallel, so entry k of one belongs to entry k of the other.
    for (std::size_t k = 0; k < idx.size(); ++k) EXPECT_EQ(kept[k], c.values[idx[k]]);
  }
  // Rows are merged into one range; the empty row and the all-missing row add nothing.
  const std::vector<std::vector<double>> rows = {{NaN}, {}, {7, -Inf}, {-1}};
  const PresentRange m = present_range(rows);
  EXPECT_EQ(m.lo, -1);
  EXPECT_EQ(m.hi, 7);
  EXPECT_EQ(m.count, 2u);
}

TEST(MissingValues, ConversionsNeverSeeANonFiniteValue) {
  EXPECT_EQ(to_px(NaN), 0);
  EXPECT_EQ(to_px(Inf), std::numeric_limits<std::int32_t>::max());
  EXPECT_EQ(to_px(-Inf), std::numeric_limits<std::int32_t>::min());
  EXPECT_EQ(to_i64_sat(-Inf), std::numeric_limits<std::int64_t>::min());
  struct Case {
    double v;
    std::size_t cap, want;
  };
  // Fractions are cut, negatives give 0, and anything above the cap gives the cap.
  const Case cases[] = {
      {NaN, 10, 0}, {-Inf, 10, 0}, {-2.5, 10, 0}, {3.9, 10, 3}, {Inf, 10, 10}, {1e300, 10, 10}, {10.0, 10, 10},
      {Inf, std::numeric_limits<std::size_t>::max(), std::numeric_limits<std::size_t>::max()},
  };
  for (const Case& c : cases) EXPECT_EQ(to_count_sat(c.v, c.cap), c.want) << c.v;
  EXPECT_EQ(present_or(NaN, 7), 7);
  EXPECT_EQ(present_or(-Inf, 7), 7);
  EXPECT_EQ(present_or(2, 7), 2);
  const std::vector<double> v = {1, NaN};
  EXPECT_EQ(present_at(v, 0, -1), 1);
  EXPECT_EQ(present_at(v, 1, -1), -1);
  // An index past the end gives the fallback too, just like a missing value.
  EXPECT_EQ(present_at(v, 2, -1), -1);
}
