/*
 * Draws the bubble and choropleth maps into a recording painter and checks the fills, texts and
 * bounds that come out, with no real drawing surface. Each case fills a drawing context with
 * labels, values and an optional hovered row, runs one of the two draw functions, then reads the
 * recorder's lists. Shapes arrive without a country code, so a fill is found by counting polygons
 * through the world map; this works only while each polygon is drawn as one path, in map order.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "services/plot/map/map_draw.hpp"
#include "services/plot/map/svg_parser.hpp"

using namespace korv::plot;
using namespace korv::plot::map;

namespace {

// Keeps only what the test compares; circles and lines are dropped, so bubble positions and sizes
// go unchecked here. closed_path reads the first point and therefore needs a path with at least
// one.
struct Recorder : ChartPainter {
  std::vector<std::uint32_t> rect_fills;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> shapes;  // fill, outline
  std::vector<PainterPoint> first_points;
  std::vector<std::string> texts;
  void fill_rect(float, float, float, float, std::uint32_t c) override { rect_fills.push_back(c); }
  void fill_circle(float, float, float, std::uint32_t) override {}
  void line(float, float, float, float, float, std::uint32_t) override {}
  void text(float, float, TextAnchor, float, std::uint32_t, std::string_view s) override { texts.emplace_back(s); }
  void closed_path(std::span<const PainterPoint> p, std::uint32_t fill, float, std::uint32_t outline) override {
    shapes.emplace_back(fill, outline);
    first_points.push_back(p[0]);
  }
};

// Fill of every shape of one country: the shapes come in map order, each
// country's polygons in turn.
std::uint32_t fill_of(const Recorder& r, const char* code) {
  // Index of the current country's first polygon in the recorded shapes. If the countries before
  // it have 3 and 2 polygons, its fill is at index 5. An unknown code gives 0.
  std::size_t at = 0;
  for (const CountryShape& c : WORLD_MAP()) {
    if (c.code == code) return r.shapes.at(at).first;
    at += c.polygons.size();
  }
  return 0;
}

struct Case {
  const char* name;
  bool choropleth;
  std::vector<std::string> labels;
  std::vector<double> values;
  // A row index, so 0 hovers the first row; nullopt means that nothing is hovered.
  std::optional<std::uint64_t> hovered;
  std::map<std::string, std::uint32_t> fills;
  std::vector<std::string> texts;
};

TEST(MapDraw, CountriesTexts) {
  const std::vector<Case> cases = {
      {"bubble colours rotate by label", false, {"FR", "de"}, {1, 2}, std::nullopt,
       {{"FR", rgba(0x63, 0x66, 0xf1, 180)}, {"DE", rgba(0xf4, 0x3f, 0x5e, 180)}, {"IT", rgba(21, 27, 35, 255)}},
       {"DE", "FR"}},
      {"bubble hovered country and its name", false, {"FR"}, {1}, 0, {{"FR", rgba(255, 220, 50, 255)}},
       {"FR", "France (FR)"}},
      {"choropleth ramp", true, {"FR", "Germany", "IT"}, {0, 5, 7.5}, std::nullopt,
       {{"FR", rgba(0, 0, 255)}, {"DE", rgba(127, 255, 0)}, {"IT", rgba(255, 127, 0)}, {"ES", rgba(26, 26, 46)}},
       {}},
      {"choropleth hovered shows name and value", true, {"FR", "DE"}, {42.4, 10}, 0,
       {{"FR", rgba(255, 220, 50, 255)}}, {"France: 42"}},
      {"choropleth label without value is black", true, {"FR", "DE"}, {3}, std::nullopt,
       {{"DE", rgba(0, 0, 0)}}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Recorder r;
    std::vector<std::uint64_t> visible;
    // Every row is visible, in input order.
    for (std::size_t i = 0; i < c.labels.size(); ++i) visible.push_back(i);
    ChartDrawContext ctx;
    ctx.painter = &r;
    ctx.labels = c.labels;
    ctx.values = c.values;
    ctx.visible = visible;
    ctx.hovered = c.hovered;
    ctx.min_x = 10;
    ctx.min_y = 20;
    ctx.max_x = 1010;
    ctx.max_y = 520;
    // Scales the choropleth ramp: 5 / 10 = 0.5 gives (127, 255, 0) and 7.5 / 10 = 0.75 gives (255,
    // 127, 0).
    ctx.ceiling = 10;
    if (c.choropleth) draw_choropleth(ctx);
    else draw_bubble_map(ctx);
    ASSERT_EQ(r.rect_fills.size(), 1u);
    for (const auto& [code, fill] : c.fills) EXPECT_EQ(fill_of(r, code.c_str()), fill) << code;
    EXPECT_EQ(r.texts, c.texts);
    // Only the first point of each shape is checked, against the left and bottom edges, with 0.01
    // of slack for float rounding.
    for (const PainterPoint& p : r.first_points) {
      EXPECT_GE(p.x, 10.0f - 0.01f);
      EXPECT_LE(p.y, 520.0f + 0.01f);
    }
  }
}

}  // namespace
