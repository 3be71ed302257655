#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <regex>
#include <string>
#include <vector>

#include "services/plot/html/hover/page.hpp"
#include "services/plot/statistical/common/axes.hpp"
#include "services/plot/statistical/common/value_span.hpp"

using namespace korv::plot;

namespace {
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

struct Case {
  double v;
  const char* want;
};

// Values of one attribute over all elements of a class, in document order.
std::vector<std::string> attr_of(const std::string& svg, const std::string& cls, const std::string& attr) {
  std::vector<std::string> r;
  const std::regex el("<(text|line)[^>]*class=\"" + cls + "\"[^>]*>");
  const std::regex a(" " + attr + "=\"([^\"]*)\"");
  for (auto it = std::sregex_iterator(svg.begin(), svg.end(), el); it != std::sregex_iterator(); ++it) {
    std::smatch m;
    const std::string tag = it->str();
    if (std::regex_search(tag, m, a)) r.push_back(m[1]);
  }
  return r;
}

std::vector<std::string> texts_of(const std::string& svg, const std::string& cls) {
  std::vector<std::string> r;
  const std::regex el("class=\"" + cls + "\">([^<]*)</text>");
  for (auto it = std::sregex_iterator(svg.begin(), svg.end(), el); it != std::sregex_iterator(); ++it)
    r.push_back((*it)[1]);
  return r;
}

PlotFrame frame(int ph) {
  PlotFrame f;
  f.left = 56;
  f.top = 42;
  f.plot_width = 600;
  f.plot_height = ph;
  return f;
}
}  // namespace

TEST(RenderAxes, XTickTexts) {
  const Case cases[] = {{9999.99, "9999"},    {10000, "10k"},  {15999, "15k"},     {999.999, "1000.00"},
                        {-2500, "-2500.00"}, {kNaN, "0.00"},  {1e13, "2147483647k"}, {1000, "1000"},
                        {0.125, "0.13"}};
  for (const auto& c : cases) {
    std::string s;
    append_x_tick_text(s, c.v);
    EXPECT_EQ(s, c.want) << c.v;
  }
}

TEST(RenderAxes, YTickTexts) {
  const Case cases[] = {{-2500.7, "-2500"}, {999.5, "999.50"},         {1e10, "2147483647"},
                        {-1e10, "-2147483648"}, {kNaN, "0.00"},        {1000, "1000"},
                        {15999, "15999"},   {-999.999, "-1000.00"}};
  for (const auto& c : cases) {
    std::string s;
    append_y_tick_text(s, c.v);
    EXPECT_EQ(s, c.want) << c.v;
  }
}

TEST(RenderAxes, SingleElements) {
  std::string s;
  write_x_tick_label(s, 10, 20, 10000);
  EXPECT_EQ(s,
            "<text x=\"10\" y=\"20\" text-anchor=\"middle\" font-family=\"Arial,sans-serif\" font-size=\"9\" "
            "fill=\"#6b7280\" class=\"zk-xt\">10k</text>");
  s.clear();
  write_y_tick_label(s, 52, 45, 3);
  EXPECT_EQ(s,
            "<text x=\"52\" y=\"45\" text-anchor=\"end\" font-family=\"Arial,sans-serif\" font-size=\"9\" "
            "fill=\"#6b7280\" class=\"zk-yt\">3.00</text>");
  s.clear();
  write_x_axis_label(s, "", 1, 2);
  write_y_axis_label(s, "", 14, 42, 369);
  EXPECT_EQ(s, "");
  write_x_axis_label(s, "a<b", 300, 470);
  EXPECT_EQ(s,
            "<text x=\"300\" y=\"470\" text-anchor=\"middle\" font-family=\"Arial,sans-serif\" font-size=\"10\" "
            "fill=\"#6b7280\" class=\"zk-xl\">a&lt;b</text>");
  s.clear();
  write_y_axis_label(s, "Count", 14, 42, 369);
  EXPECT_EQ(s,
            "<text x=\"14\" y=\"226\" text-anchor=\"middle\" font-family=\"Arial,sans-serif\" font-size=\"10\" "
            "fill=\"#6b7280\" transform=\"rotate(-90,14,226)\" class=\"zk-yl\">Count</text>");
  s.clear();
  write_y_axis_label(s, "n", 14, 42, -5);
  EXPECT_NE(s.find("y=\"40\""), std::string::npos);
  s.clear();
  write_h_grid_line(s, 56, 656, 100, false);
  EXPECT_EQ(s,
            "<line x1=\"56\" y1=\"100\" x2=\"656\" y2=\"100\" stroke=\"#6b7280\" stroke-width=\"0.8\" "
            "stroke-opacity=\"0.65\" class=\"zk-gl\" style=\"display:none\"/>");
  s.clear();
  write_v_grid_line(s, 70, 42, 400, true);
  EXPECT_EQ(s,
            "<line x1=\"70\" y1=\"42\" x2=\"70\" y2=\"400\" stroke=\"#6b7280\" stroke-width=\"0.8\" "
            "stroke-opacity=\"0.65\" class=\"zk-gl\"/>");
  s.clear();
  write_axis_lines(s, 56, 42, 824, 368);
  EXPECT_EQ(s,
            "<line x1=\"56\" y1=\"42\" x2=\"56\" y2=\"410\" stroke=\"#6b7280\" stroke-width=\"1\" class=\"zk-ax-y\"/>"
            "<line x1=\"56\" y1=\"410\" x2=\"880\" y2=\"410\" stroke=\"#6b7280\" stroke-width=\"1\" "
            "class=\"zk-ax-x\"/>");
}

TEST(RenderAxes, CountAxis) {
  PlotFrame f = frame(300);
  write_count_y_axis(f, 7, true);
  // Whole steps of 2 up to the largest count, each tick at its own count:
  // 300, 214, 128 and 42 px below the top (300 (1 - n / 7)), plus 3 for the text.
  EXPECT_EQ(texts_of(f.out, "zk-yt"), (std::vector<std::string>{"0", "2", "4", "6"}));
  EXPECT_EQ(attr_of(f.out, "zk-yt", "y"), (std::vector<std::string>{"345", "259", "173", "87"}));
  EXPECT_EQ(attr_of(f.out, "zk-yt", "x"), std::vector<std::string>(4, "52"));
  EXPECT_EQ(attr_of(f.out, "zk-gl", "y1"), (std::vector<std::string>{"256", "170", "84"}));
  EXPECT_EQ(f.out.find("display:none"), std::string::npos);
  PlotFrame hidden = frame(300);
  write_count_y_axis(hidden, 7, false);
  EXPECT_EQ(attr_of(hidden.out, "zk-gl", "style"), std::vector<std::string>(3, "display:none"));
  // Fifths of a largest count that is a multiple of 5 are whole: six ticks.
  PlotFrame fifths = frame(300);
  write_count_y_axis(fifths, 15, true);
  EXPECT_EQ(texts_of(fifths.out, "zk-yt"), (std::vector<std::string>{"0", "3", "6", "9", "12", "15"}));
  EXPECT_EQ(attr_of(fifths.out, "zk-yt", "y"), (std::vector<std::string>{"345", "285", "225", "165", "104", "45"}));
}

TEST(RenderAxes, CountTicksTakeWholeStepsUpToTheLargestCount) {
  // (largest count, step, ticks): fifths where whole, else the least whole
  // step that needs five at most, with two significant digits past 100.
  const struct {
    double max, step;
    int count;
  } cases[] = {{1, 1, 2},    {3, 1, 4},     {7, 2, 4},     {15, 3, 6},       {16, 4, 5},
               {73, 15, 5},  {495, 99, 6},  {1234, 250, 5}, {98766, 20000, 5}, {1e6 + 1, 210000, 5}};
  for (const auto& c : cases) {
    const CountTicks t = count_axis_ticks(c.max);
    EXPECT_EQ(t.step, c.step) << c.max;
    EXPECT_EQ(t.count, c.count) << c.max;
    EXPECT_LE(t.value(t.count - 1), c.max) << c.max;
    EXPECT_GT(t.value(t.count), c.max) << c.max;
  }
}

TEST(RenderAxes, YValueAxis) {
  PlotFrame f = frame(600);
  write_y_value_axis(f, 0, 100, true);
  EXPECT_EQ(texts_of(f.out, "zk-yt"),
            (std::vector<std::string>{"0.00", "16.67", "33.33", "50.00", "66.67", "83.33", "100.00"}));
  EXPECT_EQ(attr_of(f.out, "zk-gl", "y1"), (std::vector<std::string>{"542", "442", "342", "242", "141", "42"}));
  EXPECT_NE(f.out.find("stroke=\"#e2e8f0\" stroke-width=\".5\" class=\"zk-gl\"/>"), std::string::npos);
  PlotFrame big = frame(600);
  write_y_value_axis(big, 0, 60000, false);
  EXPECT_EQ(texts_of(big.out, "zk-yt").back(), "60000.00");  // always two decimals
  PlotFrame nan = frame(600);
  write_y_value_axis(nan, kNaN, 5, true);
  EXPECT_EQ(texts_of(nan.out, "zk-yt"), std::vector<std::string>(7, "0.00"));
}

TEST(RenderAxes, XValueAxis) {
  PlotFrame f = frame(300);
  write_x_value_axis(f, 0, 60000);
  EXPECT_EQ(texts_of(f.out, "zk-xt"),
            (std::vector<std::string>{"0.00", "10k", "20k", "30k", "40k", "50k", "60k"}));
  EXPECT_EQ(attr_of(f.out, "zk-xt", "x"), (std::vector<std::string>{"56", "156", "256", "356", "456", "556", "656"}));
  EXPECT_EQ(attr_of(f.out, "zk-xt", "y"), std::vector<std::string>(7, "356"));
  EXPECT_EQ(attr_of(f.out, "zk-gl", "x1"), (std::vector<std::string>{"156", "256", "356", "456", "556", "656"}));
  EXPECT_EQ(attr_of(f.out, "zk-gl", "style"), std::vector<std::string>(6, "display:none"));
}

TEST(RenderAxes, CompactNumbers) {
  const Case cases[] = {{3811953827, "3.81B"}, {635325637.8, "635M"}, {-2500000000, "-2.5B"},
                        {999.5, "999.50"},      {1000, "1k"},         {12500, "12.5k"},
                        {999600000, "1B"},      {99960, "100k"},      {1e13, "10T"},
                        {-4.2e12, "-4.2T"},     {1.5e18, "1.5e18"},   {9.996e17, "1e18"},
                        {kNaN, "0.00"},         {-0.5, "-0.50"}};
  for (const auto& c : cases) {
    std::string s;
    append_compact_number(s, c.v);
    EXPECT_EQ(s, c.want) << c.v;
  }
}

// A label keeps its usual text while that text holds the number and fits
// left of its anchor; otherwise it is written compact.
TEST(RenderAxes, FittedTicks) {
  struct Fit {
    double v;
    TickForm form;
    double x;
    TickAnchor anchor;
    const char* want;
  };
  const Fit cases[] = {
      {3333333333.33, TickForm::two_decimals, 52, TickAnchor::end, "3.33B"},
      {33333.33, TickForm::two_decimals, 52, TickAnchor::end, "33333.33"},
      {-2500000000, TickForm::two_decimals, 52, TickAnchor::end, "-2.5B"},
      {-25000, TickForm::two_decimals, 52, TickAnchor::end, "-25000.00"},
      {1e10, TickForm::y_rule, 300, TickAnchor::end, "10B"},  // fits, but saturates
      {2e9, TickForm::y_rule, 300, TickAnchor::end, "2000000000"},
      {1e13, TickForm::x_rule, 300, TickAnchor::middle, "10T"},
      {3811953827, TickForm::x_rule, 52, TickAnchor::middle, "3811953k"},
      {7, TickForm::whole, 0, TickAnchor::start, "7"},
      {4e9, TickForm::whole, 0, TickAnchor::start, "4B"},
      {5000, TickForm::whole_from_1000, 48, TickAnchor::end, "5000"},
      {-5000, TickForm::whole_from_1000, 48, TickAnchor::end, "-5000.00"},
      {-5e10, TickForm::whole_from_1000, 48, TickAnchor::end, "-50B"},
  };
  for (const auto& c : cases) {
    std::string s = "<";
    append_tick(s, c.v, c.form, tick_room(c.x, c.anchor));
    EXPECT_EQ(s, std::string("<") + c.want) << c.v;
  }
  PlotFrame f = frame(600);
  // (one unit the whole axis: not "635M" beside "1.27B")
  write_y_value_axis(f, 0, 3811953827, true);
  EXPECT_EQ(texts_of(f.out, "zk-yt"),
            (std::vector<std::string>{"0.00", "0.64B", "1.27B", "1.91B", "2.54B", "3.18B", "3.81B"}));
  std::string y;
  write_y_tick_label(y, 30, 10, -123456789);
  EXPECT_NE(y.find(">-123M</text>"), std::string::npos) << y;
}

// An axis whose step two decimals cannot show writes two significant digits
// of the step; a step of 0.01 or more keeps the usual form.
TEST(RenderAxes, FineTicks) {
  struct Fine {
    double v, step;
    const char* want;
  };
  const Fine cases[] = {
      {0.0035, 0.0005, "0.00350"}, {-0.012, 0.002, "-0.0120"}, {3.25e-6, 5e-7, "3.25e-6"},
      {9.96e-7, 2e-7, "1.00e-6"},  {1e-22, 5e-7, "0"},         {-3.6e-6, 1.7e-6, "-3.6e-6"},
      {0.5, 0.01, "0.50"},         {100.005, 0.001, "100.0050"}, {1.0, 1e-10, "1.00"},
      // Between a step of 0.01 and 0.1 hundredths may stand half a hundredth
      // off, past a twentieth of the step: the decimals that hold it, unless
      // the tick and the step are whole hundredths.
      {0.3227, 0.0448, "0.323"},   {0.2, 0.05, "0.20"},           {0.25, 0.05, "0.25"},
      {0.0187, 0.018, "0.019"},    {-0.0373, 0.0448, "-0.037"},   {0.3227, 0.1, "0.32"},
  };
  for (const auto& c : cases) {
    std::string s = "<";
    append_tick(s, c.v, TickForm::y_rule, 1000, 9.0, c.step);
    EXPECT_EQ(s, std::string("<") + c.want) << c.v << " step " << c.step;
  }
  PlotFrame tiny = frame(600);
  write_y_value_axis(tiny, 0, 3e-5, true);
  EXPECT_EQ(texts_of(tiny.out, "zk-yt"),
            (std::vector<std::string>{"0", "5.0e-6", "1.00e-5", "1.50e-5", "2.00e-5", "2.50e-5", "3.00e-5"}));
  PlotFrame plain = frame(600);
  write_y_value_axis(plain, 0, 0.06, true);  // a step of 0.01 reads in two decimals
  EXPECT_EQ(texts_of(plain.out, "zk-yt").back(), "0.06");
  // A step of 0.0545 (0 .. 0.327 in sixths): every tick in three decimals.
  PlotFrame between = frame(600);
  write_y_value_axis(between, 0, 0.327, true);
  EXPECT_EQ(texts_of(between.out, "zk-yt"),
            (std::vector<std::string>{"0.000", "0.054", "0.109", "0.164", "0.218", "0.273", "0.327"}));
}

// A centred label at x takes the room to the nearer edge of the svg being
// written, once its opener noted the width; a label that passes it there
// takes the compact form.
TEST(RenderAxes, TickRoomTakesBothEdges) {
  note_svg_width(std::numeric_limits<double>::infinity());
  EXPECT_EQ(tick_room(880, TickAnchor::middle), 1760);
  note_svg_width(900);
  EXPECT_EQ(tick_room(880, TickAnchor::middle), 40);
  EXPECT_EQ(tick_room(52, TickAnchor::end), 52);
  EXPECT_EQ(tick_room(860, TickAnchor::start), 40);
  std::string s;
  write_x_tick_label(s, 880, 10, 5.1e10);
  EXPECT_NE(s.find(">51B</text>"), std::string::npos) << s;
  s.clear();
  write_x_tick_label(s, 450, 10, 5.1e10);
  EXPECT_NE(s.find(">51000000k</text>"), std::string::npos) << s;
  note_svg_width(std::numeric_limits<double>::infinity());
}

// Numbers past the largest double, written from a mantissa and a power of
// two: three significant digits and the exponent.
TEST(RenderAxes, ScaledNumbers) {
  struct Scaled {
    double m;
    int unit;
    const char* want;
  };
  const Scaled cases[] = {{2.75e307, 3, "2.2e308"}, {-1.25e308, 1, "-2.5e308"}, {1.0, 1024, "1.8e308"},
                          {9.996e307, 0, "1e308"},  {1.05e308, 2, "4.2e308"},  {0.0, 3, "0.00"}};
  for (const auto& c : cases) {
    std::string s;
    append_scaled_number(s, c.m, c.unit);
    EXPECT_EQ(s, c.want) << c.m << " x 2^" << c.unit;
  }
}

// An axis whose ends pass the largest double is kept in units; its bars keep
// their lengths and its ticks read their values, the outer ones written from
// their units.
TEST(RenderAxes, SignedScaleInUnits) {
  const SignedScale plain = signed_scale(-3.0, 4.0, 4.0, 5);
  EXPECT_EQ(plain.unit, 0);
  const SignedScale s = signed_scale(-1.7e308, 1.7e308, 1.7e308, 5);
  EXPECT_GT(s.unit, 0);
  EXPECT_EQ(s.length(1.7e308, 300), s.length(-1.7e308, 300));
  EXPECT_NEAR(s.length(1.7e308, 300), 2 * s.length(8.5e307, 300), 1);
  EXPECT_GT(s.zero_offset(300), 100);
  std::string out;
  for (int k = 0; k <= s.steps; ++k) write_y_tick_label(out, 50, 10 * k, s, k);
  EXPECT_EQ(texts_of(out, "zk-yt"),
            (std::vector<std::string>{"-1.7e308", "-8.5e307", "0", "8.5e307", "1.7e308", "2.55e308"}));
}

// Spans, sums and spreads of values near the largest double: the ordinary
// arithmetic where it is finite, the same results through halves and units
// beyond.
TEST(ValueSpan, NearTheLargestDouble) {
  EXPECT_EQ(span_part(3.0, 1.0, 5.0), 0.5);
  EXPECT_DOUBLE_EQ(span_part(0.0, -1.5e308, 1.5e308), 0.5);
  EXPECT_DOUBLE_EQ(span_point(-1.5e308, 1.5e308, 0.75), 0.75e308);
  // an axis up to the largest double ends there, not at infinity, whose
  // ticks would be written saturated
  for (double lo : {-5e307, -1e308, -3.3e307, -7.7e307})
    for (int k = 0; k <= 6; ++k) {
      const double p = span_point(lo, kLargestValue, k / 6.0);
      EXPECT_TRUE(std::isfinite(p) && p >= lo && p <= kLargestValue) << lo << " " << k;
    }
  EXPECT_EQ(span_point(-5e307, kLargestValue, 1.0), kLargestValue);
  EXPECT_EQ(saturated_add(1.7e308, 1e308), kLargestValue);
  EXPECT_EQ(padded_spread(2.0, 3.0), 1.0);      // a unit at least, from a size of 1
  EXPECT_DOUBLE_EQ(padded_spread(2e-6, 3e-6), 1e-6);  // the data's own spread below it
  EXPECT_EQ(padded_spread(5e-7, 5e-7), 5e-7);   // their size where all are equal
  EXPECT_EQ(padded_spread(0.0, 0.0), 1.0);
  const std::vector<double> big{1e308, 1.5e308, 0.5e308};
  const ScaledSum t = scaled_sum(big, [](double) { return true; });
  EXPECT_GT(t.unit, 0);
  EXPECT_DOUBLE_EQ(t.share(1.5e308), 0.5);
  EXPECT_EQ(t.value(), kLargestValue);
  const std::vector<double> small{1.0, 1.5, 0.5};
  EXPECT_EQ(scaled_sum(small, [](double) { return true; }).unit, 0);
  EXPECT_DOUBLE_EQ(deviation(std::vector<double>{1e308, -1e308}, 1), 1.4142135623730951e308);
  EXPECT_DOUBLE_EQ(deviation(std::vector<double>{1.0, -1.0}, 1), 1.4142135623730951);
  EXPECT_DOUBLE_EQ(present_mean(big), 1e308);
  EXPECT_TRUE(std::isnan(present_mean(std::vector<double>{kNaN})));
}

// The spread of values in any unit is the spread of the values times the
// unit: squares that pass the largest double or fall under the smallest are
// taken at the values' own scale. Equal values have none at any scale.
TEST(ValueSpan, DeviationAtEveryScale) {
  constexpr double kEps = std::numeric_limits<double>::epsilon();
  const std::vector<double> base{5.1, 4.9, 4.7, 7.0, 6.4, 6.9, 6.3, 5.8, 7.1, 7.9};
  const double want = deviation(base, 1);
  for (double unit : {1e-300, 1e-250, 1e-160, 1e-150, 1e-13, 1e13, 1e150, 1e300}) {
    std::vector<double> v;
    for (double x : base) v.push_back(x * unit);
    EXPECT_NEAR(deviation(v, 1) / unit, want, want * 1e-14) << unit;
    // (the mean of equal values may round by a unit of their last place)
    EXPECT_LE(deviation(std::vector<double>{unit, unit, unit}, 0), 4 * kEps * unit) << unit;
  }
  EXPECT_TRUE(std::isnan(deviation(std::vector<double>{1e-300}, 1)));
  EXPECT_EQ(deviation(std::vector<double>{0.0, 0.0}, 1), 0.0);
}
