// Lollipop renderers on records that JSON cannot carry (NaN values), and the
// shared row helpers.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "services/plot/statistical/common/axes.hpp"
#include "services/plot/statistical/lollipop/lollipop.hpp"
#include "services/registry/chart_families.hpp"
#include "svg_wellformed.hpp"

using namespace korv::plot;

namespace {

const double NaN = std::numeric_limits<double>::quiet_NaN();

// Cuts from the first "<svg" through the last "</svg>", the 6 being the length of that closing
// tag, so the page around the drawing stays out of the well-formedness check. Both tags have to be
// in the page, which is why the caller first asserts that the output is not empty.
std::string svg_of(const std::string& page) {
  const auto a = page.find("<svg");
  const auto b = page.rfind("</svg>");
  return page.substr(a, b + 6 - a);
}

// Builds a chart whose labels r0, r1, ... name their row, so a test can tell from the output which
// row a text belongs to. Value texts are switched on because several tests search for them.
LollipopChart chart(std::vector<double> values, LollipopVariant v) {
  LollipopChart c;
  // The labels are counted from values before the next statement moves that vector away.
  for (std::size_t i = 0; i < values.size(); ++i) c.labels.push_back("r" + std::to_string(i));
  c.values = std::move(values);
  c.variant = v;
  c.show_values = true;
  c.title = "T";
  return c;
}

}  // namespace

// Missing values take no part in the range: {3, NaN, -1} gives -1 to 3. With nothing present the
// range stays inverted, from plus infinity to minus infinity, so code that scales by it has to
// handle that case. No values at all gives an empty result instead of a row set.
TEST(LollipopRows, MinMaxSkipNaN) {
  auto r = prepare_lollipop_rows(chart({3, NaN, -1}, LOLLIPOP_BASIC));
  ASSERT_TRUE(r);
  EXPECT_EQ(r->min_value, -1);
  EXPECT_EQ(r->max_value, 3);
  r = prepare_lollipop_rows(chart({NaN, NaN}, LOLLIPOP_BASIC));
  EXPECT_TRUE(std::isinf(r->min_value) && r->min_value > 0);
  EXPECT_TRUE(std::isinf(r->max_value) && r->max_value < 0);
  EXPECT_FALSE(prepare_lollipop_rows(chart({}, LOLLIPOP_BASIC)));
}

// The row count is the shorter of the two lists, 2 for three labels and two values, yet the
// unsorted label list keeps all 3 entries. Sorting rebuilds the lists and drops the extra label.
// Loops over rows therefore have to go by count, not by the label list's size.
TEST(LollipopRows, ShortListsAndSorting) {
  LollipopChart c = chart({1, 2}, LOLLIPOP_BASIC);
  c.labels = {"a", "b", "c"};
  auto r = prepare_lollipop_rows(c);
  EXPECT_EQ(r->count, 2u);
  EXPECT_EQ(r->labels.size(), 3u);
  c.sort_order = "asc";
  EXPECT_EQ(prepare_lollipop_rows(c)->labels.size(), 2u);
}

// With groups, the palette index follows the order in which groups first appear: y is 0 and x is
// 1, so row 2, a y, gets 0xA again and row 1 gets 0xB. Without groups the row number picks the
// colour, and without a palette the chart's single colour applies to the row.
TEST(LollipopRows, RowColours) {
  LollipopChart c = chart({1, 2, 3}, LOLLIPOP_BASIC);
  c.palette = {0xA, 0xB, 0xC};
  EXPECT_EQ(lollipop_row_color(c, {"y", "x", "y"}, 2), 0xAu);
  EXPECT_EQ(lollipop_row_color(c, {"y", "x", "y"}, 1), 0xBu);
  EXPECT_EQ(lollipop_row_color(c, {}, 2), 0xCu);
  c.palette.clear();
  c.color = 0x123456;
  EXPECT_EQ(lollipop_row_color(c, {}, 1), 0x123456u);
}

TEST(LollipopRender, NoRowsGivesEmptyText) {
  for (int v = 0; v < 8; ++v) {
    // Starts with text in the buffer to show that the renderer empties it when there are no rows,
    // and does not just leave it alone.
    std::string out = "x";
    render_lollipop(out, chart({}, static_cast<LollipopVariant>(v)));
    EXPECT_TRUE(out.empty()) << v;
  }
}

TEST(LollipopRender, MissingValuesDrawNoMarkInEveryVariant) {
  for (int v = 0; v < 8; ++v) {
    // Three shapes of missing data: one gap beside present values, gaps only, and a single gap.
    // The last two leave no range to scale by.
    for (auto vals : {std::vector<double>{NaN, 2, -1}, std::vector<double>{NaN, NaN}, std::vector<double>{NaN}}) {
      std::string out;
      render_lollipop(out, chart(vals, static_cast<LollipopVariant>(v)));
      // Must stop here on empty output, since svg_of needs both tags.
      ASSERT_FALSE(out.empty());
      const std::string svg = svg_of(out);
      EXPECT_TRUE(korv_test::well_formed(svg)) << v;
      // Row 0 has no mark and nothing reads 0 in its place.
      EXPECT_EQ(svg.find("data-idx=\"0\""), std::string::npos) << v;
      // No input value is 0, so a "0.00" here could only come from a missing value turned into
      // zero.
      EXPECT_EQ(svg.find("data-y=\"0.00\""), std::string::npos) << v;
      EXPECT_EQ(svg.find("NaN"), std::string::npos) << v;
    }
  }
}

// The mean is (1 + 3) / 2 = 2.00; counting the gap as zero would give 1.33. One present row lies
// on each side of the mean, so both colours have to occur, while row 1 has no mark.
TEST(LollipopRender, DivergingMeanOfThePresentValues) {
  std::string out;
  render_lollipop(out, chart({1, NaN, 3}, LOLLIPOP_DIVERGING));
  EXPECT_NE(out.find("mean 2.00"), std::string::npos);
  EXPECT_NE(out.find("#10b981"), std::string::npos);
  EXPECT_NE(out.find("#ef4444"), std::string::npos);
  EXPECT_EQ(out.find("data-idx=\"1\""), std::string::npos);
}

// Only the mark is dropped for a missing row; its label stays, so the remaining rows keep their
// places on the axis.
TEST(LollipopRender, ConditionalMissingRowKeepsItsLabel) {
  std::string out;
  render_lollipop(out, chart({NaN, 5}, LOLLIPOP_CONDITIONAL_COLOR));
  EXPECT_EQ(out.find("data-idx=\"0\""), std::string::npos);
  EXPECT_NE(out.find(">r0</text>"), std::string::npos);
}

// The largest present value is 2, held by r1, even though a NaN comes first and would upset a
// plain comparison. When everything is missing there is nothing to highlight, so neither a value
// text nor an arrow may appear.
TEST(LollipopRender, TrendHighlightsTheLargestPresentValue) {
  std::string out;
  render_lollipop(out, chart({NaN, 2, -1}, LOLLIPOP_TREND));
  EXPECT_NE(out.find("r1 (2.00)"), std::string::npos);
  out.clear();
  render_lollipop(out, chart({NaN, NaN, NaN}, LOLLIPOP_TREND));
  EXPECT_EQ(out.find(" (0.00)"), std::string::npos);
  EXPECT_EQ(out.find("marker-end"), std::string::npos);
}

// As in the conditional variant, the label of the missing row stays; row 1 must still get its
// mark.
TEST(LollipopRender, CircularMissingValueHasNoSpoke) {
  std::string out;
  render_lollipop(out, chart({NaN, 2}, LOLLIPOP_CIRCULAR));
  EXPECT_EQ(out.find("data-idx=\"0\""), std::string::npos);
  EXPECT_NE(out.find("data-idx=\"1\""), std::string::npos);
  EXPECT_NE(out.find(">r0</text>"), std::string::npos);
}

// Row order is checked along with the names. The matcher accepts a language prefix, as in
// "fr-custom", but is case-sensitive: "Custom" is unknown and falls back to basic.
TEST(LollipopCatalog, EightRowsInOrder) {
  const korv::ChartFamily* f = korv::find_chart_family("lollipop");
  ASSERT_NE(f, nullptr);
  const auto rows = f->variants();
  ASSERT_EQ(rows.size(), 8u);
  const char* names[] = {"basic", "cleveland", "diverging", "circular", "office", "conditional_color", "trend", "custom"};
  for (std::size_t i = 0; i < 8; ++i) EXPECT_EQ(rows[i].name, names[i]);
  EXPECT_EQ(f->default_variant(), "basic");
  EXPECT_EQ(match_lollipop_variant("fr-custom"), LOLLIPOP_CUSTOM);
  EXPECT_EQ(match_lollipop_variant("Custom"), LOLLIPOP_BASIC);
}

// A value text is refused where another point's stem crosses it: stems
// up from and down to the base, texts on every side of them, points
// sharing a column.
TEST(LollipopTexts, AStemCrossingATextRefusesIt) {
  struct Case {
    const char* what;
    std::vector<std::pair<double, double>> points;  // (x, tip) over a base at 200
    double x, baseline;
    int align;
    bool taken;
  };
  // An align of 1 starts the text at x and -1 ends it there. With size 10, a baseline of 115
  // covers about 107 to 116 vertically: a stem from the base at 200 up to 40 passes through that
  // band, one that stops at 190 does not.
  const std::vector<Case> cases = {
      {"a stem up beside the text crosses it", {{100, 120}, {110, 40}}, 100, 115, 1, false},
      {"a stem short of the text leaves it", {{100, 120}, {110, 190}}, 100, 115, 1, true},
      {"a stem down below the base leaves a text above", {{100, 120}, {110, 300}}, 100, 115, 1, true},
      {"a stem down crosses a text below the base", {{100, 260}, {110, 300}}, 100, 280, 1, false},
      {"its own stem, at its x, leaves it", {{100, 40}}, 100, 115, 0, true},
      {"another at its x leaves it too", {{100, 120}, {100, 40}}, 100, 115, 0, true},
      {"a stem left of a text ending at x crosses it", {{80, 40}, {100, 120}}, 100, 115, -1, false},
      {"a stem past the text's reach leaves it", {{100, 120}, {160, 40}}, 100, 115, 1, true},
      {"a text across the base meets any stem near it", {{100, 120}, {104, 210}}, 100, 203, 1, false},
  };
  for (const Case& c : cases) {
    // A fresh object for each case keeps a text taken earlier from occupying room in the next one.
    // All stems go in before the text is offered, because the answer depends on the stems already
    // known.
    LollipopTexts texts(200.0);
    for (const auto& [x, tip] : c.points) texts.point(x, tip, 0.0);
    EXPECT_EQ(texts.take(c.x, c.baseline, "888888", 10.0, c.align), c.taken) << c.what;
  }
}

// A crowd of stems, texts offered over and between them: the answers of a
// scan of every stem.
TEST(LollipopTexts, ACrowdAnswersAsAScanOfEveryStem) {
  const double base = 250.0, px = 10.0;
  LollipopTexts texts(base);
  for (int i = 0; i < 2000; ++i) {
    // Every third stem is long, with its tip between 10 and 489; the others end within 4 units of
    // the base. The integer division i / 4 puts four points in each column, which gives 500
    // crowded columns.
    const double tip = i % 3 == 0 ? 10.0 + (i * 37) % 480 : base + ((i * 13) % 9 - 4);
    texts.point(100.0 + i / 4, tip, 0.0);
  }
  int differ = 0, taken = 0;
  for (int i = 0; i < 2000; i += 7) {
    const double x = 100.0 + i / 4, baseline = 30.0 + (i * 53) % 460;
    const std::string shown = std::to_string(i);
    const double width = name_text_width(shown, px, false);
    const double top = baseline - 0.8 * px, bottom = baseline + 0.1 * px;
    bool crossed = false;
    // The plain rule that take has to match: a stem refuses the text if it lies within 1.5 of its
    // horizontal extent, is more than 0.5 away from the text's own x, and overlaps it vertically.
    for (const auto& s : texts.stems)
      if (s.x >= x - 1.5 && s.x <= x + width + 1.5 && std::fabs(s.x - x) > 0.5 && s.top < bottom && s.bottom > top)
        crossed = true;
    // Asked before take, because a text that is taken may occupy this very room.
    const bool room = texts.room.free(x, top, x + width, bottom, 0.0);
    const bool took = texts.take(x, baseline, shown, px, 1);
    differ += took != (!crossed && room);
    taken += took;
  }
  EXPECT_EQ(differ, 0);
  // Guards against an empty success: if every text were refused on both sides, the two answers
  // would agree without testing much.
  EXPECT_GT(taken, 0);
}
