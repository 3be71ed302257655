// Binning, bandwidth and density kernels of the histogram, ridgeline and
// violin charts, fed directly with what the chart input cannot carry (NaN,
// infinities).
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "services/plot/statistical/histogram/hist_bins.hpp"
#include "services/plot/statistical/histogram/hist_record.hpp"
#include "services/plot/statistical/ridgeline/ridgeline_record.hpp"
#include "services/plot/statistical/violin/violin_record.hpp"

using namespace korv::plot;

namespace {
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

TEST(HistogramBins, TableOfCases) {
  struct Case {
    const char* name;
    std::vector<double> values;
    std::uint64_t request;
    std::vector<std::uint64_t> counts;
    double first_edge, last_edge;
  };
  const std::vector<Case> cases = {
      {"worked example", {0, 1, 2, 3, 4}, 0, {1, 1, 1, 1, 1}, 0, 4},
      {"NaN left out of the counts", {0, kNaN, 4}, 2, {1, 1}, 0, 4},
      // Infinities are missing too: no range of their own, no count.
      {"infinities left out", {1, kInf, 2, -kInf}, 2, {1, 1}, 1, 2},
      // The automatic bin count counts present values: as for 4 values, 5 bins.
      {"automatic count of present values",
       {0,    1,    2,    4,    kNaN, kNaN, kNaN, kNaN, kNaN, kNaN, kNaN, kNaN, kNaN, kNaN, kNaN, kNaN, kNaN,
        kNaN, kNaN, kNaN, kNaN, kNaN, kNaN, kNaN, kNaN, kNaN, kNaN, kNaN, kNaN, kNaN, kNaN, kNaN, kNaN, kNaN},
       0,
       {1, 1, 1, 0, 1},
       0,
       4},
      {"request 1 draws one bin", {0, 4}, 1, {2}, 0, 4},
      // A span below 1e-12 is binned as it is, not lumped under a floor.
      {"tiny span", {0, 1e-13, 2e-13, 3e-13}, 3, {1, 1, 2}, 0, 3e-13},
      {"tiny values", {4.3e-300, 5e-300, 7.9e-300}, 2, {2, 1}, 4.3e-300, 7.9e-300},
      {"equal values: unit range", {3, 3, 3}, 0, {0, 0, 3, 0, 0}, 2.5, 3.5},
      {"one value", {7}, 0, {0, 0, 1, 0, 0}, 6.5, 7.5},
  };
  for (const Case& c : cases) {
    const HistogramBins b = compute_histogram_bins(c.values, c.request);
    EXPECT_EQ(b.counts, c.counts) << c.name;
    ASSERT_EQ(b.edges.size(), c.counts.size() + 1) << c.name;
    EXPECT_DOUBLE_EQ(b.edges.front(), c.first_edge) << c.name;
    EXPECT_DOUBLE_EQ(b.edges.back(), c.last_edge) << c.name;
  }
  for (const std::vector<double>& none : {std::vector<double>{}, {kNaN, kNaN}, {kInf}, {-kInf, kNaN}}) {
    const HistogramBins b = compute_histogram_bins(none, 0);
    EXPECT_TRUE(b.counts.empty() && b.edges.empty());
  }
  EXPECT_EQ(compute_histogram_bins(std::vector<double>{0, 1}, 600).counts.size(), 512u);
}

TEST(HistogramBins, RangeBeyondTheLargestDouble) {
  const HistogramBins b = compute_histogram_bins(std::vector<double>{-1e308, 0.0, 0.9e308, 1e308}, 4);
  ASSERT_EQ(b.edges.size(), 5u);
  for (double e : b.edges) EXPECT_TRUE(std::isfinite(e));
  EXPECT_DOUBLE_EQ(b.edges.front(), -1e308);
  EXPECT_DOUBLE_EQ(b.edges.back(), 1e308);
  EXPECT_EQ(b.counts, (std::vector<std::uint64_t>{1, 0, 1, 2}));
  EXPECT_EQ(count_into_edges(std::vector<double>{-1e308, 0.0, 0.9e308, 1e308}, b.edges).counts, b.counts);
}

TEST(HistogramBins, HugeEqualValuesKeepDistinctEdges) {
  const HistogramBins b = compute_histogram_bins(std::vector<double>{1e300, 1e300}, 0);
  ASSERT_EQ(b.counts.size(), 5u);
  EXPECT_LT(b.edges.front(), b.edges.back());
  EXPECT_EQ(b.counts[2], 2u);
}

TEST(HistogramBins, CountIntoEdgesAndOverRange) {
  const std::vector<double> edges{0, 1, 2};
  EXPECT_EQ(count_into_edges(std::vector<double>{-5, 0.5, 1.5, 9, kNaN, kInf}, edges).counts,
            (std::vector<std::uint64_t>{2, 2}));
  // Uneven edges are the edges: 2 lies in [1, 10).
  EXPECT_EQ(count_into_edges(std::vector<double>{2, 0.5, 10}, std::vector<double>{0, 1, 10}).counts,
            (std::vector<std::uint64_t>{1, 2}));
  const HistogramBins one = count_into_edges(std::vector<double>{1}, std::vector<double>{3});
  EXPECT_TRUE(one.counts.empty());
  EXPECT_EQ(one.edges, std::vector<double>{3});
  // The second list widens the range; its infinities are skipped.
  const HistogramBins over = compute_histogram_bins_over(std::vector<double>{1, 2, 3, 4},
                                                         std::vector<double>{10, kInf, kNaN}, 0);
  EXPECT_DOUBLE_EQ(over.edges.back(), 10.0);
  EXPECT_TRUE(compute_histogram_bins_over(std::vector<double>{kInf}, std::vector<double>{1}, 0).counts.empty());
}

TEST(HistogramBins, ValuesOnEdgesStartTheirBin) {
  // Ranges whose edges come out just above or below a whole number of widths.
  struct Case {
    double lo, hi;
    std::uint64_t bins;
  };
  for (const Case c : {Case{2.0, 4.4, 12}, Case{0, 1, 10}, Case{-1, 1, 20}, Case{0.1, 0.7, 6}, Case{4.3, 7.9, 8},
                       Case{-0.1077, 0.1851, 5}, Case{1e-7, 3e-7, 20}, Case{-3e15, 7e15, 12}}) {
    const std::vector<double> edges = compute_histogram_bins(std::vector<double>{c.lo, c.hi}, c.bins).edges;
    ASSERT_EQ(edges.size(), c.bins + 1);
    // Every written edge and the maximum: one a bin, two in the last.
    std::vector<double> values(edges.begin(), edges.end() - 1);
    values.push_back(c.hi);
    std::vector<std::uint64_t> want(c.bins, 1);
    want.back() = 2;
    EXPECT_EQ(compute_histogram_bins(values, c.bins).counts, want) << c.lo << " " << c.hi << " " << c.bins;
    EXPECT_EQ(count_into_edges(values, edges).counts, want) << c.lo << " " << c.hi << " " << c.bins;
  }
}

TEST(EqualBins, EdgesCloserThanTheValuesRounding) {
  // Bins of 1.6e-12 at 1e6, where the values step by 1.2e-10: the guess can
  // be many bins off, and the bin is still the one whose edges hold the value.
  const korv::EqualBins b(1e6, 1e-10, 64);
  double v = std::nextafter(1e6, 0.0);
  for (int i = 0; i < 8; ++i, v = std::nextafter(v, 2e6)) {
    const std::size_t j = b.bin(v);
    ASSERT_LT(j, 64u);
    if (j > 0) {
      EXPECT_LE(b.edge(j), v) << i;
    }
    if (j + 1 < 64) {
      EXPECT_LT(v, b.edge(j + 1)) << i;
    }
  }
}

TEST(HistogramBins, EncodeCategories) {
  const std::vector<std::string> labels{"b", "a", "b"};
  const CategoryCodes c = encode_categories(labels, 4);
  EXPECT_EQ(c.categories, (std::vector<std::string>{"b", "a", ""}));
  EXPECT_EQ(c.codes, (std::vector<std::uint32_t>{0, 1, 0, 2}));
}

TEST(HistogramNormalized, NonFiniteValuesDoNotFlattenTheCurve) {
  const std::vector<double> values{1, 2, kNaN, 2, 3, 9};
  HistogramRender r;
  r.values = values;
  const std::string page = render_histogram_normalized(r);
  const auto at = page.find("stroke=\"#f59e0b\"");
  ASSERT_NE(at, std::string::npos);
  const auto d = page.rfind("<path d=\"", at);
  const std::string path = page.substr(d, at - d);
  // Points are "X Y"; a NaN curve would sit on the baseline (y = 36 + 298) everywhere.
  int lifted = 0;
  for (std::size_t i = path.find(' '); i != std::string::npos; i = path.find(" L", i + 1)) {
    const std::size_t sp = path.find(' ', i + 2);
    if (sp == std::string::npos) break;
    lifted += std::stoi(path.substr(sp + 1)) < 334;
  }
  EXPECT_GT(lifted, 20) << path;
}

TEST(ViolinKernels, BandwidthTable) {
  struct Case {
    const char* name;
    std::vector<double> sorted;
    double factor, span, expect;
  };
  const double two_equal = 1.6 * 0.1;  // a tenth of the span, factor 1
  const std::vector<Case> cases = {
      {"one value", {4}, 1.0, 10.0, 1.0},
      {"equal values take a tenth of the span", {5, 5}, 1.0, 1.6, two_equal},
      {"factor floor 0.05", {5, 5}, 0.0, 1.6, 1.6 * 0.1 * 0.05},
      {"NaN factor counts as 0.05", {5, 5}, kNaN, 1.6, 1.6 * 0.1 * 0.05},
  };
  for (const Case& c : cases) EXPECT_NEAR(violin_bandwidth(c.sorted, c.factor, c.span), c.expect, 1e-12) << c.name;
  // No quartile spread but a deviation: the deviation serves.
  const std::vector<double> mostly{1, 1, 1, 1, 1, 1, 1, 9};
  EXPECT_GT(violin_bandwidth(mostly, 1.0, 10.0), 0.1);
}

TEST(ViolinKernels, GroupsAndDensityGrid) {
  const std::vector<std::string> labels{"A", "B", "A"};
  const auto g = build_violin_groups(labels, std::vector<double>{1, kNaN, 3});
  ASSERT_EQ(g.size(), 1u);  // B has no finite value and opens no group
  EXPECT_EQ(g[0].values, (std::vector<double>{1, 3}));
  const auto q = build_violin_groups(std::vector<std::string>(4, "x"), std::vector<double>{4, 1, 3, 2});
  EXPECT_DOUBLE_EQ(q[0].q1, 1.75);
  EXPECT_DOUBLE_EQ(q[0].median, 2.5);
  EXPECT_DOUBLE_EQ(q[0].q3, 3.25);
  // The windowed sum over an ascending list equals the plain sum.
  const std::vector<double> sorted{0, 0.5, 1, 5, 9};
  const auto d = kde_density_grid(sorted, -1, 10, 32, 0.7);
  const std::vector<double> shuffled{9, 0, 5, 1, 0.5};
  const auto e = kde_density_grid(shuffled, -1, 10, 32, 0.7);
  ASSERT_EQ(d.size(), 33u);
  for (std::size_t i = 0; i < d.size(); ++i) EXPECT_NEAR(d[i], e[i], 1e-12);
  EXPECT_EQ(kde_density_grid(sorted, 100, 101, 4, 0.1), std::vector<double>(5, 0.0));
  EXPECT_EQ(kde_density_grid(sorted, 0, 1, 4, 0.0), std::vector<double>(5, 0.0));
}

TEST(Ridgeline, DrawOrderTable) {
  struct Case {
    std::vector<std::uint64_t> priority;
    std::vector<std::size_t> order;
  };
  const std::vector<Case> cases = {
      {{2}, {1, 0, 2}}, {{0}, {2, 1, 0}}, {{2, 1}, {0, 2, 1}}, {{7}, {2, 1, 0}}, {{}, {2, 1, 0}},
      // A repeated entry moves its position to the end again.
      {{2, 1, 2}, {0, 1, 2}}, {{0, 0}, {2, 1, 0}}, {{1, 7, 0}, {2, 1, 0}}};
  for (const Case& c : cases) EXPECT_EQ(ridge_draw_order(3, c.priority), c.order);
  // A long list gives the order of the last mentions.
  std::vector<std::uint64_t> many(1000000, 4);
  many.push_back(1);
  EXPECT_EQ(ridge_draw_order(5, many), (std::vector<std::size_t>{3, 2, 0, 4, 1}));
}

TEST(Ridgeline, LayoutSkipsNonFiniteAndWidensEqualValues) {
  const std::vector<double> values{1, kNaN, 3, 2};
  const std::vector<std::string> cats{"A", "A", "B"};
  RidgelineSpec s;
  s.values = values;
  s.categories = cats;
  const auto L = build_ridge_layout(s, false);
  ASSERT_TRUE(L);
  EXPECT_NEAR(L->lo, 1 - 0.24, 1e-12);
  for (const auto& d : L->densities)
    for (double x : d) EXPECT_TRUE(std::isfinite(x));
  const std::vector<double> same{4, 4, 4};
  const std::vector<std::string> one{"x", "x", "x"};
  s.values = same;
  s.categories = one;
  const auto E = build_ridge_layout(s, false);
  ASSERT_TRUE(E);
  EXPECT_DOUBLE_EQ(E->lo, 3.5);
  EXPECT_DOUBLE_EQ(E->hi, 4.5);
  int shaped = 0;
  for (double x : E->densities[0]) shaped += x > 1e-3 * E->max_density;
  EXPECT_GT(shaped, 5);  // a bump, not a needle
  const std::vector<double> nan_only{kNaN};
  s.values = nan_only;
  EXPECT_FALSE(build_ridge_layout(s, false));
}

}  // namespace
