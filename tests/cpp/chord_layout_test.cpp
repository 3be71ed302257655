#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "services/plot/statistical/chord/common/chord_layout.hpp"

using namespace korv::plot;

TEST(ChordRibbon, WorkedExample) {
  std::string o;
  const double pi = 3.141592653589793;
  write_ribbon_path(o, 100, 100, 50, 0, pi / 2, pi, 3 * pi / 2);
  EXPECT_EQ(o, "M150.00,100.00A50.00,50.00 0 0 1 100.00,150.00Q100.00,100.00 100.00,50.00A50.00,50.00 0 0 0 "
               "50.00,100.00Q100.00,100.00 150.00,100.00Z");
}

TEST(ChordLayout, SelectionAndArcs) {
  struct Row {
    std::size_t labels;
    std::vector<std::vector<double>> m;
    bool made;
    std::vector<std::pair<std::size_t, std::size_t>> ribbons;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const Row rows[] = {
      {0, {{1}}, false, {}},
      {2, {{0, 0}, {0, 0}}, false, {}},
      {2, {{0, -1}, {0, 0}}, false, {}},
      {3, {{0, 1, 2, 9}, {1, 0, 0, 9}, {0, 0, 0, 9}, {9, 9, 9, 9}, {9}}, true, {{0, 1}, {0, 2}}},
      {2, {{0, 0}, {5, 0}}, true, {{0, 1}}},  // a flow only back draws its pair's ribbon
      {2, {{1}, {0, 2}}, true, {{0, 0}, {1, 1}}},  // short rows: missing cells are 0
      {2, {{0, nan}, {1, 0}}, true, {{0, 1}}},   // a missing cell is no flow; the one back is
      {2, {{nan, nan}, {nan, nan}}, false, {}},  // nothing present: no chart
  };
  for (const Row& r : rows) {
    const auto L = layout_chord(r.labels, r.m, 2.0);
    ASSERT_EQ(L.has_value(), r.made);
    if (L) {
      EXPECT_EQ(L->ribbons, r.ribbons);
    }
  }
  // One self-flow: the group runs from the top over the circle less one gap.
  const auto one = layout_chord(1, std::vector<std::vector<double>>{{4}}, 2.0);
  ASSERT_TRUE(one);
  EXPECT_DOUBLE_EQ(one->groups[0].start, -1.5707963267948966);
  EXPECT_DOUBLE_EQ(one->groups[0].end - one->groups[0].start, 6.283185307179586 - 2.0 * 3.141592653589793 / 180);
}

// Group arcs of n groups with positive flows (the first row far heavier):
// every arc runs forward and none overlaps the next, up to the cap of groups.
// The 2-degree gap holds while n of them take at most a quarter of the ring.
TEST(ChordLayout, ManyGroupsKeepForwardArcs) {
  const double pi = 3.141592653589793, two_deg = 2.0 * pi / 180;
  for (const std::size_t n : {10u, 45u, 46u, 180u, 181u, 500u, 1000u}) {
    std::vector<std::vector<double>> m(n, std::vector<double>(n));
    for (std::size_t i = 0; i < n; ++i)
      for (std::size_t j = 0; j < n; ++j) m[i][j] = (i == 0 ? 1e6 : 1.0) + double((i * 7 + j * 3) % 5);
    const auto L = layout_chord(n, m, 2.0);
    ASSERT_TRUE(L) << n;
    const double gap = L->groups[1].start - L->groups[0].end;
    if (n <= 45) EXPECT_NEAR(gap, two_deg, 1e-12) << n;
    else EXPECT_NEAR(gap * double(n), pi / 2, 1e-9) << n;
    for (std::size_t k = 0; k < n; ++k) {
      const ChordArc& g = L->groups[k];
      EXPECT_GT(g.end - g.start, 0.0) << n << " group " << k;
      const double next = k + 1 < n ? L->groups[k + 1].start : L->groups[0].start + 2 * pi;
      EXPECT_LT(g.end, next) << n << " group " << k;
    }
  }
}
