/*
 * Checks hexagonal binning from the outline of one cell to the counts, and the named colour
 * scales. bin_hex_counts takes two coordinate lists, a grid size, a plot frame and data bounds,
 * and gives the cell radius, the ordered cells and the range of counts, or nothing for an empty
 * list. The frames start at 0, 0, so the tests vary just their size.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "services/plot/statistical/heatmap/colour_scales.hpp"
#include "services/plot/statistical/hexbin/hexbin_record.hpp"

using namespace korv::plot;

namespace {

PlotFrame frame(std::int32_t w, std::int32_t h) {
  PlotFrame f;
  f.left = 0;
  f.top = 0;
  f.plot_width = w;
  f.plot_height = h;
  return f;
}

TEST(HexagonPath, CornersRunClockwiseFromTheRight) {
  std::string s;
  write_hexagon_path(s, 100, 50, 10);
  // Corners are 60 degrees apart: 10 * cos 60 = 5 and 10 * sin 60 = 8.66. SVG's y grows downward,
  // so adding to y first makes the turn clockwise on screen.
  EXPECT_EQ(s, "M 110.00 50.00 L 105.00 58.66 L 95.00 58.66 L 90.00 50.00 L 95.00 41.34 L 105.00 41.34 Z");
  s.clear();
  write_hexagon_path(s, 0, 0, 1);
  EXPECT_EQ(s, "M 1.00 0.00 L 0.50 0.87 L -0.50 0.87 L -1.00 0.00 L -0.50 -0.87 L 0.50 -0.87 Z");
}

TEST(HexBinning, RadiusFloorAndGridSize) {
  struct Case {
    std::int32_t width;
    std::uint32_t g;
    // The radius is width / grid / 1.5, with the grid raised to at least 2 and the radius to at
    // least 2: 30 / 20 / 1.5 = 1 becomes 2.
    double r;
  } cases[] = {{100, 2, 100.0 / 2 / 1.5}, {100, 0, 100.0 / 2 / 1.5}, {100, 1, 100.0 / 2 / 1.5},
               {30, 20, 2.0}, {752, 20, 752.0 / 20 / 1.5}};
  const std::vector<double> x{1.0}, y{1.0};
  for (const Case& c : cases) {
    const auto b = bin_hex_counts(x, y, c.g, frame(c.width, 100), HexBounds{0, 2, 0, 2});
    ASSERT_TRUE(b);
    EXPECT_DOUBLE_EQ(b->r, c.r) << c.width << " " << c.g;
  }
}

TEST(HexBinning, CountsOrderAndShortLists) {
  // The lists differ in length, so three pairs are used and the two extra x values are ignored.
  // Two pairs are the same point, hence the largest count of 2.
  const std::vector<double> x{0, 0, 0, 10, 10}, y{0, 0, 10};
  const auto b = bin_hex_counts(x, y, 20, frame(300, 300), HexBounds{0, 10, 0, 10});
  ASSERT_TRUE(b);
  std::uint32_t total = 0;
  for (std::size_t i = 0; i < b->cells.size(); ++i) {
    total += b->cells[i].count;
    if (i) {
      // Cells come by row and then by column. The strict comparison also fails if one centre
      // appears twice.
      EXPECT_TRUE(b->cells[i - 1].cy < b->cells[i].cy ||
                  (b->cells[i - 1].cy == b->cells[i].cy && b->cells[i - 1].cx < b->cells[i].cx));
    }
  }
  EXPECT_EQ(total, 3u);
  EXPECT_EQ(b->max_count, 2u);
  EXPECT_EQ(b->min_count, 1u);
  EXPECT_FALSE(bin_hex_counts({}, y, 20, frame(300, 300), HexBounds{0, 10, 0, 10}));
}

TEST(HexBinning, APointMissingACoordinateIsBinnedNowhere) {
  const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
  // Of the four pairs just the third, (5, 5), has two finite coordinates.
  const std::vector<double> x{nan, 5, 5, inf}, y{1, nan, 5, 5};
  const auto b = bin_hex_counts(x, y, 20, frame(300, 300), HexBounds{0, 10, 0, 10});
  ASSERT_TRUE(b);
  ASSERT_EQ(b->cells.size(), 1u);
  EXPECT_EQ(b->cells[0].count, 1u);
  const HexBounds bounds = hex_bounds(x, y, x.size());
  // a constant column pads by a power of two near a twentieth of its size
  EXPECT_DOUBLE_EQ(bounds.x0, 5 - 0.25);
  EXPECT_DOUBLE_EQ(bounds.y1, 5 + 0.25);
}

TEST(ColourScales, StopsAndSampling) {
  struct Case {
    const char* name;
    double t;
    // Names match in any case, but a leading space or an unknown name falls back to viridis.
    // Positions outside 0 to 1 are held to the ends. A scale and its reverse agree at 0.5, so the
    // rows at 0.75 tell them apart.
    std::uint32_t want;
  } cases[] = {
      {"viridis", 0.5, 0x21908c}, {"blues", 0.5, 0x6baed6}, {"rdbu", 0.5, 0xf7f7f7}, {"rdbu_r", 0.5, 0xf7f7f7},
      {"viridis", 0.3, 0x365e8b}, {"blues", 0.3, 0xb6d4e9}, {"viridis", 0.75, 0x5dc863}, {"rdbu", 0.75, 0xe58368},
      {"rdbu_r", 0.75, 0x6bacd1}, {"Viridis", 0.5, 0x21908c}, {"BLUES", 0.5, 0x6baed6}, {"RdBu_r", 0.75, 0x6bacd1},
      {" rdbu_r", 0.5, 0x21908c}, {"jet", 0.5, 0x21908c}, {"plasma", -1, 0x0d0887}, {"plasma", 2, 0xf0f921},
      {"turbo", 1, 0x7a0403}, {"greens", 0, 0xf7fcf5}, {"reds", 1, 0x67000d}, {"magma", 0, 0x000004},
      {"inferno", 1, 0xfcffa4}, {"cividis", 1, 0xfee838},
  };
  for (const Case& c : cases) EXPECT_EQ(sample_colormap(c.name, c.t), c.want) << c.name << " " << c.t;
  EXPECT_EQ(sample_colormap("viridis", std::numeric_limits<double>::quiet_NaN()), 0u);
}

}  // namespace
