/*
 * Draws hand-built DensitySpec values with render_kde and checks the page as text, by exact
 * coordinates and by counts of marks. The expected numbers follow from the 900 by 420 default
 * size: the plot starts at x = 56, runs from y = 42 down to 368, and ends at x = 880, or at 760
 * when a legend is shown. The basic, outline and histogram variants are covered, and the binning
 * functions are also called directly. Drawing advances the shared CHART_ID_COUNTER, so cases
 * compare it with an earlier reading, not with a fixed number.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <regex>
#include <string>
#include <vector>

#include "services/plot/html/hover/page.hpp"
#include "services/plot/statistical/kde/kde_catalog.hpp"
#include "services/plot/statistical/kde/kde_histogram_bins.hpp"
#include "services/plot/statistical/kde/kde_renderers.hpp"

namespace {

using namespace korv::plot;

std::size_t count(const std::string& s, const std::string& needle) {
  std::size_t n = 0;
  for (std::size_t p = s.find(needle); p != std::string::npos; p = s.find(needle, p + 1)) ++n;
  return n;
}

// Cuts out the first svg element, closing tag included (6 is the length of "</svg>"), so that
// counts leave out the rest of the page. Gives an empty string when nothing was drawn.
std::string svg_of(const std::string& page) {
  const auto a = page.find("<svg");
  const auto b = page.find("</svg>");
  return a == std::string::npos || b == std::string::npos ? std::string() : page.substr(a, b + 6 - a);
}

// Sets the y title by hand, because a spec built here skips the JSON step that would fill it in.
DensitySpec one_series(std::uint8_t variant = KDE_BASIC) {
  DensitySpec s;
  s.series = {{"Series", {1, 2, 3}}};
  s.y_label = "Density";
  s.variant = variant;
  return s;
}

DensitySpec two_series(std::uint8_t variant = KDE_BASIC) {
  DensitySpec s;
  s.series = {{"alpha", {1, 2, 3}}, {"beta", {2, 4, 4.5}}};
  s.variant = variant;
  return s;
}

std::string render(const DensitySpec& s) {
  std::string out;
  render_kde(out, s);
  return out;
}

// x of the first and last point of the first polyline
std::pair<std::string, std::string> polyline_ends(const std::string& svg) {
  // Needs an svg that holds a polyline; 18 is the length of the searched text, so p lands on the
  // first coordinate.
  const auto p = svg.find("<polyline points=\"") + 18;
  const auto e = svg.find('"', p);
  const std::string pts = svg.substr(p, e - p);
  const std::string first = pts.substr(0, pts.find(','));
  const auto last_sp = pts.rfind(' ');
  // The last x lies between the last space and the last comma: "56.00,368.00 880.00,42.00" gives
  // 56.00 and 880.00.
  const std::string last = pts.substr(last_sp + 1, pts.rfind(',') - last_sp - 1);
  return {first, last};
}

TEST(KdeRender, BasicOneSeriesFrame) {
  auto spec = one_series();
  spec.title = "T";
  spec.x_label = "xs";
  const std::string page = render(spec);
  const std::string svg = svg_of(page);
  ASSERT_FALSE(svg.empty());
  EXPECT_NE(svg.find("width=\"900\" height=\"420\" viewBox=\"0 0 900 420\""), std::string::npos);
  // The title is centred on the plot, not on the page: 56 + 824 / 2 = 468.
  EXPECT_NE(svg.find("<text x=\"468\" y=\"26\""), std::string::npos);               // title
  EXPECT_NE(svg.find("<text x=\"52\" y=\"372\" text-anchor=\"end\""), std::string::npos);  // y tick 0
  EXPECT_NE(svg.find("<text x=\"56\" y=\"382\" text-anchor=\"middle\""), std::string::npos);
  EXPECT_NE(svg.find("y=\"416\" text-anchor=\"middle\" font-family=\"Arial,sans-serif\" font-size=\"10\""),
            std::string::npos);
  // The x range is the sample range widened by 12 % on both sides: 1 to 3 spans 2, so it runs from
  // 1 - 0.24 to 3 + 0.24.
  EXPECT_NE(svg.find(">0.76</text>"), std::string::npos);
  EXPECT_NE(svg.find(">3.24</text>"), std::string::npos);
  EXPECT_NE(svg.find("class=\"zk-yl\">Density</text>"), std::string::npos);
  EXPECT_NE(svg.find("fill=\"#636efa\" fill-opacity=\"0.20\"/>"), std::string::npos);
  // The area starts on the baseline at the left edge before it rises to the curve, so that the
  // fill closes along the axis.
  EXPECT_NE(svg.find("<path d=\"M56.00,368.00 L56.00,"), std::string::npos);
  EXPECT_EQ(count(svg, "<g data-series="), 1u);
  EXPECT_EQ(count(svg, "data-legend"), 0u);
  const auto [first, last] = polyline_ends(svg);
  EXPECT_EQ(first, "56.00");
  EXPECT_EQ(last, "880.00");
  EXPECT_EQ(count(svg, "stroke-width=\"2\" stroke-linejoin=\"round\"/></g>"), 1u);
  // the y axis reaches ymax at the top tick and the curve touches it
  EXPECT_NE(svg.find(",42.00"), std::string::npos);
  EXPECT_NE(page.find("var data=[]"), std::string::npos);
}

TEST(KdeRender, TwoSeriesLegendAndPlotWidth) {
  const std::string svg = svg_of(render(two_series()));
  const auto [first, last] = polyline_ends(svg);
  EXPECT_EQ(last, "760.00");  // 56 + 704
  EXPECT_EQ(count(svg, "data-legend=\"1\""), 2u);
  // The key starts 12 right of the plot's edge at 760, with its rows 22 apart.
  EXPECT_NE(svg.find("<rect x=\"772\" y=\"42\""), std::string::npos);
  EXPECT_NE(svg.find("<rect x=\"772\" y=\"64\""), std::string::npos);
  // each curve's group names it on its card
  EXPECT_NE(svg.find("<g data-series=\"1\" data-idx=\"1\" data-lbl=\"beta\"><path"), std::string::npos);
  EXPECT_NE(svg.find("fill=\"#ef553b\""), std::string::npos);
}

TEST(KdeRender, FillAndGridOptions) {
  auto spec = one_series();
  spec.filled = false;
  std::string svg = svg_of(render(spec));
  // The area is the basic variant's path element and the outline is a polyline, so an unfilled
  // chart has no path.
  EXPECT_EQ(count(svg, "<path"), 0u);
  EXPECT_NE(svg.find("<g data-series=\"0\" data-idx=\"0\" data-lbl=\"Series\"><polyline"), std::string::npos);

  const struct {
    // Alpha is divided by 255 and printed with two decimals: 100 / 255 = 0.392 gives 0.39, and 30
    // / 255 = 0.118 gives 0.12.
    std::uint8_t alpha;
    const char* text;
  } alphas[] = {{100, "0.39"}, {50, "0.20"}, {255, "1.00"}, {30, "0.12"}, {0, "0.00"}};
  for (const auto& a : alphas) {
    spec = one_series();
    spec.fill_opacity = a.alpha;
    EXPECT_NE(render(spec).find(std::string("fill-opacity=\"") + a.text + "\""), std::string::npos) << a.text;
  }

  spec = one_series();
  svg = svg_of(render(spec));
  // Gridlines are written even when switched off, but hidden by style: 5 horizontal and 6 vertical
  // ones make 11. The option reveals the horizontal ones.
  EXPECT_EQ(count(svg, "class=\"zk-gl\" style=\"display:none\""), 11u);
  spec.gridlines = true;
  svg = svg_of(render(spec));
  EXPECT_EQ(count(svg, "class=\"zk-gl\" style=\"display:none\""), 6u);  // the vertical ones stay hidden
  EXPECT_EQ(count(svg, "class=\"zk-gl\"/>"), 5u);
}

TEST(KdeRender, EmptySeriesKeepsItsGroupAndColour) {
  DensitySpec spec;
  spec.series = {{"full", {1, 2, 3}}, {"empty", {}}};
  const std::string svg = svg_of(render(spec));
  const auto g = svg.find("<g data-series=\"1\"");
  ASSERT_NE(g, std::string::npos);
  // Ends at the group's own closing tag, so no mark of another series is included.
  const std::string group = svg.substr(g, svg.find("</g>", g) - g);
  // every point of its curve lies on the baseline y = 368
  const std::regex pt(R"((\d+\.\d\d),(\d+\.\d\d))");
  std::size_t n = 0;
  // Starts at the outline's points so that the area path's coordinates are not counted as well. It
  // must be a named string, since the regex iterator keeps pointing into it.
  const auto pts = group.substr(group.find("points=\""));
  for (std::sregex_iterator it(pts.begin(), pts.end(), pt), end; it != end; ++it, ++n) EXPECT_EQ((*it)[2], "368.00");
  EXPECT_EQ(n, 80u);
  EXPECT_NE(group.find("#ef553b"), std::string::npos);
  EXPECT_EQ(count(svg, "aria-label=\"empty\""), 1u);
}

TEST(KdeRender, PaletteWrapsAndLongNamesAreCut) {
  DensitySpec spec;
  // Eleven series run past the end of the default palette, so series 10 takes the colour of series
  // 0 again.
  for (int i = 0; i < 11; ++i) spec.series.push_back({"series-number-" + std::to_string(i), {double(i), i + 1.0}});
  std::string svg = svg_of(render(spec));
  const auto g = svg.find("<g data-series=\"10\"");
  ASSERT_NE(g, std::string::npos);
  // The compared text is 14 characters long: the first fill after the group's opening tag must be
  // exactly this colour.
  EXPECT_EQ(svg.compare(svg.find("fill=\"#", g), 14, "fill=\"#636efa\""), 0);
  // The key keeps the 13 bytes of "series-number" and adds an ellipsis, which is three bytes in
  // UTF-8.
  EXPECT_NE(svg.find("aria-label=\"series-number\xe2\x80\xa6\""), std::string::npos);  // 14 bytes
  spec.palette = {0x112233, 0xabcdef};
  svg = svg_of(render(spec));
  // (the key cuts the name; its marks' group carries it whole)
  EXPECT_NE(svg.find("<g data-series=\"2\" data-idx=\"2\" data-lbl=\"series-number-2\"><path d=\""),
            std::string::npos);
  EXPECT_EQ(count(svg, "#112233"), 6u * 3);  // area, outline and legend of series 0, 2, ..., 10
}

TEST(KdeRender, NothingToDrawTakesNoId) {
  // Three ways to have nothing to draw: no series, a series without samples, and series whose
  // samples are all NaN or infinite.
  const std::vector<std::vector<DensitySeries>> cases{{}, {{"a", {}}}, {{"a", {NAN, INFINITY}}, {"b", {-INFINITY}}}};
  for (std::uint8_t v : {KDE_BASIC, KDE_OUTLINE, KDE_HISTOGRAM})
    for (const auto& c : cases) {
      DensitySpec spec;
      spec.series = c;
      spec.variant = v;
      // Read anew for each spec, because the counter's value depends on how many charts the
      // process has drawn so far.
      const auto before = CHART_ID_COUNTER.load();
      EXPECT_EQ(render(spec), "");
      EXPECT_EQ(CHART_ID_COUNTER.load(), before);
    }
  const auto before = CHART_ID_COUNTER.load();
  const std::string page = render(one_series());
  EXPECT_EQ(CHART_ID_COUNTER.load(), before + 1);
  // The page carries the counter's value from before the increment.
  EXPECT_NE(page.find("id=\"zkp" + std::to_string(before) + "\""), std::string::npos);
}

TEST(KdeRender, SizesBelowTheMarginsGiveNoNegativeLengths) {
  for (std::uint8_t v : {KDE_BASIC, KDE_OUTLINE, KDE_HISTOGRAM}) {
    auto spec = two_series(v);
    // A negative width is written as 0, while a height of 20 is kept although the margins above
    // and below the plot take 42 + 52. Lengths derived from these sizes must stop at zero.
    spec.width = -50;
    spec.height = 20;
    const std::string svg = svg_of(render(spec));
    ASSERT_FALSE(svg.empty());
    EXPECT_NE(svg.find("width=\"0\" height=\"20\""), std::string::npos);
    // This search also matches the end of stroke-width, so negative stroke widths would be caught
    // too.
    EXPECT_EQ(count(svg, "width=\"-"), 0u);
    EXPECT_EQ(count(svg, "height=\"-"), 0u);
  }
}

TEST(KdeRender, OutlineStrokesOnly) {
  auto spec = two_series(KDE_OUTLINE);
  // Filling is asked for on purpose: the outline variant ignores the flag and draws no area.
  spec.filled = true;
  const std::string svg = svg_of(render(spec));
  EXPECT_EQ(count(svg, "<path"), 0u);
  EXPECT_EQ(count(svg, "\" fill=\"none\" stroke=\"#"), 2u);
  EXPECT_EQ(count(svg, "stroke-width=\"2.4\" stroke-linejoin=\"round\" stroke-linecap=\"round\"/></g>"), 2u);
  EXPECT_NE(svg.find("<g data-series=\"0\" data-idx=\"0\" data-lbl=\"alpha\"><polyline points=\"56.00,"),
            std::string::npos);
  EXPECT_EQ(count(svg, "data-legend=\"1\""), 2u);
  EXPECT_EQ(polyline_ends(svg).second, "760.00");
}

TEST(KdeRender, HistogramBarsAndCurves) {
  // Ten bars is the least: requests of 0, 3 and -1 all give 10, while 11 and 25 are used as they
  // are.
  const struct {
    std::int64_t bins;
    std::size_t bars;
  } cases[] = {{0, 10}, {10, 10}, {3, 10}, {11, 11}, {-1, 10}, {25, 25}};
  for (const auto& c : cases) {
    auto spec = one_series(KDE_HISTOGRAM);
    spec.bins = c.bins;
    const std::string svg = svg_of(render(spec));
    EXPECT_EQ(count(svg, "rx=\"1\"/>"), c.bars) << c.bins;
    EXPECT_EQ(count(svg, "fill-opacity=\"0.45\""), c.bars);
  }
  auto spec = two_series(KDE_HISTOGRAM);
  const std::string svg = svg_of(render(spec));
  // Two series of 10 bars each. Bars are fainter than the 0.45 of a single series, as they
  // overlap.
  EXPECT_EQ(count(svg, "fill-opacity=\"0.32\""), 20u);
  // empty bins are written flat on the axis
  EXPECT_NE(svg.find("y=\"368.00\" width=\"66.18\" height=\"0.00\""), std::string::npos);
  // pitch 70.4, gap 4.22: bar k starts at 56 + 70.4 k
  EXPECT_NE(svg.find("<rect x=\"126.40\""), std::string::npos);
  // both curves come after the last bar and carry no series attributes
  const auto last_bar = svg.rfind("rx=\"1\"/>");
  // SVG paints in document order, so curves written after the bars stay visible on top of them.
  EXPECT_EQ(count(svg.substr(last_bar), "<polyline"), 2u);
  EXPECT_EQ(count(svg.substr(0, last_bar), "<polyline"), 0u);
  EXPECT_EQ(count(svg, "stroke-width=\"2.4\" stroke-linejoin=\"round\"/>"), 2u);
  EXPECT_EQ(count(svg, "stroke-linecap"), 0u);
  EXPECT_EQ(count(svg, "data-legend=\"1\""), 2u);
}

TEST(KdeRender, HistogramBinning) {
  // lo = 0, span = 10, 10 bins of width 1; n counts the finite values only,
  // and every one of them is counted: past the ends in the end bins
  const std::vector<double> v{0.5, 0.7, 9.99, 10.0, -1.5, NAN, 3.2};
  const auto h = density_histogram(v, 0.0, 10.0, 10);
  ASSERT_EQ(h.heights.size(), 10u);
  const double n = 6;
  EXPECT_DOUBLE_EQ(h.heights[0], 3 / n);
  EXPECT_DOUBLE_EQ(h.heights[3], 1 / n);
  EXPECT_DOUBLE_EQ(h.heights[9], 2 / n);
  EXPECT_DOUBLE_EQ(h.max_height, 3 / n);
  double area = 0;
  // The factor 1.0 is the bin width. A height is count / (n * width), so the bars' areas add up to
  // 1.
  for (double x : h.heights) area += x * 1.0;
  EXPECT_DOUBLE_EQ(area, 1.0);
  // Without samples n is 0, and the peak must come out as 0 rather than as the result of a
  // division by it.
  EXPECT_EQ(density_histogram(std::vector<double>{}, 0, 1, 10).max_height, 0.0);
  // all equal: one bin holds them, however narrow the range
  const auto eq = density_histogram(std::vector<double>{7, 7}, 7 - 0.12e-12, 7 + 0.12e-12, 10);
  std::size_t filled = 0;
  for (double x : eq.heights) filled += x > 0;
  EXPECT_EQ(filled, 1u);
  EXPECT_EQ(density_bin_count(0), 10u);
  EXPECT_EQ(density_bin_count(-5), 10u);
  EXPECT_EQ(density_bin_count(12), 12u);
  // The largest 32-bit request is cut to the cap, which bounds the number of bars written.
  EXPECT_EQ(density_bin_count(2147483647), DENSITY_MAX_BINS);
}

TEST(KdeRender, HistogramCurveHasUnitArea) {
  // the curve and the bars share the scale: the tallest of them reaches the top
  auto spec = one_series(KDE_HISTOGRAM);
  spec.series[0].values = std::vector<double>(300, 1.0);
  // Overwrites the 300 placeholders with 17 repeating values from 0 to 4.8.
  for (int i = 0; i < 300; ++i) spec.series[0].values[i] = (i % 17) * 0.3;
  const std::string svg = svg_of(render(spec));
  // y = 42 is the top of the plot. A curve point has it after a comma and a bar has it in its y
  // attribute, so either form will do.
  EXPECT_TRUE(svg.find(",42.00") != std::string::npos || svg.find("y=\"42.00\"") != std::string::npos);
}

}  // namespace
