/*
 * Checks the ring geometry and the value totals that sunburst_partition computes from parallel
 * label, parent and value lists. One test compares pixel sizes with a fixed table, the other feeds
 * it a very long chain. In both, the item with an empty parent is the root.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "services/plot/statistical/sunburst/common/sunburst_layout.hpp"

using namespace korv::plot;

namespace {
struct Tree {
  std::vector<std::string> labels, parents;
  std::vector<double> values;
};
}  // namespace

TEST(SunburstPartition, Geometry) {
  // Depth 2 (three rings) on the default canvas, with and without a title.
  const Tree t{{"a", "b", "c"}, {"", "a", "b"}, {1, 1, 1}};
  struct Row {
    const char* title;
    double fraction;
    int hole, outer, ring, cx, cy;
  };
  // The ring width is the space between hole and outer radius shared by three rings, rounded down:
  // (309 - 60) / 3 = 83, and (322 - 140) / 3 = 60.67 gives 60.
  const Row rows[] = {{"T", 0.09, 60, 309, 83, 350, 364}, {"", 0.09, 63, 322, 86, 350, 350},
                      {"", 0.2, 140, 322, 60, 350, 350}};
  for (const Row& r : rows) {
    SunburstSpec spec;
    spec.title = r.title;
    spec.labels = t.labels;
    spec.parents = t.parents;
    spec.values = t.values;
    const auto L = sunburst_partition(spec, r.fraction);
    ASSERT_TRUE(L);
    EXPECT_EQ(L->hole, r.hole);
    EXPECT_EQ(L->outer, r.outer);
    EXPECT_EQ(L->ring, r.ring);
    EXPECT_EQ(L->cx, r.cx);
    EXPECT_EQ(L->cy, r.cy);
    EXPECT_EQ(L->palette.size(), EXTENDED_PALETTE.size());
  }
}

TEST(SunburstPartition, DeepChainNeedsNoRecursion) {
  Tree t;
  const int n = 200000;
  for (int i = 0; i < n; ++i) {
    t.labels.push_back("n" + std::to_string(i));
    t.parents.push_back(i ? "n" + std::to_string(i - 1) : "");
    t.values.push_back(i == n - 1 ? 5 : 0);
  }
  SunburstSpec spec;
  spec.labels = t.labels;
  spec.parents = t.parents;
  spec.values = t.values;
  const auto L = sunburst_partition(spec, 0.09);
  ASSERT_TRUE(L);
  EXPECT_EQ(L->max_depth, std::uint64_t(n - 1));
  // An even share among 200000 rings would round down to 0, so this pins a minimum width of 1.
  EXPECT_EQ(L->ring, 1);
  EXPECT_DOUBLE_EQ(L->values[0], 5);  // the leaf's value reaches the root
}
