/*
 * Checks the ring chart drawn by render_orbita: one ring per series, one spoke per label and one
 * dot per value of the matrix. Most tests render the same two by four example with one style
 * switched on and look for exact pieces of SVG, so the expected numbers follow from its centre at
 * 290,290 and its values. Other tests cover missing data, crowded or small canvases, values that
 * are negative or not numbers, escaping, and the words that choose a variant.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "services/plot/html/hover/page.hpp"
#include "services/plot/statistical/orbita/orbita_record.hpp"
#include "svg_wellformed.hpp"

namespace {

using namespace korv::plot;

// The matrix holds one row per series: A has 1, 2, 3, 4 and B has 4, 2, 3, 0. Many expected
// numbers below depend on these values and on their order.
OrbitaSpec example() {
  OrbitaSpec s;
  s.series_names = {"A", "B"};
  s.labels = {"a", "b", "c", "d"};
  s.matrix = {1, 2, 3, 4, 4, 2, 3, 0};
  return s;
}

std::string svg_of(const std::string& page) {
  // Cuts from the first opening to the last closing svg tag; the 6 is the length of the closing
  // tag. A page without an opening tag makes substr throw, which fails the test.
  const auto a = page.find("<svg");
  const auto b = page.rfind("</svg>");
  return page.substr(a, b + 6 - a);
}

bool has(const std::string& page, const std::string& piece) { return page.find(piece) != std::string::npos; }

// The example's dot idx: its value and its card naming its ring and spoke.
std::string card(int idx) {
  // Index 6 gives ring 6 / 4 = 1 and spoke 6 % 4 = 2, so series B, label c and the value 3.00. The
  // piece starts with the quote that closes data-idx and leaves data-lbl open, so the caller has
  // to add the last quote.
  const OrbitaSpec e = example();
  return std::string("\" data-v=\"") + std::to_string(static_cast<int>(e.matrix[idx])) + ".00\" data-lbl=\"" +
         e.series_names[idx / 4] + " \u2014 " + e.labels[idx % 4];
}

std::string dot(const char* x, const char* y, const char* r, const char* fill, int idx) {
  return std::string("<circle cx=\"") + x + "\" cy=\"" + y + "\" r=\"" + r + "\" fill=\"#" + fill +
         "\" fill-opacity=\"0.85\" stroke=\"#fff\" stroke-width=\"1.2\" data-idx=\"" + std::to_string(idx) + card(idx) +
         "\"/>";
}

TEST(OrbitaRender, ClassicWorkedExample) {
  // The five flags switch on, in this order, bubble, trail, glow, delta and minimal; with all of
  // them false the classic style is drawn.
  const std::string p = render_orbita(example(), false, false, false, false, false);
  // The ring names in their ring's colour, drawn at 0.8: on white #636efa
  // and #ef553b read under 3:1 so, and step toward the dark title colour.
  EXPECT_TRUE(has(p, "<circle cx=\"290.00\" cy=\"290.00\" r=\"58.00\" fill=\"none\" stroke=\"#e2e8f0\" stroke-width=\"0.8\" "
                     "stroke-dasharray=\"3,3\"/><text x=\"228.00\" y=\"294.00\" text-anchor=\"end\" "
                     "font-family=\"Arial,sans-serif\" font-size=\"9\" fill=\"#626df8\" fill-opacity=\"0.8\">A</text>"));
  // The radii fit 40 + gap * (ring + 0.5): with a gap of 36 that is 58 for ring 0 and 94 for ring
  // 1.
  EXPECT_TRUE(has(p, "r=\"94.00\" fill=\"none\""));
  // A ring's name ends 4 left of the ring: 290 - 94 - 4 = 192.
  EXPECT_TRUE(has(p, "<text x=\"192.00\" y=\"294.00\" text-anchor=\"end\" font-family=\"Arial,sans-serif\" font-size=\"9\" fill=\"#dd513a\""));
  // A spoke runs from 24 off the centre to 0.7 of a gap past the last ring: 94 + 25.2 = 119.2, so
  // y2 is 290 - 119.2 = 170.8. The label sits 14 further out with its baseline 4 lower: 290 -
  // 133.2 + 4 = 160.8.
  EXPECT_TRUE(has(p, "<line x1=\"290.00\" y1=\"266.00\" x2=\"290.00\" y2=\"170.80\" stroke=\"#f1f5f9\" stroke-width=\"0.5\"/>"
                     "<text x=\"290.00\" y=\"160.80\" text-anchor=\"middle\" font-family=\"Arial,sans-serif\" font-size=\"10\" "
                     "font-weight=\"500\" fill=\"#374151\">a</text>"));
  EXPECT_TRUE(has(p, "<line x1=\"314.00\" y1=\"290.00\" x2=\"409.20\" y2=\"290.00\""));
  // The text anchor follows the side: start on the right, end on the left and middle at the top
  // and bottom, so that labels grow away from the chart.
  EXPECT_TRUE(has(p, "<text x=\"423.20\" y=\"294.00\" text-anchor=\"start\""));
  EXPECT_TRUE(has(p, "<line x1=\"290.00\" y1=\"314.00\" x2=\"290.00\" y2=\"409.20\""));
  EXPECT_TRUE(has(p, "<text x=\"290.00\" y=\"427.20\" text-anchor=\"middle\""));
  EXPECT_TRUE(has(p, "<line x1=\"266.00\" y1=\"290.00\" x2=\"170.80\" y2=\"290.00\""));
  EXPECT_TRUE(has(p, "<text x=\"156.80\" y=\"294.00\" text-anchor=\"end\""));
  // Classic dots lie exactly on their ring whatever their value. Joining all eight into one string
  // also fixes their order, clockwise from the top and ring by ring, with nothing between the last
  // dot and the end of the SVG.
  EXPECT_TRUE(has(p, dot("290.00", "232.00", "4.50", "636efa", 0) + dot("348.00", "290.00", "4.50", "636efa", 1) +
                         dot("290.00", "348.00", "4.50", "636efa", 2) + dot("232.00", "290.00", "4.50", "636efa", 3) +
                         dot("290.00", "196.00", "4.50", "ef553b", 4) + dot("384.00", "290.00", "4.50", "ef553b", 5) +
                         dot("290.00", "384.00", "4.50", "ef553b", 6) + dot("196.00", "290.00", "4.50", "ef553b", 7) +
                         "</svg>"));
  EXPECT_EQ(p.find("<defs>"), std::string::npos);
  EXPECT_TRUE(korv_test::well_formed(svg_of(p)));
}

TEST(OrbitaRender, BubbleRadii) {
  const std::string p = render_orbita(example(), true, false, false, false, false);
  // The radius is 2.5 + 8 * value / 4, where 4 is the largest value: 1 gives 4.5, 4 gives 10.5 and
  // 0 still leaves a dot of 2.5.
  const char* radii[] = {"4.50", "6.50", "8.50", "10.50", "10.50", "6.50", "8.50", "2.50"};
  for (int i = 0; i < 8; ++i)
    EXPECT_TRUE(has(p, std::string("r=\"") + radii[i] + "\" fill=\"#" + (i < 4 ? "636efa" : "ef553b") +
                           "\" fill-opacity=\"0.85\" stroke=\"#fff\" stroke-width=\"1.2\" data-idx=\"" + std::to_string(i)))
        << i;
  EXPECT_TRUE(korv_test::well_formed(svg_of(p)));
}

TEST(OrbitaRender, TrailPaths) {
  const std::string p = render_orbita(example(), false, true, false, false, false);
  // Each value shifts its point off the ring by (value / 4 - 0.5) * 14.4. On ring A the 1 lands at
  // 58 - 3.6 = 54.4, so y is 235.6, the 2 stays on the ring and the 4 reaches 65.2. The path comes
  // before the circles because SVG paints later elements on top.
  EXPECT_TRUE(has(p, "<path fill=\"none\" stroke=\"#636efa\" stroke-width=\"1.5\" stroke-opacity=\"0.6\" "
                     "d=\"M290.00,235.60L348.00,290.00L290.00,351.60L224.80,290.00Z\"/><circle"));
  EXPECT_TRUE(has(p, "<path fill=\"none\" stroke=\"#ef553b\" stroke-width=\"1.5\" stroke-opacity=\"0.6\" "
                     "d=\"M290.00,188.80L384.00,290.00L290.00,387.60L203.20,290.00Z\"/>"));
  EXPECT_TRUE(korv_test::well_formed(svg_of(p)));
}

TEST(OrbitaRender, GlowFilters) {
  const std::string p = render_orbita(example(), false, false, true, false, false);
  // There is one filter per series, with the ring's number in its id; dots 0 and 7 below must
  // point to og0 and og1.
  EXPECT_TRUE(has(p, "<defs><filter id=\"og0\"><feGaussianBlur stdDeviation=\"3\" result=\"b\"/><feMerge><feMergeNode in=\"b\"/>"
                     "<feMergeNode in=\"SourceGraphic\"/></feMerge></filter><filter id=\"og1\">"));
  EXPECT_TRUE(has(p, "fill=\"#636efa\" filter=\"url(#og0)\" fill-opacity=\"0.85\" stroke=\"#fff\" stroke-width=\"1.2\" data-idx=\"0\""));
  EXPECT_TRUE(has(p, "fill=\"#ef553b\" filter=\"url(#og1)\" fill-opacity=\"0.85\" stroke=\"#fff\" stroke-width=\"1.2\" data-idx=\"7\""));
  EXPECT_TRUE(korv_test::well_formed(svg_of(p)));
}

TEST(OrbitaRender, MinimalDropsRingsAndSpokes) {
  const std::string p = render_orbita(example(), false, false, false, false, true);
  EXPECT_EQ(p.find("stroke-dasharray"), std::string::npos);
  EXPECT_EQ(p.find("<line"), std::string::npos);
  // Minimal dots are smaller, 2.5 instead of 4.5, and have no outline. Series names and labels
  // stay although rings and spokes are gone.
  EXPECT_TRUE(has(p, "<circle cx=\"290.00\" cy=\"232.00\" r=\"2.50\" fill=\"#636efa\" fill-opacity=\"0.9\" stroke=\"none\" data-idx=\"0" +
                         card(0) + "\"/>"));
  EXPECT_TRUE(has(p, ">A</text>"));
  EXPECT_TRUE(has(p, ">d</text>"));
  EXPECT_TRUE(korv_test::well_formed(svg_of(p)));
}

TEST(OrbitaRender, DeltaColours) {
  const std::string p = render_orbita(example(), false, false, false, true, false);
  // A dot is compared with the one on the same spoke one ring further in. The first ring has none
  // and keeps its colour. On ring B, 4 after 1 turns green, the equal pairs 2 and 3 keep the
  // series colour, and 0 after 4 turns red.
  const char* fills[] = {"636efa", "636efa", "636efa", "636efa", "22c55e", "ef553b", "ef553b", "ef4444"};
  for (int i = 0; i < 8; ++i)
    EXPECT_TRUE(has(p, std::string("fill=\"#") + fills[i] + "\" fill-opacity=\"0.85\" stroke=\"#fff\" stroke-width=\"1.2\" data-idx=\"" +
                           std::to_string(i) + "\""))
        << i;
}

TEST(OrbitaRender, MissingDataTakesNoId) {
  // Read before the first render, so that the last check shows that none of the three empty
  // results used up a chart id.
  const auto before = CHART_ID_COUNTER.load();
  OrbitaSpec s = example();
  // Leaves seven values where two series and four labels need eight.
  s.matrix.pop_back();
  EXPECT_EQ(render_orbita(s, false, false, false, false, false), "");
  OrbitaSpec no_names = example();
  no_names.series_names.clear();
  EXPECT_EQ(render_orbita(no_names, false, false, false, false, false), "");
  OrbitaSpec no_labels = example();
  no_labels.labels.clear();
  EXPECT_EQ(render_orbita(no_labels, false, false, false, false, false), "");
  EXPECT_EQ(CHART_ID_COUNTER.load(), before);
}

TEST(OrbitaRender, ManySeriesShrinkTheGap) {
  OrbitaSpec s;
  s.series_names = {"1", "2", "3", "4", "5", "6"};
  s.labels = {"x"};
  s.matrix = {1, 2, 3, 4, 5, 6};
  const std::string p = render_orbita(s, false, false, false, false, false);
  // Six rings do not fit with a gap of 36, so it shrinks to about 33.67: the first ring is at 40 +
  // 16.83 = 56.83, and the spoke ends at 225.17 + 0.7 * 33.67 = 248.73.
  for (const char* r : {"56.83", "90.50", "124.17", "157.83", "191.50", "225.17"})
    EXPECT_TRUE(has(p, std::string("r=\"") + r + "\" fill=\"none\"")) << r;
  EXPECT_TRUE(has(p, "y2=\"41.27\""));  // 290 - 248.73
}

TEST(OrbitaRender, SmallCanvasWithTitle) {
  OrbitaSpec s;
  s.title = "T";
  s.width = 100;
  s.height = 100;
  s.series_names = {"A"};
  s.labels = {"a"};
  s.matrix = {1};
  const std::string p = render_orbita(s, false, false, false, false, false);
  // There is no room left for a gap, so it falls to 0 and the ring keeps the radius 40. The spoke
  // then ends on the ring, at 61 - 40 = 21, and its label lands at 21 - 14 + 4 = 11.
  EXPECT_TRUE(has(p, "<circle cx=\"50.00\" cy=\"61.00\" r=\"40.00\" fill=\"none\""));
  EXPECT_TRUE(has(p, "<line x1=\"50.00\" y1=\"37.00\" x2=\"50.00\" y2=\"21.00\""));
  EXPECT_TRUE(has(p, "<text x=\"50.00\" y=\"11.00\" text-anchor=\"middle\""));
  EXPECT_TRUE(has(p, "<text x=\"50.00\" y=\"18\" text-anchor=\"middle\""));
}

TEST(OrbitaRender, NegativeBubbleAndNanValues) {
  OrbitaSpec s;
  s.series_names = {"A"};
  s.labels = {"a", "b", "c"};
  s.matrix = {-1, 3, std::nan("")};
  const std::string b = render_orbita(s, true, false, false, false, false);
  EXPECT_EQ(b.find("r=\"-"), std::string::npos);
  // With 3 as the largest value, -1 would give 2.5 - 8 / 3, about -0.17; the radius is held at 0,
  // since SVG does not allow a negative one.
  EXPECT_TRUE(has(b, "r=\"0.00\" fill=\"#636efa\""));
  // The missing value has no dot, and the trail stops before it, unclosed.
  EXPECT_FALSE(has(b, "data-idx=\"2\""));
  const std::string t = render_orbita(s, false, true, false, false, false);
  // A missing value must not turn into a point at the origin of the canvas.
  EXPECT_FALSE(has(t, "0.00,0.00"));
  EXPECT_FALSE(has(t, "Z\"/>"));
  EXPECT_TRUE(korv_test::well_formed(svg_of(t)));
}

TEST(OrbitaRender, EscapesTexts) {
  OrbitaSpec s = example();
  // Title, series name and label each carry their own special characters, so each of the three
  // places is checked for escaping.
  s.title = "<&>";
  s.series_names[0] = "a<b";
  s.labels[1] = "x&y";
  const std::string p = render_orbita(s, false, false, false, false, false);
  EXPECT_TRUE(has(p, ">&lt;&amp;&gt;</text>"));
  EXPECT_TRUE(has(p, ">a&lt;b</text>"));
  EXPECT_TRUE(has(p, ">x&amp;y</text>"));
  EXPECT_TRUE(korv_test::well_formed(svg_of(p)));
}

TEST(OrbitaCatalog, VariantWords) {
  struct Case { const char* word; std::uint8_t idx; };
  // One lower-case language prefix, with an underscore or a hyphen, is dropped before the word is
  // matched. A second prefix, capitals or a leading space leave the word unknown, and unknown
  // words fall back to classic.
  const Case cases[] = {
      {"classic", ORBITA_CLASSIC}, {"basic", ORBITA_CLASSIC}, {"default", ORBITA_CLASSIC}, {"bubble", ORBITA_BUBBLE},
      {"sized", ORBITA_BUBBLE}, {"area", ORBITA_BUBBLE}, {"trail", ORBITA_TRAIL}, {"line", ORBITA_TRAIL},
      {"connected", ORBITA_TRAIL}, {"glow", ORBITA_GLOW}, {"neon", ORBITA_GLOW}, {"light", ORBITA_GLOW},
      {"minimal", ORBITA_MINIMAL}, {"thin", ORBITA_MINIMAL}, {"clean", ORBITA_MINIMAL}, {"delta", ORBITA_DELTA},
      {"change", ORBITA_DELTA}, {"trend", ORBITA_DELTA}, {"momentum", ORBITA_DELTA}, {"en_bubble", ORBITA_BUBBLE},
      {"fr-bubble", ORBITA_BUBBLE}, {"EN_bubble", ORBITA_CLASSIC}, {"Bubble", ORBITA_CLASSIC}, {" bubble", ORBITA_CLASSIC},
      {"en_fr_glow", ORBITA_CLASSIC}, {"en_", ORBITA_CLASSIC},
  };
  for (const Case& c : cases) EXPECT_EQ(match_orbita_variant(c.word), c.idx) << c.word;
  EXPECT_EQ(orbita_variants().size(), 6u);
  const auto* fam = korv::find_chart_family("orbita");
  // Stops the test here if the family is not registered, before the pointer is used.
  ASSERT_NE(fam, nullptr);
  EXPECT_EQ(fam->default_variant(), "classic");
}

}  // namespace
