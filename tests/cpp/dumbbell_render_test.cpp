/*
 * Checks dumbbell charts from outside: the variant table, the word lookup and the text of rendered
 * pages. The rendering tests fill a DumbbellChart, pass it to render_dumbbell and search the
 * returned page for exact substrings, so a change of attribute order or number format fails them.
 * Chart ids come from a counter shared by the whole process, so the tests on ids compare with a
 * value taken just before.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "services/registry/chart_families.hpp"
#include "services/plot/html/hover/page.hpp"
#include "services/plot/statistical/dumbbell/dumbbell_record.hpp"
#include "svg_wellformed.hpp"

namespace {

using korv::plot::DumbbellChart;
using korv::plot::match_dumbbell_variant;
using korv::plot::render_dumbbell;

// Cuts from the first "<svg" to the last "</svg>", whose length is the 6. The page must hold an
// svg: on an empty page find gives npos and substr throws.
std::string svg_of(const std::string& page) {
  const auto a = page.find("<svg");
  const auto b = page.rfind("</svg>");
  return page.substr(a, b + 6 - a);
}

// Moves on by one character after a hit, so overlapping hits count: "aa" is found twice in "aaa".
std::size_t count(const std::string& s, const std::string& part) {
  std::size_t n = 0;
  for (auto at = s.find(part); at != std::string::npos; at = s.find(part, at + 1)) ++n;
  return n;
}

// The second row falls from 35 to 30 while the others rise, and its label holds characters that
// markup must escape.
DumbbellChart three() {
  DumbbellChart c;
  c.labels = {"A", "B & <C>", "\xc3\xa9t\xc3\xa9"};
  c.start_values = {20, 35, 15};
  c.end_values = {60, 30, 38};
  return c;
}

TEST(DumbbellCatalog, FamilyRowHoldsSevenVariantsInOrder) {
  const korv::ChartFamily* f = korv::find_chart_family("dumbbell");
  ASSERT_NE(f, nullptr);
  const auto v = f->variants();
  const char* names[] = {"basic", "arrow", "delta", "barbell", "glow", "dotted", "ranked"};
  const char* aliases[][3] = {{"default", "classic", "dot"},       {"directional", "delta_arrow", "flow"},
                              {"change", "diff", "signed"},         {"thick", "weighted", "editorial"},
                              {"halo", "neon", "soft"},             {"dashed", "minimal", "thin"},
                              {"ranking", "ordered", "numbered"}};
  ASSERT_EQ(v.size(), 7u);
  for (std::size_t i = 0; i < 7; ++i) {
    EXPECT_EQ(v[i].name, names[i]);
    ASSERT_EQ(v[i].aliases.size(), 3u);
    for (std::size_t k = 0; k < 3; ++k) EXPECT_EQ(v[i].aliases[k], aliases[i][k]);
  }
  EXPECT_EQ(f->default_variant(), "basic");
}

// One "en_" or "fr-" prefix is dropped before a case-sensitive lookup, and a word without a match
// gives 0. So "en_arrow" gives 1, while "EN_arrow" and "en_en_glow" give 0.
TEST(DumbbellCatalog, WordsGiveTheirRow) {
  const struct {
    const char* word;
    int index;
  } cases[] = {
      {"en_arrow", 1}, {"fr-arrow", 1}, {"EN_arrow", 0}, {"Arrow", 0}, {"en_", 0},      {"dot", 0},
      {"default", 0},  {"classic", 0},  {"delta_arrow", 1}, {"delta", 2}, {"editorial", 3}, {"soft", 4},
      {"thin", 5},     {"numbered", 6}, {"", 0},         {"en_en_glow", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(match_dumbbell_variant(c.word), c.index) << c.word;
}

// A label and a start without an end make no row, so nothing is drawn and the counter must stay
// where it was.
TEST(DumbbellRender, NoRowsTakesNoChartId) {
  DumbbellChart c;
  c.labels = {"a"};
  c.start_values = {1};
  const auto before = korv::plot::CHART_ID_COUNTER.load();
  EXPECT_EQ(render_dumbbell(c), "");
  EXPECT_EQ(korv::plot::CHART_ID_COUNTER.load(), before);
}

TEST(DumbbellRender, EveryVariantWellFormed) {
  for (std::uint8_t v = 0; v < korv::plot::DUMBBELL_VARIANT_COUNT; ++v) {
    for (bool text : {false, true}) {
      DumbbellChart c = three();
      c.variant = v;
      c.show_text = text;
      c.title = "T <&>";
      c.x_label = "x & y";
      const std::string page = render_dumbbell(c);
      ASSERT_FALSE(page.empty());
      // The cast prints the variant as a number; a std::uint8_t would be streamed as a character.
      EXPECT_TRUE(korv_test::well_formed(svg_of(page))) << int(v);
    }
  }
}

TEST(DumbbellRender, MissingStartHasNoDotAndNoConnector) {
  DumbbellChart c;
  c.labels = {"a", "b"};
  c.start_values = {std::numeric_limits<double>::quiet_NaN(), 20};
  c.end_values = {40, 90};
  const std::string svg = svg_of(render_dumbbell(c));
  EXPECT_EQ(svg.find("data-idx=\"0\""), std::string::npos);
  // The missing start still uses up index 0, so the end dot of row a keeps index 1.
  EXPECT_NE(svg.find("<circle data-idx=\"1\" data-series=\"1\" data-y=\"40.00\" data-lbl=\"a (End)\""),
            std::string::npos);
  // One connector, row b's; the range ignores the missing value: lo 0, span 90.
  EXPECT_EQ(count(svg, "stroke=\"#6b7280\" stroke-width=\"2\""), 1u);
  EXPECT_NE(svg.find(">90.00</text>"), std::string::npos);
}

TEST(DumbbellRender, MissingEndDrawsNoDeltaBand) {
  DumbbellChart c;
  c.labels = {"a"};
  c.start_values = {5};
  c.end_values = {std::numeric_limits<double>::quiet_NaN()};
  c.variant = korv::plot::DUMBBELL_DELTA;
  const std::string svg = svg_of(render_dumbbell(c));
  EXPECT_EQ(svg.find("fill-opacity=\"0.55\""), std::string::npos);
  EXPECT_NE(svg.find("data-lbl=\"a (Start)\""), std::string::npos);
}

// 1.7e308 minus -1.7e308 exceeds the largest double, so a plain subtraction for the range would
// give infinity.
TEST(DumbbellRender, ExtremeValuesAndCanvasStayFinite) {
  DumbbellChart c;
  c.labels = {"a", "b"};
  c.start_values = {-1.7e308, 1.7e308};
  c.end_values = {std::numeric_limits<double>::infinity(), 0};
  c.width = std::numeric_limits<std::int32_t>::min();
  c.height = std::numeric_limits<std::int32_t>::max();
  for (std::uint8_t v = 0; v < korv::plot::DUMBBELL_VARIANT_COUNT; ++v) {
    c.variant = v;
    const std::string page = render_dumbbell(c);
    EXPECT_TRUE(korv_test::well_formed(svg_of(page))) << int(v);
  }
}

TEST(DumbbellRender, ConsecutivePagesTakeConsecutiveIds) {
  const DumbbellChart c = three();
  const auto a = render_dumbbell(c);
  const auto b = render_dumbbell(c);
  auto id = [](const std::string& p) {
    // The 12 is the length of the searched text, which puts k on the first digit of the id.
    const auto k = p.find("<div id=\"zkp") + 12;
    return std::stoull(p.substr(k, p.find('"', k) - k));
  };
  EXPECT_EQ(id(b), id(a) + 1);
}

}  // namespace
