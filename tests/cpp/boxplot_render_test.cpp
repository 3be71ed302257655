/*
 * Builds box plot pages from JSON payloads through the public entry, cuts the svg out of each page
 * and checks its text and pixel positions against numbers worked out by hand. Most tests follow
 * one path: a payload string goes to `render`, then `svg_of`, then `count`, `attr_ints` or a
 * regex. A few skip the page and check the parsed record, the label grouping, the swarm offsets or
 * the violin density directly. Two pieces of state outlive a test: the chart id counter, which
 * drawn pages advance, and the thread's chart defaults. Tests that touch either one read or set it
 * right beside the calls it affects.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <regex>
#include <string>
#include <vector>

#include "services/plot/html/hover/page.hpp"
#include "services/plot/statistical/boxplot/box_bodies.hpp"
#include "services/plot/statistical/boxplot/box_common.hpp"
#include "services/plot/statistical/boxplot/box_catalog.hpp"
#include "services/plot/statistical/boxplot/box_renderers.hpp"
#include "services/plot/statistical/common/thread_defaults.hpp"
#include "svg_wellformed.hpp"

using namespace korv::plot;

namespace {

// Gives the text from the first `<svg` through the first `</svg>`; the 6 is the length of that
// closing tag. A page without a chart gives an empty string, which the tests use as the sign that
// nothing was drawn.
std::string svg_of(const std::string& page) {
  const auto a = page.find("<svg"), b = page.find("</svg>");
  if (a == std::string::npos || b == std::string::npos) return {};
  return page.substr(a, b + 6 - a);
}

// Goes through the full entry, so the result is the finished page and not just one renderer's
// output.
std::string render(const std::string& json) {
  std::string out;
  build_boxplot(json, out);
  return out;
}

using korv_test::well_formed;

// Counts matches that don't overlap, since the search resumes after the whole match. `what` must
// not be empty, or the position would never advance.
int count(const std::string& s, const std::string& what) {
  int n = 0;
  for (std::size_t p = 0; (p = s.find(what, p)) != std::string::npos; p += what.size()) ++n;
  return n;
}

// Reads one integer attribute from each matching element, in document order. `element` is pasted
// into the regex, so callers can narrow it, as with `rect data-idx="[0-9]"`, which takes one-digit
// indices only. The closing quote must follow the digits, so a value such as 4.50 is skipped
// rather than cut to 4. `[^>]` keeps the match inside one tag, and `\b` stops `x` from matching
// the end of `rx`.
std::vector<int> attr_ints(const std::string& s, const std::string& element, const std::string& attr) {
  std::vector<int> out;
  // The regex needs a name of its own because the iterators keep a pointer to it while they run.
  const std::regex re("<" + element + " [^>]*?\\b" + attr + "=\"(-?[0-9]+)\"");
  for (auto it = std::sregex_iterator(s.begin(), s.end(), re); it != std::sregex_iterator(); ++it)
    out.push_back(std::stoi((*it)[1]));
  return out;
}

// A fragment without braces: callers put other members before or after it and close the object
// themselves. The 30 in the second series lies far from its other values.
const char* kThree = R"("labels":["A","B","C"],"series":[[1,2,3,4,5,6,7,8,9],[2,3,4,5,6,7,8,9,30],[5,5,6,6,7,7,8,8,9]])";

}  // namespace

TEST(BoxEntry, VariantWords) {
  struct Case {
    const char* payload;
    int variant;
  };
  // A lower-case language prefix with `_` or `-` is dropped, but the match is case-sensitive, so
  // `EN_swarm` and `Swarm` fall back to basic. The orientation decides only where the variant is
  // absent, unknown or `vertical`; `notched` keeps its own renderer.
  const std::vector<Case> cases = {
      {R"({"variant":"swarm"})", BOX_SWARM},
      {R"({"variant":"en_swarm"})", BOX_SWARM},
      {R"({"variant":"fr-swarm"})", BOX_SWARM},
      {R"({"variant":"EN_swarm"})", BOX_BASIC},
      {R"({"variant":"Swarm"})", BOX_BASIC},
      {R"({"variant":"boxen"})", BOX_LETTER_VALUE},
      {R"({"variant":"kde_overlay"})", BOX_VIOLIN},
      {R"({"variant":"multi"})", BOX_GROUPED},
      {R"({"orientation":"H"})", BOX_HORIZONTAL},
      {R"({"variant":"vertical","orientation":"horizontal"})", BOX_HORIZONTAL},
      {R"({"variant":"nonsense","orientation":"hbox"})", BOX_HORIZONTAL},
      {R"({"variant":"notched","orientation":"horizontal"})", BOX_NOTCHED},
      {R"({})", BOX_BASIC},
  };
  for (const Case& c : cases) EXPECT_EQ(box_plot_spec_from_json(c.payload).variant, c.variant) << c.payload;
  EXPECT_EQ(boxplot_variants().size(), BOX_VARIANT_COUNT);
  const korv::ChartFamily* fam = korv::find_chart_family("boxplot");
  ASSERT_NE(fam, nullptr);
  EXPECT_EQ(fam->default_variant(), "basic");
  // Pins the position as well as the name, so reordering the catalogue fails here.
  EXPECT_EQ(fam->variants()[9].name, "letter_value");
}

TEST(BoxEntry, LongForm) {
  struct Case {
    const char* payload;
    std::vector<std::string> labels;
    std::vector<double> values;
  };
  // Explicit `values` win over `series`, as the `[[9]]` row shows. A lone series without labels
  // gets a blank one, and so does a series past the end of a label list that was given. The
  // grouped variant leaves `values` empty because it works from the series themselves.
  const std::vector<Case> cases = {
      {R"({"labels":["A","B"],"series":[[1,2,3],[4,5,6]]})", {"A", "A", "A", "B", "B", "B"}, {1, 2, 3, 4, 5, 6}},
      // several series past the labels: one box each, not one pooled box
      {R"({"series":[[1,2],[3,4]]})", {"S1", "S1", "S2", "S2"}, {1, 2, 3, 4}},
      {R"({"series":[[1,2],[3]],"series_names":["p"]})", {"p", "p", "S2"}, {1, 2, 3}},
      {R"({"series":[[1,2]]})", {"", ""}, {1, 2}},
      {R"({"labels":["A"],"series":[[1,2],[3,4]]})", {"A", "A", "", ""}, {1, 2, 3, 4}},
      {R"({"labels":["A","A","B"],"values":[1,2,3],"series":[[9]]})", {"A", "A", "B"}, {1, 2, 3}},
      {R"({"labels":["A","B"],"series":[[1],[2]],"variant":"grouped"})", {"A", "B"}, {}},
  };
  // Each value's label: its own, or its series' run's.
  const auto value_labels = [](const BoxPlotSpec& s) {
    // Without run ends the labels already stand one per value.
    if (s.label_ends.empty()) return s.labels;
    std::vector<std::string> out;
    // Each end is the index just past its run, and `resize` fills only the new places. Labels A, B
    // with ends 3, 6 first grow the list to three A's, then to six entries by adding three B's. An
    // end lower than the one before would shorten the list.
    for (std::size_t k = 0; k < s.label_ends.size(); ++k)
      out.resize(s.label_ends[k], s.labels[k]);
    return out;
  };
  for (const Case& c : cases) {
    const BoxPlotSpec s = box_plot_spec_from_json(c.payload);
    EXPECT_EQ(value_labels(s), c.labels) << c.payload;
    EXPECT_EQ(s.values, c.values) << c.payload;
  }
  const BoxPlotSpec d = box_plot_spec_from_json("{}");
  EXPECT_EQ(d.sort_order, "none");
  EXPECT_DOUBLE_EQ(d.jitter, 0.35);
  EXPECT_DOUBLE_EQ(d.fill_opacity, 0.28);
  EXPECT_DOUBLE_EQ(d.stroke_width, 1.6);
  EXPECT_EQ(d.width, 900);
  EXPECT_EQ(d.height, 500);
  EXPECT_EQ(d.boxen_depth, 4u);
}

TEST(BoxEntry, GridlinesFollowTheThreadDefault) {
  thread_chart_defaults().gridlines = true;
  // The default and the payload combine as an "or": a payload's `false` can't switch off a thread
  // default of `true`.
  EXPECT_TRUE(box_plot_spec_from_json(R"({"gridlines":false})").gridlines);
  // Besides setting up the next two checks, this keeps the `true` from leaking into later tests on
  // the same thread.
  thread_chart_defaults().gridlines = false;
  EXPECT_FALSE(box_plot_spec_from_json(R"({"gridlines":false})").gridlines);
  EXPECT_TRUE(box_plot_spec_from_json(R"({"gridlines":true})").gridlines);
}

TEST(BoxEntry, NothingToDrawTakesNoId) {
  for (const char* p : {"{}", "not json", R"({"values":[1,2]})", R"({"labels":["a"]})",
                        R"({"variant":"grouped"})", R"({"variant":"violin","values":[1]})"}) {
    // Read afresh for each payload, so a failure points to the payload that took an id.
    const std::uint64_t before = CHART_ID_COUNTER.load();
    const std::string page = render(p);
    EXPECT_EQ(svg_of(page), "") << p;
    EXPECT_EQ(CHART_ID_COUNTER.load(), before) << p;
  }
}

TEST(BoxEntry, ConsecutivePagesTakeConsecutiveIds) {
  // The counter holds the next id to hand out, not the last one used, so the first page carries
  // `n` itself. Anything that drew a chart between these lines would shift both expectations.
  const std::uint64_t n = CHART_ID_COUNTER.load();
  const std::string a = render(R"({"labels":["a"],"values":[1]})");
  const std::string b = render(R"({"labels":["a"],"values":[1]})");
  EXPECT_NE(a.find("id=\"zkp" + std::to_string(n) + "\""), std::string::npos);
  EXPECT_NE(b.find("id=\"zkp" + std::to_string(n + 1) + "\""), std::string::npos);
}

TEST(BoxRender, EveryVariantIsWellFormed) {
  for (const korv::ChartVariant& v : boxplot_variants()) {
    // The second set begins with a comma because it is appended after the data members.
    for (const std::string extra : {"", R"(,"notch":true,"show_points":true,"show_text":true)"}) {
      SCOPED_TRACE(std::string(v.name) + extra);
      // The title, axis labels and series names hold markup characters, so a text written without
      // escaping breaks the well-formedness check.
      const std::string page = render(std::string("{\"title\":\"T<&>\",\"x_label\":\"x&\",\"y_label\":\"y<\","
                                                   "\"series_names\":[\"s<1\",\"s&2\"],\"variant\":\"") +
                                      std::string(v.name) + "\"," + kThree + extra + "}");
      const std::string svg = svg_of(page);
      ASSERT_FALSE(svg.empty());
      EXPECT_TRUE(well_formed(svg));
    }
  }
  // Odd labels, non-finite values and a violin category with nothing finite.
  for (const char* variant :
       {"basic", "strip", "swarm", "violin", "outliers", "points", "notched", "horizontal", "letter_value"}) {
    SCOPED_TRACE(variant);
    const std::string page = render(std::string("{\"variant\":\"") + variant +
                                    R"(","show_text":true,"labels":["<a>","b&c","q\"","e"],)"
                                    R"("values":[NaN,1,Infinity,-1e300],"width":50,"height":40})");
    const std::string svg = svg_of(page);
    ASSERT_FALSE(svg.empty());
    EXPECT_TRUE(well_formed(svg));
    // A path with no points would be written as a bare closing `Z`.
    EXPECT_EQ(svg.find("d=\" Z\""), std::string::npos);
  }
}

TEST(BoxRender, BasicGeometry) {
  // Two categories at 900 x 500: PW 708, PH 402, slot 354, w 99, centres 239 and 593.
  const std::string svg = svg_of(render(R"({"labels":["a","a","b","b"],"values":[1,2,3,4]})"));
  // The margins are 62 left and 130 right, which leaves 900 - 192 = 708. The 99 is a half-width:
  // the first box starts at 239 - 99 = 140 and is 198 wide.
  EXPECT_EQ(attr_ints(svg, "rect data-idx=\"[0-9]\"", "x"), (std::vector<int>{140, 494}));
  EXPECT_EQ(attr_ints(svg, "rect data-idx=\"[0-9]\"", "width"), (std::vector<int>{198, 198}));
  EXPECT_EQ(count(svg, "data-legend"), 2);
  EXPECT_NE(svg.find("<line x1=\"62\" y1=\"44\" x2=\"62\" y2=\"446\""), std::string::npos);
  // One box at 400 x 300: PW 318, PH 202, centred at 62 + 159, no legend.
  const std::string one = svg_of(render(R"({"labels":["a"],"values":[1,2],"width":400,"height":300})"));
  // With no legend the right margin shrinks to 20, so 400 - 62 - 20 = 318 and the axis ends at
  // 380. Top and bottom margins of 44 and 54 leave 202, which puts the axis at y 246.
  EXPECT_NE(one.find("<line x1=\"62\" y1=\"246\" x2=\"380\" y2=\"246\""), std::string::npos);
  EXPECT_NE(one.find("<text x=\"221\" y=\"262\""), std::string::npos);
  EXPECT_EQ(count(one, "data-legend"), 0);
}

TEST(BoxRender, AllEqualValuesSitMidPlot) {
  // lo = hi = 5: the axis runs from 4.94 to 5.06 and the box is at mid height.
  const std::string svg = svg_of(render(R"({"labels":["a","a","a"],"values":[5,5,5]})"));
  EXPECT_NE(svg.find(">4.94</text>"), std::string::npos);
  EXPECT_NE(svg.find(">5.06</text>"), std::string::npos);
  // The one category is centred at 62 + 409 = 471 with half-width 229, hence 242 to 700. Mid
  // height is 44 + 201 = 245.
  EXPECT_NE(svg.find("<line x1=\"242\" y1=\"245\" x2=\"700\" y2=\"245\" stroke=\"#636efa\""), std::string::npos) << svg;
  // Values 0.2..0.4: the mark of 0.4 sits where the axis would show 0.4;
  // below 1 the axis pads by the data's own spread, 0.188 .. 0.412, whose
  // step of 0.0448 asks for three decimals.
  const std::string narrow = svg_of(render(R"({"labels":["a","a"],"values":[0.2,0.4]})"));
  EXPECT_NE(narrow.find(">0.412</text>"), std::string::npos);
  // The row of 0.4 is 44 + 402 * (0.412 - 0.4) / 0.224, about 65.5, written as 66. The mark
  // reaches 114 to each side of 471, half the box's own half-width.
  EXPECT_NE(narrow.find("<line x1=\"357\" y1=\"66\" x2=\"585\" y2=\"66\""), std::string::npos) << narrow;
}

TEST(BoxRender, OutlierLabelsAndPoints) {
  // Left without its closing brace so that each render below can add its variant.
  const std::string json =
      R"({"labels":["a","a","a","a","a","a","a","a","b","b","b","b","b"],)"
      R"("values":[-50,-40,5,5,6,6,7,60,1,2,3,4,100],"show_text":true,"show_points":true)";
  const std::string out = svg_of(render(json + std::string(R"(,"variant":"outliers"})")));
  // Numbering restarts in each group. Group a has three outliers (-50, -40 and 60) and b has one
  // (100), so `#1` appears twice, `#3` once, and there are four large marks.
  EXPECT_EQ(count(out, ">#1</text>"), 2);
  EXPECT_EQ(count(out, ">#3</text>"), 1);
  EXPECT_EQ(count(out, "r=\"4.50\""), 4);
  // This variant draws no ordinary points even though the payload sets `show_points`.
  EXPECT_EQ(count(out, "r=\"2\""), 0);
  // The raw string needs the `re` delimiter because the pattern itself contains a parenthesis
  // followed by a quote.
  const std::regex first(R"re(<text x="([0-9]+)" y="[0-9]+" font-family="Arial,sans-serif" font-size="9" fill="#6b7280">#1<)re");
  std::smatch m;
  ASSERT_TRUE(std::regex_search(out, m, first));
  EXPECT_EQ(std::stoi(m[1]), 239 + 8);

  const std::string pts = svg_of(render(json + std::string(R"(,"variant":"points"})")));
  // One small mark for each of the 8 + 5 values, outliers included.
  EXPECT_EQ(count(pts, "r=\"2\""), 13);
  EXPECT_EQ(count(pts, ">#1</text>"), 0);
  // The jitter must repeat from render to render. Each render takes a new page id, so the equality
  // also requires that the id stay out of the svg.
  EXPECT_EQ(pts, svg_of(render(json + std::string(R"(,"variant":"points"})"))));
  const std::string still = svg_of(render(json + std::string(R"(,"variant":"points","jitter":0})")));
  for (int x : attr_ints(still, "circle", "cx")) EXPECT_TRUE(x == 239 || x == 593) << x;
}

TEST(BoxRender, GroupedChunksAndGeometry) {
  // Three series of nine values over A, B, C: A takes values 1..3 of each.
  const std::string svg = svg_of(render(std::string("{\"variant\":\"grouped\",") + kThree + "}"));
  EXPECT_EQ(count(svg, "<rect data-idx"), 9);
  // Series 1 in category A is {1, 2, 3}, whose lower quartile interpolates to 1.50; the next line
  // is the same series in C, {7, 8, 9}.
  EXPECT_NE(svg.find("data-kv-Median=\"2.00\" data-kv-Q1=\"1.50\""), std::string::npos);
  EXPECT_NE(svg.find("data-kv-Median=\"8.00\" data-kv-Q1=\"7.50\""), std::string::npos);
  // Two categories and three series at the default size: first box at 145, w 32.
  const std::string two = svg_of(render(
      R"({"variant":"grouped","labels":["A","B"],"series":[[1,2],[3,4],[5,6]],"series_names":["x"]})"));
  const std::vector<int> xs = attr_ints(two, "rect data-idx=\"[0-9]\"", "x");
  ASSERT_EQ(xs.size(), 6u);
  EXPECT_EQ(xs[0], 145 - 32);
  // Only one of the three series is named, and only that one gets a legend entry.
  EXPECT_EQ(count(two, "data-legend"), 1);
  EXPECT_NE(two.find("<rect x=\"772\" y=\"44\" width=\"12\""), std::string::npos);
  // Ten values over three categories: chunks of 4, 4 and 2; two values: 1, 1, none.
  const std::string ten = svg_of(render(R"({"variant":"grouped","labels":["A","B","C"],"series":[[1,2,3,4,5,6,7,8,9,10],[1,2]]})"));
  // The chunk size is the value count divided by the category count, rounded up: 10 / 3 gives 4,
  // and 2 / 3 gives 1.
  EXPECT_EQ(count(ten, "data-kv-N=\"4\""), 2);
  EXPECT_EQ(count(ten, "data-kv-N=\"2\""), 1);
  EXPECT_EQ(count(ten, "data-kv-N=\"1\""), 2);
  EXPECT_EQ(count(ten, "data-kv-N=\"0\""), 0);  // the empty chunk draws no box
  // Without labels the categories are G1, G2; duplicate labels stay apart.
  const std::string g = svg_of(render(R"({"variant":"grouped","series":[[1,2],[3,4]]})"));
  EXPECT_NE(g.find(">G1</text>"), std::string::npos);
  EXPECT_NE(g.find(">G2</text>"), std::string::npos);
  const std::string dup = svg_of(render(R"({"variant":"grouped","labels":["A","A"],"series":[[1,2]]})"));
  EXPECT_EQ(count(dup, "class=\"zk-xt\">A</text>"), 2);
  // Labels without series: the basic renderer draws the long form.
  const std::string fb = svg_of(render(R"({"variant":"grouped","labels":["A","B"],"values":[1,2]})"));
  EXPECT_EQ(count(fb, "<rect data-idx"), 2);
}

TEST(BoxRender, StripPoints) {
  // Three categories at the default size: w 80, spread at most 33 px.
  const std::string svg = svg_of(render(std::string("{\"variant\":\"strip\",") + kThree + "}"));
  EXPECT_EQ(count(svg, "r=\"3\""), 27);
  EXPECT_EQ(count(svg, "stroke-dasharray=\"4,3\""), 3);
  const std::vector<int> cxs = attr_ints(svg, "circle", "cx");
  for (std::size_t i = 0; i < cxs.size(); ++i) {
    // Circles come category by category, nine at a time, so `i / 9` is the category. A slot is 708
    // / 3 = 236 wide and its centre lies 118 in.
    const int centre = 62 + 118 + 236 * static_cast<int>(i / 9);
    EXPECT_LE(std::abs(cxs[i] - centre), 33);
  }
  // The first category's line starts at its centre less w: 180 - 80 = 100.
  EXPECT_NE(svg.find("<line x1=\"100\""), std::string::npos);
  EXPECT_EQ(svg, svg_of(render(std::string("{\"variant\":\"strip\",") + kThree + "}")));
  const std::string still = svg_of(render(std::string("{\"variant\":\"strip\",\"jitter\":0,") + kThree + "}"));
  for (int x : attr_ints(still, "circle", "cx")) EXPECT_TRUE(x == 180 || x == 416 || x == 652) << x;
  const std::string esc = svg_of(render(R"({"variant":"strip","labels":["<&"],"values":[-1.5]})"));
  EXPECT_NE(esc.find("data-lbl=\"&lt;&amp;\" data-y=\"-1.50\""), std::string::npos) << esc;
}

TEST(BoxRender, SwarmPlacement) {
  // All rows equal: 0, +6.72, -6.72, +13.44, ... and then clamped at b.
  const std::vector<std::int32_t> rows(6, 100);
  // Equal rows fan out in steps of 6.72, alternating right and left. The sixth would land at
  // 20.16, beyond the band of 16, so it stops at the edge.
  EXPECT_EQ(swarm_offsets(rows, 16.0), (std::vector<double>{0, 6.72, -6.72, 13.44, -13.44, 16.0}));
  // Rows 7 px apart are further than one step, so both points stay on the centre line.
  EXPECT_EQ(swarm_offsets(std::vector<std::int32_t>{100, 107}, 50.0), (std::vector<double>{0, 0}));
  EXPECT_EQ(swarm_offsets(std::vector<std::int32_t>{100}, 50.0), (std::vector<double>{0}));
  // Higher values (smaller rows) are placed first.
  EXPECT_EQ(swarm_offsets(std::vector<std::int32_t>{100, 90, 100}, 50.0), (std::vector<double>{0, 0, 6.72}));
  // A negative band keeps every offset within its size.
  for (double off : swarm_offsets(rows, -4.0)) EXPECT_LE(std::fabs(off), 4.0);

  const std::string svg =
      svg_of(render(R"({"variant":"swarm","labels":["a","a","a","b"],"values":[1,1,1,2]})"));
  // The offset is cut toward zero before it is added to the centre: 6.72 becomes 6 and -6.72
  // becomes -6, giving 245 and 233.
  EXPECT_EQ(attr_ints(svg, "circle", "cx"), (std::vector<int>{239, 245, 233, 593}));
  EXPECT_EQ(count(svg, "data-legend"), 2);
}

TEST(BoxRender, ViolinOutline) {
  // Two categories: slot 354, v 148, w 63; outline from the plot bottom up.
  const std::string svg = svg_of(render(R"({"variant":"violin","labels":["a","a","a","b"],"values":[1,2,3,2]})"));
  EXPECT_EQ(count(svg, "<path d=\"M "), 2);
  EXPECT_EQ(attr_ints(svg, "rect data-idx=\"[0-9]\"", "width"), (std::vector<int>{126, 126}));
  EXPECT_NE(svg.find("fill-opacity=\"0.46\""), std::string::npos);
  // One `M` and 127 `L` points make 128, the 64 grid points once for each side of the shape.
  const std::regex path(R"re(<path d="M (-?[0-9]+) ([0-9]+)(( L -?[0-9]+ [0-9]+){127}) Z")re");
  std::smatch m;
  ASSERT_TRUE(std::regex_search(svg, m, path));
  EXPECT_EQ(std::stoi(m[2]), 446);
  // One value: the bump reaches the full half-width 148 at its nearest grid point.
  const ViolinDensity one = violin_density(std::vector<double>{2}, 0.0, 4.0);
  ASSERT_EQ(one.d.size(), 64u);
  double best = 0;
  for (double d : one.d) best = std::max(best, d / one.dmax);
  // `dmax` is the largest of the grid samples, so the ratio reaches exactly 1.
  EXPECT_DOUBLE_EQ(best, 1.0);
  // With no finite value the density is empty, so a caller must check for that before it reads
  // samples or divides by `dmax`.
  EXPECT_TRUE(violin_density(std::vector<double>{NAN}, 0.0, 1.0).d.empty());
}

TEST(BoxEntry, LabelRunsGroupAsOneLabelAValue) {
  // Runs of one label group exactly as the same labels written per value:
  // repeated labels pool across runs, runs of no values make no box, ends
  // past the values stop at them.
  struct Case {
    std::vector<std::string> labels;
    std::vector<std::size_t> ends;
    std::vector<double> values;
  };
  const std::vector<Case> cases = {
      {{"A", "B", "A"}, {2, 3, 6}, {1, 2, 3, 4, 5, 6}},
      {{"A", "B", "C"}, {0, 0, 2}, {7, 8}},
      {{"", "x", ""}, {1, 1, 3}, {1, 2, 3}},
      {{"A", "B"}, {2, 9}, {1, 2, 3}},
      {{"only"}, {4}, {1, 2, 3, 4}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> per_value;
    std::size_t begin = 0;
    for (std::size_t k = 0; k < c.ends.size(); ++k) {
      // For ends {2, 9} over three values the second end is cut to 3, so the labels come out as A,
      // A, B.
      const std::size_t end = std::min(c.ends[k], c.values.size());
      for (std::size_t i = begin; i < end; ++i) per_value.push_back(c.labels[k]);
      // Never moves back, so an end below the current position adds nothing and doesn't label a
      // value twice.
      begin = std::max(begin, end);
    }
    const LabelGroups runs = group_by_label(c.labels, c.ends, c.values);
    const LabelGroups each = group_by_label(per_value, c.values);
    // Names are compared as well as groups, so the order of the groups must agree too. In the
    // first case A pools positions 0, 1, 3, 4 and 5, and B holds only 2.
    EXPECT_EQ(runs.names, each.names) << c.labels[0];
    EXPECT_EQ(runs.groups, each.groups) << c.labels[0];
  }
}
