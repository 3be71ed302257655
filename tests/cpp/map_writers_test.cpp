/*
 * Compares the map writers' output with expected text: the colour ramp, the circle grids of the
 * bubble and choropleth renderers, the point list written for the globe, and the scene style
 * chosen for a word. Most expectations are exact strings, so a change in number formatting or
 * attribute order fails as surely as a wrong position. The globe checks run on a synthetic ring
 * whose coordinates give away which source points were kept, and read them back out of the script
 * text.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "services/plot/html/js_3d/page_3d.hpp"
#include "services/plot/map/_3d/globe_html.hpp"
#include "services/plot/map/bubble_map.hpp"
#include "services/plot/map/choropleth.hpp"

using namespace korv::plot;
using namespace korv::plot::map;

namespace {
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

TEST(MapWriters, Ramp) {
  struct Case {
    double t;
    Rgb want;
  };
  // Channels are truncated, not rounded: half of 255 is 127.5 and is written as 127. A NaN gives
  // black, a colour that none of the other positions here produces.
  const std::vector<Case> cases = {{0, {0, 0, 255}}, {0.25, {0, 127, 127}}, {0.5, {127, 255, 0}},
                                   {0.75, {255, 127, 0}}, {1, {255, 0, 0}}, {kNaN, {0, 0, 0}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.t);
    EXPECT_EQ(choropleth_ramp(c.t), c.want);
  }
}

TEST(MapWriters, TypeSvgRenderers) {
  const std::vector<std::string> two = {"#1f77b4", "#ff7f0e"};
  struct Case {
    const char* name;
    bool choropleth;
    std::vector<double> values;
    double ceiling;
    std::int32_t width, height;
    std::string want;
  };
  // The grid has 20 columns, so a width of 1080 gives cells of 54, and two colours alternate by
  // index. Bubble radii 3, 15 and 21 for 0, 50 and 100 are not linear, as the midpoint would be
  // 12. With a ceiling of 0.5 the divisor is 1, so 0.5 still gives 15 and not 21. Choropleth radii
  // are linear, 4 + 8 * value / ceiling, and are not capped: 200 over 100 gives 20, while the
  // colour stops at the red end.
  const std::vector<Case> cases = {
      {"bubble grid", false, {0, 50, 100}, 100, 1080, 580,
       "<circle cx=\"0\" cy=\"0\" r=\"3\" fill=\"#1f77b4\" fill-opacity=\"0.6\" stroke=\"#1f77b4\" stroke-width=\"1\" class=\"interactive-point\" data-index=\"0\"/>"
       "<circle cx=\"54\" cy=\"0\" r=\"15\" fill=\"#ff7f0e\" fill-opacity=\"0.6\" stroke=\"#ff7f0e\" stroke-width=\"1\" class=\"interactive-point\" data-index=\"1\"/>"
       "<circle cx=\"108\" cy=\"0\" r=\"21\" fill=\"#1f77b4\" fill-opacity=\"0.6\" stroke=\"#1f77b4\" stroke-width=\"1\" class=\"interactive-point\" data-index=\"2\"/>"},
      {"bubble ceiling below 1 divides by 1, a missing value has no circle", false, {0.5, kNaN}, 0.5, 1080, 580,
       "<circle cx=\"0\" cy=\"0\" r=\"15\" fill=\"#1f77b4\" fill-opacity=\"0.6\" stroke=\"#1f77b4\" stroke-width=\"1\" class=\"interactive-point\" data-index=\"0\"/>"},
      {"choropleth grid", true, {0, 50, 100}, 100, 1080, 580,
       "<circle cx=\"0\" cy=\"0\" r=\"4\" fill=\"rgb(0,0,255)\" fill-opacity=\"0.85\" stroke=\"white\" stroke-width=\"0.5\" class=\"interactive-point\" data-index=\"0\"/>"
       "<circle cx=\"54\" cy=\"0\" r=\"8\" fill=\"rgb(127,255,0)\" fill-opacity=\"0.85\" stroke=\"white\" stroke-width=\"0.5\" class=\"interactive-point\" data-index=\"1\"/>"
       "<circle cx=\"108\" cy=\"0\" r=\"12\" fill=\"rgb(255,0,0)\" fill-opacity=\"0.85\" stroke=\"white\" stroke-width=\"0.5\" class=\"interactive-point\" data-index=\"2\"/>"},
      {"choropleth above the ceiling, a missing value has no circle", true, {200, kNaN}, 100, 1080, 580,
       "<circle cx=\"0\" cy=\"0\" r=\"20\" fill=\"rgb(255,0,0)\" fill-opacity=\"0.85\" stroke=\"white\" stroke-width=\"0.5\" class=\"interactive-point\" data-index=\"0\"/>"},
      {"no values", true, {}, 100, 1080, 580, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string out;
    if (c.choropleth) choropleth_svg(out, c.values, two, 80, c.width, c.height, c.ceiling, true);
    else bubble_map_svg(out, c.values, two, 80, c.width, c.height, c.ceiling, true);
    EXPECT_EQ(out, c.want);
  }
  // Row 1, column 1 of the bubble grid; whole cells in the choropleth grid.
  std::vector<double> v(22, 0.0);
  std::string out;
  // Of 22 values the last has index 21, which is row 1, column 1: x 54, y 580 / 10 = 58, and the
  // second colour because 21 is odd.
  bubble_map_svg(out, v, two, 80, 1080, 580, 100, true);
  EXPECT_NE(out.find("<circle cx=\"54\" cy=\"58\" r=\"3\" fill=\"#ff7f0e\""), std::string::npos);
  // Kept as drawn: from the eleventh row on the circles lie at or past the bottom edge.
  out.clear();
  // Index 200 opens row 10 at y 10 * 58 = 580, and index 220 opens row 11 at 638, so 221 values
  // are the fewest that reach both.
  bubble_map_svg(out, std::vector<double>(221, 0.0), two, 80, 1080, 580, 100, true);
  EXPECT_NE(out.find("<circle cx=\"0\" cy=\"580\" r=\"3\" fill=\"#1f77b4\""), std::string::npos);
  EXPECT_NE(out.find("<circle cx=\"0\" cy=\"638\" r=\"3\""), std::string::npos);
  out.clear();
  // A width of 1090 tells the two grids apart: the cell is 54.5 wide, so column 2 lies at 109 for
  // bubbles, while the choropleth cuts the cell to 54 first and puts it at 108.
  bubble_map_svg(out, std::vector<double>{0, 0, 0}, two, 80, 1090, 580, 100, true);
  EXPECT_NE(out.find("cx=\"109\""), std::string::npos);
  out.clear();
  choropleth_svg(out, std::vector<double>{0, 0, 0}, two, 80, 1090, 580, 100, true);
  EXPECT_NE(out.find("cx=\"108\""), std::string::npos);
  out.clear();
  // An empty colour list draws nothing, as there is no colour to cycle through.
  bubble_map_svg(out, std::vector<double>{1}, {}, 80, 1090, 580, 100, true);
  EXPECT_EQ(out, "");
}

// A one-polygon country whose point i has x = i, so each written x tells which source point it
// came from.
CountryShape ring_of(std::size_t n) {
  Polygon p;
  for (std::size_t i = 0; i < n; ++i) p.push_back({static_cast<float>(i), 0.0f});
  return CountryShape{"AA", "", {p}};
}

// Reads back the x of every pair. It expects a single polygon, because it stops at the first "]]",
// and whole numbers.
std::vector<long> written_x(const std::string& js) {
  // var MAP=[[x,y,x,y...]];
  std::vector<long> xs;
  const std::size_t a = js.find("[[") + 2, b = js.find("]]");
  std::string body = js.substr(a, b - a);
  std::size_t i = 0;
  bool x = true;
  // Splits at the commas and flips x after each number, so every second one, the y, is skipped.
  while (i < body.size()) {
    const std::size_t j = body.find(',', i);
    const std::string num = body.substr(i, j == std::string::npos ? std::string::npos : j - i);
    if (x) xs.push_back(std::stol(num));
    x = !x;
    if (j == std::string::npos) break;
    i = j + 1;
  }
  return xs;
}

TEST(MapWriters, GlobeMapThinning) {
  struct Case {
    std::size_t n;
    std::size_t step;
    bool last_extra;
  };
  // The step grows from 1 to 2 past 30 points and from 2 to 3 past 80. The last point is written
  // even when the step misses it: 80 points with step 2 give 0, 2, ..., 78 and then 79, while 31
  // points reach 30 by themselves.
  const std::vector<Case> cases = {{30, 1, false}, {31, 2, false}, {80, 2, true}, {81, 3, true},
                                   {201, 5, false}, {202, 5, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.n);
    std::string js;
    const std::vector<CountryShape> one = {ring_of(c.n)};
    append_globe_map_script(js, one);
    std::vector<long> want_idx;
    for (std::size_t i = 0; i < c.n; ++i)
      if (i % c.step == 0 || i == c.n - 1) want_idx.push_back(static_cast<long>(i));
    // Checks the table itself: last_extra has to be true exactly when the last multiple of the
    // step falls short of the final index.
    EXPECT_EQ(want_idx.back() != static_cast<long>(((c.n - 1) / c.step) * c.step), c.last_extra);
    std::vector<long> got = written_x(js);
    ASSERT_EQ(got.size(), want_idx.size());
    // Coordinates are written as whole ten-thousandths of the map width; the same float arithmetic
    // is repeated here so that rounding agrees.
    for (std::size_t k = 0; k < got.size(); ++k)
      EXPECT_EQ(got[k], std::lround(static_cast<float>(want_idx[k]) / kMapWidth * 10000.0f));
  }
  std::string js;
  // The map's corners have to land exactly on 0 and 10000 on both axes, and the comparison also
  // fixes the script's format.
  const std::vector<CountryShape> corners = {
      CountryShape{"AA", "", {{{0, 0}, {kMapWidth, kMapHeight}, {0, kMapHeight}}}}};
  append_globe_map_script(js, corners);
  EXPECT_EQ(js, "var MAP=[[0,0,10000,10000,0,10000]];\n");
}

TEST(MapWriters, SceneWords) {
  struct Case {
    const char* word;
    const char* want;
  };
  // Several words share a style, a language prefix is dropped whether it ends in "_" or "-", and
  // unknown or empty words give "default".
  const std::vector<Case> cases = {{"terrain", "terrain"}, {"mountain", "terrain"}, {"dense", "terrain"},
                                   {"fr_tower", "tower"}, {"en-polar", "radial"}, {"amphitheater", "podium"},
                                   {"studio", "default"}, {"", "default"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.word);
    EXPECT_EQ(bar3d_style_of(c.word), c.want);
  }
}

}  // namespace
