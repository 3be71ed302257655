#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "services/plot/statistical/_3d/kde3d.hpp"
#include "services/plot/statistical/_3d/points3d.hpp"

using namespace korv::plot::stat3d;
using Texts = std::vector<std::string>;
using Nums = std::vector<double>;

namespace {
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
}

TEST(DensityGroups, FirstAppearanceOrder) {
  const Texts names{"a", "b", "a", "", "B"};
  const Nums values{1, 2, 3, 4};
  const auto g = group_values_by_name(names, values);
  ASSERT_EQ(g.size(), 3u);
  EXPECT_EQ(g[0].name, "a");
  EXPECT_EQ(g[0].values, (Nums{1, 3}));
  EXPECT_EQ(g[1].values, (Nums{2}));
  EXPECT_EQ(g[2].name, "");
  EXPECT_TRUE(group_values_by_name(names, {}).empty());
}

TEST(DensityCurves, BandwidthAndGrid) {
  struct Case {
    Nums values;
    double bandwidth;
  } cases[] = {
      {{0}, 1.0},
      {{0, 10}, 1.06 * std::sqrt(50.0) * std::pow(2.0, -0.2)},
      {{3, 3, 3}, 0.0},
  };
  for (const Case& c : cases) EXPECT_NEAR(density_bandwidth(c.values), c.bandwidth, 1e-12);
  EXPECT_NEAR(density_bandwidth(Nums{0, 10}), 6.525065, 1e-6);

  std::vector<ValueGroup> one{{"Series", {0}}};
  DensityPoints p = density_curves_3d(one, 120);
  ASSERT_EQ(p.x.size(), 120u);
  EXPECT_DOUBLE_EQ(p.x.front(), -0.12);
  EXPECT_NEAR(p.x.back(), 0.12, 1e-15);
  EXPECT_NEAR(p.z.front(), 0.3989422804014327 * std::exp(-0.0072), 1e-15);
  EXPECT_NEAR(p.z.front(), 0.396080, 1e-6);

  std::vector<ValueGroup> two{{"a", {0, 10}}, {"b", {3, 3}}};
  p = density_curves_3d(two, 120);
  ASSERT_EQ(p.x.size(), 240u);
  EXPECT_DOUBLE_EQ(p.x[0], -1.2);
  EXPECT_NEAR(p.x[1] - p.x[0], 12.4 / 119, 1e-12);
  EXPECT_EQ(p.y[119], 0);
  EXPECT_EQ(p.y[120], 1);
  EXPECT_EQ(p.c[239], 1);
  for (std::size_t k = 120; k < 240; ++k) EXPECT_EQ(p.z[k], 0);  // equal values: zero bandwidth
}

// NaN values are skipped in the range; a group that holds one draws flat;
// with nothing finite the grid sits around 0 instead of running to infinity.
TEST(DensityCurves, NonFiniteValues) {
  std::vector<ValueGroup> g{{"a", {0, 10}}, {"b", {1, kNaN}}};
  DensityPoints p = density_curves_3d(g, 80);
  EXPECT_DOUBLE_EQ(p.x[0], -1.2);
  for (std::size_t k = 80; k < 160; ++k) EXPECT_EQ(p.z[k], 0);
  std::vector<ValueGroup> nan_only{{"a", {kNaN, kNaN}}};
  p = density_curves_3d(nan_only, 100);
  for (std::size_t k = 0; k < p.x.size(); ++k) {
    EXPECT_TRUE(std::isfinite(p.x[k]));
    EXPECT_EQ(p.z[k], 0);
  }
  EXPECT_DOUBLE_EQ(p.x.front(), -0.12);
}

TEST(HeatmapPoints, LabelsCutTheCells) {
  const std::vector<Nums> m{{1, 2, 3}, {4, 5, 6}};
  // The page names cell i rows[Y[i]] + "/" + cols[X[i]].
  const auto names = [](const Points3D& q) {
    Texts t;
    for (std::size_t i = 0; i < q.x.size(); ++i)
      t.push_back(q.rows[static_cast<std::size_t>(q.y[i])] + "/" + q.cols[static_cast<std::size_t>(q.x[i])]);
    return t;
  };
  const Texts ab{"a", "b"}, rs{"r", "s"}, xyz{"x", "y", "z"};
  Points3D p = heatmap_points(m, ab, ab);
  EXPECT_EQ(names(p), (Texts{"a/a", "a/b", "b/a", "b/b"}));
  EXPECT_TRUE(p.cl.empty());  // each name is written once, not per cell
  EXPECT_EQ(p.z, (Nums{1, 2, 4, 5}));
  EXPECT_EQ(p.x, (Nums{0, 1, 0, 1}));
  EXPECT_EQ(p.c, (Nums{0, 1, 2, 3}));  // each cell names itself in its tooltip
  const std::vector<Nums> ragged{{1}, {2, 3, 4}};
  p = heatmap_points(ragged, rs, xyz);
  EXPECT_EQ(names(p), (Texts{"r/x", "s/x", "s/y", "s/z"}));
  EXPECT_EQ(p.cols.size(), 3u);
  EXPECT_TRUE(heatmap_points(m, {}, Texts{"a"}).x.empty());
}

TEST(RadarPoints, OwnMaximumAndLayers) {
  const std::vector<Nums> s{{1, 2}, {4, 8}, {-1, -2, 0}};
  Points3D p = radar_points(s, Texts{"a", "b", "c"}, 3);
  ASSERT_EQ(p.x.size(), 7u);
  EXPECT_DOUBLE_EQ(p.x[0], 0.5);
  EXPECT_NEAR(p.x[1], std::cos(6.283185307179586 / 3), 1e-15);
  EXPECT_NEAR(p.z[1], std::sin(6.283185307179586 / 3), 1e-15);
  EXPECT_DOUBLE_EQ(p.x[2], 0.5);
  EXPECT_EQ(p.y[3], 1);
  EXPECT_DOUBLE_EQ(p.x[4], -1e9);  // no positive value: divided by 1e-9
  EXPECT_EQ(radar_points(s, Texts{"a", "b"}, 3).x.size(), 4u);
}

TEST(RadarScript, GapClampedAndHeightMark) {
  struct Case {
    double gap;
    const char* prefix;
  } cases[] = {{2.5, "var RG=1.0000;"}, {-1, "var RG=0.0000;"}, {0.25, "var RG=0.2500;"}, {kNaN, "var RG=1.0000;"}};
  for (const Case& c : cases) EXPECT_EQ(radar_script(c.gap).rfind(c.prefix, 0), 0u) << c.prefix;
  EXPECT_NE(radar_script(1).find("document.getElementById(cid)"), std::string::npos);
  std::string page = "<html><body><div></div><body></html>";
  mark_radar_height(page, 560);
  EXPECT_EQ(page, "<html><body><div height=\"620\" style=\"display:none\"></div><div></div><body></html>");
  std::string empty;
  mark_radar_height(empty, 560);
  EXPECT_TRUE(empty.empty());
}

TEST(BubbleScales, NormalisedAndWritten) {
  struct Case {
    Nums sizes;
    const char* script;
  } cases[] = {
      {{1, 2, 3}, "var S=[0.000,0.500,1.000];"},
      {{5, 5}, "var S=[0.000,0.000];"},
      {{}, "var S=[];"},
      {{2, kNaN, 4}, "var S=[0.000,0.000,1.000];"},
  };
  for (const Case& c : cases) EXPECT_EQ(bubble_script(bubble_scales(c.sizes)), c.script);
}

TEST(DumbbellPoints, ShortestOfThree) {
  const Points3D p = dumbbell_points(Texts{"a", "b", "c", "d", "e"}, Nums{1, 2, 3}, Nums{4, 5, 6, 7});
  EXPECT_EQ(p.x, (Nums{1, 2, 3}));
  EXPECT_EQ(p.z, (Nums{4, 5, 6}));
  EXPECT_EQ(p.y, (Nums{0, 1, 2}));
  EXPECT_TRUE(dumbbell_points({}, Nums{1}, Nums{2}).x.empty());
}

TEST(SunburstPoints, RingsInOnePass) {
  struct Case {
    Texts labels, parents;
    Nums rings;
  } cases[] = {
      {{"A", "B", "C", "D"}, {"", "A", "B", "X"}, {1, 2, 3, 1}},
      {{"B", "A"}, {"A", ""}, {1, 1}},
      {{"A", "A", "B"}, {"", "A", "A"}, {1, 2, 3}},
      {{"", "B"}, {"", ""}, {1, 2}},
  };
  for (const Case& c : cases) {
    const Nums values(c.labels.size(), 1.0);
    const Points3D p = sunburst_points(c.labels, c.parents, values);
    EXPECT_EQ(p.y, c.rings);
    EXPECT_EQ(p.cl, c.labels);
  }
  EXPECT_EQ(sunburst_points(Texts{"a", "b", "c", "d"}, Texts{"", "", "", ""}, Nums{1, 2, 3}).x.size(), 3u);
}

TEST(SharePoints, SortWordsAndCuts) {
  struct Case {
    const char* sort;
    Texts labels;
    Nums values;
    Nums z;
    Texts cl;
  } cases[] = {
      {"none", {"a", "b", "c", "d"}, {1, 3, 2}, {1, 3, 2}, {"a", "b", "c"}},
      {"desc", {"a", "b", "c"}, {1, 3, 2}, {3, 2, 1}, {"b", "c", "a"}},
      {"alpha_desc", {"a", "c", "b"}, {1, 2, 3}, {2, 3, 1}, {"c", "b", "a"}},
      {"sideways", {"a", "b", "c"}, {1, 2}, {1, 2}, {"a", "b"}},
  };
  for (const Case& c : cases) {
    const Points3D p = share_points(c.labels, c.values, c.sort);
    EXPECT_EQ(p.z, c.z) << c.sort;
    EXPECT_EQ(p.cl, c.cl) << c.sort;
    EXPECT_EQ(p.c.size(), p.z.size());
  }
}

TEST(CandleAndStack, Flattening) {
  const Nums five{1, 2, 3, 4, 5};
  Points3D p = candle_points(Texts{"a", "b", "c"}, five, Nums{6, 7, 8, 9, 9}, Nums{0, 0, 0, 0, 0}, five);
  ASSERT_EQ(p.x.size(), 12u);
  EXPECT_EQ(Nums(p.x.begin(), p.x.begin() + 4), (Nums{1, 6, 0, 1}));
  EXPECT_EQ(Nums(p.y.begin() + 4, p.y.begin() + 8), (Nums{1, 1, 1, 1}));
  EXPECT_TRUE(candle_points(Texts{"a"}, five, five, five, {}).x.empty());

  const std::vector<Nums> series{{1, 2}, {3, 4, 5, 6}};
  p = stacked_points(3, series);
  EXPECT_EQ(p.x, (Nums{0, 0, 1, 1, 2, 2}));
  EXPECT_EQ(p.y, (Nums{0, 1, 0, 1, 0, 1}));
  EXPECT_EQ(p.z, (Nums{1, 3, 2, 4, 0, 5}));
  EXPECT_EQ(p.c, p.y);
  // Categories times series beyond the page bound: categories are cut.
  const std::vector<Nums> wide(1000);
  EXPECT_EQ(stacked_points(5000, wide).x.size(), kMaxStackedPoints);
}
