// Lollipop renderers on records that JSON cannot carry (NaN values), and the
// shared row helpers.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "services/plot/statistical/lollipop/lollipop.hpp"
#include "services/registry/chart_families.hpp"
#include "svg_wellformed.hpp"

using namespace korv::plot;

namespace {

const double NaN = std::numeric_limits<double>::quiet_NaN();

std::string svg_of(const std::string& page) {
  const auto a = page.find("<svg");
  const auto b = page.rfind("</svg>");
  return page.substr(a, b + 6 - a);
}

LollipopChart chart(std::vector<double> values, LollipopVariant v) {
  LollipopChart c;
  for (std::size_t i = 0; i < values.size(); ++i) c.labels.push_back("r" + std::to_string(i));
  c.values = std::move(values);
  c.variant = v;
  c.show_values = true;
  c.title = "T";
  return c;
}

}  // namespace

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

TEST(LollipopRows, ShortListsAndSorting) {
  LollipopChart c = chart({1, 2}, LOLLIPOP_BASIC);
  c.labels = {"a", "b", "c"};
  auto r = prepare_lollipop_rows(c);
  EXPECT_EQ(r->count, 2u);
  EXPECT_EQ(r->labels.size(), 3u);
  c.sort_order = "asc";
  EXPECT_EQ(prepare_lollipop_rows(c)->labels.size(), 2u);
}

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
    std::string out = "x";
    render_lollipop(out, chart({}, static_cast<LollipopVariant>(v)));
    EXPECT_TRUE(out.empty()) << v;
  }
}

TEST(LollipopRender, MissingValuesDrawNoMarkInEveryVariant) {
  for (int v = 0; v < 8; ++v) {
    for (auto vals : {std::vector<double>{NaN, 2, -1}, std::vector<double>{NaN, NaN}, std::vector<double>{NaN}}) {
      std::string out;
      render_lollipop(out, chart(vals, static_cast<LollipopVariant>(v)));
      ASSERT_FALSE(out.empty());
      const std::string svg = svg_of(out);
      EXPECT_TRUE(korv_test::well_formed(svg)) << v;
      // Row 0 has no mark and nothing reads 0 in its place.
      EXPECT_EQ(svg.find("data-idx=\"0\""), std::string::npos) << v;
      EXPECT_EQ(svg.find("data-y=\"0.00\""), std::string::npos) << v;
      EXPECT_EQ(svg.find("NaN"), std::string::npos) << v;
    }
  }
}

TEST(LollipopRender, DivergingMeanOfThePresentValues) {
  std::string out;
  render_lollipop(out, chart({1, NaN, 3}, LOLLIPOP_DIVERGING));
  EXPECT_NE(out.find("mean 2.00"), std::string::npos);
  EXPECT_NE(out.find("#10b981"), std::string::npos);
  EXPECT_NE(out.find("#ef4444"), std::string::npos);
  EXPECT_EQ(out.find("data-idx=\"1\""), std::string::npos);
}

TEST(LollipopRender, ConditionalMissingRowKeepsItsLabel) {
  std::string out;
  render_lollipop(out, chart({NaN, 5}, LOLLIPOP_CONDITIONAL_COLOR));
  EXPECT_EQ(out.find("data-idx=\"0\""), std::string::npos);
  EXPECT_NE(out.find(">r0</text>"), std::string::npos);
}

TEST(LollipopRender, TrendHighlightsTheLargestPresentValue) {
  std::string out;
  render_lollipop(out, chart({NaN, 2, -1}, LOLLIPOP_TREND));
  EXPECT_NE(out.find("r1 (2.00)"), std::string::npos);
  out.clear();
  render_lollipop(out, chart({NaN, NaN, NaN}, LOLLIPOP_TREND));
  EXPECT_EQ(out.find(" (0.00)"), std::string::npos);
  EXPECT_EQ(out.find("marker-end"), std::string::npos);
}

TEST(LollipopRender, CircularMissingValueHasNoSpoke) {
  std::string out;
  render_lollipop(out, chart({NaN, 2}, LOLLIPOP_CIRCULAR));
  EXPECT_EQ(out.find("data-idx=\"0\""), std::string::npos);
  EXPECT_NE(out.find("data-idx=\"1\""), std::string::npos);
  EXPECT_NE(out.find(">r0</text>"), std::string::npos);
}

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
