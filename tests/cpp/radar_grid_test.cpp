/*
 * Checks the helpers behind radar charts: layout, value scaling, the SVG text of rings, spokes and
 * vertices, band labels, legend rows and the variant catalogue. The vertex tests build a geometry
 * with geo(), turn series values into points with radar_series_points and compare the text that
 * write_points appends. Coordinates are matched as two-decimal strings, so a small shift in layout
 * or rounding fails a test. The writers append to the string they get, so leftovers from one check
 * would show up in the next.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "services/plot/statistical/radar/common/radar_grid.hpp"
#include "services/plot/statistical/radar/radar_record.hpp"
#include "svg_wellformed.hpp"

namespace {

using namespace korv::plot;

// The maximum is set after the layout and is independent of the data: 85 lies above the example's
// largest value, 80, so no example vertex reaches the rim. The radius comes out as 216 for this
// canvas.
RadarGeometry geo(std::uint64_t axes, double max_value = 85.0) {
  RadarGeometry g = radar_layout(700, 560, 140, 0, axes, 4);
  g.max_value = max_value;
  return g;
}

std::vector<RadarSeries> example() {
  return {{"A low", {55, 45, 50, 25, 50}}, {"A high", {80, 70, 75, 45, 78}}};
}

TEST(RadarGrid, LayoutOfTheWorkedExample) {
  const RadarGeometry g = geo(5);
  EXPECT_EQ(g.cx, 280.0);
  EXPECT_EQ(g.cy, 280.0);
  EXPECT_EQ(g.radius, 216.0);
  const RadarGeometry one = radar_layout(700, 560, 20, 34, 5, 1);
  EXPECT_EQ(one.cx, 340.0);
  EXPECT_EQ(one.cy, 297.0);
  // The canvas is narrower than the 140 taken off its width. The radius stops at 20 instead of
  // going negative, while cx still follows (10 - 140) / 2 = -65.
  EXPECT_EQ(radar_layout(10, 10, 140, 0, 3, 2).radius, 20.0);
  EXPECT_EQ(radar_layout(10, 10, 140, 0, 3, 2).cx, -65.0);
}

TEST(RadarGrid, ScaleMaximumSkipsNaNAndStartsAtOne) {
  EXPECT_EQ(radar_scale_max(example()), 80.0);
  // The search starts from 1, so negative or missing values cannot bring the maximum below it.
  EXPECT_EQ(radar_scale_max({{"", {-3, std::nan("")}}}), 1.0);
  EXPECT_EQ(radar_scale_max({}), 1.0);
  // An infinity is a missing value, not a maximum.
  EXPECT_EQ(radar_scale_max({{"", {1, std::numeric_limits<double>::infinity()}}}), 1.0);
}

TEST(RadarGrid, SeriesPointsOfTheWorkedExample) {
  std::string svg;
  // Axis 0 points straight up, so its vertex shows the scaling alone: 55 / 85 * 216 = 139.76, and
  // 280 - 139.76 = 140.24.
  write_points(svg, radar_series_points(example(), 0, geo(5)));
  EXPECT_EQ(svg, "280.00,140.24 388.76,244.66 354.68,382.79 242.66,331.40 159.16,240.74");
  svg.clear();
  write_points(svg, radar_series_points(example(), 1, geo(5)));
  EXPECT_EQ(svg.substr(0, 12), "280.00,76.71");
}

struct PointCase {
  double value;
  const char* point;
};

TEST(RadarGrid, ValueRuleTable) {
  const PointCase cases[] = {
      {-5, "280.00,280.00"},
      {0, "280.00,280.00"},
      {170, "280.00,64.00"},  // twice the maximum: on the rim
      {85, "280.00,64.00"},
      {42.5, "280.00,172.00"},
  };
  // Values are clamped to 0..85 before scaling: -5 lands on the centre, 170 on the rim at 280 -
  // 216 = 64, and 42.5 halfway at 280 - 108 = 172.
  for (const PointCase& c : cases) {
    std::string svg;
    write_points(svg, radar_series_points({{"", {c.value}}}, 0, geo(3)));
    // The axes past the list's end have no value and no vertex.
    EXPECT_EQ(svg, c.point) << c.value;
  }
}

TEST(RadarGrid, MissingValuesHaveNoVertex) {
  const double inf = std::numeric_limits<double>::infinity();
  for (double missing : {std::nan(""), inf, -inf}) {
    std::string svg;
    // Axis 0 is missing and the two past the list's end have no value: no vertex at all.
    write_points(svg, radar_series_points({{"", {missing}}}, 0, geo(3)));
    EXPECT_EQ(svg, "") << missing;
  }
  std::string svg;
  // A gap in the middle drops only its own vertex. Two points remain, hence a single separating
  // space.
  write_points(svg, radar_series_points({{"", {85, inf, 85}}}, 0, geo(3)));
  EXPECT_EQ(std::count(svg.begin(), svg.end(), ' '), 1);
}

TEST(RadarGrid, PolygonAndDots) {
  std::string svg;
  // The tag is left open after the points, so the caller can still append attributes such as fill
  // and stroke.
  write_polygon_points(svg, {});
  EXPECT_EQ(svg, "<polygon points=\"\"");
  svg.clear();
  write_polygon_points(svg, {{1.0, -0.001}, {350.0, 2.5}});
  EXPECT_EQ(svg, "<polygon points=\"1.00,-0.00 350.00,2.50\"");
  svg.clear();
  // No vertices write nothing, so the string is still empty for the exact comparison after the
  // next call.
  write_vertex_dots(svg, {}, "636efa", 3.5);
  EXPECT_EQ(svg, "");
  write_vertex_dots(svg, {{1, 2}, {3, 4}}, "636efa", 3.5);
  EXPECT_EQ(svg,
            "<circle cx=\"1.00\" cy=\"2.00\" r=\"3.50\" fill=\"#636efa\"/>"
            "<circle cx=\"3.00\" cy=\"4.00\" r=\"3.50\" fill=\"#636efa\"/>");
}

TEST(RadarGrid, FourAxesFrameIsExact) {
  std::string svg = "<svg>";
  const std::vector<std::string> axes{"N", "E", "S", "W<&"};
  // With a maximum of 100 the first ring stands for 20, at 216 / 5 = 43.2 from the centre: its top
  // is 280 - 43.2 = 236.80, and its label sits 2 higher and 4 to the right.
  write_radar_grid(svg, axes, geo(4, 100));
  svg += "</svg>";
  EXPECT_TRUE(korv_test::well_formed(svg));
  EXPECT_NE(svg.find("<polygon points=\"280.00,236.80 323.20,280.00 280.00,323.20 236.80,280.00\" fill=\"none\" "
                     "stroke=\"#e2e8f0\" stroke-width=\"0.9\" class=\"zk-gl\"/><text x=\"284.00\" y=\"234.80\" "
                     "font-family=\"-apple-system,Arial,sans-serif\" font-size=\"9\" fill=\"#6b7280\">20</text>"),
            std::string::npos);
  EXPECT_NE(svg.find("<line x1=\"280.00\" y1=\"280.00\" x2=\"280.00\" y2=\"64.00\" stroke=\"#6b7280\" "
                     "stroke-width=\"0.8\" class=\"zk-ax-y\"/><text x=\"280.00\" y=\"36.00\" text-anchor=\"middle\" "
                     "font-family=\"-apple-system,Arial,sans-serif\" font-size=\"11\" font-weight=\"600\" "
                     "fill=\"#374151\">N</text>"),
            std::string::npos);
  // Side labels are anchored away from the chart, top and bottom ones in the middle. The expected
  // heights fit a distance of 248 from the centre plus 4 down: 36 at the top, 532 at the bottom,
  // 284 at the side.
  EXPECT_NE(svg.find("text-anchor=\"start\""), std::string::npos);
  EXPECT_NE(svg.find("y=\"532.00\" text-anchor=\"middle\""), std::string::npos);
  EXPECT_NE(svg.find("y=\"284.00\" text-anchor=\"end\""), std::string::npos);
  EXPECT_NE(svg.find(">W&lt;&amp;</text>"), std::string::npos);
}

TEST(RadarGrid, NoOrOneAxis) {
  std::string none;
  write_radar_grid(none, {}, geo(0));
  EXPECT_EQ(none.find("<line"), std::string::npos);
  EXPECT_NE(none.find("<polygon points=\"\""), std::string::npos);
  std::size_t labels = 0;
  // Ring labels are the texts of size 9, axis names being size 11. All five rings are written even
  // without axes, with empty polygons.
  for (std::size_t p = none.find("font-size=\"9\""); p != std::string::npos; p = none.find("font-size=\"9\"", p + 1))
    ++labels;
  EXPECT_EQ(labels, 5u);
  std::string one;
  write_radar_grid(one, {"x"}, geo(1));
  EXPECT_NE(one.find("x2=\"280.00\" y2=\"64.00\""), std::string::npos);
}

struct LabelCase {
  const char* name;
  const char* label;
};

TEST(RadarBand, LabelTable) {
  // Trailing spacing goes before the ending is looked for, but not again afterwards, so "A  low"
  // keeps one space. A repeated " low" is removed each time, yet the "_low" left in "x_low low"
  // stays.
  const LabelCase cases[] = {
      {"A low", "A"},        {"Temp_low", "Temp"}, {"MinLow", "Min"},   {"x_low low", "x_low"},
      {"a low low", "a"},    {"A  low", "A "},     {"Low", ""},         {"A_Low", "A_"},
      {"A high", "A high"},  {"B low\xe3\x80\x80", "B"}, {"C low\xc2\xa0\n", "C"}, {"D\xe2\x80\x8a", "D"},
      {"E\xe2\x80\xaf low", "E\xe2\x80\xaf"}, {"", ""}, {"\xe2\x80\x8b", "\xe2\x80\x8b"},
  };
  for (const LabelCase& c : cases) EXPECT_EQ(band_label(c.name), c.label) << c.name;
}

TEST(RadarLegend, RowsSaturateInsteadOfOverflowing) {
  // Rows are 24 apart: 236 + 3 * 24 = 308.
  EXPECT_EQ(radar_legend_y(10, 560, 4, 0), 236);
  EXPECT_EQ(radar_legend_y(10, 560, 4, 3), 308);
  // A short canvas starts its rows at the first argument, so row 1 is at 44 + 24 = 68.
  EXPECT_EQ(radar_legend_y(44, 100, 2, 1), 68);
  EXPECT_EQ(radar_legend_y(10, 2147483647, 0, std::numeric_limits<std::uint64_t>::max()), 2147483647);
}

TEST(RadarCatalog, FamilyRowIsRegistered) {
  const korv::ChartFamily* f = korv::find_chart_family("radar");
  // ASSERT stops the test here, since the lines below dereference the pointer; the size check
  // guards the indexing likewise.
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->default_variant(), "basic");
  const char* names[] = {"basic", "lines", "filled", "markers", "dashed", "stacked", "polar_bar", "band"};
  ASSERT_EQ(f->variants().size(), 8u);
  for (std::size_t i = 0; i < 8; ++i) EXPECT_EQ(f->variants()[i].name, names[i]);
  EXPECT_EQ(f->variants()[6].aliases.size(), 3u);
  EXPECT_EQ(f->variants()[6].aliases[2], "radial_bar");
}

TEST(RadarCatalog, WordsAndIndices) {
  EXPECT_EQ(radar_variants().size(), 8u);
  EXPECT_EQ(match_radar_variant("basic"), RADAR_BASIC);
  EXPECT_EQ(match_radar_variant("en_filled"), RADAR_FILLED);
  // Only a leading "en_" is dropped; what remains must match exactly, including case. Unknown
  // words fall back to the basic variant.
  EXPECT_EQ(match_radar_variant("fr_en_lines"), RADAR_BASIC);
  EXPECT_EQ(match_radar_variant("radial_bar"), RADAR_POLAR_BAR);
  EXPECT_EQ(match_radar_variant("minmax"), RADAR_BAND);
  EXPECT_EQ(match_radar_variant("Band"), RADAR_BASIC);
}

}  // namespace
