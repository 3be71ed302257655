/*
 * Checks how chart data turns into the flat x, y, z and c lists that the 3D point charts draw, and
 * the small scripts that go with them. Inputs of unequal length are cut to what they have in
 * common, and missing values are skipped, zeroed or drawn flat depending on the chart. The later
 * tests cover data too dense for the page: thin slices are folded into one, heatmap cells are
 * averaged in blocks and candles are merged in runs. Expected numbers are small enough to follow
 * by hand, and no test depends on another having run.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "services/plot/statistical/_3d/kde3d.hpp"
#include "services/plot/statistical/_3d/frame3d.hpp"
#include "services/plot/statistical/_3d/points3d.hpp"

using namespace korv::plot::stat3d;
using Texts = std::vector<std::string>;
using Nums = std::vector<double>;

namespace {
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
}

// Five names meet four values, so "B" gets no value and no group. The empty string is a name like
// the others, and groups keep the order in which their names first appear.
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

// The bandwidth is 1.06 * sd * n^(-1/5), with the sample deviation: for 0 and 10 the variance is
// 50, which gives 6.525. A single value has no deviation and uses 1, while equal values give 0,
// which the curve has to handle without dividing by it.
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
  // The grid reaches 12 % of the value range past each end. One value has no range, so a width of
  // 1 stands in and the grid runs from -0.12 to 0.12.
  EXPECT_DOUBLE_EQ(p.x.front(), -0.12);
  EXPECT_NEAR(p.x.back(), 0.12, 1e-15);
  // This is the normal density at 0.12 with bandwidth 1: the exponent is -0.12 * 0.12 / 2 =
  // -0.0072.
  EXPECT_NEAR(p.z.front(), 0.3989422804014327 * std::exp(-0.0072), 1e-15);
  EXPECT_NEAR(p.z.front(), 0.396080, 1e-6);

  // Both groups share one grid over the range of all values, -1.2 to 11.2, so 120 points are 12.4
  // / 119 apart. Group "b" starts at point 120, and y and c hold the group's number.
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
  // The NaN does not widen or spoil the shared range, which still comes from 0 and 10, but group
  // "b" as a whole is drawn at height 0 although its other value is finite.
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

// The labels decide how much of the matrix is drawn: two column names cut the third column, so 3
// and 6 are missing from z.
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
  // A short row adds just the cells it has. The column names still number three, since the longer
  // row needs them.
  const std::vector<Nums> ragged{{1}, {2, 3, 4}};
  p = heatmap_points(ragged, rs, xyz);
  EXPECT_EQ(names(p), (Texts{"r/x", "s/x", "s/y", "s/z"}));
  EXPECT_EQ(p.cols.size(), 3u);
  // Without row names there is no row to draw, whatever the matrix holds.
  EXPECT_TRUE(heatmap_points(m, {}, Texts{"a"}).x.empty());
}

// Each series is divided by its own largest value, so 1, 2 and 4, 8 both become 0.5, 1. Value i of
// a series sits at angle i * 2 pi / 3 with x as the cosine and z as the sine, and y is the number
// of the series. The three series give 2 + 2 + 3 = 7 points.
TEST(RadarPoints, OwnMaximumAndLayers) {
  const std::vector<Nums> s{{1, 2}, {4, 8}, {-1, -2, 0}};
  Points3D p = radar_points(s, Texts{"a", "b", "c"}, 3);
  ASSERT_EQ(p.x.size(), 7u);
  EXPECT_DOUBLE_EQ(p.x[0], 0.5);
  EXPECT_NEAR(p.x[1], std::cos(6.283185307179586 / 3), 1e-15);
  EXPECT_NEAR(p.z[1], std::sin(6.283185307179586 / 3), 1e-15);
  EXPECT_DOUBLE_EQ(p.x[2], 0.5);
  EXPECT_EQ(p.y[3], 1);
  // Point 4 opens the third series, whose maximum is 0: -1 / 1e-9 at angle 0 gives -1e9.
  EXPECT_DOUBLE_EQ(p.x[4], -1e9);  // no positive value: divided by 1e-9
  // Two names admit two series, hence 2 + 2 points.
  EXPECT_EQ(radar_points(s, Texts{"a", "b"}, 3).x.size(), 4u);
}

// The gap is held between 0 and 1, and NaN counts as 1, so the script gets a number it can parse.
TEST(RadarScript, GapClampedAndHeightMark) {
  struct Case {
    double gap;
    const char* prefix;
  } cases[] = {{2.5, "var RG=1.0000;"}, {-1, "var RG=0.0000;"}, {0.25, "var RG=0.2500;"}, {kNaN, "var RG=1.0000;"}};
  for (const Case& c : cases) EXPECT_EQ(radar_script(c.gap).rfind(c.prefix, 0), 0u) << c.prefix;
  EXPECT_NE(radar_script(1).find("document.getElementById(cid)"), std::string::npos);
  // The page holds the body tag twice to show that the mark goes in once, right after the first.
  // Its height is the chart's 560 plus 60, and a page without the tag stays as it was.
  std::string page = "<html><body><div></div><body></html>";
  mark_radar_height(page, 560);
  EXPECT_EQ(page, "<html><body><div height=\"620\" style=\"display:none\"></div><div></div><body></html>");
  std::string empty;
  mark_radar_height(empty, 560);
  EXPECT_TRUE(empty.empty());
}

// Sizes are mapped linearly from smallest to largest onto 0 to 1, so 2 in 1, 2, 3 becomes 0.5.
// Equal sizes have no spread and become 0. NaN also becomes 0 but has no part in finding the
// smallest and largest, so 2 and 4 still map to 0 and 1.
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

// Five names, three starts and four ends give three rows. x takes the start, z the end and y the
// row number.
TEST(DumbbellPoints, ShortestOfThree) {
  const Points3D p = dumbbell_points(Texts{"a", "b", "c", "d", "e"}, Nums{1, 2, 3}, Nums{4, 5, 6, 7});
  EXPECT_EQ(p.x, (Nums{1, 2, 3}));
  EXPECT_EQ(p.z, (Nums{4, 5, 6}));
  EXPECT_EQ(p.y, (Nums{0, 1, 2}));
  EXPECT_TRUE(dumbbell_points({}, Nums{1}, Nums{2}).x.empty());
}

// A ring is the parent's ring plus one, looked up among the labels already read. A parent that is
// unknown or comes later therefore leaves its child in ring 1, as with "B" before "A". A repeated
// label replaces the earlier one: the second "A" is in ring 2, so "B" lands in ring 3. An empty
// parent means the root until an empty label has been read; after that it is found like any other,
// which puts "B" in ring 2.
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
  // Labels without a value are cut before sorting. "desc" orders by value and "alpha_desc" by
  // label, with the values moving along with their labels. An unknown word keeps the input order.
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

// Each candle becomes four points in the order open, high, low, close, with its number in y, so
// three labels give 12 points. If one of the four lists is empty, no candle is complete and
// nothing is drawn.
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
  // Points run category by category. The first series has no third value, so a 0 fills its place
  // and the pattern of x and y stays regular; the fourth value of the second series lies past the
  // three categories and is dropped.
  EXPECT_EQ(p.z, (Nums{1, 3, 2, 4, 0, 5}));
  EXPECT_EQ(p.c, p.y);
  // Categories times series beyond the page bound: categories are cut.
  const std::vector<Nums> wide(1000);
  EXPECT_EQ(stacked_points(5000, wide).x.size(), kMaxStackedPoints);
}

namespace {
// A 700 x 560 frame: the pie's rim is 2 pi 0.28 560 = 985.2 px, so a slice
// under 1/985 of the whole is narrower than a pixel.
Frame3D frame(std::int32_t w = 700, std::int32_t h = 560) {
  Frame3D f;
  f.width = w;
  f.height = h;
  return f;
}
Texts named(std::size_t n) {
  Texts t;
  for (std::size_t i = 0; i < n; ++i) t.push_back("s" + std::to_string(i));
  return t;
}
}  // namespace

TEST(ThinParts, PieSlicesUnderAPixelFoldIntoOneOfTheirSum) {
  // A slice of 1 in 1003 is under 1/985 and too thin at 560 px, but at 5000 px the rim is about
  // 8796 px and the same slice takes almost 9 px. Folding needs at least two thin slices, as
  // replacing a single one would save nothing.
  struct Case {
    const char* what;
    Nums values;
    std::int32_t side;
    Nums kept;           // the z of the slices drawn apart, in order
    std::size_t folded;  // 0: nothing folded
    double other;        // the folded slice's value
  } cases[] = {
      {"three thin slices", {1000, 1, 1, 1}, 560, {1000}, 3, 3},
      {"one thin slice stays its own", {1000, 1}, 560, {1000, 1}, 0, 0},
      {"every slice thin", Nums(2000, 1.0), 560, {}, 2000, 2000},
      {"a negative slice is no part", {-5, 1000, 1, 1}, 560, {-5, 1000}, 2, 2},
      {"a larger pie draws them apart", {1000, 1, 1, 1}, 5000, {1000, 1, 1, 1}, 0, 0},
      {"a missing value has no slice", {1000, kNaN, 1, 1}, 560, {1000}, 2, 2},
  };
  for (const Case& c : cases) {
    Points3D p = share_points(named(c.values.size()), c.values, "none");
    // Counted before folding, because the note reports how many slices there were, not how many
    // are left.
    const std::size_t slices = p.x.size();
    std::string script;
    fold_thin_parts(p, frame(c.side, c.side), 7, "pie3d", script);
    const Nums kept(p.z.begin(), p.z.end() - (c.folded ? 1 : 0));
    EXPECT_EQ(kept, c.kept) << c.what;
    if (!c.folded) {
      EXPECT_EQ(p.x.size(), slices) << c.what;
      EXPECT_EQ(script, "") << c.what;
      continue;
    }
    // the folded slice is drawn last, its value their sum, named and coloured as one
    EXPECT_DOUBLE_EQ(p.z.back(), c.other) << c.what;
    const std::string label = "Other (" + std::to_string(c.folded) + " slices)";
    EXPECT_EQ(p.cl.back(), label) << c.what;
    // The folded slice takes the first index after the input labels, and its name is appended
    // there. The kept slices can then still look up their own names. The count includes a missing
    // value, which has no slice but keeps its label.
    EXPECT_EQ(p.c.back(), static_cast<double>(c.values.size())) << c.what;
    EXPECT_EQ(p.cl.size(), c.values.size() + 1) << c.what;
    EXPECT_NE(script.find("var OI=" + std::to_string(c.values.size()) + ",OC='#9ca3af';"), std::string::npos) << script;
    EXPECT_NE(script.find("var NOTE='" + std::to_string(c.folded) + " of " + std::to_string(slices) +
                          " slices are narrower than a pixel and are drawn as one slice, \\'" + label + "\\' ("),
              std::string::npos)
        << script;
  }
}

TEST(ThinParts, SunburstSegmentsFoldRingByRing) {
  // ring 1: A and a thin B (alone: stays); ring 2: a1 and three thin children of A
  const Texts labels{"A", "B", "a1", "a2", "a3", "a4"};
  const Texts parents{"", "", "A", "A", "A", "A"};
  const Nums values{1000, 1, 500, 0.1, 0.1, 0.1};
  Points3D p = sunburst_points(labels, parents, values);
  std::string script;
  // Shares are taken within a ring. B is thin in ring 1 but alone there, so it stays. In ring 2
  // the three segments of 0.1 are each about 0.02 % of 500.3 and fold together to 0.3, which is
  // the 0.06 % in the note.
  fold_thin_parts(p, frame(), 13, "sunburst3d", script);
  EXPECT_EQ(p.z.size(), 4u);
  EXPECT_EQ(Nums(p.z.begin(), p.z.begin() + 3), (Nums{1000, 1, 500}));
  EXPECT_NEAR(p.z.back(), 0.3, 1e-15);
  EXPECT_EQ(p.y.back(), 2);  // in the ring of the segments it holds
  EXPECT_EQ(p.cl.back(), "Other (3 segments)");
  EXPECT_NE(script.find("(0.06% of its ring)"), std::string::npos) << script;
  EXPECT_NE(script.find("var OI=6,"), std::string::npos) << script;
}

// The missing value removes the point but not the label, so c keeps the input positions 0 and 2.
// Numbering the points 0 and 1 instead would name the last one "B".
TEST(SunburstPoints, LabelsStayIndexedPastAMissingValue) {
  const Points3D p = sunburst_points(Texts{"A", "B", "C"}, Texts{"", "", ""}, Nums{1, kNaN, 2});
  EXPECT_EQ(p.c, (Nums{0, 2}));
  // the page names point k by CL[C[k]]
  ASSERT_EQ(p.cl.size(), 3u);
  EXPECT_EQ(p.cl[static_cast<std::size_t>(p.c[1])], "C");
}

TEST(HeatmapBlocks, MeansOfTheirCellsNamedByTheirEnds) {
  // 4 rows x 6 columns, one row short and a block of missing cells
  const std::vector<Nums> m{{1, 2, 3, 4, kNaN, kNaN}, {5, 6, 7, 8, kNaN, kNaN}, {9, 10, 11, 12, 13, 14}, {15, 16}};
  const Texts rows{"r0", "r1", "r2", "r3"}, cols{"c0", "c1", "c2", "c3", "c4", "c5"};
  // 24 cells with at most 6 allowed call for blocks of 2 x 2, which makes 2 rows of 3 blocks.
  HeatmapBlocks b = heatmap_blocks(m, rows, cols, 6);
  EXPECT_EQ(b.kx, 2u);
  EXPECT_EQ(b.ky, 2u);
  EXPECT_EQ(b.row_names, (Texts{"r0 \xe2\x80\x93 r1", "r2 \xe2\x80\x93 r3"}));
  EXPECT_EQ(b.col_names, (Texts{"c0 \xe2\x80\x93 c1", "c2 \xe2\x80\x93 c3", "c4 \xe2\x80\x93 c5"}));
  // block (0, 2) holds no value: no column
  EXPECT_EQ(b.points.x, (Nums{0, 1, 0, 1, 2}));
  EXPECT_EQ(b.points.y, (Nums{0, 0, 1, 1, 1}));
  // Each mean covers just the cells that hold a value: block (0, 0) is (1 + 2 + 5 + 6) / 4 = 3.5,
  // while block (1, 1) has nothing in the short last row and is (11 + 12) / 2 = 11.5.
  EXPECT_EQ(b.points.z, (Nums{3.5, 5.5, 12.5, 11.5, 13.5}));
  EXPECT_EQ(b.points.c, (Nums{0, 1, 2, 3, 4}));
  // within `most` the cells are their own
  const HeatmapBlocks whole = heatmap_blocks(m, rows, cols, 24);
  EXPECT_EQ(whole.kx * whole.ky, 1u);
  EXPECT_EQ(whole.points.z, heatmap_points(m, rows, cols).z);
  EXPECT_EQ(whole.col_names.size(), 6u);
}

// Five candles with at most two allowed go into runs of three, the last run being shorter. A run
// opens with its first candle, closes with its last and takes the highest high and lowest low
// between them: d0 to d2 give 10, 30, 2, 13. The spike to 30 and the dip to 2 belong to different
// candles and both survive.
TEST(CandleRuns, RunsKeepTheWholeSpan) {
  const Texts labels{"d0", "d1", "d2", "d3", "d4"};
  const Nums open{10, 11, 12, 13, 14}, high{15, 30, 16, 17, 18}, low{9, 8, 2, 12, 11}, close{11, 12, 13, 14, 20};
  CandleRuns r = candle_runs(labels, open, high, low, close, 2);
  EXPECT_EQ(r.k, 3u);
  EXPECT_EQ(r.candles, 5u);
  EXPECT_EQ(r.points.x, (Nums{10, 30, 2, 13, 13, 18, 11, 20}));
  EXPECT_EQ(r.points.y, (Nums{0, 0, 0, 0, 1, 1, 1, 1}));
  EXPECT_EQ(r.points.c, r.points.y);
  EXPECT_EQ(r.names, (Texts{"d0 \xe2\x80\x93 d2", "d3 \xe2\x80\x93 d4"}));
  // within `most`: the candles themselves, each named by its own number
  r = candle_runs(labels, open, high, low, close, 5);
  EXPECT_EQ(r.k, 1u);
  EXPECT_EQ(r.points.x.size(), 20u);
  EXPECT_EQ(r.points.c, r.points.y);
  // Point 4 is the open of the second candle, since each candle takes four points.
  EXPECT_EQ(r.points.c[4], 1);
}
