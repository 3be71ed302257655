/*
 * Checks the helpers that the gauge drawings share: the geometry derived from a spec, the band
 * colour lookup, the number formats and the writers of single SVG pieces. gauge_geometry turns a
 * spec and two factors into centre, radius, bands and a clamped fraction, while the writers append
 * markup to a string. Because they append, a string is cleared before it serves another exact
 * comparison. Much of the markup is compared byte for byte, so a changed space or decimal fails
 * here.
 */
#include <gtest/gtest.h>

#include <string>

#include "services/plot/statistical/gauge/common/dial.hpp"

namespace {

using namespace korv::plot;

GaugeSpec spec_with(double value, double lo = 0, double hi = 100) {
  GaugeSpec s;
  s.value = value;
  s.min_val = lo;
  s.max_val = hi;
  return s;
}

TEST(GaugeDial, GeometryOfTheDefaultBasicDial) {
  // The default dial is 400 by 300, so cy is 300 * 0.65 = 195, the radius 300 * 0.38 = 114 and the
  // stroke thickness 114 * 0.18 = 20.52.
  const GaugeGeometry g = gauge_geometry(GaugeSpec{}, 0.65, 0.38);
  EXPECT_DOUBLE_EQ(g.cx, 200);
  EXPECT_DOUBLE_EQ(g.cy, 195);
  EXPECT_DOUBLE_EQ(g.radius, 114);
  EXPECT_NEAR(g.thickness, 20.52, 1e-12);
  ASSERT_EQ(g.bands.size(), 3u);
  EXPECT_EQ(g.bands[1].colour, 0xF59E0Bu);
  EXPECT_DOUBLE_EQ(g.bands[2].start, 0.8);
}

TEST(GaugeDial, FractionsClampAndDegenerateSpans) {
  // Where max does not exceed min the span becomes 1e-9, so nothing divides by zero and the dial
  // acts as a step: 11 on 10..10 gives 1e9, clamped to 1. As a double, 100 + 1e-9 lies slightly
  // more than 1e-9 above 100, so it clamps to 1 as well.
  const struct {
    double value, lo, hi, fraction;
  } cases[] = {
      {60, 0, 100, 0.6},      {150, 0, 100, 1},  {-5, 0, 100, 0},       {10, 10, 10, 0},
      {11, 10, 10, 1},        {100, 100, 0, 0},  {100 + 1e-9, 100, 0, 1}, {50, 50, 50, 0},
      {50 + 2e-9, 50, 50, 1},
  };
  for (const auto& c : cases) {
    const GaugeGeometry g = gauge_geometry(spec_with(c.value, c.lo, c.hi), 0.65, 0.38);
    EXPECT_NEAR(g.fraction, c.fraction, 1e-9) << c.value << " " << c.lo << " " << c.hi;
  }
  EXPECT_DOUBLE_EQ(gauge_geometry(spec_with(0, 10, 10), 0.65, 0.38).span, 1e-9);
  GaugeSpec s = spec_with(0, -10, 10);
  EXPECT_DOUBLE_EQ(gauge_geometry(s, 0.65, 0.38).comparison_fraction, 0.5);  // absent comparison counts as 0
}

TEST(GaugeDial, BandColourBoundsBelongToTheUpperBand) {
  const GaugeGeometry g = gauge_geometry(GaugeSpec{}, 0.65, 0.38);
  // The last band also takes f = 1, its own end, so a full dial still finds a colour.
  const struct {
    double f;
    std::uint32_t colour;
  } cases[] = {{0, 0x10B981}, {0.5999, 0x10B981}, {0.6, 0xF59E0B}, {0.7999, 0xF59E0B}, {0.8, 0xEF4444}, {1, 0xEF4444}};
  for (const auto& c : cases) EXPECT_EQ(gauge_band_colour(g.bands, c.f), c.colour) << c.f;
  EXPECT_EQ(gauge_band_colour(g.bands, gauge_geometry(spec_with(59.99), 0.65, 0.38).fraction), 0x10B981u);
}

TEST(GaugeDial, ArcValueCaptionAndLabelsMarkup) {
  std::string s;
  write_gauge_arc(s, 200, 195, 114, GAUGE_PI, 0, 0x10B981, 20.52, 0.25);
  EXPECT_EQ(s,
            "<path d=\"M 86.00 195.00 A 114.00 114.00 0 0 1 314.00 195.00\" fill=\"none\" stroke=\"#10b981\" "
            "stroke-width=\"20.52\" stroke-linecap=\"round\" opacity=\"0.25\"/>");
  s.clear();
  write_gauge_value(s, spec_with(42), 200, 225, 28);
  EXPECT_EQ(s,
            "<text class=\"zk-val\" x=\"200.00\" y=\"225.00\" text-anchor=\"middle\" font-family=\"Arial,sans-serif\" "
            "font-weight=\"800\" font-size=\"28\" fill=\"#1e293b\">42.0</text>");
  s.clear();
  write_gauge_caption(s, "", 1, 2);
  EXPECT_EQ(s, "");
  write_gauge_caption(s, "a<b>&\"'", 1, 2);
  EXPECT_EQ(s,
            "<text x=\"1.00\" y=\"2.00\" text-anchor=\"middle\" font-family=\"Arial,sans-serif\" font-size=\"12\" "
            "fill=\"#64748b\">a&lt;b&gt;&amp;&quot;&#39;</text>");
  s.clear();
  const GaugeSpec spec;
  write_gauge_scale_labels(s, spec, gauge_geometry(spec, 0.65, 0.38));
  EXPECT_EQ(s,
            "<text x=\"76.00\" y=\"211.00\" text-anchor=\"middle\" font-family=\"Arial,sans-serif\" font-size=\"10\" "
            "fill=\"#64748b\">0</text><text x=\"324.00\" y=\"211.00\" text-anchor=\"middle\" "
            "font-family=\"Arial,sans-serif\" font-size=\"10\" fill=\"#64748b\">100</text>");
}

TEST(GaugeDial, ArcFlags) {
  // The digits are rotation, large-arc and sweep. Sweep is 1 when the angle falls from a0 to a1,
  // which is clockwise on screen. Large-arc needs a difference above pi: a half circle gives 0,
  // while 3.927 + 0.7 = 4.627 gives 1.
  const struct {
    double a0, a1;
    const char* flags;
  } cases[] = {{GAUGE_PI, 0, " 0 0 1 "}, {0, GAUGE_PI, " 0 0 0 "}, {3.9269908169872414, -0.7, " 0 1 1 "},
               {1, 1, " 0 0 0 "}};
  for (const auto& c : cases) {
    std::string s;
    write_gauge_arc(s, 0, 0, 1, c.a0, c.a1, 0, 1, 1);
    EXPECT_NE(s.find(std::string("1.00 1.00") + c.flags), std::string::npos) << s;
  }
}

TEST(GaugeDial, ReadoutNumberForms) {
  // Exact halves go to the even digit, so 72.5 reads 72 but 99.5 reads 100. The sign survives
  // rounding, which turns -0.4 into -0.
  const struct {
    double v;
    const char* one;
    const char* none;
  } cases[] = {{42, "42.0", "42"},   {0.25, "0.2", "0"},  {2.5, "2.5", "2"},  {99.5, "99.5", "100"},
               {-0.4, "-0.4", "-0"}, {72.5, "72.5", "72"}, {0.0, "0.0", "0"}, {1e20, "100000000000000000000.0", "100000000000000000000"}};
  for (const auto& c : cases) {
    std::string a, b;
    append_one_decimal(a, c.v);
    append_no_decimal(b, c.v);
    EXPECT_EQ(a, c.one) << c.v;
    EXPECT_EQ(b, c.none) << c.v;
  }
}

TEST(GaugeDial, RootWithAndWithoutTitle) {
  GaugeSpec s;
  std::string out;
  write_gauge_svg_root(out, s);
  EXPECT_EQ(out,
            "<svg xmlns=\"http://www.w3.org/2000/svg\" role=\"group\" width=\"400\" height=\"300\" viewBox=\"0 0 400 "
            "300\"><rect class=\"zk-bg\" width=\"100%\" height=\"100%\"/>");
  s.title = "A&B";
  // The title's x is a whole number even for an odd width: 401 / 2 gives 200.
  s.width = 401;
  out.clear();
  write_gauge_svg_root(out, s);
  EXPECT_NE(out.find("<text x=\"200\" y=\"28\" text-anchor=\"middle\" font-family=\"Arial,sans-serif\" "
                     "font-weight=\"700\" font-size=\"15\" fill=\"#1e293b\" class=\"zk-ttl\">A&amp;B</text>"),
            std::string::npos);
  // The root element stays open so that the dial can be appended inside it.
  EXPECT_EQ(out.find("</svg>"), std::string::npos);
}

}  // namespace
