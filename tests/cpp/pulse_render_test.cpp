/*
 * Renders small pulse charts and compares pieces of the page with markup worked out by hand. The
 * worked examples share one geometry: centre (280, 280), an inner circle of radius 60 and an outer
 * limit of 228, with item i of n starting at i/n of a turn clockwise from 12 o'clock. A value v
 * reaches the radius 60 + 168 * v / max. A rendered chart takes a number from the shared
 * CHART_ID_COUNTER, which is why two tests read that counter around their calls.
 */
#include <gtest/gtest.h>

#include <string>

#include "services/plot/html/hover/page.hpp"
#include "services/plot/statistical/pulse/pulse_record.hpp"
#include "svg_wellformed.hpp"

namespace {

using namespace korv::plot;

PulseSpec four(std::vector<double> values) {
  PulseSpec s;
  s.labels = {"a", "b", "c", "d"};
  s.values = std::move(values);
  return s;
}

// Cuts from the first opening svg tag to the end of the last closing one, whose length is the 6.
// Only this part goes to well_formed, as the HTML around it need not be valid XML. On a page with
// no opening tag substr throws, which fails the test.
std::string svg_of(const std::string& page) {
  const auto a = page.find("<svg");
  const auto b = page.rfind("</svg>");
  return page.substr(a, b + 6 - a);
}

bool has(const std::string& page, const std::string& piece) { return page.find(piece) != std::string::npos; }

TEST(PulseRadial, WorkedExampleSectorsAndLabels) {
  const std::string p = render_pulse_radial(four({2, 4, 1, 3}), false, false);
  EXPECT_TRUE(has(p, "<circle cx=\"280.00\" cy=\"280.00\" r=\"60.00\" fill=\"none\" stroke=\"#e2e8f0\" stroke-width=\"1\"/>"
                     "<circle cx=\"280.00\" cy=\"280.00\" r=\"228.00\" fill=\"none\" stroke=\"#e2e8f0\" stroke-width=\"0.5\"/>"));
  struct Row { const char *colour, *value, *d, *x, *y, *anchor; };
  // With a maximum of 4, the values 2, 4, 1, 3 reach radii 144, 228, 102 and 186. A sector takes
  // 82% of its 90 degrees, so the first ends at 73.8 degrees: 280 + 60 * sin 73.8 = 337.62. Labels
  // sit at radius 244 on the middle of the sector, with 4 added to y: 280 + 244 * sin 36.9 =
  // 426.50.
  const Row rows[] = {
      {"636efa", "2.00", "M280.00,220.00A60.00,60.00 0 0,1 337.62,263.26L418.28,239.83A144.00,144.00 0 0,0 280.00,136.00Z", "426.50", "88.88", "start"},
      {"ef553b", "4.00", "M340.00,280.00A60.00,60.00 0 0,1 296.74,337.62L343.61,498.95A228.00,228.00 0 0,0 508.00,280.00Z", "475.12", "430.50", "start"},
      {"00cc96", "1.00", "M280.00,340.00A60.00,60.00 0 0,1 222.38,296.74L182.05,308.46A102.00,102.00 0 0,0 280.00,382.00Z", "133.50", "479.12", "end"},
      {"ab63fa", "3.00", "M220.00,280.00A60.00,60.00 0 0,1 263.26,222.38L228.11,101.39A186.00,186.00 0 0,0 94.00,280.00Z", "84.88", "137.50", "end"},
  };
  int i = 0;
  for (const Row& r : rows) {
    const std::string path = std::string("<path fill=\"#") + r.colour +
                             "\" fill-opacity=\"0.60\" stroke=\"#fff\" stroke-width=\"0.5\" data-idx=\"" +
                             std::to_string(i) + "\" data-v=\"" + r.value + "\" data-lbl=\"" +
                             std::string(1, static_cast<char>('a' + i)) + "\" d=\"" + r.d + "\"/>";
    const std::string label = std::string("<text x=\"") + r.x + "\" y=\"" + r.y + "\" text-anchor=\"" + r.anchor +
                              "\" font-family=\"Arial,sans-serif\" font-size=\"9.5\" fill=\"#374151\">" +
                              std::string(1, static_cast<char>('a' + i)) + "</text>";
    EXPECT_TRUE(has(p, path + label)) << i;
    ++i;
  }
  EXPECT_TRUE(korv_test::well_formed(svg_of(p)));
}

TEST(PulseRadial, FilledAndOutlinedOpenings) {
  const std::string f = render_pulse_radial(four({2, 4, 1, 3}), true, false);
  // A filled sector takes its whole 90 degrees, so the first inner arc ends at (340, 280) and the
  // label moves to 45 degrees: 280 + 244 * sin 45 = 452.53.
  EXPECT_TRUE(has(f, "<path fill=\"#636efa\" fill-opacity=\"0.92\" stroke=\"none\" data-idx=\"0\" data-v=\"2.00\" data-lbl=\"a\" "
                     "d=\"M280.00,220.00A60.00,60.00 0 0,1 "
                     "340.00,280.00L424.00,280.00A144.00,144.00 0 0,0 280.00,136.00Z\"/><text x=\"452.53\" y=\"111.47\""));
  const std::string o = render_pulse_radial(four({2, 4, 1, 3}), false, true);
  EXPECT_TRUE(has(o, "<path fill=\"none\" stroke=\"#636efa\" stroke-width=\"1.6\" data-idx=\"0\" data-v=\"2.00\" "
                     "data-lbl=\"a\" d=\"M280.00,220.00"));
  EXPECT_TRUE(korv_test::well_formed(svg_of(f)));
  EXPECT_TRUE(korv_test::well_formed(svg_of(o)));
}

TEST(PulseRadial, NothingToDrawTakesNoId) {
  const auto before = CHART_ID_COUNTER.load();
  EXPECT_EQ(render_pulse_radial(PulseSpec{}, false, false), "");
  EXPECT_EQ(render_pulse_dot(PulseSpec{}), "");
  PulseSpec labels_only;
  labels_only.labels = {"a"};
  EXPECT_EQ(render_pulse_dot(labels_only), "");
  EXPECT_EQ(CHART_ID_COUNTER.load(), before);
}

TEST(PulseRadial, NegativeValueKeepsArcRadiiNonNegative) {
  // With a maximum of 4, the plain formula would turn -20 into 60 - 840 = -780, and a radius below
  // zero must not reach the path.
  const std::string p = render_pulse_radial(four({-20, 4, 1, 3}), false, false);
  EXPECT_EQ(p.find("A-"), std::string::npos);
  EXPECT_TRUE(korv_test::well_formed(svg_of(p)));
}

TEST(PulseDot, WorkedExample) {
  const std::string p = render_pulse_dot(four({2, 4, 1, 3}));
  EXPECT_TRUE(has(p, "r=\"228.00\" fill=\"none\" stroke=\"#f1f5f9\" stroke-width=\"0.5\"/>"));
  // The dot for v has radius 2.5 + 6 * v / max, so 2 gives 5.50 and 4 gives 8.50. Its label lies
  // 10 beyond the edge of the dot, with 4 added to y: 280 - 144 - 5.5 - 10 + 4 = 124.50.
  EXPECT_TRUE(has(p, "<line x1=\"280.00\" y1=\"220.00\" x2=\"280.00\" y2=\"136.00\" stroke=\"#636efa\" stroke-width=\"1\" "
                     "stroke-opacity=\"0.35\"/><circle cx=\"280.00\" cy=\"136.00\" r=\"5.50\" fill=\"#636efa\" "
                     "fill-opacity=\"0.8\" stroke=\"#fff\" stroke-width=\"1.2\" data-idx=\"0\" data-v=\"2.00\" data-lbl=\"a\"/>"
                     "<text x=\"280.00\" "
                     "y=\"124.50\" text-anchor=\"middle\""));
  EXPECT_TRUE(has(p, "x2=\"508.00\" y2=\"280.00\" stroke=\"#ef553b\""));
  EXPECT_TRUE(has(p, "r=\"8.50\" fill=\"#ef553b\""));
  EXPECT_TRUE(has(p, "<text x=\"526.50\" y=\"284.00\" text-anchor=\"start\""));
  EXPECT_TRUE(has(p, "<circle cx=\"280.00\" cy=\"382.00\" r=\"4.00\" fill=\"#00cc96\""));
  EXPECT_TRUE(has(p, "<text x=\"280.00\" y=\"400.00\" text-anchor=\"middle\""));
  EXPECT_TRUE(has(p, "<line x1=\"220.00\" y1=\"280.00\" x2=\"94.00\" y2=\"280.00\" stroke=\"#ab63fa\""));
  EXPECT_TRUE(has(p, "<text x=\"77.00\" y=\"284.00\" text-anchor=\"end\""));
  EXPECT_TRUE(korv_test::well_formed(svg_of(p)));
}

TEST(PulseDot, NegativeRadiusIsHeldAtZero) {
  PulseSpec s;
  s.values = {1, -2, 3};
  s.width = 300;
  s.height = 200;
  const std::string p = render_pulse_dot(s);
  // 2.5 + 6 * -2 / 3 comes to -1.5, which is written as 0.
  EXPECT_TRUE(has(p, "r=\"0.00\" fill=\"#ef553b\""));
  EXPECT_EQ(p.find("r=\"-"), std::string::npos);
}

TEST(PulseWave, WorkedExample) {
  const std::string p = render_pulse_wave(four({1, 2, 3, 4}));
  // Each value's point is the control point of a quadratic curve that ends halfway to the next
  // point. From (280, 178) and (424, 280) the first end is (352, 229). The last curve ends halfway
  // back to the first point, and Z closes the rest with a straight line.
  EXPECT_TRUE(has(p, "<circle cx=\"280.00\" cy=\"280.00\" r=\"60.00\" fill=\"none\" stroke=\"#e2e8f0\" stroke-width=\"1\"/>"
                     "<path fill=\"#636efa\" fill-opacity=\"0.25\" stroke=\"#636efa\" stroke-width=\"2\" d=\"M280.00,178.00"
                     "Q280.00,178.00 352.00,229.00Q424.00,280.00 352.00,373.00Q280.00,466.00 166.00,373.00Q52.00,280.00 "
                     "166.00,229.00Z\"/>"));
  EXPECT_TRUE(has(p, "<text x=\"280.00\" y=\"170.00\" text-anchor=\"middle\""));
  EXPECT_TRUE(has(p, "<text x=\"436.00\" y=\"284.00\" text-anchor=\"start\""));
  EXPECT_TRUE(has(p, "<text x=\"280.00\" y=\"482.00\" text-anchor=\"middle\""));
  EXPECT_TRUE(has(p, "<text x=\"40.00\" y=\"284.00\" text-anchor=\"end\""));
  EXPECT_EQ(svg_of(p).find("data-idx"), std::string::npos);
  EXPECT_EQ(p.find("r=\"228.00\""), std::string::npos);
  EXPECT_TRUE(korv_test::well_formed(svg_of(p)));
}

TEST(PulseWave, TwoEqualValuesAndZeros) {
  PulseSpec two;
  two.values = {5, 5};
  EXPECT_TRUE(has(render_pulse_wave(two), "d=\"M280.00,52.00Q280.00,52.00 280.00,280.00Q280.00,508.00 280.00,280.00Z\""));
  PulseSpec zeros;
  zeros.values = {0, 0, 0};
  // A maximum of 0 cannot serve as a divisor; the points then lie on the inner circle, at radius
  // 60.
  EXPECT_TRUE(has(render_pulse_wave(zeros),
                  "d=\"M280.00,220.00Q280.00,220.00 305.98,265.00Q331.96,310.00 280.00,310.00Q228.04,310.00 254.02,265.00Z\""));
}

TEST(PulseWave, FewValuesFallBackToRadial) {
  PulseSpec one;
  one.values = {3};
  one.labels = {"x", "y"};
  // The two pages differ in the number used in their ids. strip replaces the newest one, the
  // counter less 1, so it has to run straight after its own render and before the next.
  const auto strip = [](std::string s) {
    const std::string id = "zkp" + std::to_string(CHART_ID_COUNTER.load() - 1);
    for (auto at = s.find(id); at != std::string::npos; at = s.find(id)) s.replace(at, id.size(), "zkp#");
    return s;
  };
  const std::string wave = strip(render_pulse_wave(one));
  const std::string radial = strip(render_pulse_radial(one, false, false));
  EXPECT_EQ(wave, radial);
  // There are two labels but one value, and the item without a value is still drawn, hence an
  // index 1.
  EXPECT_TRUE(has(wave, "data-idx=\"1\""));
}

TEST(PulseFrame, TitleMovesCentreAndIsEscaped) {
  PulseSpec s = four({1, 2, 3, 4});
  s.title = "T<&>";
  const std::string p = render_pulse_wave(s);
  EXPECT_TRUE(has(p, "class=\"zk-ttl\">T&lt;&amp;&gt;</text>"));
  // The title moves the centre down to y = 291 and cuts the outer limit to 217, while the inner
  // radius stays 60. The first point is then at 291 - (60 + 157 / 4) = 191.75.
  EXPECT_TRUE(has(p, "d=\"M280.00,191.75Q280.00,191.75 349.25,241.38"));
  PulseSpec one;
  one.values = {7};
  one.title = "T";
  const std::string d = render_pulse_dot(one);
  EXPECT_TRUE(has(d, "<line x1=\"280.00\" y1=\"231.00\" x2=\"280.00\" y2=\"74.00\""));
  EXPECT_TRUE(has(d, "<text x=\"280.00\" y=\"59.50\""));
}

TEST(PulseFrame, SmallAndNegativeCanvas) {
  PulseSpec s;
  s.values = {1, 2};
  s.width = 300;
  s.height = 200;
  // The inner circle shrinks with the canvas: 16.80 is 0.35 of 48, and 48 is half the height less
  // 52, the same margin that leaves 228 of 280.
  EXPECT_TRUE(has(render_pulse_wave(s), "r=\"16.80\""));
  s.width = -50;
  s.height = -10;
  const std::string p = render_pulse_dot(s);
  EXPECT_TRUE(has(p, "width=\"0\" height=\"0\""));
  EXPECT_TRUE(korv_test::well_formed(svg_of(p)));
}

TEST(PulseCatalog, VariantWords) {
  struct Case { const char* word; std::uint8_t idx; };
  const Case cases[] = {
      {"radial", PULSE_RADIAL}, {"default", PULSE_RADIAL}, {"classic", PULSE_RADIAL}, {"wave", PULSE_WAVE},
      {"sine", PULSE_WAVE}, {"smooth", PULSE_WAVE}, {"dot", PULSE_DOT}, {"scatter", PULSE_DOT}, {"bubble", PULSE_DOT},
      {"filled", PULSE_FILLED}, {"area", PULSE_FILLED}, {"solid", PULSE_FILLED}, {"outlined", PULSE_OUTLINED},
      {"outline", PULSE_OUTLINED}, {"stroke", PULSE_OUTLINED}, {"clean", PULSE_OUTLINED}, {"en_filled", PULSE_FILLED},
      {"fr-filled", PULSE_FILLED}, {"EN_filled", PULSE_RADIAL}, {"Filled", PULSE_RADIAL}, {" filled", PULSE_RADIAL},
      {"fr_en_dot", PULSE_RADIAL}, {"en-", PULSE_RADIAL}, {"nonsense", PULSE_RADIAL},
  };
  // Words are matched as written, after one en or fr prefix is dropped. A capital, a leading space
  // or a second prefix therefore gives radial, the same as an unknown word.
  for (const Case& c : cases) EXPECT_EQ(match_pulse_variant(c.word), c.idx) << c.word;
  EXPECT_EQ(pulse_variants().size(), 5u);
  EXPECT_EQ(pulse_default_variant(), "radial");
  const auto* fam = korv::find_chart_family("pulse");
  ASSERT_NE(fam, nullptr);
  EXPECT_EQ(fam->default_variant(), "radial");
}

}  // namespace
