/*
 * Checks which points of a long series are kept when it is thinned, and that everything drawn
 * beside the points is thinned alike. The index picker is tested first on hand-worked series, then
 * the plan that decides whether to thin at all and stores the chosen indices with the source
 * length. The last tests apply one plan to values, labels, tooltips and whole series, which is
 * what keeps them paired.
 */
#include <gtest/gtest.h>

#include <limits>
#include <numeric>
#include <string>
#include <vector>

#include "services/plot/default/decimate.hpp"

using namespace korv::plot;

namespace {
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
using Idx = std::vector<std::size_t>;

// The expected result wherever every point is kept.
Idx iota(std::size_t n) {
  Idx r(n);
  std::iota(r.begin(), r.end(), std::size_t{0});
  return r;
}

TEST(Lttb, WorkedValues) {
  struct Case {
    const char* name;
    std::vector<double> values;
    std::size_t n;
    Idx want;
  };
  // In the spike case the first and last points stay and the five between split into 1 to 2 and 3
  // to 5. The second bucket averages to (4, 2), so from (0, 0) twice the triangle area is 2 for
  // index 1 and 4 for index 2: 2 is kept. Then 3 wins with its value of 5. In the NaN case index 2
  // is kept although its own triangle has no area.
  const std::vector<Case> cases = {
      {"spike", {0, 1, 0, 5, 0, 1, 0}, 4, {0, 2, 3, 6}},
      {"constant keeps first of each bucket", std::vector<double>(6, 2.0), 4, {0, 1, 3, 5}},
      {"NaN is never chosen", {0, kNaN, 2, 3, 4, 5}, 4, {0, 2, 3, 5}},
      {"n at least len", {1, 2, 3}, 3, iota(3)},
      {"n above len", {1, 2, 3}, 10, iota(3)},
      {"n zero", {1, 2, 3, 4}, 0, iota(4)},
      {"n two", {1, 2, 3, 4}, 2, iota(4)},
      {"empty", {}, 5, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(lttb_indices(c.values, c.n), c.want);
  }
}

// Bucket bounds come from f64 products: with 17 points and 13 kept, 11 * c
// lies just below 15, so the last candidate bucket holds index 14 alone.
TEST(Lttb, FloatingBucketBounds) {
  std::vector<double> v(17);
  for (std::size_t i = 0; i < v.size(); ++i) v[i] = static_cast<double>((i * 7) % 5);
  const Idx r = lttb_indices(v, 13);
  ASSERT_EQ(r.size(), 13u);
  // The first pick is index 0, so r[11] comes from the eleventh bucket, which starts at floor(10 *
  // 15 / 11) + 1 = 14.
  EXPECT_EQ(r[11], 14u);
  EXPECT_EQ(r[12], 16u);
}

TEST(Lttb, ShapeOfResult) {
  std::vector<double> v(1000);
  for (std::size_t i = 0; i < v.size(); ++i) v[i] = static_cast<double>((i * 37) % 101) - 50.0;
  // 3 leaves one bucket between the end points, and 999 drops a single point.
  for (std::size_t n : {3u, 7u, 100u, 999u}) {
    const Idx r = lttb_indices(v, n);
    ASSERT_EQ(r.size(), n);
    EXPECT_EQ(r.front(), 0u);
    EXPECT_EQ(r.back(), 999u);
    // Strictly rising indices mean no point is kept twice and the drawing order holds.
    for (std::size_t k = 1; k < r.size(); ++k) EXPECT_LT(r[k - 1], r[k]);
  }
}

TEST(DecimationPlan, EnablingRule) {
  const std::vector<double> v = {0, 1, 0, 5, 0, 1, 0};
  // A plan needs a count above 0 and below the length; 7 of 7 has nothing to drop.
  EXPECT_FALSE(plan_decimation(std::nullopt, v).indices);
  EXPECT_FALSE(plan_decimation(0, v).indices);
  EXPECT_FALSE(plan_decimation(7, v).indices);
  // The source length is recorded even when there are no indices.
  EXPECT_EQ(plan_decimation(7, v).source_len, 7u);
  ASSERT_TRUE(plan_decimation(4, v).indices);
  EXPECT_EQ(*plan_decimation(4, v).indices, (Idx{0, 2, 3, 6}));
  // 1 and 2 pass the rule but keep every point.
  EXPECT_EQ(*plan_decimation(2, v).indices, iota(7));
}

// Every list beside the values follows the one plan, so a tooltip stays on
// its point.
TEST(DecimationPlan, ParallelListsStayPaired) {
  std::vector<double> values(50);
  std::vector<std::string> labels(50), tips(50);
  for (std::size_t i = 0; i < 50; ++i) {
    // These values repeat every 17 points, so a value alone can't tell which point was kept; the
    // number in the label can.
    values[i] = static_cast<double>((i * 13) % 17);
    labels[i] = "p" + std::to_string(i);
    tips[i] = "tip of " + std::to_string(values[i]) + " at " + std::to_string(i);
  }
  const DecimationPlan plan = plan_decimation(10, values);
  const auto kept_v = decimate_values(plan, values);
  const auto kept_l = decimate_labels(plan, labels);
  const auto kept_t = decimate_list(plan, tips);
  ASSERT_EQ(kept_v.size(), 10u);
  ASSERT_EQ(kept_l.size(), 10u);
  ASSERT_EQ(kept_t.size(), 10u);
  for (std::size_t k = 0; k < 10; ++k) {
    const std::size_t i = std::stoul(kept_l[k].substr(1));
    EXPECT_EQ(kept_v[k], values[i]);
    EXPECT_EQ(kept_t[k], tips[i]);
  }
}

TEST(DecimationPlan, ShortAndLongSideLists) {
  const std::vector<double> v = {0, 1, 0, 5, 0, 1, 0};
  const DecimationPlan plan = plan_decimation(4, v);
  // Shorter than the source: kept whole.
  const std::vector<std::string> short_labels = {"a", "b"};
  EXPECT_EQ(decimate_labels(plan, short_labels), short_labels);
  // Longer: entries past the source length go with the dropped points.
  const std::vector<double> longer = {10, 11, 12, 13, 14, 15, 16, 17, 18};
  // The plan's indices 0, 2, 3 and 6 pick 10, 12, 13 and 16. The 17 and 18 sit at 7 and 8, past
  // the source length of 7.
  EXPECT_EQ(decimate_values(plan, longer), (std::vector<double>{10, 12, 13, 16}));
  // No plan: untouched.
  EXPECT_EQ(decimate_values(plan_decimation(std::nullopt, v), longer), longer);
}

TEST(DecimationPlan, MultiSeries) {
  std::vector<NamedSeries> series = {{"a", {0, 1, 0, 5, 0, 1, 0}}, {"b", {0, -1, 0, 0, 0, 0, 0}}, {"c", {1, 2}}};
  const DecimationPlan plan = plan_multi_series_decimation(4, series);
  EXPECT_EQ(plan.source_len, 7u);
  ASSERT_TRUE(plan.indices);
  // Sums of absolute values: 0 2 0 5 0 1 0.
  EXPECT_EQ(*plan.indices, (Idx{0, 1, 3, 6}));
  const auto out = decimate_series_list(plan, series);
  ASSERT_EQ(out.size(), 3u);
  EXPECT_EQ(out[0].name, "a");
  EXPECT_EQ(out[0].values, (std::vector<double>{0, 1, 5, 0}));
  EXPECT_EQ(out[1].values, (std::vector<double>{0, -1, 0, 0}));
  EXPECT_EQ(out[2].values, (std::vector<double>{1, 2}));  // shorter series kept whole

  EXPECT_FALSE(plan_multi_series_decimation(4, {}).indices);
  EXPECT_EQ(plan_multi_series_decimation(4, {}).source_len, 0u);
  EXPECT_FALSE(plan_multi_series_decimation(std::nullopt, series).indices);
}

}  // namespace
