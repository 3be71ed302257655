#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "services/plot/statistical/sankey/common/flow_layout.hpp"
#include "services/plot/statistical/sunburst/common/sunburst_segments.hpp"

using namespace korv::plot;

namespace {
const double kInf = std::numeric_limits<double>::infinity();
const double kNaN = std::numeric_limits<double>::quiet_NaN();

FlowLayout lay(std::uint64_t n, std::vector<std::int32_t> s, std::vector<std::int32_t> t, std::vector<double> w,
               bool sorted = false, std::int32_t width = 884) {
  return layout_flow_nodes(n, s, t, w, 8, 40, width, 468, 18, 10, sorted);
}
}  // namespace

TEST(FlowRibbon, NumbersAndShape) {
  struct Row {
    double x0, y0, x1, y1, t0, t1;
    std::int32_t dx;
    const char* d;
  };
  const Row rows[] = {
      {10, 5, 100, 50, 3, 4, 20,
       "M30.00,5.00C65.00,5.00 65.00,50.00 100.00,50.00L100.00,54.00C65.00,54.00 65.00,8.00 30.00,8.00Z"},
      {0, -0.004, 0, 0.125, 1.005, 2.005, 0,
       "M0.00,-0.00C0.00,-0.00 0.00,0.13 0.00,0.13L0.00,2.13C0.00,2.13 0.00,1.00 0.00,1.00Z"},
      {kNaN, 0, 0, 0, 0, 0, 0,
       "M0.00,0.00C0.00,0.00 0.00,0.00 0.00,0.00L0.00,0.00C0.00,0.00 0.00,0.00 0.00,0.00Z"},
  };
  for (const Row& r : rows) {
    std::string o;
    write_flow_ribbon(o, r.x0, r.y0, r.x1, r.y1, r.t0, r.t1, r.dx);
    EXPECT_EQ(o, r.d);
  }
  std::string o;
  write_flow_ribbon(o, kInf, 0, 0, 0, 0, 0, 0);
  EXPECT_EQ(o.substr(0, 24), "M184467440737095516.15,0");
}

TEST(FlowLayout, ColumnsByLongestChain) {
  struct Row {
    std::uint64_t n;
    std::vector<std::int32_t> s, t;
    std::vector<std::uint64_t> col;
  };
  const Row rows[] = {
      {3, {0, 1, 0}, {1, 2, 2}, {0, 1, 2}},            // the longest chain wins
      {3, {-1, 0}, {0, 7}, {0, 0, 0}},                 // invalid ends are ignored
      {4, {3, 2, 1}, {2, 1, 0}, {3, 2, 1, 0}},         // chains against node order
      {0, {}, {}, {}},
      // Cycles end: the link that closes one does not push columns.
      {2, {0}, {0}, {0, 0}},                           // a self link
      {3, {0, 1, 2}, {1, 2, 0}, {0, 1, 2}},            // a ring of three
      {4, {0, 1, 1, 2}, {1, 0, 2, 3}, {0, 1, 2, 3}},   // a two-cycle with a tail
  };
  for (const Row& r : rows) {
    const FlowLayout L = lay(r.n, r.s, r.t, std::vector<double>(r.s.size(), 1.0));
    EXPECT_EQ(L.col, r.col);
    EXPECT_EQ(L.n_cols, r.n ? r.col.empty() ? 1 : *std::max_element(r.col.begin(), r.col.end()) + 1 : 1);
  }
}

TEST(FlowLayout, LongCycleAndChainStayBounded) {
  // A ring through 20,000 nodes and a chain as long: linear work, no deep recursion.
  const std::int32_t n = 20000;
  std::vector<std::int32_t> s, t;
  for (std::int32_t i = 0; i < n; ++i) {
    s.push_back(i);
    t.push_back((i + 1) % n);
  }
  const FlowLayout L = lay(n, s, t, std::vector<double>(s.size(), 1.0));
  EXPECT_EQ(L.n_cols, std::uint64_t(n));
  EXPECT_EQ(L.col[n - 1], std::uint64_t(n - 1));
}

TEST(FlowLayout, Steps) {
  struct Row {
    std::int32_t width;
    std::uint64_t cols;
    double last_x;
  };
  // Two columns with 80 to share: step 80; four with 101: step 33.
  for (const Row& r : {Row{98, 2, 88}, Row{119, 4, 107}}) {
    std::vector<std::int32_t> s, t;
    for (std::uint64_t c = 0; c + 1 < r.cols; ++c) {
      s.push_back(std::int32_t(c));
      t.push_back(std::int32_t(c + 1));
    }
    const FlowLayout L = lay(r.cols, s, t, std::vector<double>(s.size(), 1.0), false, r.width);
    EXPECT_EQ(L.x.back(), r.last_x);
  }
}

TEST(FlowLayout, SortedColumnsPutNaNLast) {
  // Node 1 has the larger value and goes first; a NaN value goes after numbers.
  const FlowLayout L = lay(4, {0, 1, 0, 1}, {2, 2, 3, 3}, {5, 15, 3, 2}, true);
  EXPECT_LT(L.y[1], L.y[0]);
  const FlowLayout N = lay(4, {0, 1, 2}, {3, 3, 3}, {kNaN, 1, 2}, true);
  EXPECT_LT(N.y[2], N.y[1]);
  EXPECT_LT(N.y[1], N.y[0]);
  const FlowLayout U = lay(4, {0, 1, 2}, {3, 3, 3}, {2, 2, 2}, true);
  EXPECT_LT(U.y[0], U.y[1]);
  EXPECT_LT(U.y[1], U.y[2]);
}

TEST(FlowLayout, NodesHoldTheFlowThroughThem) {
  struct Row {
    std::uint64_t n;
    std::vector<std::int32_t> s, t;
    std::vector<double> w, through;
  };
  const Row rows[] = {
      {3, {0, 1}, {1, 2}, {10, 10}, {10, 10, 10}},             // a chain passes 10 through each node
      {4, {0, 1, 2}, {2, 2, 3}, {6, 4, 7}, {6, 4, 10, 7}},     // more in than out: the inflow
      {4, {0, 1, 1}, {1, 2, 3}, {5, 4, 3}, {5, 7, 4, 3}},      // more out than in: the outflow
      {3, {0, 1}, {1, 2}, {1e-6, 1e-6}, {1e-6, 1e-6, 1e-6}},  // a flow below 1 is its own
      {3, {0}, {1}, {2}, {2, 2, 0}},                           // a node without links holds no flow
      {3, {0}, {1}, {1e-6}, {1e-6, 1e-6, 0}},                  // nor does it outgrow flows below 1
  };
  for (const Row& r : rows) {
    const FlowLayout L = lay(r.n, r.s, r.t, r.w);
    EXPECT_EQ(L.through, r.through);
    const double unit = L.h[0] / L.through[0];
    // (a node of no flow stands at the least height)
    for (std::size_t i = 0; i < r.n; ++i)
      EXPECT_NEAR(L.h[i], L.through[i] > 0.0 ? L.through[i] * unit : 4.0, 1e-9);
    for (std::size_t k = 0; k < r.s.size(); ++k)
      EXPECT_NEAR(flow_band_thickness(L, std::size_t(r.s[k]), std::size_t(r.t[k]), r.w[k]), r.w[k] * unit, 1e-9);
  }
  // Nodes raised to the least height: a band fits the thinner end.
  const FlowLayout R = lay(3, {0, 2}, {1, 1}, {1, 1000});
  EXPECT_EQ(R.h[0], 4.0);
  EXPECT_LE(flow_band_thickness(R, 0, 1, 1), 4.0);
  // A column of more nodes than their gaps leave room for: the one flow
  // still stands taller than the nodes of none, and the column fits.
  const FlowLayout C = lay(100, {0}, {1}, {1});
  double bottom = 0.0;
  for (std::size_t i = 0; i < 100; ++i) {
    if (i >= 2) {
      EXPECT_GT(C.h[0], C.h[i]) << i;
    }
    bottom = std::max(bottom, C.y[i] + C.h[i]);
  }
  EXPECT_LE(bottom, 40.0 + 468.0 + 1e-9);
  EXPECT_LE(flow_band_thickness(C, 0, 1, 1), C.h[0] + 1e-9);
}

TEST(SunburstSectorPath, WorkedExamples) {
  struct Row {
    double a0, a1;
    const char* d;
  };
  const Row rows[] = {
      {-1.5707963267948966, 0,
       "M 350.00 204.00 A 146 146 0 0 1 496.00 350.00 L 413.00 350.00 A 63 63 0 0 0 350.00 287.00 Z"},
      {0, 3.141592653589793,
       "M 496.00 350.00 A 146 146 0 0 1 204.00 350.00 L 287.00 350.00 A 63 63 0 0 0 413.00 350.00 Z"},
      {0, 3.2, "M 496.00 350.00 A 146 146 0 1 1 204.25 341.48 L 287.11 346.32 A 63 63 0 1 0 413.00 350.00 Z"},
  };
  for (const Row& r : rows) {
    std::string o;
    sunburst::write_sector_path(o, 350, 350, 63, 146, r.a0, r.a1);
    EXPECT_EQ(o, r.d);
  }
}
