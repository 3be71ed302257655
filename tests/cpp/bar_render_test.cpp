/*
 * Renders bar variants from small hand-made inputs and searches the resulting HTML for marks,
 * labels and sizes. The cases are the awkward ones: no data, non-finite values and a count too
 * large to draw one by one. The chart id counter is shared by the whole process, so it is compared
 * before and after a call, not with a fixed number.
 */
#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "services/plot/html/hover/page.hpp"
#include "services/plot/statistical/bar/bar_catalog.hpp"
#include "services/plot/statistical/bar/bar_renderers.hpp"

namespace {

using namespace korv::plot;

const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

// Moves on by one character after a hit, so overlapping matches count too: "aa" is found twice in
// "aaa".
std::size_t count(const std::string& s, std::string_view needle) {
  std::size_t n = 0;
  for (std::size_t p = s.find(needle); p != std::string::npos; p = s.find(needle, p + 1)) ++n;
  return n;
}

// Names the rows s0, s1 and so on over the two fixed categories; callers give two values per row
// to fill the grid.
BarRenderInput series_input(std::uint8_t variant, std::vector<std::vector<double>> rows) {
  BarRenderInput in;
  in.variant = variant;
  in.category_labels = {"a", "b"};
  in.labels = in.category_labels;
  for (std::size_t i = 0; i < rows.size(); ++i) in.series.push_back({"s" + std::to_string(i), std::move(rows[i])});
  return in;
}

TEST(BarRender, EmptyInputsTakeNoChartId) {
  BarRenderInput labels_only;
  labels_only.labels = {"a"};
  labels_only.category_labels = {"a"};
  for (std::uint8_t v : {BAR_RELATIVE, BAR_GROUPED_STACKED, BAR_MARIMEKKO, BAR_PICTOGRAM, BAR_CIRCULAR,
                         BAR_POPULATION_PYRAMID, BAR_DIVERGING}) {
    labels_only.variant = v;
    const std::uint64_t before = CHART_ID_COUNTER.load();
    // Starts non-empty so that the check below fails if the early return leaves the caller's old
    // text in place.
    std::string out = "stale";
    render_bar_variant(out, labels_only);
    EXPECT_TRUE(out.empty()) << int(v);
    EXPECT_EQ(CHART_ID_COUNTER.load(), before) << int(v);
  }
}

// Non-finite values reach the renderers only from C++ callers: they are
// skipped without shifting the other marks' hover indices.
TEST(BarRender, NonFiniteValuesLeaveGapsInTheIndices) {
  std::string out;
  // The finite values lie on the diagonal of the 2 by 2 grid, so they are marks 0 and 3; numbering
  // only what is drawn would give 0 and 1.
  render_relative_bar(out, series_input(BAR_RELATIVE, {{1, kNaN}, {kInf, 2}}));
  EXPECT_EQ(count(out, "<rect data-idx="), 2u);
  EXPECT_NE(out.find("data-idx=\"0\""), std::string::npos);
  EXPECT_NE(out.find("data-idx=\"3\""), std::string::npos);
  EXPECT_EQ(out.find("nan"), std::string::npos);

  // The string still holds the previous page: a count of two shows that the renderer replaces it
  // and does not append.
  render_grouped_stacked_bar(out, series_input(BAR_GROUPED_STACKED, {{kNaN, 1}, {2, -kInf}}));
  EXPECT_EQ(count(out, "<rect data-idx="), 2u);
  EXPECT_NE(out.find("data-idx=\"1\""), std::string::npos);
  EXPECT_NE(out.find("data-idx=\"2\""), std::string::npos);

  // marimekko numbers the drawn segments one after another
  render_marimekko_bar(out, series_input(BAR_MARIMEKKO, {{kNaN, 1}, {2, 3}}));
  EXPECT_EQ(count(out, "<rect data-idx="), 3u);
  EXPECT_NE(out.find("data-idx=\"2\""), std::string::npos);
  EXPECT_EQ(out.find("data-idx=\"3\""), std::string::npos);
}

TEST(BarRender, MissingValuesNeitherSetTheStyledScaleNorDrawABar) {
  BarRenderInput in;
  in.labels = {"a", "b", "c"};
  // Only the 10 is finite, so it alone may set the scale, and it keeps index 1 from its place in
  // the input.
  in.values = {kNaN, 10, std::numeric_limits<double>::infinity()};
  std::string prism, deluxe;
  render_prism_bar(prism, in);
  render_deluxe_bar(deluxe, in, 'h');
  for (const std::string* page : {&prism, &deluxe}) {
    EXPECT_NE(page->find(">10.00<"), std::string::npos);
    EXPECT_EQ(page->find("data-idx=\"0\""), std::string::npos);
    EXPECT_EQ(page->find("data-idx=\"2\""), std::string::npos);
    EXPECT_NE(page->find("data-idx=\"1\""), std::string::npos);
    // The missing bars keep their labels.
    EXPECT_NE(page->find(">a</text>"), std::string::npos);
    EXPECT_NE(page->find(">c</text>"), std::string::npos);
  }
}

TEST(BarRender, PictogramGuardsHugeCounts) {
  BarRenderInput in;
  in.labels = {"a", "b"};
  in.values = {1e15, 3};
  in.max_icons_per_column = 0;
  std::string out;
  render_pictogram_bar(out, in);
  // the unit grows until the chart holds what a reader counts
  EXPECT_EQ(count(out, "<rect data-idx=\"0\""), 2000u);
  // 1e15 over 2000 icons makes one icon worth 5e11, and 3 is far too small a part of that to draw
  // any.
  EXPECT_EQ(count(out, "<rect data-idx=\"1\""), 0u);
  EXPECT_NE(out.find("Each icon = 500000000000.00</text>"), std::string::npos);
  EXPECT_NE(out.find("<svg xmlns=\"http://www.w3.org/2000/svg\" role=\"group\" width=\""), std::string::npos);
  EXPECT_EQ(out.find("width=\"-"), std::string::npos);
}

}  // namespace
