/*
 * Checks how a waterfall chart is computed and written as SVG. Labels and values go into a
 * WaterfallSpec, waterfall_steps turns them into running spans, bounds and pixel geometry, and the
 * writers append axis, labels, arrows and the running line to a string. The tests compare numbers
 * for the first part and exact SVG text for the second, so a changed attribute or rounding rule
 * shows up here. The titled frame that opens an svg is tested on its own.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "platform/text/numtext.hpp"
#include "services/plot/statistical/common/titled_frame.hpp"
#include "services/plot/statistical/waterfall/common/waterfall_marks.hpp"
#include "services/plot/statistical/waterfall/common/waterfall_steps.hpp"
#include "svg_wellformed.hpp"

using namespace korv::plot;

namespace {

// Holds the two lists a test varies; spec() sets only those, so sort order and canvas size keep
// their defaults.
struct Input {
  std::vector<std::string> labels;
  std::vector<double> values;
  WaterfallSpec spec() const {
    WaterfallSpec s;
    s.labels = labels;
    s.values = values;
    return s;
  }
};

}  // namespace

TEST(WaterfallSteps, RunningSpansWithoutTotal) {
  Input in{{"Start", "Q1", "Q2", "Q3", "End"}, {100, 30, -15, 40, 155}};
  auto s = waterfall_steps(in.spec());
  ASSERT_TRUE(s);
  // Each bar starts where the previous one ended. End is not a total label, so its 155 is added
  // like any other step: 155 + 155 = 310.
  const std::vector<double> starts{0, 100, 130, 115, 155}, ends{100, 130, 115, 155, 310};
  EXPECT_EQ(s->starts, starts);
  EXPECT_EQ(s->ends, ends);
  for (std::size_t k = 0; k < 5; ++k) EXPECT_FALSE(s->is_total[k]);
  EXPECT_EQ(s->lo, 0);
  EXPECT_EQ(s->hi, 310);
}

TEST(WaterfallSteps, TotalRowIgnoresItsOwnValue) {
  Input in{{"Start", "Q1", "Q2", "Q3", "Total"}, {100, 30, -15, 40, 155}};
  auto s = waterfall_steps(in.spec());
  ASSERT_TRUE(s);
  EXPECT_TRUE(s->is_total[4]);
  // A total bar stands on 0 and reaches the running sum, 100 + 30 - 15 + 40 = 155. Were its own
  // value added as well, it would end at 310.
  EXPECT_EQ(s->starts[4], 0);
  EXPECT_EQ(s->ends[4], 155);
  EXPECT_EQ(s->values[4], 155);
  EXPECT_EQ(s->hi, 155);
}

TEST(WaterfallSteps, TotalLabels) {
  struct Case { const char* label; bool total; };
  // Matching ignores case and looks inside words: Internet and Planet count as totals because they
  // contain net. Sum, End and TOT contain none of the recognised words.
  const Case cases[] = {{"Subtotal", true}, {"Net income", true}, {"FINAL", true}, {"Internet", true},
                        {"Planet", true},   {"End", false},       {"Sum", false},  {"TOT", false}};
  for (const Case& c : cases) EXPECT_EQ(is_total_label(c.label), c.total) << c.label;
}

TEST(WaterfallSteps, Bounds) {
  {
    // A total in first place has nothing to add up, so its bar is empty and its own 5 is ignored.
    Input in{{"Total", "a"}, {5, 3}};
    auto s = waterfall_steps(in.spec());
    EXPECT_EQ(s->starts[0], 0);
    EXPECT_EQ(s->ends[0], 0);
  }
  {
    // The bars go down from 0 to -50 and on to -80. No bar rises above 0, and the upper bound is
    // then set to 1.
    Input in{{"a", "b"}, {-50, -30}};
    auto s = waterfall_steps(in.spec());
    EXPECT_EQ(s->ends[0], -50);
    EXPECT_EQ(s->starts[1], -50);
    EXPECT_EQ(s->ends[1], -80);
    EXPECT_EQ(s->lo, -80);
    EXPECT_EQ(s->hi, 1);
  }
  {
    // With only zeros both bounds would be 0; the upper bound of 1 keeps the span, by which
    // heights are scaled, from being 0.
    Input in{{"a"}, {0}};
    auto s = waterfall_steps(in.spec());
    EXPECT_EQ(s->lo, 0);
    EXPECT_EQ(s->hi, 1);
    EXPECT_EQ(s->span, 1);
  }
  {
    // Only complete pairs count, so three labels with five values give three steps.
    Input in{{"a", "b", "c"}, {1, 2, 3, 4, 5}};
    EXPECT_EQ(waterfall_steps(in.spec())->count, 3u);
  }
  {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // A missing value moves the running total by nothing: b still rises to 5.
    Input in{{"a", "b", "Total"}, {nan, 5, nan}};
    auto s = waterfall_steps(in.spec());
    // The total also lacks a value but is not marked missing, because it takes its number from the
    // running sum.
    EXPECT_EQ(s->missing, (std::vector<bool>{true, false, false}));
    EXPECT_EQ(s->starts[0], 0);
    EXPECT_EQ(s->ends[0], 0);
    EXPECT_EQ(s->starts[1], 0);
    EXPECT_EQ(s->ends[1], 5);
    EXPECT_EQ(s->ends[2], 5);
    EXPECT_EQ(s->values[2], 5);  // a total without its own value reads the sum
    EXPECT_EQ(s->lo, 0);
    EXPECT_EQ(s->hi, 5);
  }
}

TEST(WaterfallSteps, NoStep) {
  // Either list being empty leaves no pair, and the result is then an empty optional rather than a
  // chart with no bars.
  Input a{{}, {1, 2}};
  Input b{{"a"}, {}};
  EXPECT_FALSE(waterfall_steps(a.spec()));
  EXPECT_FALSE(waterfall_steps(b.spec()));
}

TEST(WaterfallSteps, DescendingSortPlacesTotalByItsValue) {
  Input in{{"a", "Total", "b"}, {10, 100, 20}};
  WaterfallSpec spec = in.spec();
  spec.sort_order = "desc";
  auto s = waterfall_steps(spec);
  // The total is placed by its own value, 100, but its bar shows the sum of what stands before it.
  // In first place that is 0. Then b runs from 0 to 20 and a from 20 to 30.
  EXPECT_EQ(s->labels, (std::vector<std::string>{"Total", "b", "a"}));
  EXPECT_EQ(s->ends[0], 0);
  EXPECT_EQ(s->ends[2], 30);
}

TEST(WaterfallSteps, Geometry) {
  Input in{{"a", "b", "c", "d"}, {1, 2, 3, 4}};
  auto s = waterfall_steps(in.spec());
  EXPECT_EQ(s->plot_w, 820);
  EXPECT_EQ(s->plot_h, 382);
  // 820 px shared by four steps gives slots of 205. The bar takes 62 % of that, 127.1, cut to 127
  // whole pixels.
  EXPECT_EQ(s->slots.size, 205.0);
  EXPECT_TRUE(s->slots.whole());
  EXPECT_EQ(s->bar_w, 127);
  // The lower bound is 0, so the zero line is the bottom of the plot: a top margin of 46 plus 382
  // gives 428.
  EXPECT_EQ(s->zero_y, 428);
  EXPECT_EQ(s->top + s->plot_h + s->bottom, 480);

  Input many;
  for (int i = 0; i < 300; ++i) {
    many.labels.push_back("x");
    many.values.push_back(1);
  }
  auto m = waterfall_steps(many.spec());
  // slots in real numbers: the last step's ends at the plot's right edge
  EXPECT_DOUBLE_EQ(m->slots.size, 820.0 / 300);
  // The edge is rounded down to a pixel: 299 × 820 / 300 = 817.27, so 817 right of the plot's left
  // edge at 60.
  EXPECT_EQ(m->slots.edge(299), 60 + 817);
  // no wider than its slot, where a 4 px bar would cover its neighbours
  EXPECT_EQ(m->bar_w, 2);

  // more steps than pixels: every step keeps a slot of its own, the bar
  // filling it, where whole-pixel slots are 0 px and every bar stands at 60
  for (int i = 300; i < 1704; ++i) {
    many.labels.push_back("x");
    many.values.push_back(1);
  }
  auto c = waterfall_steps(many.spec());
  EXPECT_FALSE(c->slots.whole());
  EXPECT_DOUBLE_EQ(c->bar_w, 820.0 / 1704);
  // The last bar must end exactly at the right edge, 60 + 820 = 880, and two neighbours in the
  // middle must still differ in position.
  EXPECT_DOUBLE_EQ(bar_x_of(*c, 1703) + c->bar_w, 880.0);
  EXPECT_LT(bar_x_of(*c, 851), bar_x_of(*c, 852));
}

TEST(WaterfallAxis, ValueTexts) {
  struct Case { double v; const char* label; };
  // The suffix is chosen by size before rounding, so 999.999 becomes 1000.00 and not 1.00k. -0.004
  // keeps a third decimal, where two would show -0.00. 2.675 gives 2.68 although the stored double
  // lies just below it, so plain rounding of the binary value would give 2.67.
  const Case cases[] = {{1500.75, "1.50k"},   {-2500, "-2.50k"},  {2500.4, "2.50k"},
                        {999.999, "1000.00"}, {999999.999, "1000.00k"},
                        {-2000000, "-2.00M"}, {0, "0.00"},       {-0.004, "-0.004"},
                        {2.675, "2.68"}};
  for (const Case& c : cases) {
    std::string l;
    korv::text::append_compact_label(l, c.v);
    EXPECT_EQ(l, c.label) << c.v;
  }
}

// Every tick of the value axis in one form: "300000" beside "1.20M" read
// as two scales.
TEST(WaterfallAxis, TicksOfAnAxisInOneForm) {
  struct Case {
    std::vector<double> values;
    std::vector<std::string> texts;
  };
  // Seven ticks divide the axis into six steps. In the first case the running sum peaks at 400000
  // + 600000 - 200000 + 1000000 = 1800000, so the ticks are 300000 apart.
  const Case cases[] = {
      {{400000, 600000, -200000, 1000000}, {"0.00", "300000", "600000", "900000", "1200000", "1500000", "1800000"}},
      {{1.5e9, 2e8, -3e8, 7e8}, {"0.00", "0.35B", "0.70B", "1.05B", "1.40B", "1.75B", "2.10B"}},
      {{0.5, 0.25, -0.1, 0.3}, {"0.00", "0.16", "0.32", "0.48", "0.63", "0.79", "0.95"}},
  };
  for (const Case& c : cases) {
    Input in{{"a", "b", "c", "d"}, c.values};
    auto s = waterfall_steps(in.spec());
    std::string out;
    write_value_axis(out, false, *s);
    std::vector<std::string> got;
    // Tick texts are found by their fill colour, and each one is read up to the next tag. The
    // search goes on one character further so that it doesn't find the same place again.
    for (std::size_t at = out.find("fill=\"#6b7280\">"); at != std::string::npos;
         at = out.find("fill=\"#6b7280\">", at + 1)) {
      const std::size_t from = at + std::string_view("fill=\"#6b7280\">").size();
      got.push_back(out.substr(from, out.find('<', from) - from));
    }
    EXPECT_EQ(got, c.texts) << c.values[0];
  }
}

TEST(WaterfallAxis, DefaultCanvasTicks) {
  Input in{{"Start", "Q1", "Q2", "Q3", "End"}, {100, 30, -15, 40, 155}};
  auto s = waterfall_steps(in.spec());
  std::string out;
  write_value_axis(out, false, *s);
  // Six steps over 382 px are 63.67 px each, and positions are rounded down: 428 - 2 × 63.67 =
  // 300.67 is drawn at 300. The labels rise by 310 / 6 = 51.67.
  const char* rows[] = {"428", "364", "300", "237", "173", "109", "46"};
  const char* texts[] = {"0.00", "51.67", "103.33", "155.00", "206.67", "258.33", "310.00"};
  for (int i = 0; i < 7; ++i) {
    // The text sits 4 px below its tick, so that it looks centred on the line.
    const std::string t = std::string("<text x=\"56\" y=\"") + std::to_string(std::stoi(rows[i]) + 4) +
                          "\" text-anchor=\"end\" font-family=\"Arial,sans-serif\" font-size=\"9\" fill=\"#6b7280\">" +
                          texts[i] + "</text>";
    EXPECT_NE(out.find(t), std::string::npos) << t;
    // Row 0 has no grid line, since the zero axis is drawn there and is checked after the loop.
    if (i >= 1) {
      const std::string g = std::string("<line x1=\"60\" y1=\"") + rows[i] + "\" x2=\"880\" y2=\"" + rows[i] +
                            "\" stroke=\"#e2e8f0\" stroke-width=\"0.5\" class=\"zk-gl\" style=\"display:none\"/>";
      EXPECT_NE(out.find(g), std::string::npos) << g;
    }
  }
  EXPECT_NE(out.find("<line x1=\"60\" y1=\"428\" x2=\"880\" y2=\"428\" stroke=\"#6b7280\" stroke-width=\"0.8\"/>"),
            std::string::npos);
  EXPECT_NE(out.find("<line x1=\"60\" y1=\"46\" x2=\"60\" y2=\"428\" stroke=\"#6b7280\" stroke-width=\"1\"/>"),
            std::string::npos);
  // With the flag set, the grid lines lose the style that hides them.
  std::string shown;
  write_value_axis(shown, true, *s);
  EXPECT_EQ(shown.find("display:none"), std::string::npos);
}

TEST(WaterfallAxis, LabelsAndHover) {
  std::string a;
  write_category_label(a, 5, 7, "abcdefghijkl");
  EXPECT_EQ(a, "<text x=\"5\" y=\"7\" text-anchor=\"middle\" font-family=\"Arial,sans-serif\" font-size=\"9\" "
               "fill=\"#6b7280\">abcdefghi\xe2\x80\xa6</text>");
  std::string b;
  // The cut is counted in bytes. The é takes bytes 9 and 10, so keeping nine bytes would split it;
  // the whole letter is dropped instead, and eight letters remain.
  write_category_label(b, 0, 0, "abcdefgh\xc3\xa9z");
  EXPECT_NE(b.find(">abcdefgh\xe2\x80\xa6</text>"), std::string::npos);
  std::string c;
  write_category_label(c, 0, 0, "a<b");
  EXPECT_NE(c.find(">a&lt;b</text>"), std::string::npos);
  std::string v;
  write_value_label(v, 3, 4, 1500.75, 0);
  EXPECT_EQ(v, "<text class=\"zk-val\" x=\"3\" y=\"4\" text-anchor=\"middle\" font-family=\"Arial,sans-serif\" "
               "font-size=\"12\" font-weight=\"600\" fill=\"#374151\" pointer-events=\"none\">1.50k</text>");
  // A missing value is written as 0.00 in the attribute, and quotes in the label are escaped so
  // that they can't end it.
  Input in{{"x\"&", "b"}, {std::numeric_limits<double>::quiet_NaN(), 2}};
  auto s = waterfall_steps(in.spec());
  std::string h;
  write_step_hover_attrs(h, *s, 0);
  EXPECT_EQ(h, " data-idx=\"0\" data-y=\"0.00\" data-lbl=\"x&quot;&amp;\"");
}

TEST(TitledFrame, ExactOutput) {
  std::string a;
  // An empty title writes no text element at all, only the svg tag and the background.
  write_svg_open_titled(a, "", 1100, 520, 24);
  EXPECT_EQ(a, "<svg xmlns=\"http://www.w3.org/2000/svg\" role=\"group\" width=\"1100\" height=\"520\" "
               "viewBox=\"0 0 1100 520\"><rect class=\"zk-bg\" width=\"100%\" height=\"100%\"/>");
  std::string b;
  write_svg_open_titled(b, "Sales", 900, 480, 24);
  EXPECT_NE(b.find("<text x=\"450\" y=\"24\" text-anchor=\"middle\" font-family=\"-apple-system,Arial,sans-serif\" "
                   "font-size=\"15\" font-weight=\"700\" fill=\"#1a202c\" class=\"zk-ttl\">Sales</text>"),
            std::string::npos);
  struct Case { int w; const char* x; };
  // The title's x is half the width in whole numbers, rounded towards 0: 901 gives 450, -1 gives 0
  // and -3 gives -1.
  for (Case c : {Case{901, "x=\"450\""}, Case{1, "x=\"0\""}, Case{-1, "x=\"0\""}, Case{-3, "x=\"-1\""}}) {
    std::string t;
    write_svg_open_titled(t, "T", c.w, 10, 26);
    EXPECT_NE(t.find(std::string("<text ") + c.x + " y=\"26\""), std::string::npos) << c.w;
  }
  // Sizes are written as given; a title of spaces is not empty.
  std::string neg;
  write_svg_open_titled(neg, "", -5, 20, 24);
  EXPECT_EQ(neg, "<svg xmlns=\"http://www.w3.org/2000/svg\" role=\"group\" width=\"-5\" height=\"20\" "
                 "viewBox=\"0 0 -5 20\"><rect class=\"zk-bg\" width=\"100%\" height=\"100%\"/>");
  std::string spaces;
  write_svg_open_titled(spaces, "  ", 900, 480, 22);
  EXPECT_NE(spaces.find("<text x=\"450\" y=\"22\""), std::string::npos);
  EXPECT_NE(spaces.find(">  </text>"), std::string::npos);
  std::string e;
  write_svg_open_titled(e, "A & <B>", 900, 480, 26);
  EXPECT_NE(e.find(">A &amp; &lt;B&gt;</text>"), std::string::npos);
  // The frame is left open for the chart to be written into, so the closing tag is added before
  // checking that the XML is well formed.
  e.append("</svg>");
  EXPECT_TRUE(korv_test::well_formed(e));
}

TEST(WaterfallMarks, StepArrows) {
  // Five slots are 164 px wide and use whole pixels; 1640 slots are half a pixel wide and need
  // real coordinates.
  const RealSlots whole(60, 820, 5), crowded(60, 820, 1640);
  struct Case {
    const RealSlots& slots;
    double centre;
    std::int32_t top, drawn_h;
    double bar_w;
    bool rising;
    std::uint32_t rgb;
    const char* want;
  };
  // A rising arrow has its base on the bar's top and its tip 8 px higher: 98 and 90. The others
  // start at the lower edge, 98 + 20 = 118, and point down to 126. The half-width is half the bar
  // but at least 4, a minimum that doesn't apply to crowded slots.
  const Case cases[] = {
      {whole, 210, 98, 30, 12, true, 0x10b981, "<polygon points=\"210,90 204,98 216,98\" fill=\"#10b981\"/>"},
      // Falling and total rows hang from the drawn lower edge; narrow bars get half-width 4.
      {whole, 210, 98, 20, 4, false, 0x636efa, "<polygon points=\"210,126 206,118 214,118\" fill=\"#636efa\"/>"},
      {whole, 50, 10, 2, 30, false, 0xf43f5e, "<polygon points=\"50,20 35,12 65,12\" fill=\"#f43f5e\"/>"},
      // bars narrower than pixels: an arrow as wide as its bar, in real numbers
      {crowded, 60.25, 98, 30, 0.5, true, 0x10b981,
       "<polygon points=\"60.25,90 60.00,98 60.50,98\" fill=\"#10b981\"/>"},
  };
  for (const Case& c : cases) {
    std::string s;
    write_step_arrow(s, c.slots, c.centre, c.top, c.drawn_h, c.bar_w, c.rising, c.rgb);
    EXPECT_EQ(s, c.want);
  }
}

TEST(WaterfallMarks, RunningTotalLine) {
  const RealSlots whole(60, 820, 5), crowded(60, 820, 1640);
  std::string one;
  // One point makes no line, so nothing is written, not even its circle.
  write_running_total_line(one, whole, {{110, 300}});
  EXPECT_EQ(one, "");
  std::string half;
  // In crowded slots x is written with two decimals, while y remains a whole number.
  write_running_total_line(half, crowded, {{60.25, 300}, {60.75, 250}});
  EXPECT_NE(half.find("<polyline points=\"60.25,300 60.75,250\""), std::string::npos);
  EXPECT_NE(half.find("<circle cx=\"60.75\" cy=\"250\""), std::string::npos);
  std::string s;
  // The order of the elements matters because SVG paints later ones on top: first a wide white
  // line as an outline, then the coloured line, then the circles.
  write_running_total_line(s, whole, {{110, 300}, {210, 250}, {310, 270}});
  EXPECT_EQ(s,
            "<polyline points=\"110,300 210,250 310,270\" fill=\"none\" stroke=\"#ffffff\" stroke-width=\"4\" "
            "stroke-linecap=\"round\" stroke-linejoin=\"round\" opacity=\"0.9\"/>"
            "<polyline points=\"110,300 210,250 310,270\" fill=\"none\" stroke=\"#f59e0b\" stroke-width=\"2.2\" "
            "stroke-linecap=\"round\" stroke-linejoin=\"round\"/>"
            "<circle cx=\"110\" cy=\"300\" r=\"3.4\" fill=\"#f59e0b\" stroke=\"#fff\" stroke-width=\"1.2\"/>"
            "<circle cx=\"210\" cy=\"250\" r=\"3.4\" fill=\"#f59e0b\" stroke=\"#fff\" stroke-width=\"1.2\"/>"
            "<circle cx=\"310\" cy=\"270\" r=\"3.4\" fill=\"#f59e0b\" stroke=\"#fff\" stroke-width=\"1.2\"/>");
}
