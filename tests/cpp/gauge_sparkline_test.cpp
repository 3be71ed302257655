/*
 * Renders gauge pages with a history line and compares pieces of the SVG as text. Tests fill a
 * GaugeSpec, spark() forces the sparkline variant and cuts out the SVG, and the expected dial
 * comes from calling the root writer and a dial drawer directly. The dial is drawn before the
 * history card, so the dial is compared as a prefix and the card as a suffix. The last test checks
 * the gauge family's rows against the word matcher, whose answers are row positions.
 */
#include <gtest/gtest.h>

#include <string>

#include "services/registry/chart_families.hpp"
#include "services/plot/statistical/gauge/gauge_drawers.hpp"

namespace {

using namespace korv::plot;

// Stops before the last closing tag, so the result ends with the last drawn element. A dial string
// that was written without a closing tag can then be compared for equality.
std::string svg_of(const std::string& page) {
  const auto a = page.find("<svg");
  const auto b = page.rfind("</svg>");
  return page.substr(a, b - a);
}

// Takes the spec by value: setting the variant here leaves the caller's spec as it was, and
// callers go on to draw the expected dial from it.
std::string spark(GaugeSpec s) {
  s.variant = GAUGE_SPARKLINE;
  return svg_of(render_gauge_page(s));
}

TEST(GaugeSparkline, WorkedExampleCard) {
  GaugeSpec s;
  // The rise from 10 to 15 gives the 50.0% pill. The smallest value sits at y 278 and the largest
  // at 214, so 12 lands at 278 - 64 * 2/5 = 252.40. The points are 336 / 3 = 112 apart.
  s.history = {10, 12, 11, 15};
  const std::string svg = spark(s);
  // white reads under 3:1 on the green pill and the grey on the light card:
  // both take the dark title ink
  const std::string card =
      "<rect x=\"22.00\" y=\"188.00\" width=\"356.00\" height=\"98.00\" rx=\"10\" fill=\"#f8fafc\" stroke=\"#e2e8f0\" "
      "stroke-width=\"1\"/>"
      "<rect class=\"zk-val\" x=\"314.00\" y=\"196.00\" width=\"56.00\" height=\"17\" rx=\"8.5\" fill=\"#10B981\" "
      "opacity=\"0.94\"/>"
      "<text class=\"zk-val\" x=\"342.00\" y=\"208.50\" text-anchor=\"middle\" font-family=\"Arial,sans-serif\" "
      "font-size=\"10\" font-weight=\"700\" fill=\"#1a202c\">\u25B2 50.0%</text>"
      "<text x=\"32.00\" y=\"205.00\" font-family=\"Arial,sans-serif\" font-size=\"9\" font-weight=\"700\" "
      "fill=\"#1a202c\">HISTORY</text>"
      "<path d=\"M 32.00,278.00 L 32.00,278.00 L 144.00,252.40 L 256.00,265.20 L 368.00,214.00 L 368.00,278.00 Z\" "
      "fill=\"#dbf5ec\" opacity=\"0.65\"/>"
      "<polyline points=\"32.00,278.00 144.00,252.40 256.00,265.20 368.00,214.00\" fill=\"none\" stroke=\"#ffffff\" "
      "stroke-width=\"3.6\" stroke-linecap=\"round\" stroke-linejoin=\"round\"/>"
      "<polyline points=\"32.00,278.00 144.00,252.40 256.00,265.20 368.00,214.00\" fill=\"none\" stroke=\"#10b981\" "
      "stroke-width=\"2\" stroke-linecap=\"round\" stroke-linejoin=\"round\"/>"
      "<circle cx=\"368.00\" cy=\"214.00\" r=\"5.5\" fill=\"#10b981\" opacity=\"0.25\"/>"
      "<circle cx=\"368.00\" cy=\"214.00\" r=\"3\" fill=\"#10b981\" stroke=\"#fff\" stroke-width=\"1.3\"/>";
  // Both sizes are unsigned: with a shorter SVG the subtraction below would wrap and substr would
  // throw.
  ASSERT_GE(svg.size(), card.size());
  EXPECT_EQ(svg.substr(svg.size() - card.size()), card);
  // the basic dial in the raised, reduced geometry: cx 200, cy 126, radius 81
  std::string dial;
  write_gauge_svg_root(dial, s);
  draw_gauge_basic(dial, s, gauge_geometry(s, 0.42, 0.27));
  EXPECT_EQ(svg.substr(0, dial.size()), dial);
  // The prefix check would still pass if both sides changed together, so the radius is pinned as a
  // number: 0.27 * 300 = 81.
  EXPECT_NE(dial.find("A 81.00 81.00"), std::string::npos);
}

TEST(GaugeSparkline, PillsColoursAndWidths) {
  // The change is measured against the size of the first value: -20 to -30 is a fall of 10/20 =
  // 50%. A start at 0 shows 0.0% with the rising pill. The width grows by 6 per character, the
  // arrow counting as one: 50, 56 and 62 for six, seven and eight. The area tint goes with the
  // dial's value, not with the trend, so the falling first row still has the tint of 72.5.
  const struct {
    std::vector<double> history;
    double value;
    const char* pill;
    const char* text;
    const char* width;
    const char* area;
  } cases[] = {
      {{-20, -25, -30}, 72.5, "fill=\"#EF4444\"", "\u25BC 50.0%", "56.00", "#fef0da"},
      {{0, 5, 3}, 0, "fill=\"#10B981\"", "\u25B2 0.0%", "50.00", "#dbf5ec"},
      {{1, 2}, 0, "fill=\"#10B981\"", "\u25B2 100.0%", "62.00", "#dbf5ec"},
      {{10, 1}, 95, "fill=\"#EF4444\"", "\u25BC 90.0%", "56.00", "#fde3e3"},
  };
  for (const auto& c : cases) {
    GaugeSpec s;
    s.history = c.history;
    s.value = c.value;
    const std::string svg = spark(s);
    // Width, height and colour are searched as one run of attributes, so a match cannot be put
    // together from different elements.
    EXPECT_NE(svg.find(std::string("width=\"") + c.width + "\" height=\"17\" rx=\"8.5\" " + c.pill), std::string::npos)
        << c.text;
    EXPECT_NE(svg.find(std::string(">") + c.text + "</text>"), std::string::npos) << c.text;
    EXPECT_NE(svg.find(std::string("fill=\"") + c.area + "\" opacity=\"0.65\""), std::string::npos) << c.text;
  }
}

TEST(GaugeSparkline, HistoriesThatDrawNoCard) {
  GaugeSpec plain;
  std::string dial;
  write_gauge_svg_root(dial, plain);
  draw_gauge_basic(dial, plain, gauge_geometry(plain, 0.42, 0.27));
  // No values, one value, or equal values leave the bare dial, still in the geometry that makes
  // room for a card.
  for (const std::vector<double>& h : {std::vector<double>{}, {5}, {5, 5, 5}}) {
    GaugeSpec s;
    s.history = h;
    EXPECT_EQ(spark(s), dial) << h.size();
  }
}

TEST(GaugeSparkline, ShortChartRaisesCardAndPlotHeights) {
  GaugeSpec s;
  s.height = 190;
  s.history = {1, 2};
  const std::string svg = spark(s);
  // The card starts 62 below the dial's centre: 0.42 * 190 + 62 = 141.80. The bottom margin of 14
  // would leave a height of 34.20, which is raised to 36.
  EXPECT_NE(svg.find("<rect x=\"22.00\" y=\"141.80\" width=\"356.00\" height=\"36.00\""), std::string::npos);
  // The plot begins 26 below the card's top, at 167.80, and the baseline is 8 above its bottom, at
  // 169.80. The two points are spread over 6 units, not over the 2 in between.
  EXPECT_NE(svg.find("<path d=\"M 32.00,169.80 L 32.00,173.80 L 368.00,167.80 L 368.00,169.80 Z\" fill=\"#dbf5ec\" "
                     "opacity=\"0.65\"/>"),
            std::string::npos);
}

TEST(GaugeSparkline, NarrowChartKeepsCardWidthNonNegative) {
  GaugeSpec s;
  s.width = 20;
  s.history = {1, 3};
  const std::string svg = spark(s);
  EXPECT_NE(svg.find("<rect x=\"22.00\" y=\"") , std::string::npos);
  // The card takes the chart's width less 44, and 20 - 44 is negative; SVG does not allow a
  // negative width, so 0.00 is written.
  EXPECT_NE(svg.find("\" width=\"0.00\" height=\""), std::string::npos);
}

TEST(GaugeSparkline, BaseStyleWordsPickTheDial) {
  // No history is set, so the whole SVG must equal the dial. A leading "en_" or "fr-" is skipped
  // and other names of a style are accepted, while "Radial" in another case, the empty word and
  // the sparkline's own name give the basic dial.
  const struct {
    const char* word;
    GaugeDrawer drawer;
  } cases[] = {{"radial", draw_gauge_radial}, {"en_neon", draw_gauge_glow},   {"fr-dual", draw_gauge_concentric},
               {"ruler", draw_gauge_tick},    {"chunked", draw_gauge_segmented}, {"wide", draw_gauge_arc270},
               {"flat", draw_gauge_sleek},    {"sparkline", draw_gauge_basic}, {"with_trend", draw_gauge_basic},
               {"en_trend", draw_gauge_basic}, {"Radial", draw_gauge_basic},  {"", draw_gauge_basic}};
  for (const auto& c : cases) {
    GaugeSpec s;
    s.base_style = c.word;
    s.value = 40;
    std::string dial;
    write_gauge_svg_root(dial, s);
    c.drawer(dial, s, gauge_geometry(s, 0.42, 0.27));
    EXPECT_EQ(spark(s), dial) << c.word;
  }
}

TEST(GaugeCatalog, FamilyRowsAndWords) {
  const korv::ChartFamily* fam = korv::find_chart_family("gauge");
  ASSERT_NE(fam, nullptr);
  EXPECT_EQ(fam->default_variant(), "basic");
  const auto rows = fam->variants();
  ASSERT_EQ(rows.size(), 9u);
  const char* names[] = {"basic", "radial", "arc270", "sleek", "tick", "segmented", "glow", "concentric", "sparkline"};
  // The matcher returns a number, not a name, so reordering the family's rows without changing the
  // matcher's numbers breaks this loop.
  for (std::size_t i = 0; i < 9; ++i) {
    EXPECT_EQ(rows[i].name, names[i]);
    EXPECT_EQ(rows[i].aliases.size(), 3u);
    EXPECT_EQ(match_gauge_variant(names[i]), i);
    for (std::string_view a : rows[i].aliases) EXPECT_EQ(match_gauge_variant(a), i) << a;
  }
  // One language prefix is removed, not two, so "en_en_ring" is unknown. Case and trailing spaces
  // count. Unknown words give 0, the same answer as "basic".
  const struct {
    const char* word;
    int index;
  } cases[] = {{"fr-donut", 1}, {"en_ring", 1}, {"fr_three_quarter", 2}, {"en-history", 8},
               {"RADIAL", 0},   {"en_en_ring", 0}, {"en_", 0},          {"", 0},
               {"radial ", 0},  {"speedometer", 0}};
  for (const auto& c : cases) EXPECT_EQ(match_gauge_variant(c.word), c.index) << c.word;
}

}  // namespace
