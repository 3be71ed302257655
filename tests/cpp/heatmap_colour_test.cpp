/*
 * Pins three separate parts of the heatmap with small tables: the colour of a cell from its
 * position on a 0 to 1 scale, the pixel edges of weighted rows or columns, and the leaf order with
 * merge heights from clustering. The parts share no state, and each test stands alone.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "services/plot/statistical/heatmap/heatmap_record.hpp"

using namespace korv::plot;

namespace {

TEST(HeatmapCellColor, RulesInOrder) {
  HeatmapSpec s;
  struct Case {
    double t;
    std::uint32_t want;
  } gradient[] = {{0, 0x636efa}, {0.25, 0xaeb4fb}, {0.5, 0xfafbfc}, {0.75, 0xf79dad}, {1, 0xf43f5e}};
  for (const Case& c : gradient) EXPECT_EQ(heatmap_cell_color(c.t, s), c.want) << c.t;
  EXPECT_EQ(heatmap_cell_color(std::numeric_limits<double>::quiet_NaN(), s), 0u);

  const std::vector<std::uint32_t> pal{0x111111, 0x222222, 0x333333};
  s.palette = pal;
  s.discrete_steps = 4;
  // Four steps over three colours wrap round: 0.99 falls in step 3, and 3 mod 3 is colour 0. 1.0
  // is held to step 3 as well; as step 4 it would give the second colour. NaN takes step 0.
  EXPECT_EQ(heatmap_cell_color(0.99, s), 0x111111u);
  EXPECT_EQ(heatmap_cell_color(1.0, s), 0x111111u);
  EXPECT_EQ(heatmap_cell_color(0.3, s), 0x222222u);
  EXPECT_EQ(heatmap_cell_color(std::numeric_limits<double>::quiet_NaN(), s), 0x111111u);

  HeatmapSpec b;
  b.discrete_steps = 5;
  b.viridis = true;
  // The steps are spread over the whole scale: 0.5 is step 2 of 0 to 4, sampled at 2/4, and 0.99
  // is step 4, the very end.
  EXPECT_EQ(heatmap_cell_color(0.5, b), 0x21908cu);
  EXPECT_EQ(heatmap_cell_color(0.99, b), 0xfde725u);
  EXPECT_EQ(heatmap_cell_color(0.1, b), 0x440154u);

  HeatmapSpec d;
  d.diverging = true;
  EXPECT_EQ(heatmap_cell_color(0, d), 0x67001fu);
  EXPECT_EQ(heatmap_cell_color(1, d), 0x053061u);
  // A named scale wins over the diverging default.
  d.colorscale = "reds";
  EXPECT_EQ(heatmap_cell_color(1, d), 0x67000du);
}

TEST(WeightedCellPositions, Edges) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    std::vector<double> w;
    std::int32_t total;
    std::vector<std::int32_t> want;
  } cases[] = {
      {{1, 2, 1}, 400, {0, 100, 300, 400}}, {{1, 1, 1}, 100, {0, 33, 67, 100}},
      {{1, nan, -2, 1}, 10, {0, 4, 6, 6, 10}},  // a missing weight is the mean of the present ones (2/3)
      {{nan, nan}, 10, {0, 5, 10}}, {{0, 0}, 50, {0, 0, 0}}, {{1, 3}, 2, {0, 1, 2}}, {{}, 10, {0}},
  };
  for (const Case& c : cases) EXPECT_EQ(weighted_cell_positions(c.w, c.total), c.want);
}

TEST(ClusterLeafOrder, MergeOrderSegmentsAndHeights) {
  const std::vector<std::vector<double>> v{{0, 0}, {0, 1}, {5, 5}};
  const ClusterResult r = cluster_leaf_order(v, 3);
  EXPECT_EQ(r.order, (std::vector<std::size_t>{2, 0, 1}));
  ASSERT_EQ(r.merges.size(), 2u);
  // Positions are places in the final order, not input indices. Items 0 and 1 merge first at
  // places 1 and 2, so the next merge joins their middle, 1.5, at height 1.
  EXPECT_DOUBLE_EQ(r.merges[0].left_pos, 1);
  EXPECT_DOUBLE_EQ(r.merges[0].right_pos, 2);
  EXPECT_DOUBLE_EQ(r.merges[0].merge_height, 1);
  EXPECT_DOUBLE_EQ(r.merges[1].left_pos, 0);
  EXPECT_DOUBLE_EQ(r.merges[1].right_pos, 1.5);
  EXPECT_DOUBLE_EQ(r.merges[1].left_height, 0);
  EXPECT_DOUBLE_EQ(r.merges[1].right_height, 1);
  EXPECT_DOUBLE_EQ(r.max_height, r.merges[1].merge_height);

  const ClusterResult one = cluster_leaf_order(std::vector<std::vector<double>>{{1}}, 1);
  EXPECT_EQ(one.order, (std::vector<std::size_t>{0}));
  EXPECT_TRUE(one.merges.empty());
  // The height has a floor of 1e-9, so dividing by it is possible with a single leaf or identical
  // rows.
  EXPECT_DOUBLE_EQ(one.max_height, 1e-9);

  const std::vector<std::vector<double>> same{{1, 1}, {1, 1}, {1, 1}};
  const ClusterResult s = cluster_leaf_order(same, 3);
  EXPECT_DOUBLE_EQ(s.max_height, 1e-9);
  EXPECT_EQ(s.order, (std::vector<std::size_t>{2, 0, 1}));
}

}  // namespace
