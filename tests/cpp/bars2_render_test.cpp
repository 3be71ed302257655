/*
 * Renders grouped, multicategory and distribution bar pages and compares the drawn geometry with
 * numbers worked out by hand. The page text is cut into attribute maps by elements(), narrowed to
 * the wanted marks by with(), and compared mostly as printed text, so rounding is part of what is
 * checked. The inputs are small enough that each expected position follows from the plot's
 * margins, its size and the value range. Empty inputs are also checked against the process-wide
 * chart id counter, which they must leave alone.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "services/plot/html/hover/page.hpp"
#include "services/plot/statistical/bar/bar_input.hpp"
#include "services/plot/statistical/bar/distribution.hpp"
#include "services/plot/statistical/bar/group_stack_render.hpp"
#include "services/plot/statistical/bar/multicategory.hpp"

using namespace korv::plot;

namespace {
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
using Attrs = std::map<std::string, std::string>;

// Every element of one tag name, as attribute maps, in document order;
// "#text" holds the element's text when it has one.
std::vector<Attrs> elements(const std::string& page, const std::string& tag) {
  std::vector<Attrs> out;
  // A flat pattern, not an HTML parser: an element is found only if its attributes are
  // double-quoted and its content is plain text. One with child elements is passed over. Values
  // stay escaped as in the page, so tests compare with "&#8212;" and the like.
  const std::regex el("<" + tag + "((?: [a-zA-Z0-9-]+=\"[^\"]*\")*)(/>|>([^<]*)</" + tag + ">)");
  const std::regex at(" ([a-zA-Z0-9-]+)=\"([^\"]*)\"");
  for (auto it = std::sregex_iterator(page.begin(), page.end(), el); it != std::sregex_iterator(); ++it) {
    Attrs a;
    // A named copy is needed because the inner iterator keeps pointing into this string while the
    // loop runs.
    const std::string attrs = (*it)[1];
    for (auto j = std::sregex_iterator(attrs.begin(), attrs.end(), at); j != std::sregex_iterator(); ++j)
      a[(*j)[1]] = (*j)[2];
    // Group 3 takes no part in the match for a self-closing element, so such a map has no "#text"
    // key; an element with empty content gets an empty one.
    if ((*it)[3].matched) a["#text"] = (*it)[3];
    out.push_back(std::move(a));
  }
  return out;
}

// Mostly used with "data-idx", which sets the bars that stand for data apart from the page's other
// rects. It returns copies, so the temporary list from elements() can be passed straight in.
std::vector<Attrs> with(const std::vector<Attrs>& els, const std::string& key) {
  std::vector<Attrs> r;
  for (const Attrs& a : els)
    if (a.count(key)) r.push_back(a);
  return r;
}

// Puts an expected number into the two-decimal form of the page, so that 138.914 compares equal to
// "138.91".
std::string f2(double v) {
  char b[64];
  std::snprintf(b, sizeof b, "%.2f", v);
  return b;
}

GroupedBarSpec two_by_two(bool stacked) {
  GroupedBarSpec s;
  s.labels = {"a", "b"};
  s.series = {{"S1", {3, 1}}, {"S2", {2, 4}}};
  s.width = 1100;
  s.height = 480;
  s.stacked = stacked;
  return s;
}

TEST(GroupedBar, EmptyInputTakesNoId) {
  // Other tests in the same process take ids as well, so only the difference across these calls
  // means anything.
  const std::uint64_t before = CHART_ID_COUNTER.load();
  GroupedBarSpec s = two_by_two(false);
  s.labels.clear();
  EXPECT_EQ(render_grouped_bar(s), "");
  s = two_by_two(true);
  s.series.clear();
  EXPECT_EQ(render_grouped_bar(s), "");
  s.orientation = 'h';
  EXPECT_EQ(render_grouped_bar(s), "");
  EXPECT_EQ(CHART_ID_COUNTER.load(), before);
}

TEST(GroupedBar, GroupedGeometryAtCommandSize) {
  const std::string page = render_grouped_bar(two_by_two(false));
  const auto bars = with(elements(page, "rect"), "data-idx");
  ASSERT_EQ(bars.size(), 4u);
  // The plot is 884 wide (1100 less 56 on the left and 160 on the right), so each of the two
  // categories has 442. Two bars and 0.8 of a bar as spacing share that, and a bar fills 0.88 of
  // its share: 442 / 2.8 * 0.88 = 138.91.
  const double bar_w = 442.0 / 2.8 * 0.88;
  EXPECT_EQ(bars[0].at("x"), f2(56 + (442 - 2 * bar_w) / 2));
  EXPECT_EQ(bars[0].at("width"), f2(bar_w));
  EXPECT_EQ(bars[1].at("x"), f2(56 + (442 - 2 * bar_w) / 2 + bar_w));
  // vmax 4 over PH 386: the 3 is three quarters of the plot high.
  EXPECT_EQ(bars[0].at("height"), "289.50");
  EXPECT_EQ(bars[0].at("y"), f2(428 - 289.5));
  EXPECT_EQ(bars[0].at("data-lbl"), "S1 &#8212; a");
  EXPECT_EQ(bars[3].at("data-idx"), "3");
  EXPECT_EQ(bars[3].at("data-series"), "1");
  EXPECT_EQ(bars[3].at("fill"), "#ef553b");
  EXPECT_EQ(bars[0].at("fill-opacity"), "0.88");
}

TEST(GroupedBar, StackedColumnsPileUpwards) {
  GroupedBarSpec s;
  s.labels = {"only"};
  s.series = {{"x", {2}}, {"y", {3}}};
  s.width = 1100;
  s.height = 480;
  s.stacked = true;
  const auto bars = with(elements(render_grouped_bar(s), "rect"), "data-idx");
  ASSERT_EQ(bars.size(), 2u);
  // One column 0.62 PW wide, centred; 2 + 3 fills the plot exactly.
  EXPECT_EQ(bars[0].at("width"), f2(0.62 * 884));
  EXPECT_EQ(bars[0].at("x"), f2(56 + (884 - 0.62 * 884) * 0.5));
  // The plot's foot is at 428 and it is 386 high; the lower part is 2 of 5, so its top lies 0.4 of
  // the height up. The second part then ends at 428 - 386 = 42, the top edge.
  EXPECT_EQ(bars[0].at("y"), f2(428 - 386 * 0.4));
  EXPECT_EQ(bars[1].at("y"), "42.00");
  EXPECT_EQ(bars[1].at("stroke-width"), "0.5");
}

// Negative parts of a stack hang below 0 and positive ones stand on it; the
// axis covers both, so every segment stays inside the plot.
TEST(GroupedBar, MixedSignStacksStayInsidePlot) {
  for (char orientation : {'v', 'h'}) {
    GroupedBarSpec s;
    s.labels = {"a", "b"};
    s.series = {{"p", {10, 1}}, {"n", {-8, 1}}, {"q", {5, kNaN}}};
    s.stacked = true;
    s.orientation = orientation;
    const std::string page = render_grouped_bar(s);
    const auto bars = with(elements(page, "rect"), "data-idx");
    // Three series over two categories make six values.
    ASSERT_EQ(bars.size(), 5u);  // the missing value of q draws no bar
    for (const Attrs& b : bars) {
      if (orientation == 'v') {
        EXPECT_GE(std::stod(b.at("y")), 42.0 - 1e-9) << b.at("data-idx");
        EXPECT_LE(std::stod(b.at("y")) + std::stod(b.at("height")), 42.0 + 386 + 1e-9) << b.at("data-idx");
      } else {
        EXPECT_GE(std::stod(b.at("x")), 38.0 - 1e-9) << b.at("data-idx");
        EXPECT_LE(std::stod(b.at("x")) + std::stod(b.at("width")), 38.0 + (900 - 198) + 1e-9);
      }
    }
    // Six steps of 4 from -8 to 16 cover -8 and 10 + 5, with 0 on a tick.
    std::vector<std::string> ticks;
    // The category names have no dot and the axis numbers do, which is enough to pick out the tick
    // labels.
    for (const Attrs& t : elements(page, "text"))
      if (t.count("#text") && t.at("#text").find('.') != std::string::npos) ticks.push_back(t.at("#text"));
    EXPECT_EQ(ticks, (std::vector<std::string>{"-8.00", "-4.00", "0.00", "4.00", "8.00", "12.00", "16.00"}))
        << orientation;
    EXPECT_NE(page.find("class=\"zk-zero\""), std::string::npos);
  }
}

TEST(GroupedBar, NegativeBarsHangFromZeroAndNanBarsNone) {
  GroupedBarSpec s;
  s.labels = {"a", "b"};
  s.series = {{"s", {-3, kNaN}}};
  const std::string page = render_grouped_bar(s);
  const auto bars = with(elements(page, "rect"), "data-idx");
  ASSERT_EQ(bars.size(), 1u);
  EXPECT_EQ(bars[0].at("data-idx"), "0");
  // All values negative: the axis runs from -3 up to 0 at the plot's top.
  EXPECT_EQ(bars[0].at("y"), "42.00");
  EXPECT_EQ(bars[0].at("height"), "386.00");
  EXPECT_EQ(bars[0].at("data-v"), "-3.00");
  EXPECT_NE(page.find(">-3.00</text>"), std::string::npos);
}

TEST(GroupedBar, ValueLabelThresholdAndSort) {
  GroupedBarSpec s;
  s.labels = {"low", "high"};
  // PH 386 and vmax 386: heights are the values in pixels.
  s.series = {{"s", {15.9, 386}}, {"t", {16, 0}}};
  // One unit is one pixel here, so the labels test the 16-pixel limit directly: 15.9 and 0 fall
  // below it.
  s.show_values = true;
  s.sort_word = "desc";
  const std::string page = render_grouped_bar(s);
  const auto labels = with(elements(page, "text"), "class");
  std::vector<std::string> vals;
  for (const Attrs& t : labels)
    if (t.at("class") == "zk-val") vals.push_back(t.at("#text"));
  // "high" (total 386) comes first now; 15.9 gets no label, 16 does.
  EXPECT_EQ(vals, (std::vector<std::string>{"386.00", "16.00"}));
  const auto bars = with(elements(page, "rect"), "data-idx");
  // Indices are given after sorting: "high" is second in the input, yet its first bar is number 0.
  EXPECT_EQ(bars[0].at("data-lbl"), "s &#8212; high");
  EXPECT_EQ(bars[0].at("data-idx"), "0");
}

TEST(GroupedBar, LabelsCutUnderAxisButWholeInTooltip) {
  GroupedBarSpec s;
  s.labels = {"abcdefghijklmnopqrst", "A<B & C"};
  s.series = {{"n\"m", {1, 2}}};
  s.legend_position = "right";
  const std::string page = render_grouped_bar(s);
  // Twenty letters are cut to fifteen and an ellipsis (the three bytes are its UTF-8 form), while
  // the tooltip below keeps the full name.
  EXPECT_NE(page.find("class=\"zk-xt\">abcdefghijklmno\xe2\x80\xa6</text>"), std::string::npos);
  EXPECT_NE(page.find("data-lbl=\"n&quot;m &#8212; abcdefghijklmnopqrst\""), std::string::npos);
  EXPECT_NE(page.find("class=\"zk-xt\">A&lt;B &amp; C</text>"), std::string::npos);
  EXPECT_NE(page.find("data-legend=\"1\""), std::string::npos);
  s.legend_position = "none";
  EXPECT_EQ(render_grouped_bar(s).find("data-legend=\"1\""), std::string::npos);
}

TEST(GroupedBar, HorizontalGeometry) {
  GroupedBarSpec s = two_by_two(false);
  s.orientation = 'h';
  // With bars numbered category by category, the first series' value for "b" is bar 2, the one
  // checked for the sliver.
  s.series[0].values[1] = 0;
  const std::string page = render_grouped_bar(s);
  const auto bars = with(elements(page, "rect"), "data-idx");
  ASSERT_EQ(bars.size(), 4u);
  // The plot is 322 high from y = 120, so a category has 161, shared out as in the vertical case:
  // 161 / 2.8 * 0.88 = 50.6.
  const double bar_w = 161.0 / 2.8 * 0.88;
  EXPECT_EQ(bars[0].at("x"), "38.00");
  EXPECT_EQ(bars[0].at("y"), f2(120 + (161 - 2 * bar_w) / 2));
  EXPECT_EQ(bars[0].at("height"), f2(bar_w));
  EXPECT_EQ(bars[2].at("width"), "1.00");  // a zero keeps a 1-pixel sliver
  const auto texts = elements(page, "text");
  bool cat = false;
  for (const Attrs& t : texts)
    if (t.count("class") && t.at("class") == "zk-yt" && t.at("x") == "32" && t.at("#text") == "a") cat = true;
  EXPECT_TRUE(cat);

  s.stacked = true;
  s.series = {{"x", {2, 1}}, {"y", {3, 1}}};
  const auto st = with(elements(render_grouped_bar(s), "rect"), "data-idx");
  EXPECT_EQ(st[0].at("x"), "38.00");
  // The larger total is 2 + 3 = 5 over 902 pixels, so the 2 takes 360.80 and the pair ends at 38 +
  // 902 = 940. The sum of the parsed numbers is formatted again to hide floating-point residue.
  EXPECT_EQ(st[0].at("width"), f2(2.0 / 5 * 902));
  EXPECT_EQ(f2(std::stod(st[1].at("x")) + std::stod(st[1].at("width"))), "940.00");
}

BarRenderInput quarters() {
  BarRenderInput in;
  in.category_labels = {"Q1", "Q2", "Q3", "Q4"};
  in.labels = in.category_labels;
  in.series = {{"2023", {24, 38, 17, 42}}, {"2024", {18, 29, 33, 21}}};
  in.super_categories = {"H1", "H1", "H2", "H2"};
  return in;
}

TEST(MulticategoryBar, QuartersWorkedExample) {
  std::string page;
  render_multicategory_bar(page, quarters());
  // The plot spans x 56 to 740 and y 42 to 410; the positions below follow from it. Four
  // categories give slots of 171, which is why bar 2 is at 69 + 171 = 240.
  EXPECT_NE(page.find("data-zk=\"56,42,684,368\""), std::string::npos);
  const auto bars = with(elements(page, "rect"), "data-idx");
  ASSERT_EQ(bars.size(), 8u);
  const Attrs want0 = {{"data-idx", "0"}, {"data-v", "24.00"}, {"data-lbl", "2023 &#8212; Q1"}, {"data-group", "2023"},
                       {"x", "69"},       {"y", "200"},        {"width", "70"},      {"height", "210"},
                       {"fill", "#636efa"}};
  EXPECT_EQ(bars[0], want0);
  EXPECT_EQ(bars[1].at("x"), "141");
  // Heights are cut to whole pixels and y is taken from the cut height: 18 / 42 * 368 = 157.7
  // gives 157, and 410 - 157 = 253, so the bar still stands on the axis.
  EXPECT_EQ(bars[1].at("y"), "253");
  EXPECT_EQ(bars[1].at("height"), "157");
  EXPECT_EQ(bars[1].at("fill"), "#ef553b");
  EXPECT_EQ(bars[2].at("x"), "240");
  EXPECT_EQ(bars[3].at("x"), "312");
  EXPECT_EQ(bars[3].at("data-idx"), "3");

  const auto lines = elements(page, "line");
  std::vector<std::string> brackets;
  // The stroke colour tells the group brackets from the other lines. H1 covers two slots, 56 to
  // 398, and its bracket is drawn 4 pixels in at both ends: 60 to 394. The name is centred under
  // it at 227.
  for (const Attrs& l : lines)
    if (l.at("stroke") == "#94a3b8") brackets.push_back(l.at("x1") + "-" + l.at("x2") + "@" + l.at("y1"));
  EXPECT_EQ(brackets, (std::vector<std::string>{"60-394@442", "402-736@442"}));
  std::vector<std::string> groups, ticks;
  for (const Attrs& t : elements(page, "text")) {
    if (t.count("font-weight") && t.at("font-weight") == "600") groups.push_back(t.at("x") + "," + t.at("y"));
    if (t.count("class") && t.at("class") == "zk-yt") ticks.push_back(t.at("y") + ":" + t.at("#text"));
    if (t.count("#text") && t.at("#text") == "Q1" && !t.count("class")) {
      EXPECT_EQ(t.at("x"), "141");
      EXPECT_EQ(t.at("y"), "426");
    }
  }
  EXPECT_EQ(groups, (std::vector<std::string>{"227,460", "569,460"}));
  // Six steps of 42 / 6 = 7, each label 4 pixels below its line: 0 is at 410 + 4 = 414.
  EXPECT_EQ(ticks, (std::vector<std::string>{"414:0.00", "352:7.00", "291:14.00", "230:21.00", "168:28.00",
                                             "107:35.00", "46:42.00"}));
  EXPECT_NE(page.find("var data=[]"), std::string::npos);
}

TEST(MulticategoryBar, ValuesModeAndGaps) {
  BarRenderInput in;
  in.category_labels = {"A", "B", "C"};
  // Without series, each category gets one bar from this list and a colour of its own. Asking for
  // a legend has no effect, as there are no series to name.
  in.values = {5, 10, 2.5};
  in.legend_position = "right";
  std::string page;
  render_multicategory_bar(page, in);
  const auto bars = with(elements(page, "rect"), "data-idx");
  ASSERT_EQ(bars.size(), 3u);
  const char* xs[] = {"117", "399", "680"};
  const char* ys[] = {"226", "42", "318"};
  const char* hs[] = {"184", "368", "92"};
  const char* fills[] = {"#636efa", "#ef553b", "#00cc96"};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(bars[i].at("x"), xs[i]);
    EXPECT_EQ(bars[i].at("y"), ys[i]);
    EXPECT_EQ(bars[i].at("height"), hs[i]);
    EXPECT_EQ(bars[i].at("width"), "158");
    EXPECT_EQ(bars[i].at("fill"), fills[i]);
  }
  EXPECT_EQ(page.find("data-legend=\"1\""), std::string::npos);

  // A NaN leaves its slot empty, and so does a short series past its end; a
  // short group list ends in one run with an empty name.
  in = quarters();
  in.series[1].values = {18, kNaN};
  in.super_categories = {"A", "B", "A"};
  page.clear();
  render_multicategory_bar(page, in);
  const auto b2 = with(elements(page, "rect"), "data-idx");
  std::vector<std::string> idx;
  for (const Attrs& b : b2) idx.push_back(b.at("data-idx"));
  // The index is category * 2 + series, so the gaps stay visible: 3 is the NaN, 5 and 7 lie past
  // the end of the short series.
  EXPECT_EQ(idx, (std::vector<std::string>{"0", "1", "2", "4", "6"}));
  int runs = 0;
  for (const Attrs& l : elements(page, "line"))
    if (l.at("stroke") == "#94a3b8") ++runs;
  // Only neighbours with the same name join: A, B, A and the empty name of the fourth category
  // make four runs, though A occurs twice.
  EXPECT_EQ(runs, 4);

  const std::uint64_t before = CHART_ID_COUNTER.load();
  in.category_labels.clear();
  page.clear();
  render_multicategory_bar(page, in);
  EXPECT_EQ(page, "");
  EXPECT_EQ(CHART_ID_COUNTER.load(), before);
}

BarRenderInput treatments() {
  BarRenderInput in;
  in.category_labels = {"Control", "Treatment A", "Treatment B"};
  in.series = {{"a", {23, 25, 19, 30, 22, 27, 24}}, {"b", {15, 18, 20, 22, 17, 19, 16}},
               {"c", {30, 32, 28, 35, 31, 29, 33}}};
  return in;
}

TEST(DistributionBar, TreatmentsWorkedExample) {
  std::string page;
  render_distribution_bar(page, treatments());
  const auto rects = elements(page, "rect");
  const auto bars = with(rects, "data-idx");
  ASSERT_EQ(bars.size(), 3u);
  // The seven values sum to 170, so the mean is 24.29. Sorted they are 19, 22, 23, 24, 25, 27, 30,
  // and the quartiles fall halfway between neighbours: (22 + 23) / 2 = 22.50 and (25 + 27) / 2 =
  // 26.00. The bar shows the mean: 24.29 of the axis top 36.20 over 386 pixels is 258.96.
  const Attrs want = {{"data-idx", "0"},        {"data-lbl", "Control"},   {"data-v", "24.29"},
                      {"data-kv-Mean", "24.29"}, {"data-kv-Median", "24.00"}, {"data-kv-Q1", "22.50"},
                      {"data-kv-Q3", "26.00"},   {"data-kv-N", "7"},          {"x", "84.13"},
                      {"y", "169.04"},           {"width", "225.07"},         {"height", "258.96"},
                      {"fill", "#636efa"},       {"fill-opacity", "0.32"},    {"rx", "3"}};
  EXPECT_EQ(bars[0], want);

  std::vector<Attrs> boxes, lines = elements(page, "line");
  for (const Attrs& r : rects)
    if (r.count("stroke") && r.at("stroke") == "#1f2937") boxes.push_back(r);
  ASSERT_EQ(boxes.size(), 3u);
  EXPECT_EQ(boxes[0].at("x"), "149.40");
  // The box runs from the third quartile down to the first: 26 lies at 428 - 26 / 36.20 * 386 =
  // 150.76, and the 3.5 between them is 37.32 pixels.
  EXPECT_EQ(boxes[0].at("y"), "150.76");
  EXPECT_EQ(boxes[0].at("width"), "94.53");
  EXPECT_EQ(boxes[0].at("height"), "37.32");
  std::vector<Attrs> whiskers, medians;
  for (const Attrs& l : lines) {
    // Line width is what separates whiskers (1.4) from medians (1.6) in the flat list of lines.
    if (l.at("stroke-width") == "1.4") whiskers.push_back(l);
    if (l.at("stroke-width") == "1.6") medians.push_back(l);
  }
  ASSERT_EQ(whiskers.size(), 3u);
  EXPECT_EQ(whiskers[0].at("x1"), "196.67");
  // The whisker reaches the largest value, 30, and its y2 the smallest, 19.
  EXPECT_EQ(whiskers[0].at("y1"), "108.11");
  EXPECT_EQ(whiskers[0].at("y2"), "225.40");
  EXPECT_EQ(whiskers[1].at("x1"), "478.00");
  EXPECT_EQ(whiskers[2].at("x1"), "759.33");
  EXPECT_EQ(medians[0].at("y1"), "172.09");
  EXPECT_EQ(medians[0].at("x1"), "149.40");
  EXPECT_EQ(medians[0].at("x2"), "243.93");

  std::vector<std::string> ticks, grid;
  for (const Attrs& t : elements(page, "text")) {
    if (t.count("class") && t.at("class") == "zk-yt") ticks.push_back(t.at("#text") + "@" + t.at("y"));
    if (t.count("#text") && t.at("#text") == "Control") {
      EXPECT_EQ(t.at("x"), "196.67");
      EXPECT_EQ(t.at("y"), "444");
    }
  }
  // The values span 15 to 35, and 6% of that span, 1.2, is added above: 36.20. The bottom stays at
  // 0 because the bars stand there.
  EXPECT_EQ(ticks, (std::vector<std::string>{"0.00@432", "6.03@367", "12.07@303", "18.10@239", "24.13@174",
                                             "30.17@110", "36.20@46"}));
}

TEST(DistributionBar, DegenerateCategories) {
  BarRenderInput in;
  in.category_labels = {"one", "none", "neg", "extra"};
  in.series = {{"", {5}}, {"", {kNaN, INFINITY}}, {"", {-5, -3, -4}}};
  std::string page;
  render_distribution_bar(page, in);
  const auto bars = with(elements(page, "rect"), "data-idx");
  // The fourth label has no series; "none" has only missing values: no bar,
  // but its label stays.
  ASSERT_EQ(bars.size(), 2u);
  EXPECT_EQ(bars[0].at("data-kv-N"), "1");
  // The category without a bar still uses up its index, so "neg" is 2 and not 1.
  EXPECT_EQ(bars[1].at("data-idx"), "2");
  EXPECT_NE(page.find(">none</text>"), std::string::npos);
  // The negative mean hangs below the zero line, where the positive one stands.
  const double y0 = std::stod(bars[0].at("y")) + std::stod(bars[0].at("height"));
  // Coordinates are printed with two decimals, so two edges on the same line can differ by about a
  // hundredth once added up.
  EXPECT_NEAR(std::stod(bars[1].at("y")), y0, 0.011);
  EXPECT_GT(std::stod(bars[1].at("height")), 1.0);
}

TEST(DistributionBar, OutlierWidensAxisOnly) {
  BarRenderInput in;
  in.category_labels = {"A<B & C"};
  in.series = {{"", {1, 2, 3, 4, 100}}};
  std::string page;
  render_distribution_bar(page, in);
  // The span of 99 is padded by 6% on both sides: 100 + 5.94 and 1 - 5.94. The lower end falls
  // below 0 although no value does. The mean still counts the outlier: 110 / 5 = 22.
  EXPECT_NE(page.find(">105.94</text>"), std::string::npos);
  EXPECT_NE(page.find(">-4.94</text>"), std::string::npos);
  EXPECT_NE(page.find("data-v=\"22.00\""), std::string::npos);
  EXPECT_NE(page.find("data-lbl=\"A&lt;B &amp; C\""), std::string::npos);
  EXPECT_NE(page.find(">A&lt;B &amp; C</text>"), std::string::npos);

  const std::uint64_t before = CHART_ID_COUNTER.load();
  in.series.clear();
  page.clear();
  render_distribution_bar(page, in);
  EXPECT_EQ(page, "");
  EXPECT_EQ(CHART_ID_COUNTER.load(), before);
}

}  // namespace
