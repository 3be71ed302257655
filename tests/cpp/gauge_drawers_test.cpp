/*
 * Compares the markup of each gauge style with worked examples, then probes the values at which a
 * style adds, drops or rewords a piece. A spec goes through gauge_geometry, and the drawer gets
 * both: the arcs follow the clamped fraction, while the main readout prints the value itself. The
 * helpers at the top build the expected strings for pieces that several styles share. Order
 * counts, because later SVG elements paint over earlier ones and many checks compare whole
 * strings, prefixes or tails.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "services/plot/statistical/gauge/gauge_drawers.hpp"

namespace {

using namespace korv::plot;

GaugeSpec cpu(double value = 72.5) {
  GaugeSpec s;
  s.value = value;
  s.caption = "CPU";
  return s;
}

// a sets the centre height and b the radius, both as factors in gauge_geometry. They have to suit
// the dial under test: 0.65 and 0.38 for the half circles, 0.55 and 0.36 for the radial and 270
// degree dials. With other factors every expected coordinate shifts.
template <class F>
std::string draw(F drawer, const GaugeSpec& s, double a, double b) {
  std::string svg;
  drawer(svg, s, gauge_geometry(s, a, b));
  return svg;
}

// Fits only the dials whose caption sits 50 below the centre, 195 + 50 = 245. The sleek, tick and
// concentric dials place theirs at other heights and spell it out.
const std::string kCaption =
    "<text x=\"200.00\" y=\"245.00\" text-anchor=\"middle\" font-family=\"Arial,sans-serif\" font-size=\"12\" "
    "fill=\"#64748b\">CPU</text>";
// The labels stand 10 outside the ends of the arc and 16 below the centre: 200 - 114 - 10 = 76 and
// 195 + 16 = 211.
const std::string kScale =
    "<text x=\"76.00\" y=\"211.00\" text-anchor=\"middle\" font-family=\"Arial,sans-serif\" font-size=\"10\" "
    "fill=\"#64748b\">0</text><text x=\"324.00\" y=\"211.00\" text-anchor=\"middle\" font-family=\"Arial,sans-serif\" "
    "font-size=\"10\" fill=\"#64748b\">100</text>";
std::string readout(const char* x, const char* y, const char* size, const char* v) {
  return std::string("<text class=\"zk-val\" x=\"") + x + "\" y=\"" + y +
         "\" text-anchor=\"middle\" font-family=\"Arial,sans-serif\" font-weight=\"800\" font-size=\"" + size +
         "\" fill=\"#1e293b\">" + v + "</text>";
}
std::string arc(const char* d, const char* colour, const char* width, const char* opacity) {
  return std::string("<path d=\"") + d + "\" fill=\"none\" stroke=\"" + colour + "\" stroke-width=\"" + width +
         "\" stroke-linecap=\"round\" opacity=\"" + opacity + "\"/>";
}

TEST(GaugeBasic, WorkedExample) {
  // A fraction f lies at the angle pi * (1 - f). For 0.725 that is 49.5 degrees, so the tip is 200
  // + 114 * 0.6494 = 274.04 and 195 - 114 * 0.7604 = 108.31. The needle reaches 0.72 of the
  // radius, 82.08, and the dot's radius is 0.4 of the thickness, 8.21. The value arc is 2 wider
  // than the bands and is written after them, so it covers them.
  const std::string expected =
      arc("M 86.00 195.00 A 114.00 114.00 0 0 1 235.23 86.58", "#10b981", "20.52", "0.25") +
      arc("M 235.23 86.58 A 114.00 114.00 0 0 1 292.23 127.99", "#f59e0b", "20.52", "0.25") +
      arc("M 292.23 127.99 A 114.00 114.00 0 0 1 314.00 195.00", "#ef4444", "20.52", "0.25") +
      arc("M 86.00 195.00 A 114.00 114.00 0 0 1 274.04 108.31", "#f59e0b", "22.52", "1.00") +
      "<circle cx=\"274.04\" cy=\"108.31\" r=\"8.21\" fill=\"#f59e0b\"/>"
      "<line x1=\"200.00\" y1=\"195.00\" x2=\"253.31\" y2=\"132.59\" stroke=\"#1e293b\" stroke-width=\"2.5\" "
      "stroke-linecap=\"round\"/>"
      "<circle cx=\"200.00\" cy=\"195.00\" r=\"8\" fill=\"#1e293b\"/>"
      "<circle cx=\"200.00\" cy=\"195.00\" r=\"4\" fill=\"#fff\"/>" +
      readout("200.00", "225.00", "28", "72.5") + kCaption + kScale;
  EXPECT_EQ(draw(draw_gauge_basic, cpu(), 0.65, 0.38), expected);
}

TEST(GaugeBasic, ValueArcThresholdAndEnds) {
  GaugeSpec s;  // empty payload
  std::string svg = draw(draw_gauge_basic, s, 0.65, 0.38);
  EXPECT_EQ(svg.find("<circle cx=\"3"), std::string::npos);
  EXPECT_NE(svg.find("x2=\"117.92\" y2=\"195.00\""), std::string::npos);
  EXPECT_NE(svg.find(">0.0</text>"), std::string::npos);
  // Three paths are the bands and a fourth is the value arc, which needs a fraction above 0.001.
  // On 0..100 the value 0.1 is exactly at that limit and draws none, and -3 clamps to 0 and draws
  // none either.
  const struct {
    double value;
    int paths;
  } cases[] = {{0.1, 3}, {0.1000001, 4}, {-3, 3}, {60, 4}, {150, 4}};
  for (const auto& c : cases) {
    s.value = c.value;
    svg = draw(draw_gauge_basic, s, 0.65, 0.38);
    int n = 0;
    for (std::size_t p = svg.find("<path"); p != std::string::npos; p = svg.find("<path", p + 1)) ++n;
    EXPECT_EQ(n, c.paths) << c.value;
  }
  s.value = 150;
  svg = draw(draw_gauge_basic, s, 0.65, 0.38);
  EXPECT_NE(svg.find(arc("M 86.00 195.00 A 114.00 114.00 0 0 1 314.00 195.00", "#ef4444", "22.52", "1.00")),
            std::string::npos);
  // Only the arc is clamped; the readout still shows the value that was given.
  EXPECT_NE(svg.find(">150.0</text>"), std::string::npos);
}

TEST(GaugeRadial, RingsAndPercentage) {
  // The ring is a full circle with a dash as long as the share: the circumference is 2 * pi * 108
  // = 678.58, so 75 gives 508.94. The percentage comes from the clamped fraction, hence 100% for
  // 150. Whole percentages round halves to even, so 12.5 reads 12% and 13.5 reads 14%. At 0.1 the
  // ring is already gone while the text still tells the value from zero.
  const struct {
    double value;
    const char* ring;  // nullptr: no value ring
    const char* pct;
  } cases[] = {
      {0, nullptr, "0%"},
      {50, "stroke=\"#10b981\" stroke-width=\"21.44\" stroke-linecap=\"round\" stroke-dasharray=\"339.29 678.58\"", "50%"},
      {75, "stroke=\"#f59e0b\" stroke-width=\"21.44\" stroke-linecap=\"round\" stroke-dasharray=\"508.94 678.58\"", "75%"},
      {80, "stroke=\"#ef4444\"", "80%"},
      {150, "stroke-dasharray=\"678.58 678.58\"", "100%"},
      // a share below a whole percent keeps its own digits, never "0%"
      {0.1, nullptr, "0.1%"},
      {0.4, "stroke=\"#10b981\"", "0.4%"},
      {12.5, "stroke=\"#10b981\"", "12%"},
      {13.5, "stroke=\"#10b981\"", "14%"},
  };
  for (const auto& c : cases) {
    GaugeSpec s;
    s.value = c.value;
    const std::string svg = draw(draw_gauge_radial, s, 0.55, 0.36);
    // Searching backwards from position 0 can match only at the start, so the grey track must be
    // the first element and lie under the ring.
    EXPECT_EQ(svg.rfind("<circle cx=\"200.00\" cy=\"165.00\" r=\"108.00\" fill=\"none\" stroke=\"#e5e7eb\" "
                        "stroke-width=\"19.44\"/>", 0), 0u);
    // A dash begins at three o'clock, and the -90 degree turn moves its start to the top. The
    // track has no such transform, so finding it means that a value ring was written.
    const bool ring = svg.find("rotate(-90 200.00 165.00)") != std::string::npos;
    EXPECT_EQ(ring, c.ring != nullptr) << c.value;
    if (c.ring) {
      EXPECT_NE(svg.find(c.ring), std::string::npos) << c.value;
    }
    // clear above the 28 px readout, in the dark title ink: the grey reads
    // under 3:1 on the white page
    EXPECT_NE(svg.find(std::string("<text class=\"zk-val\" x=\"200.00\" y=\"145.00\" text-anchor=\"middle\" "
                                   "font-family=\"Arial,sans-serif\" font-size=\"10\" fill=\"#1a202c\">") +
                       c.pct + "</text>"),
              std::string::npos)
        << c.value;
  }
  GaugeSpec s;
  EXPECT_NE(draw(draw_gauge_radial, s, 0.55, 0.36).find(readout("200.00", "171.00", "28", "0.0")), std::string::npos);
}

TEST(GaugeArc270, BandsValueArcAndLabels) {
  // The dial runs from 225 degrees down to -45, so a fraction f lies at 225 - 270 * f. The band
  // bounds 0.6 and 0.8 fall at 63 and 9 degrees, for example 200 + 108 * cos(63) = 249.03.
  const std::string bands =
      arc("M 123.63 241.37 A 108.00 108.00 0 0 1 249.03 68.77", "#10b981", "19.44", "0.22") +
      arc("M 249.03 68.77 A 108.00 108.00 0 0 1 306.67 148.11", "#f59e0b", "19.44", "0.22") +
      arc("M 306.67 148.11 A 108.00 108.00 0 0 1 276.37 241.37", "#ef4444", "19.44", "0.22");
  GaugeSpec s;
  std::string svg = draw(draw_gauge_arc270, s, 0.55, 0.36);
  EXPECT_EQ(svg,
            bands + readout("200.00", "173.00", "30", "0.0") +
                "<text x=\"115.76\" y=\"256.80\" text-anchor=\"middle\" font-family=\"Arial,sans-serif\" "
                "font-size=\"10\" fill=\"#1a202c\">0</text><text x=\"284.24\" y=\"256.80\" text-anchor=\"middle\" "
                "font-family=\"Arial,sans-serif\" font-size=\"10\" fill=\"#1a202c\">100</text>");
  // The large-arc flag turns to 1 once the arc passes a half circle, at a fraction of 2/3. A value
  // of 50 covers 135 degrees and keeps 0, while 75 covers 202.5 and needs 1; with the wrong flag
  // the arc would be drawn the short way round.
  const struct {
    double value;
    std::string arc;
  } cases[] = {
      {50, arc("M 123.63 241.37 A 108.00 108.00 0 0 1 200.00 57.00", "#10b981", "21.44", "1.00")},
      {75, arc("M 123.63 241.37 A 108.00 108.00 0 1 1 299.78 123.67", "#f59e0b", "21.44", "1.00")},
      {150, arc("M 123.63 241.37 A 108.00 108.00 0 1 1 276.37 241.37", "#ef4444", "21.44", "1.00")},
  };
  for (const auto& c : cases) {
    s.value = c.value;
    svg = draw(draw_gauge_arc270, s, 0.55, 0.36);
    // The value arc has to follow the bands directly, since the comparison starts where they end.
    EXPECT_EQ(svg.substr(bands.size(), c.arc.size()), c.arc) << c.value;
  }
  s.min_val = 0.5;
  s.max_val = 2.5;
  svg = draw(draw_gauge_arc270, s, 0.55, 0.36);
  // Ends that are no whole numbers read as given, not cut to 0 and 2.
  EXPECT_NE(svg.find("#1a202c\">0.50</text>"), std::string::npos);
  EXPECT_NE(svg.find("#1a202c\">2.50</text>"), std::string::npos);
}

TEST(GaugeSleek, TrackArcAndWholeReadout) {
  // The track is 4 wider than the plain thickness, 20.52 + 4 = 24.52, and the value arc has the
  // same width, so it covers the track fully up to the value.
  const std::string track =
      "<path d=\"M 86.00 195.00 A 114.00 114.00 0 0 1 314.00 195.00\" fill=\"none\" stroke=\"#e5e7eb\" "
      "stroke-width=\"24.52\" stroke-linecap=\"round\"/>";
  auto big = [](const char* v) {
    return std::string("<text class=\"zk-val\" x=\"200.00\" y=\"205.00\" text-anchor=\"middle\" "
                       "font-family=\"Arial,sans-serif\" font-weight=\"800\" font-size=\"40\" fill=\"#0f172a\">") +
           v + "</text>";
  };
  // The readout is a whole number with halves to even, so 72.5 shows 72. A value that would round
  // to a bare minus zero falls back to its own digits, and since -0.4 clamps to fraction 0 it has
  // no arc.
  const struct {
    double value;
    std::string expected;
  } cases[] = {
      {0, track + big("0")},
      {50, track + arc("M 86.00 195.00 A 114.00 114.00 0 0 1 200.00 81.00", "#10b981", "24.52", "1.00") + big("50")},
      {72.5, track + arc("M 86.00 195.00 A 114.00 114.00 0 0 1 274.04 108.31", "#f59e0b", "24.52", "1.00") + big("72")},
      {150, track + arc("M 86.00 195.00 A 114.00 114.00 0 0 1 314.00 195.00", "#ef4444", "24.52", "1.00") + big("150")},
      {-0.4, track + big("-0.4")},  // not "-0": the value's own digits
  };
  for (const auto& c : cases) {
    GaugeSpec s;
    s.value = c.value;
    EXPECT_EQ(draw(draw_gauge_sleek, s, 0.65, 0.38), c.expected) << c.value;
  }
  EXPECT_NE(draw(draw_gauge_sleek, cpu(), 0.65, 0.38).find("y=\"231.00\""), std::string::npos);  // caption
}

TEST(GaugeTick, WorkedExample) {
  const std::string svg = draw(draw_gauge_tick, cpu(), 0.65, 0.38);
  // An end tick runs from 114 - 0.65 * 20.52 = 100.66 to 114 + 0.85 * 20.52 = 131.44 from the
  // centre, and its label stands 12 further out. The next tick is 9 degrees on and shorter, ending
  // at 114 + 0.55 * 20.52 = 125.29.
  const std::string head =
      arc("M 86.00 195.00 A 114.00 114.00 0 0 1 314.00 195.00", "#e5e7eb", "20.52", "1.00") +
      arc("M 86.00 195.00 A 114.00 114.00 0 0 1 274.04 108.31", "#f59e0b", "22.52", "1.00") +
      "<line x1=\"99.34\" y1=\"195.00\" x2=\"68.56\" y2=\"195.00\" stroke=\"#475569\" stroke-width=\"1\"/>"
      "<text x=\"56.56\" y=\"198.00\" text-anchor=\"middle\" font-family=\"Arial,sans-serif\" font-size=\"9\" "
      "fill=\"#64748b\">0</text>"
      "<line x1=\"100.58\" y1=\"179.25\" x2=\"76.26\" y2=\"175.40\" stroke=\"#475569\" stroke-width=\"1\"/>";
  EXPECT_EQ(svg.substr(0, head.size()), head);
  const std::string tail =
      "<line x1=\"300.66\" y1=\"195.00\" x2=\"331.44\" y2=\"195.00\" stroke=\"#475569\" stroke-width=\"1\"/>"
      "<text x=\"343.44\" y=\"198.00\" text-anchor=\"middle\" font-family=\"Arial,sans-serif\" font-size=\"9\" "
      "fill=\"#64748b\">100</text>"
      "<line x1=\"200.00\" y1=\"195.00\" x2=\"251.83\" y2=\"134.32\" stroke=\"#0f172a\" stroke-width=\"2.4\" "
      "stroke-linecap=\"round\"/><circle cx=\"200.00\" cy=\"195.00\" r=\"6\" fill=\"#0f172a\"/>" +
      readout("200.00", "245.00", "22", "72.5") +
      "<text x=\"200.00\" y=\"263.00\" text-anchor=\"middle\" font-family=\"Arial,sans-serif\" font-size=\"12\" "
      "fill=\"#64748b\">CPU</text>";
  ASSERT_GE(svg.size(), tail.size());
  EXPECT_EQ(svg.substr(svg.size() - tail.size()), tail);
  // Labels keep 12 from the outer end of their own tick. The one at the top belongs to a long
  // tick, 143.44 from the centre, but those at 25 and 75 belong to short ticks and so sit at
  // 137.29: 200 - 137.29 * cos(45) = 102.92.
  for (const char* lbl : {"x=\"102.92\" y=\"100.92\"", "x=\"200.00\" y=\"54.56\"", "x=\"297.08\" y=\"100.92\""})
    EXPECT_NE(svg.find(lbl), std::string::npos) << lbl;
  std::size_t lines = 0;
  for (std::size_t p = svg.find("stroke=\"#475569\""); p != std::string::npos; p = svg.find("stroke=\"#475569\"", p + 1))
    ++lines;
  // Twenty steps of 9 degrees need 21 ticks, both ends included. The needle has another colour, so
  // it does not add to the count.
  EXPECT_EQ(lines, 21u);
}

TEST(GaugeTick, LabelsTakeOneFormThatTellsThemApart) {
  // Whole labels stay whole; a dial whose labels are no whole numbers writes
  // them all with two decimals rather than 2.5 as "2" or -0.5 as "-0".
  const struct {
    double lo, hi;
    const char* labels[5];
  } cases[] = {{0, 100, {"0", "25", "50", "75", "100"}},
               {0, 10, {"0.00", "2.50", "5.00", "7.50", "10.00"}},
               {-1, 1, {"-1.00", "-0.50", "0.00", "0.50", "1.00"}},
               {7, 7, {"7", "7", "7", "7", "7"}}};
  for (const auto& c : cases) {
    GaugeSpec s;
    s.min_val = c.lo;
    s.max_val = c.hi;
    const std::string svg = draw(draw_gauge_tick, s, 0.65, 0.38);
    std::size_t p = 0;
    for (const char* l : c.labels) {
      // The search goes on from the last hit, so the labels must come in order from min to max.
      // Size 9 belongs to the tick labels alone, and the 29 added below is the length of this
      // search text, which puts p on the first character of the label.
      p = svg.find("font-size=\"9\" fill=\"#64748b\">", p);
      ASSERT_NE(p, std::string::npos);
      p += 29;
      EXPECT_EQ(svg.substr(p, svg.find('<', p) - p), l) << c.lo << ".." << c.hi;
    }
  }
}

TEST(GaugeGlow, WorkedExampleAndEmptyDial) {
  const std::string filter =
      "<defs><filter id=\"zk-g-glow\" x=\"-50%\" y=\"-50%\" width=\"200%\" height=\"200%\"><feGaussianBlur "
      "stdDeviation=\"6\" result=\"blur\"/><feMerge><feMergeNode in=\"blur\"/><feMergeNode "
      "in=\"SourceGraphic\"/></feMerge></filter></defs>";
  EXPECT_EQ(filter.size(), 214u);
  const std::string track = arc("M 86.00 195.00 A 114.00 114.00 0 0 1 314.00 195.00", "#1e293b", "22.52", "0.40");
  // The arc is 2 wider than its track, and the dot's radius is 0.6 of the thickness, 12.31. Both
  // refer to the filter by its id, so the id in the definition and in the two references must
  // change together.
  const std::string expected =
      filter + track +
      "<path d=\"M 86.00 195.00 A 114.00 114.00 0 0 1 274.04 108.31\" fill=\"none\" stroke=\"#f59e0b\" "
      "stroke-width=\"24.52\" stroke-linecap=\"round\" filter=\"url(#zk-g-glow)\"/>"
      "<circle cx=\"274.04\" cy=\"108.31\" r=\"12.31\" fill=\"#f59e0b\" filter=\"url(#zk-g-glow)\"/>" +
      readout("200.00", "225.00", "28", "72.5") + kCaption + kScale;
  EXPECT_EQ(draw(draw_gauge_glow, cpu(), 0.65, 0.38), expected);
  GaugeSpec s;
  const std::string empty = draw(draw_gauge_glow, s, 0.65, 0.38);
  // At zero the arc and the dot are left out, but the filter definition and the track are still
  // written.
  EXPECT_EQ(empty, filter + track + readout("200.00", "225.00", "28", "0.0") + kScale);
  s.value = 75;
  EXPECT_NE(draw(draw_gauge_glow, s, 0.65, 0.38).find("<circle cx=\"280.61\" cy=\"114.39\""), std::string::npos);
}

TEST(GaugeConcentric, WorkedExampleWithAndWithoutComparison) {
  // The inner ring has 0.62 of the outer radius, 70.68, and both tracks have 0.7 of the thickness,
  // 14.36. Above them the outer value arc is 1.5 wider and the inner one 1 wider.
  const std::string tracks =
      arc("M 86.00 195.00 A 114.00 114.00 0 0 1 314.00 195.00", "#e5e7eb", "14.36", "1.00") +
      arc("M 129.32 195.00 A 70.68 70.68 0 0 1 270.68 195.00", "#e5e7eb", "14.36", "1.00") +
      arc("M 86.00 195.00 A 114.00 114.00 0 0 1 274.04 108.31", "#f59e0b", "15.86", "1.00");
  auto second = [](const char* t) {
    return std::string("<text class=\"zk-val\" x=\"200.00\" y=\"187.00\" text-anchor=\"middle\" "
                       "font-family=\"Arial,sans-serif\" font-size=\"10\" fill=\"#1a202c\">") +
           t + "</text>";
  };
  const std::string rest = readout("200.00", "213.00", "28", "72.5") +
                           "<text x=\"200.00\" y=\"235.00\" text-anchor=\"middle\" font-family=\"Arial,sans-serif\" "
                           "font-size=\"12\" fill=\"#64748b\">CPU</text>";
  GaugeSpec s = cpu();
  // Without a comparison the inner arc shows 0.7 of the value's fraction, 0.7 * 0.725 = 0.5075,
  // just past the top, at the weaker opacity 0.60. With 80 it ends at the comparison's own
  // fraction 0.8, at 0.95.
  EXPECT_EQ(draw(draw_gauge_concentric, s, 0.65, 0.38),
            tracks + arc("M 129.32 195.00 A 70.68 70.68 0 0 1 201.67 124.34", "#94a3b8", "15.36", "0.60") + rest +
                second("72/100"));
  s.comparison = 80;
  EXPECT_EQ(draw(draw_gauge_concentric, s, 0.65, 0.38),
            tracks + arc("M 129.32 195.00 A 70.68 70.68 0 0 1 257.18 153.46", "#94a3b8", "15.36", "0.95") + rest +
                second("vs 80"));
}

TEST(GaugeConcentric, SecondaryTextAndInnerArcChoice) {
  // Text and arc decide separately. The text says "vs" when the comparison itself is above zero;
  // the arc uses it when its fraction on the dial is. On 10..20 a comparison of 5 is named but
  // clamps to fraction 0, so the arc falls back to 0.60. On -10..10 a comparison of -5 has
  // fraction 0.25 and draws at 0.95, though the text stays 5/10.
  const struct {
    double value, comparison, lo, hi;
    const char* text;
    const char* opacity;
  } cases[] = {
      {48.5, 0, 0, 100, "48/100", "0.60"}, {0, 0, 0, 100, "0/100", "0.60"},  {50, 5, 10, 20, "vs 5", "0.60"},
      {5, 0, -10, 10, "5/10", "0.95"},     {5, -5, -10, 10, "5/10", "0.95"},
  };
  for (const auto& c : cases) {
    GaugeSpec s;
    s.value = c.value;
    s.comparison = c.comparison;
    s.min_val = c.lo;
    s.max_val = c.hi;
    const std::string svg = draw(draw_gauge_concentric, s, 0.65, 0.38);
    EXPECT_NE(svg.find(std::string("#1a202c\">") + c.text + "</text>"), std::string::npos) << c.text;
    EXPECT_NE(svg.find(std::string("stroke=\"#94a3b8\" stroke-width=\"15.36\" stroke-linecap=\"round\" opacity=\"") +
                       c.opacity),
              std::string::npos)
        << c.text;
  }
  // Start and end angle are equal here, so the sweep flag is 0 and the path ends where it began.
  GaugeSpec zero;  // zero-length inner arc is still written
  EXPECT_NE(draw(draw_gauge_concentric, zero, 0.65, 0.38).find("0 0 0 129.32 195.00\" fill=\"none\" stroke=\"#94a3b8\""),
            std::string::npos);
}

TEST(GaugeSegmented, WorkedExampleAndLighting) {
  auto seg = [](const char* d, const char* colour) {
    return std::string("<path d=\"") + d + "\" fill=\"none\" stroke=\"" + colour +
           "\" stroke-width=\"22.52\" stroke-linecap=\"round\"/>";
  };
  const std::string svg = draw(draw_gauge_segmented, cpu(), 0.65, 0.38);
  // Fourteen segments share the half circle, 12.86 degrees each, with about 2.16 left free at both
  // ends. The tenth therefore starts at 9 * 12.86 + 2.16 = 117.87 degrees from the left end, which
  // is x = 253.30, and it is the last one lit at 0.725.
  EXPECT_EQ(svg.rfind(seg("M 86.08 190.70 A 114.00 114.00 0 0 1 87.98 173.84", "#f59e0b"), 0), 0u);
  EXPECT_NE(svg.find(seg("M 253.30 94.23 A 114.00 114.00 0 0 1 267.67 103.26", "#f59e0b") +
                     seg("M 274.39 108.61 A 114.00 114.00 0 0 1 286.39 120.61", "#e5e7eb")),
            std::string::npos);
  const std::string tail = seg("M 312.02 173.84 A 114.00 114.00 0 0 1 313.92 190.70", "#e5e7eb") +
                           readout("200.00", "225.00", "28", "72.5") + kCaption + kScale;
  EXPECT_EQ(svg.substr(svg.size() - tail.size()), tail);

  // A segment lights once the fraction reaches its middle, (i + 0.5) / 14, the exact middle
  // included. At 0.5 the seventh has its middle at 0.464 and the eighth at 0.536, so 7 are lit.
  // The last two rows sit on either side of the first middle, one double apart. Lit segments share
  // the colour of the value's band and do not take the colour of the band they lie in.
  const struct {
    double fraction;
    int lit;
    const char* colour;
  } cases[] = {{0, 0, "-"},  {0.5, 7, "#10b981"}, {0.7, 10, "#f59e0b"}, {1, 14, "#ef4444"},
               {std::nextafter(0.5 / 14, 0.0), 0, "-"}, {0.5 / 14, 1, "#10b981"}};
  for (const auto& c : cases) {
    GaugeSpec s;
    GaugeGeometry g = gauge_geometry(s, 0.65, 0.38);
    // Setting the fraction directly keeps the rounding of value and span out of the boundary rows.
    // It works because the lighting reads the geometry, not the value in the spec, which stays at
    // its default.
    g.fraction = c.fraction;
    std::string out;
    draw_gauge_segmented(out, s, g);
    int lit = 0, total = 0;
    // Only segments carry a stroke colour in this drawing, as the texts use fill, so each hit is
    // one segment. The offset 8 skips the attribute name, equals sign and quote and lands on the
    // hash of the colour.
    for (std::size_t p = out.find("stroke=\"#"); p != std::string::npos; p = out.find("stroke=\"#", p + 1)) {
      ++total;
      if (out.compare(p + 8, 7, "#e5e7eb") != 0) {
        ++lit;
        EXPECT_EQ(out.substr(p + 8, 7), c.colour);
      }
    }
    EXPECT_EQ(total, 14);
    EXPECT_EQ(lit, c.lit) << c.fraction;
  }
  GaugeSpec half;
  half.value = 50;
  // The eighth segment begins 2.16 degrees past the top: 200 + 114 * sin(2.16) = 204.30.
  EXPECT_NE(draw(draw_gauge_segmented, half, 0.65, 0.38).find("M 204.30 81.08 A 114.00 114.00 0 0 1 221.16 82.98"),
            std::string::npos);
}

}  // namespace
