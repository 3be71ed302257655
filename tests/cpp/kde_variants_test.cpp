/*
 * Draws each density variant from hand-built specs and reads the coordinates back out of the
 * markup, so that geometry is checked as numbers and not only as text. The numeric steps behind
 * the curves (grid, density, rescaling, running integral, banding) are also called directly on
 * small inputs. The curve variants need x samples alone, while the contour and levels maps pair
 * them with y values from y_values or y_series. A first case checks that the chart family and its
 * call names can be found in the registry.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <regex>
#include <string>
#include <vector>

#include "services/registry/call_registry.hpp"
#include "services/registry/chart_families.hpp"
#include "services/plot/statistical/kde/kde_catalog.hpp"
#include "services/plot/statistical/kde/kde_density.hpp"
#include "services/plot/statistical/kde/kde_frame.hpp"
#include "services/plot/statistical/kde/kde_renderers.hpp"

namespace {

using namespace korv::plot;

std::size_t count(const std::string& s, const std::string& needle) {
  std::size_t n = 0;
  for (std::size_t p = s.find(needle); p != std::string::npos; p = s.find(needle, p + 1)) ++n;
  return n;
}

bool has(const std::string& s, const std::string& needle) { return s.find(needle) != std::string::npos; }

// Leaves y_label alone, so the variant's own axis title appears unless a case sets one.
DensitySpec spec_with(std::uint8_t variant, std::vector<DensitySeries> series) {
  DensitySpec s;
  s.variant = variant;
  s.series = std::move(series);
  return s;
}

std::string render(const DensitySpec& s) {
  std::string out;
  render_kde(out, s);
  return out;
}

// the numbers of every "x,y" pair in a points or d attribute
std::vector<std::pair<double, double>> pairs_of(const std::string& attr) {
  // Matches numbers with exactly two decimals, as the curves' coordinates are written. Static, so
  // the pattern is compiled once.
  static const std::regex pt(R"((-?\d+\.\d\d),(-?\d+\.\d\d))");
  std::vector<std::pair<double, double>> out;
  for (std::sregex_iterator it(attr.begin(), attr.end(), pt), end; it != end; ++it)
    out.push_back({std::stod((*it)[1]), std::stod((*it)[2])});
  return out;
}

// Returns the quoted value of the first match at or after from. The name is matched as plain text,
// so "d" would also fit the end of "id"; pass a position just ahead of the wanted element. The 2
// skips the equals sign and the opening quote.
std::string attr_after(const std::string& s, std::size_t from, const std::string& name) {
  const auto p = s.find(name + "=\"", from) + name.size() + 2;
  return s.substr(p, s.find('"', p) - p);
}

TEST(KdeVariants, FamilyAndCallAreRegistered) {
  const korv::ChartFamily* f = korv::find_chart_family("kde");
  ASSERT_NE(f, nullptr);
  // The registry and the catalog must list the same number of variants.
  EXPECT_EQ(f->variants().size(), KDE_VARIANT_COUNT);
  EXPECT_EQ(f->default_variant(), "basic");
  EXPECT_NE(korv::find_call("build_kde_chart"), nullptr);
  for (const char* alias : {"density", "density_plot", "kde", "kde_chart", "kde_family", "kdes"})
    EXPECT_EQ(korv::resolve_call_name(alias), "build_kde_chart") << alias;
}

TEST(KdeVariants, EveryVariantDrawsAndEmptyInputTakesNoId) {
  for (std::uint8_t v = 0; v < KDE_VARIANT_COUNT; ++v) {
    auto spec = spec_with(v, {{"a", {1, 2, 3}}, {"b", {2, 5}}});
    // Both forms of y are supplied, with lengths matching the x samples, because the map variants
    // draw nothing without y.
    spec.y_values = {1, 4, 2};
    spec.y_series = {{1, 4, 2}, {3, 3}};
    EXPECT_TRUE(has(render(spec), "</svg>")) << int(v);
    // The variant is printed as an int, since a std::uint8_t would be streamed as a character.
    EXPECT_EQ(render(spec_with(v, {})), "") << int(v);
    EXPECT_EQ(render(spec_with(v, {{"a", {}}})), "") << int(v);
  }
}

TEST(KdeVariants, NormalizedCurvesHaveUnitArea) {
  auto spec = spec_with(KDE_NORMALIZED, {{"a", {1, 2, 2.5, 7}}});
  std::string page = render(spec);
  EXPECT_TRUE(has(page, "class=\"zk-yl\">Density (PDF)</text>"));
  EXPECT_TRUE(has(page, "fill-opacity=\"0.20\""));
  spec.y_label = "Density";
  EXPECT_TRUE(has(render(spec), "class=\"zk-yl\">Density</text>"));
  // the rescaling itself, with a weight of 3 from 150 samples
  auto grid = density_grid(std::vector<DensitySeries>{{"a", {0, 10}}}, 80, 60)->points;
  std::vector<double> xs(150);
  // Spreads the 150 samples over 0 to 10, the same range the grid was built from.
  for (std::size_t i = 0; i < xs.size(); ++i) xs[i] = std::fmod(i * 0.37, 10.0);
  auto d = kde_density(xs, grid, 0.0);
  scale_to_unit_area(d, grid);
  double area = 0;
  // Trapezoid rule over the grid. The tolerance of 1e-12 asks that scale_to_unit_area measures the
  // area in the same way.
  for (std::size_t k = 1; k < grid.size(); ++k) area += (d[k - 1] + d[k]) * 0.5 * (grid[k] - grid[k - 1]);
  EXPECT_NEAR(area, 1.0, 1e-12);
  // A flat zero curve has no area to divide by. It must stay zero; a NaN would fail the
  // comparison.
  std::vector<double> zeros(80, 0.0);
  scale_to_unit_area(zeros, grid);
  for (double z : zeros) EXPECT_EQ(z, 0.0);
}

TEST(KdeVariants, CumulativeRunsToOneWithMedianMarkers) {
  auto spec = spec_with(KDE_CUMULATIVE, {{"a", {1, 2, 3}}, {"empty", {}}});
  const std::string page = render(spec);
  for (const char* t : {">0.00<", ">0.20<", ">0.40<", ">0.60<", ">0.80<", ">1.00<"}) EXPECT_TRUE(has(page, t)) << t;
  EXPECT_TRUE(has(page, "class=\"zk-yl\">Cumulative density (CDF)</text>"));
  EXPECT_EQ(count(page, "<circle cx=\""), 2u);
  // Both markers sit at a cumulative value of 0.5, halfway up the plot.
  EXPECT_EQ(count(page, "cy=\"205.00\" r=\"3.2\""), 2u);  // 42 + 326 / 2
  // series a is symmetric around 2: its curve ends at the top, its marker
  // is near the middle of the x range (grid index 40 of 80 is x = 376 + 704/79/2)
  const auto g0 = page.find("<g data-series=\"0\"");
  const auto pts = pairs_of(attr_after(page, g0, "points"));
  ASSERT_EQ(pts.size(), 80u);
  EXPECT_EQ(pts.front().second, 368.0);
  EXPECT_NEAR(pts.back().second, 42.0, 0.01);
  // With 80 grid points the middle falls between indices 39 and 40, and the marker goes to the
  // later one: 56 + 704 * 40 / 79 = 412.46. The width is 704 because two series bring a legend.
  EXPECT_NEAR(std::stod(attr_after(page, g0, "cx")), 56 + 704.0 * 40 / 79, 0.01);
  // the empty series lies on the axis with its marker at index 40
  const auto g1 = page.find("<g data-series=\"1\"");
  for (const auto& p : pairs_of(attr_after(page, g1, "points"))) EXPECT_EQ(p.second, 368.0);
  EXPECT_NEAR(std::stod(attr_after(page, g1, "cx")), 56 + 704.0 * 40 / 79, 0.01);

  std::vector<double> c;
  const std::vector<double> grid{0, 1, 2, 3};
  running_integral(c, std::vector<double>{0, 0.5, 0.5, 0}, grid);
  // Trapezoids add 0.25, 0.5 and 0.25 in turn. The first entry is 0, so the output is as long as
  // the grid, and exact comparison works because these values have exact binary forms.
  EXPECT_EQ(c, (std::vector<double>{0, 0.25, 0.75, 1.0}));
}

TEST(KdeVariants, RugTicksInBands) {
  auto spec = spec_with(KDE_RUG, {{"a", {1, 2, 3}}});
  std::string page = render(spec);
  EXPECT_TRUE(has(page, "fill-opacity=\"0.12\""));
  EXPECT_TRUE(has(page, "y1=\"356\" x2=\""));
  EXPECT_EQ(count(page, "y2=\"366\"/>"), 3u);
  EXPECT_TRUE(has(page, "<line x1=\"135.74\""));  // 56 + 824 * 0.12 / 1.24
  EXPECT_EQ(count(page, "<g stroke=\"#636efa\" stroke-width=\"1\" stroke-opacity=\"0.55\">"), 1u);
  // The numbers fit 12 units shared out in whole units: with n series the pitch is 12 / n rounded
  // down, the last tick starts at 356 + (n - 1) * pitch and ends at start + pitch - 2. Five series
  // give pitch 2, so 364 to 364; thirteen give pitch 0, so 356 to 354.
  const struct {
    std::size_t series;
    int y1_last, y2_last;
  } bands[] = {{2, 362, 366}, {5, 364, 364}, {7, 362, 361}, {13, 356, 354}};
  for (const auto& b : bands) {
    std::vector<DensitySeries> s;
    for (std::size_t i = 0; i < b.series; ++i) s.push_back({"s" + std::to_string(i), {double(i), i + 0.5}});
    page = render(spec_with(KDE_RUG, s));
    const auto last = page.rfind("<g stroke=");
    EXPECT_TRUE(has(page.substr(last), "y1=\"" + std::to_string(b.y1_last) + "\" x2")) << b.series;
    EXPECT_TRUE(has(page.substr(last), "y2=\"" + std::to_string(b.y2_last) + "\"/>")) << b.series;
  }
  std::vector<double> many(1000);
  // The NaN values sit at positions 1, 6, 11 and so on, which a step of 5 from 0 never touches.
  // Thinning 1000 samples by position therefore leaves 200 finite ticks.
  for (std::size_t i = 0; i < many.size(); ++i) many[i] = i % 5 == 1 ? NAN : double(i);
  std::vector<double> quarter(250, 1.0);
  page = render(spec_with(KDE_RUG, {{"a", many}, {"b", quarter}, {"nan", {NAN}}}));
  const auto g1 = page.find("<g stroke=");
  const auto g2 = page.find("<g stroke=", g1 + 1);
  const auto g3 = page.find("<g stroke=", g2 + 1);
  EXPECT_EQ(count(page.substr(g1, g2 - g1), "<line"), 200u);  // positions 0, 5, ... all finite
  EXPECT_EQ(count(page.substr(g2, g3 - g2), "<line"), 250u);
  // A series with no finite sample still writes its group, only without ticks.
  EXPECT_EQ(count(page.substr(g3, page.find("</g>", g3) - g3), "<line"), 0u);
}

TEST(KdeVariants, SteppedStaircase) {
  const std::string page = render(spec_with(KDE_STEPPED, {{"a", {1, 2, 3}}}));
  const auto p = page.find("<path d=\"");
  ASSERT_NE(p, std::string::npos);
  const std::string d = attr_after(page, p, "d");
  // Searching backwards from position 0 can only match at the start, so this is a prefix test.
  EXPECT_EQ(d.rfind("M56.00,368.00 L56.00,", 0), 0u);
  // Each of the 80 grid points gives two corners, 160 in all, and the return to the baseline adds
  // one.
  EXPECT_EQ(count(d, " L"), 161u);
  EXPECT_EQ(d.substr(d.size() - 17), " L880.00,368.00 Z");
  const auto pts = pairs_of(d);
  for (std::size_t j = 1; j + 2 < pts.size(); j += 2) {
    EXPECT_EQ(pts[j].second, pts[j + 1].second);  // held flat to the next grid point
    EXPECT_EQ(pts[j + 1].first, pts[j + 2].first);  // then the vertical jump
  }
  EXPECT_TRUE(has(page, "fill-opacity=\"0.20\" stroke=\"#636efa\" stroke-width=\"1.6\" stroke-linejoin=\"miter\"/></g>"));
}

TEST(KdeVariants, StackAndFillLayers) {
  const std::vector<DensitySeries> s{{"a", {1, 2, 3}}, {"b", {2, 2.5, 6}}};
  std::string page = render(spec_with(KDE_STACK, s));
  EXPECT_TRUE(has(page, "class=\"zk-yl\">Density (stacked)</text>"));
  auto p0 = pairs_of(attr_after(page, page.find("<g data-series=\"0\""), "d"));
  auto p1 = pairs_of(attr_after(page, page.find("<g data-series=\"1\""), "d"));
  // A layer's outline has its left base point at index 0, its 80 upper points at 1 to 80, and its
  // lower edge from right to left at 81 to 160. Index 160 - j is therefore the base below upper
  // point 1 + j.
  ASSERT_EQ(p0.size(), 161u);
  ASSERT_EQ(p1.size(), 161u);
  for (std::size_t j = 0; j < 80; ++j) {
    EXPECT_EQ(p0[160 - j].second, 368.0);            // first layer sits on the baseline
    EXPECT_EQ(p1[160 - j].second, p0[1 + j].second);  // the next on the layer below
  }
  double top = 368;
  // SVG y grows downwards, so the smallest y is the highest point.
  for (const auto& q : p1) top = std::min(top, q.second);
  EXPECT_EQ(top, 42.0);  // the total reaches the top tick
  EXPECT_TRUE(has(page, "fill-opacity=\"0.82\" stroke=\"#ef553b\" stroke-width=\"1.2\"/></g>"));

  page = render(spec_with(KDE_FILL, s));
  EXPECT_TRUE(has(page, "class=\"zk-yl\">Share (%)</text>"));
  EXPECT_TRUE(has(page, ">100.00</text>"));
  p1 = pairs_of(attr_after(page, page.find("<g data-series=\"1\""), "d"));
  // The shares add up to 100 at each grid point, so the last layer's upper edge is flat along the
  // top. The tolerance covers rounding to two decimals.
  for (std::size_t j = 1; j <= 80; ++j) EXPECT_NEAR(p1[j].second, 42.0, 0.011);
  auto spec = spec_with(KDE_FILL, s);
  spec.y_label = "Mine";
  EXPECT_TRUE(has(render(spec), ">Mine</text>"));
}

TEST(KdeVariants, ContourMaps) {
  DensitySpec spec = spec_with(KDE_CONTOUR, {{"a", {3}}});
  spec.y_values = {5};
  std::string page = render(spec);
  // one sample: every cell at the peak, in the layer colour
  EXPECT_EQ(count(page, "fill=\"#636efa\" fill-opacity=\"0.90\"/>"), 42u * 42u);
  // the point's card: its layer (first of the svg's series names), x and y
  EXPECT_TRUE(has(page, "<circle data-idx=\"0\" data-x=\"3.00\" data-y=\"5.00\" data-card=\"0\" cx=\"468.00\" "
                        "cy=\"198.00\" r=\"2\" fill=\"#636efa\" fill-opacity=\"0.55\"/>"));
  EXPECT_TRUE(has(page, "data-series-names=\"[&quot;a&quot;]\""));
  EXPECT_EQ(count(page, "system-ui"), 0u);
  // no y values: no layer
  spec.y_values.clear();
  EXPECT_EQ(render(spec), "");
  // equal x values: no density to draw, so no chart; a bandwidth gives one
  spec = spec_with(KDE_CONTOUR, {{"a", {2, 2, 2}}});
  spec.y_values = {1, 2, 3};
  EXPECT_EQ(render(spec), "");
  spec.bandwidth = 0.5;
  page = render(spec);
  // The three circles match this search as well with their 0.55, so only a count above 3 proves
  // that cells were drawn.
  EXPECT_GT(count(page, "fill-opacity=\"0."), 3u);  // cells beside the three points
  EXPECT_EQ(count(page, "<circle"), 3u);
  // two layers with a legend and the lower threshold and opacity
  spec = spec_with(KDE_CONTOUR, {{"a<&", {1, 2, 3, 2}}, {"b", {5, 6, 7}}});
  // One y list per series, each as long as its x list: 4 + 3 points make 7 circles, numbered 0 to
  // 6 across both layers.
  spec.y_series = {{1, 2, 1, 3}, {4, 4.5, 6}};
  page = render(spec);
  EXPECT_EQ(count(page, "<circle"), 7u);
  EXPECT_TRUE(has(page, "<circle data-idx=\"6\""));
  EXPECT_TRUE(has(page, "fill=\"#475569\">a&lt;&amp;</text>"));
  // The maps' key lies below the plot, starting at its left edge, and not in a column on the
  // right.
  EXPECT_TRUE(has(page, "<rect x=\"56\" y=\"386\" width=\"9\" height=\"9\" rx=\"2\" fill=\"#636efa\"/>"));
  EXPECT_TRUE(has(page, "fill=\"#ef553b\" fill-opacity=\"0.45\"/>"));
  // The raw string needs its own delimiter because the pattern contains a parenthesis followed by
  // a quote, which would otherwise end the literal.
  const std::regex op(R"re(fill-opacity="(0\.\d\d)"/>)re");
  for (std::sregex_iterator it(page.begin(), page.end(), op), end; it != end; ++it) {
    const double o = std::stod((*it)[1]);
    // Skips the sample circles, whose opacity is fixed, and leaves the cells.
    if (o == 0.55) continue;
    EXPECT_GE(o, 0.14);  // 0.1 + 0.35 * 0.12
    EXPECT_LE(o, 0.45);
  }
  // an infinite sample no longer erases the window
  spec = spec_with(KDE_CONTOUR, {{"a", {1, 2, INFINITY}}});
  spec.y_values = {1, 2, 3};
  page = render(spec);
  // The window comes from the finite values 1 and 2 and is widened by 10 % of their span, where
  // the curves use 12 %.
  EXPECT_TRUE(has(page, ">0.90</text>"));  // x tick 0: 1 - 0.1
}

TEST(KdeVariants, LevelsBands) {
  const struct {
    double t;
    std::uint32_t band;
  } bands[] = {{0.0, 0}, {0.06, 0}, {0.199, 0}, {0.2, 1}, {0.59, 2}, {0.8, 4}, {1.0, 4}, {NAN, 0}};
  // Bands are fifths of the peak: 0.59 * 5 = 2.95 gives band 2. The peak itself would give 5 and
  // is held at 4, and NaN goes to band 0.
  for (const auto& b : bands) EXPECT_EQ(density_band(b.t), b.band) << b.t;

  DensitySpec spec = spec_with(KDE_LEVELS, {{"a", {3}}});
  spec.y_values = {5};
  std::string page = render(spec);
  // The levels map has 50 by 50 cells. With one sample all of them are in the top band, so there
  // is no border between bands and no ring.
  EXPECT_EQ(count(page, "fill=\"#636efa\" fill-opacity=\"0.95\"/>"), 2500u);
  EXPECT_EQ(count(page, "stroke-opacity=\"0.9\""), 0u);
  EXPECT_TRUE(has(page, "r=\"2\" fill=\"#636efa\" fill-opacity=\"0.6\"/>"));

  // Five points in a cross around (1, 1), so the density falls off from the centre and passes
  // through all five bands.
  spec = spec_with(KDE_LEVELS, {{"a", {0, 1, 2, 1, 1}}});
  spec.y_values = {1, 0, 1, 2, 1};
  page = render(spec);
  const std::size_t rings = count(page, "stroke-width=\"1\" stroke-opacity=\"0.9\"/>");
  EXPECT_GT(rings, 0u);
  // Fewer rings than rectangles: only some cells are outlined, not the whole map.
  EXPECT_LT(rings, count(page, "<rect x=\""));
  // Opacity rises by 0.13 a band, from 0.43 for band 0 to 0.43 + 4 * 0.13 = 0.95 for band 4.
  for (const char* o : {"0.43", "0.56", "0.69", "0.82", "0.95"})
    EXPECT_TRUE(has(page, std::string("fill-opacity=\"") + o + "\"")) << o;
}

}  // namespace
