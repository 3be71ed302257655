// The horizontal and letter-value box renderers.
#include <gtest/gtest.h>

#include <cmath>
#include <regex>
#include <string>
#include <vector>

#include "services/plot/html/hover/page.hpp"
#include "services/plot/statistical/boxplot/box_catalog.hpp"
#include "services/plot/statistical/boxplot/box_renderers.hpp"
#include "svg_wellformed.hpp"

using namespace korv::plot;
using korv_test::well_formed;

namespace {

// The renderer's page before the finisher.
std::string page(const std::string& json) {
  const BoxPlotSpec spec = box_plot_spec_from_json(json);
  std::string out;
  EXPECT_TRUE(render_boxplot(out, spec));
  return out;
}

std::string svg_of(const std::string& p) {
  const auto a = p.find("<svg"), b = p.find("</svg>");
  if (a == std::string::npos || b == std::string::npos) return {};
  return p.substr(a, b + 6 - a);
}

std::string hbox(const std::string& body) { return svg_of(page(R"({"variant":"horizontal",)" + body + "}")); }
std::string lv(const std::string& body) { return svg_of(page(R"({"variant":"letter_value",)" + body + "}")); }

int count(const std::string& s, const std::string& what) {
  int n = 0;
  for (std::size_t p = 0; (p = s.find(what, p)) != std::string::npos; p += what.size()) ++n;
  return n;
}

std::vector<std::string> attrs(const std::string& s, const std::string& element, const std::string& attr) {
  std::vector<std::string> out;
  const std::regex re("<" + element + " [^>]*?\\b" + attr + "=\"([^\"]*)\"");
  for (auto it = std::sregex_iterator(s.begin(), s.end(), re); it != std::sregex_iterator(); ++it)
    out.push_back((*it)[1]);
  return out;
}

using SV = std::vector<std::string>;

// Two non-finite values labelled "x" and the value 4 labelled "y".
BoxPlotSpec nonfinite_spec(std::uint8_t variant) {
  BoxPlotSpec spec;
  spec.variant = variant;
  spec.labels = {"x", "x", "y"};
  spec.values = {NAN, -INFINITY, 4.0};
  return spec;
}
std::string hbox_nonfinite() {
  std::string out;
  render_boxplot(out, nonfinite_spec(BOX_HORIZONTAL));
  return svg_of(out);
}
std::string lv_nonfinite() {
  std::string out;
  render_boxplot(out, nonfinite_spec(BOX_LETTER_VALUE));
  return svg_of(out);
}

// No negative width or height anywhere in the markup.
bool no_negative_sizes(const std::string& s) {
  return s.find("width=\"-") == std::string::npos && s.find("height=\"-") == std::string::npos;
}

const char* kThree = R"("labels":["A","A","A","A","A","A","A","A","A","B","B","B","B","B","B","B","B","B",)"
                     R"("C","C","C","C","C","C","C","C","C"],)"
                     R"("values":[1,2,3,4,5,6,7,8,9,2,3,4,5,6,7,8,9,30,5,5,6,6,7,7,8,8,9])";

}  // namespace

TEST(BoxHorizontal, ThreeRowsAtTheDefaultSize) {
  // PW 660, PH 402, band 134, h 37, cap 18; the values run from -0.74 to 31.74.
  const std::string svg = hbox(kThree);
  ASSERT_FALSE(svg.empty());
  EXPECT_TRUE(well_formed(svg));
  EXPECT_EQ(attrs(svg, "rect data-idx=\"[0-9]\"", "x"), (SV{"185", "206", "246"}));
  EXPECT_EQ(attrs(svg, "rect data-idx=\"[0-9]\"", "y"), (SV{"74", "208", "342"}));
  EXPECT_EQ(attrs(svg, "rect data-idx=\"[0-9]\"", "width"), (SV{"82", "81", "41"}));
  EXPECT_EQ(attrs(svg, "rect data-idx=\"[0-9]\"", "height"), (SV{"74", "74", "74"}));
  EXPECT_NE(svg.find("<g data-series=\"0\"><line x1=\"145\" y1=\"111\" x2=\"185\" y2=\"111\" stroke=\"#6b7280\" "
                     "stroke-width=\"1.4\"/><line x1=\"267\" y1=\"111\" x2=\"307\" y2=\"111\" stroke=\"#6b7280\" "
                     "stroke-width=\"1.4\"/><line x1=\"145\" y1=\"93\" x2=\"145\" y2=\"129\" stroke=\"#6b7280\" "
                     "stroke-width=\"1.4\"/><line x1=\"307\" y1=\"93\" x2=\"307\" y2=\"129\" stroke=\"#6b7280\" "
                     "stroke-width=\"1.4\"/><rect data-idx=\"0\" data-lbl=\"A\" data-kv-Median=\"5.00\" "
                     "data-kv-Q1=\"3.00\" data-kv-Q3=\"7.00\" data-kv-N=\"9\" x=\"185\" y=\"74\" width=\"82\" "
                     "height=\"74\" fill=\"#636efa\" fill-opacity=\"0.28\" rx=\"3\" stroke=\"#636efa\" "
                     "stroke-width=\"1.60\"/><line x1=\"226\" y1=\"74\" x2=\"226\" y2=\"148\" stroke=\"#636efa\" "
                     "stroke-width=\"2.4\"/><text x=\"102\" y=\"115\" text-anchor=\"end\" "
                     "font-family=\"Arial,sans-serif\" font-size=\"10\" fill=\"#6b7280\">A</text></g>"),
            std::string::npos)
      << svg;
  // The outlier 30 of row B in the row colour.
  EXPECT_NE(svg.find("<circle cx=\"734\" cy=\"245\" r=\"3\" fill=\"#ef553b\" fill-opacity=\"0.75\" stroke=\"#fff\" "
                     "stroke-width=\"0.8\"/>"),
            std::string::npos);
  EXPECT_EQ(count(svg, "<circle"), 1);
  // Value ticks: grid lines from tick 1 on, then the axis lines.
  EXPECT_EQ(attrs(svg, "text", "x").size(), 6u + 3u + 3u);  // ticks, row labels, legend names
  for (const char* t : {">-0.74<", ">5.76<", ">12.25<", ">18.75<", ">25.24<", ">31.74<"})
    EXPECT_NE(svg.find(t), std::string::npos) << t;
  EXPECT_NE(svg.find("<text x=\"770\" y=\"460\""), std::string::npos);
  EXPECT_EQ(count(svg, "class=\"zk-gl\""), 5);
  EXPECT_EQ(count(svg, "display:none\"/>"), 5);  // grid lines hidden by default
  // Three legend rows 22 px apart at width - 118.
  EXPECT_EQ(count(svg, "data-legend=\"1\""), 3);
  EXPECT_NE(svg.find("<rect x=\"782\" y=\"88\" width=\"12\""), std::string::npos);
  // The root has no plot rectangle attribute.
  EXPECT_EQ(svg.find("data-zk"), std::string::npos);
}

TEST(BoxHorizontal, EmptyInputLeavesNoPage) {
  const std::uint64_t before = CHART_ID_COUNTER.load();
  for (const char* body : {R"("labels":[],"values":[1])", R"("labels":["a"],"values":[])", R"("labels":["a"])",
                           R"("values":[1,2])"}) {
    EXPECT_EQ(page(std::string(R"({"variant":"h",)") + body + "}"), "") << body;
    EXPECT_EQ(page(std::string(R"({"variant":"lv",)") + body + "}"), "") << body;
  }
  EXPECT_EQ(CHART_ID_COUNTER.load(), before);
}

TEST(BoxHorizontal, OneRowAndShorterLists) {
  // One group: PW = 900 - 130, no legend; the extra values are ignored.
  const std::string one = hbox(R"("title":"T","labels":["a","a","a","a","a"],"values":[1,3,5,7,9,100,200])");
  EXPECT_EQ(count(one, "data-legend"), 0);
  EXPECT_EQ(attrs(one, "rect data-idx=\"0\"", "x"), (SV{"323"}));
  EXPECT_EQ(attrs(one, "rect data-idx=\"0\"", "width"), (SV{"343"}));
  EXPECT_EQ(attrs(one, "rect data-idx=\"0\"", "height"), (SV{"224"}));
  EXPECT_EQ(attrs(one, "rect data-idx=\"0\"", "data-kv-N"), (SV{"5"}));
  EXPECT_NE(one.find("<text x=\"495\" y=\"26\""), std::string::npos);  // title x = 110 + 385
  // More labels than values: the extra labels form no group.
  const std::string two = hbox(R"("labels":["a","b","c"],"values":[1,2])");
  EXPECT_EQ(count(two, "<rect data-idx="), 2);
  EXPECT_EQ(count(two, "data-legend=\"1\""), 2);
}

TEST(BoxHorizontal, NonFiniteAndDegenerateGroups) {
  // A group of NaN and infinities keeps its row and label but draws no box.
  // (The payload reader turns these words into 0, so the record is built here.)
  const std::string svg = hbox_nonfinite();
  EXPECT_TRUE(well_formed(svg));
  EXPECT_EQ(svg.find("data-lbl=\"x\""), std::string::npos);
  EXPECT_EQ(count(svg, "<rect data-idx="), 1);
  EXPECT_NE(svg.find(">x</text>"), std::string::npos);
  EXPECT_EQ(count(svg, "<circle"), 0);
  // Its zeros take no part in the range: 4 +- 0.06 of 4, its own size.
  EXPECT_NE(svg.find(">3.76<"), std::string::npos);
  // All values equal: the range is that value +- 0.06; the box is 2 px wide mid-plot.
  const std::string eq = hbox(R"("labels":["k","k","k"],"values":[5,5,5])");
  EXPECT_EQ(attrs(eq, "rect data-idx=\"0\"", "x"), (SV{"495"}));
  EXPECT_EQ(attrs(eq, "rect data-idx=\"0\"", "width"), (SV{"2"}));
  EXPECT_NE(eq.find(">4.94<"), std::string::npos);
  EXPECT_NE(eq.find(">5.06<"), std::string::npos);
  // A small negative median keeps its digits rather than reading -0.00.
  const std::string neg = hbox(R"("labels":["n"],"values":[-0.001])");
  EXPECT_NE(neg.find("data-kv-Median=\"-0.001\""), std::string::npos);
}

TEST(BoxHorizontal, LabelsAreCutAndEscaped) {
  // 16 ASCII bytes then a 2-byte character crossing byte 17: dropped whole.
  const std::string label = "abcdefghijklmnop\xc3\xa9<z";
  const std::string svg = hbox(R"("labels":[")" + label + R"(","b"],"values":[1,2])");
  EXPECT_TRUE(well_formed(svg));
  // the margin holds a row name whole, up to a third of the page
  EXPECT_NE(svg.find("fill=\"#6b7280\">abcdefghijklmnop\xc3\xa9&lt;z</text>"), std::string::npos);
  EXPECT_NE(svg.find("data-lbl=\"abcdefghijklmnop\xc3\xa9&lt;z\""), std::string::npos);
  EXPECT_NE(svg.find("aria-label=\"abcdefghijklm\xe2\x80\xa6\""), std::string::npos);  // legend: 14 bytes
  const std::string exact = hbox(R"("labels":["abcdefghijklmnopqr"],"values":[1])");
  EXPECT_NE(exact.find(">abcdefghijklmnopqr</text>"), std::string::npos);
  // a longer one is cut at the margin, whole in its title, and the plot
  // starts where the margin ends
  const std::string wide(300, 'w');
  const std::string cut = hbox(R"("labels":[")" + wide + R"(","b"],"values":[1,2])");
  EXPECT_TRUE(well_formed(cut));
  EXPECT_NE(cut.find("\xe2\x80\xa6<title>" + wide + "</title></text>"), std::string::npos);
  EXPECT_EQ(cut.find(">" + wide + "</text>"), std::string::npos);
}

TEST(BoxHorizontal, SortOrderColoursAndHover) {
  const std::string svg =
      hbox(R"("labels":["hi","lo","mid"],"values":[9,1,5],"sort_order":"asc",)"
           R"("hover_json":"[{\"title\":\"first\",\"kv\":[]}]")");
  EXPECT_EQ(attrs(svg, "rect data-idx=\"[0-9]\"", "data-lbl"), (SV{"lo", "mid", "hi"}));
  // Each box names its group (first appearance), so it keeps that group's slot.
  EXPECT_EQ(attrs(svg, "rect", "data-idx"), (SV{"1", "2", "0"}));
  EXPECT_EQ(attrs(svg, "rect data-idx=\"[0-9]\"", "fill"), (SV{"#636efa", "#ef553b", "#00cc96"}));
  const std::string p = page(R"({"variant":"h","labels":["a"],"values":[1],)"
                             R"("hover_json":"[{\"title\":\"first\",\"kv\":[]}]"})");
  EXPECT_NE(p.find("first"), std::string::npos);
}

TEST(BoxHorizontal, ManyRowsAndSmallSizes) {
  // 500 rows in 402 px: the boxes are flat and the caps have no length.
  std::string labels, values;
  for (int i = 0; i < 500; ++i) {
    labels += (i ? ",\"g" : "\"g") + std::to_string(i) + "\"";
    values += (i ? "," : "") + std::to_string(i);
  }
  const std::string many = hbox(R"("labels":[)" + labels + R"(],"values":[)" + values + "]");
  EXPECT_EQ(count(many, "<rect data-idx="), 500);
  EXPECT_EQ(attrs(many, "rect data-idx=\"7\"", "height"), (SV{"0"}));
  EXPECT_TRUE(well_formed(many));
  // Sides of 0 or less are no sizes: the least page, whose ticks all stand
  // on it; sizes never go negative.
  for (const char* sides : {R"("width":0,"height":0)", R"("width":-50,"height":-9)"}) {
    const std::string small = hbox(std::string(R"("labels":["a","b"],"values":[1,2],)") + sides);
    EXPECT_TRUE(well_formed(small));
    EXPECT_NE(small.find("width=\"320\" height=\"240\" viewBox=\"0 0 320 240\""), std::string::npos) << small;
    EXPECT_EQ(small.find("<text x=\"-"), std::string::npos) << small;
    EXPECT_TRUE(no_negative_sizes(small)) << small;
  }
}

TEST(BoxHorizontal, GridlinesShown) {
  const std::string svg = hbox(R"("labels":["a"],"values":[1],"gridlines":true)");
  EXPECT_EQ(count(svg, "class=\"zk-gl\""), 5);
  EXPECT_EQ(count(svg, "display:none\"/>"), 0);
}

TEST(BoxLetterValue, LevelCount) {
  struct Case {
    const char* depth;
    std::uint64_t levels;
  };
  const std::vector<Case> cases = {{"", 4},  {",\"boxen_depth\":0", 2}, {",\"boxen_depth\":1", 2},
                                   {",\"boxen_depth\":2", 2}, {",\"boxen_depth\":3", 3},
                                   {",\"boxen_depth\":7", 7}, {",\"boxen_depth\":8", 7},
                                   {",\"boxen_depth\":10", 7}};
  for (const Case& c : cases) {
    const std::string svg = lv(std::string(R"("labels":["a"],"values":[1,2,3])") + c.depth);
    EXPECT_EQ(count(svg, "<rect data-idx=\"0\""), static_cast<int>(c.levels)) << c.depth;
  }
  EXPECT_EQ(letter_value_levels(0), 2u);
  EXPECT_EQ(letter_value_levels(5), 5u);
  EXPECT_EQ(letter_value_levels(~0ull), 7u);
  // Quantile and opacity texts of the levels.
  const std::string seven = lv(R"("labels":["a"],"values":[1,2,3],"boxen_depth":7)");
  EXPECT_EQ(attrs(seven, "rect data-idx=\"0\"", "data-kv-Quantile"),
            (SV{"50.00", "25.00", "12.50", "6.25", "3.13", "1.56", "0.78"}));
  const std::string four = lv(R"("labels":["a"],"values":[1,2,3])");
  EXPECT_EQ(attrs(four, "rect data-idx=\"0\"", "fill-opacity"), (SV{"0.73", "0.59", "0.46", "0.32"}));
}

TEST(BoxLetterValue, ThreeGroupsAtTheDefaultSize) {
  // PW 708, PH 402, slot 236, H0 84; centres 180, 416, 652.
  const std::string svg = lv(kThree);
  ASSERT_FALSE(svg.empty());
  EXPECT_TRUE(well_formed(svg));
  EXPECT_EQ(attrs(svg, "rect data-idx=\"0\"", "x"), (SV{"96", "117", "138", "159"}));
  EXPECT_EQ(attrs(svg, "rect data-idx=\"0\"", "width"), (SV{"168", "126", "84", "42"}));
  EXPECT_EQ(attrs(svg, "rect data-idx=\"1\"", "x"), (SV{"332", "353", "374", "395"}));
  EXPECT_EQ(attrs(svg, "rect data-idx=\"2\"", "x"), (SV{"568", "589", "610", "631"}));
  // Group A (1..9): the median at y 375, level 1 from 3 (y 400) to 7 (y 351).
  EXPECT_NE(svg.find("<g data-series=\"0\"><rect data-idx=\"0\" data-lbl=\"A\" data-kv-Quantile=\"50.00\" "
                     "data-kv-LowerVal=\"5.00\" data-kv-UpperVal=\"5.00\" x=\"96\" y=\"375\" width=\"168\" "
                     "height=\"2\" fill=\"#636efa\" fill-opacity=\"0.73\" stroke=\"#fff\" stroke-width=\"0.6\" "
                     "rx=\"2\"/><rect data-idx=\"0\" data-lbl=\"A\" data-kv-Quantile=\"25.00\" "
                     "data-kv-LowerVal=\"3.00\" data-kv-UpperVal=\"7.00\" x=\"117\" y=\"351\" width=\"126\" "
                     "height=\"49\""),
            std::string::npos)
      << svg;
  EXPECT_NE(svg.find("<line x1=\"96\" y1=\"375\" x2=\"264\" y2=\"375\" stroke=\"#636efa\" stroke-width=\"2.2\"/>"),
            std::string::npos);
  // Group B's outlier 30, grey.
  EXPECT_NE(svg.find("<circle cx=\"416\" cy=\"66\" r=\"2.5\" fill=\"#6b7280\" fill-opacity=\"0.7\"/>"),
            std::string::npos);
  EXPECT_EQ(count(svg, "<circle"), 1);
  EXPECT_EQ(count(svg, "data-legend=\"1\""), 3);
  EXPECT_NE(svg.find("<rect x=\"782\" y=\"44\" width=\"12\""), std::string::npos);
  EXPECT_NE(svg.find("class=\"zk-xt\">C</text></g>"), std::string::npos);
}

TEST(BoxLetterValue, OneGroupOfNineValues) {
  // One group: PW 818, centre 471, H0 294; no legend.
  const std::string svg = lv(R"("labels":["a","a","a","a","a","a","a","a","a"],"values":[1,2,3,4,5,6,7,8,9])");
  EXPECT_EQ(count(svg, "data-legend"), 0);
  EXPECT_EQ(attrs(svg, "rect data-idx=\"0\"", "x"), (SV{"177", "251", "324", "398"}));
  EXPECT_EQ(attrs(svg, "rect data-idx=\"0\"", "width"), (SV{"588", "440", "294", "146"}));
  EXPECT_EQ(attrs(svg, "rect data-idx=\"0\"", "y"), (SV{"245", "156", "111", "88"}));
  EXPECT_EQ(attrs(svg, "rect data-idx=\"0\"", "height"), (SV{"2", "179", "269", "315"}));
  EXPECT_EQ(attrs(svg, "rect data-idx=\"0\"", "data-kv-LowerVal"), (SV{"5.00", "3.00", "2.00", "1.50"}));
  EXPECT_EQ(attrs(svg, "rect data-idx=\"0\"", "data-kv-UpperVal"), (SV{"5.00", "7.00", "8.00", "8.50"}));
  EXPECT_NE(svg.find("<line x1=\"177\" y1=\"245\" x2=\"765\" y2=\"245\""), std::string::npos);
}

TEST(BoxLetterValue, SmallValuesAndTheirTicks) {
  const std::string svg = lv(R"("labels":["a","a","a"],"values":[0,0.25,0.5])");
  // below 1 the axis pads by the data's own spread: -0.03 .. 0.53
  EXPECT_NE(svg.find(">0.53</text>"), std::string::npos);
  EXPECT_NE(svg.find(">-0.03</text>"), std::string::npos);
  EXPECT_EQ(attrs(svg, "rect data-idx=\"0\"", "data-kv-LowerVal")[1], "0.13");
  EXPECT_EQ(attrs(svg, "rect data-idx=\"0\"", "data-kv-UpperVal")[1], "0.38");
  // Levels 2 and 3 interpolate: 0.0625..0.4375 and 0.03125..0.46875.
  EXPECT_EQ(attrs(svg, "rect data-idx=\"0\"", "y"), (SV{"245", "156", "111", "88"}));
  EXPECT_EQ(attrs(svg, "rect data-idx=\"0\"", "height"), (SV{"2", "179", "269", "315"}));
}

TEST(BoxLetterValue, DegenerateGroups) {
  // A single value: every level sits at it with height 2.
  const std::string one = lv(R"("labels":["s"],"values":[3])");
  EXPECT_EQ(attrs(one, "rect data-idx=\"0\"", "height"), (SV{"2", "2", "2", "2"}));
  const auto ys = attrs(one, "rect data-idx=\"0\"", "y");
  EXPECT_EQ(SV(ys.size(), ys[0]), ys);
  // No finite value: no boxes and no median line, and 0 does not enter the range.
  const std::string none = lv_nonfinite();
  EXPECT_TRUE(well_formed(none));
  EXPECT_EQ(attrs(none, "rect data-idx=\"0\"", "data-kv-LowerVal"), SV{});
  EXPECT_EQ(attrs(none, "rect data-idx=\"1\"", "data-kv-LowerVal").size(), 4u);
  EXPECT_NE(none.find(">3.76</text>"), std::string::npos);
  EXPECT_EQ(count(none, "<circle"), 0);
  EXPECT_EQ(letter_value_at({}, 0.5), 0.0);
  const std::vector<double> v{1, 2, 3, 4};
  EXPECT_DOUBLE_EQ(letter_value_at(v, 0.25), 1.75);
  EXPECT_DOUBLE_EQ(letter_value_at(v, 1.0), 4.0);
  // A small negative lower value keeps its digits rather than reading -0.00.
  const std::string neg = lv(R"("labels":["n"],"values":[-0.001])");
  EXPECT_NE(neg.find("data-kv-LowerVal=\"-0.001\""), std::string::npos);
}

TEST(BoxLetterValue, ManyGroupsKeepEightPixelBoxes) {
  std::string labels, values;
  for (int i = 0; i < 300; ++i) {
    labels += (i ? ",\"g" : "\"g") + std::to_string(i) + "\"";
    values += (i ? "," : "") + std::to_string(i);
  }
  // slot 708 / 300 = 2.36, so 0.36 * slot is below 4: H0 is 0.
  const std::string svg = lv(R"("labels":[)" + labels + R"(],"values":[)" + values + "]");
  const auto widths = attrs(svg, "rect data-idx=\"[0-9]+\"", "width");
  EXPECT_EQ(widths.size(), 1200u);
  EXPECT_EQ(SV(widths.size(), "8"), widths);
  EXPECT_NE(svg.find("<line x1=\"63\" y1=\""), std::string::npos);  // first median: cx 63, width 0
}

TEST(BoxLetterValue, SortLabelsAndSizes) {
  const std::string svg = lv(R"("labels":["hi","lo","mid"],"values":[9,1,5],"sort_order":"desc")");
  EXPECT_EQ(attrs(svg, "rect", "data-lbl"),
            (SV{"hi", "hi", "hi", "hi", "mid", "mid", "mid", "mid", "lo", "lo", "lo", "lo"}));
  EXPECT_NE(svg.find("<g data-series=\"0\"><rect data-idx=\"0\" data-lbl=\"hi\""), std::string::npos);
  EXPECT_NE(svg.find("<g data-series=\"2\"><rect data-idx=\"1\" data-lbl=\"lo\""), std::string::npos);
  // Labels: 22 bytes under the plot (whole in its title), 14 in the legend, whole in data-lbl.
  const std::string longl = lv(R"("labels":["abcdefghijklmnopqrstuvwxyz","b"],"values":[1,2])");
  EXPECT_NE(longl.find(">abcdefghijklmnopqrstu\xe2\x80\xa6<title>abcdefghijklmnopqrstuvwxyz</title></text>"),
            std::string::npos);
  EXPECT_NE(longl.find("data-lbl=\"abcdefghijklmnopqrstuvwxyz\""), std::string::npos);
  EXPECT_NE(longl.find("aria-label=\"abcdefghijklm\xe2\x80\xa6\""), std::string::npos);
  // Tiny and negative sizes stay valid.
  for (const char* size : {R"("width":0,"height":0)", R"("width":-100,"height":-100)", R"("width":50,"height":40)"}) {
    const std::string s = lv(std::string(R"("labels":["a","b"],"values":[1,2],)") + size);
    EXPECT_TRUE(well_formed(s)) << size;
    EXPECT_TRUE(no_negative_sizes(s)) << size << s;
  }
  const std::string grid = lv(R"("labels":["a"],"values":[1],"gridlines":true)");
  EXPECT_EQ(count(grid, "class=\"zk-gl\""), 5);
  EXPECT_EQ(count(grid, "display:none\"/>"), 0);
}

TEST(BoxEntry, HorizontalAndLetterValueFinishing) {
  // The entry picks the horizontal renderer for a horizontal orientation and
  // never turns its page; the letter-value page is turned.
  std::string h, l;
  build_boxplot(R"({"orientation":"horizontal","labels":["a"],"values":[1,2]})", h);
  build_boxplot(R"({"variant":"boxen","orientation":"horizontal","labels":["a"],"values":[1,2]})", l);
  EXPECT_NE(h.find("data-kv-Median"), std::string::npos);
  EXPECT_EQ(h.find("zk-rot-wrap"), std::string::npos);
  EXPECT_NE(l.find("data-kv-Quantile"), std::string::npos);
  EXPECT_NE(l.find("rotate(90"), std::string::npos);
  EXPECT_TRUE(well_formed(svg_of(h)));
  EXPECT_TRUE(well_formed(svg_of(l)));
}

TEST(BoxRender, NarrowPlotsNeverWriteNegativeSizes) {
  // Sizes below the margins give negative plot sizes; glyphs collapse instead.
  for (const korv::ChartVariant& v : boxplot_variants()) {
    for (const char* size : {R"("width":0,"height":0)", R"("width":50,"height":40)", R"("width":-7,"height":-7)"}) {
      SCOPED_TRACE(std::string(v.name) + " " + size);
      const std::string svg = svg_of(page(std::string("{\"variant\":\"") + std::string(v.name) + "\"," + kThree +
                                          ",\"series\":[[1,2,3],[4,5,6]]," + size + "}"));
      ASSERT_FALSE(svg.empty());
      EXPECT_TRUE(well_formed(svg));
      EXPECT_TRUE(no_negative_sizes(svg)) << svg;
    }
  }
}
