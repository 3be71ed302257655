/*
 * Checks how a bullet chart request becomes a drawable record. The catalogue tests turn variant
 * words into row indices and compare them with the registered chart family. The row tests build
 * BulletRows from a spec and check list lengths, page layout and extreme widths, and the scale
 * test feeds the built rows to the rule that picks the axis maximum.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "services/registry/chart_families.hpp"
#include "services/plot/statistical/bullet/bullet_record.hpp"

namespace {

using korv::plot::BulletSpec;
using korv::plot::build_bullet_rows;
using korv::plot::bullet_scale_max;
using korv::plot::match_bullet_variant;

// A word the catalogue does not know falls back to index 0, so a misspelt variant draws the basic
// chart and raises no error. A language prefix may be joined by a hyphen or an underscore, and one
// is removed: "en_en_dot" leaves "en_dot", which is no word of the table.
TEST(BulletCatalog, WordsGiveTheirRow) {
  const struct {
    const char* word;
    int index;
  } cases[] = {
      {"basic", 0},     {"standard", 0}, {"zones", 1},       {"qualitative", 1}, {"thermo", 2},
      {"thermometer", 2}, {"column", 2},   {"rag", 3},         {"zones_color", 3}, {"naked", 4},
      {"sparkline", 4}, {"en-dot", 5},   {"fr_pip", 5},      {"marker", 5},      {"percent", 6},
      {"bar", 6},       {"pill", 6},     {"vs", 7},          {"en_prior", 7},    {"ghost", 7},
      // case-sensitive, one prefix only, empty and unknown words
      {"Dot", 0},       {"en_en_dot", 0}, {"", 0},           {"en_", 0},         {"thermos", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(match_bullet_variant(c.word), c.index) << c.word;
}

// The registry and the word matcher must agree on position: variant i of the family, under its
// name or one of its three aliases, has to match index i. Reordering the names on one side alone
// breaks this.
TEST(BulletCatalog, FamilyIsRegisteredWithEightVariants) {
  const korv::ChartFamily* f = korv::find_chart_family("bullet");
  // Stops the test here, because the lines below dereference the pointer.
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->default_variant(), "basic");
  const auto rows = f->variants();
  ASSERT_EQ(rows.size(), 8u);
  const char* names[] = {"basic", "stacked", "thermo", "segmented", "minimal", "dot", "progress", "compare"};
  for (std::size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(rows[i].name, names[i]);
    ASSERT_EQ(rows[i].aliases.size(), 3u);
    EXPECT_EQ(match_bullet_variant(rows[i].name), i);
    for (std::string_view a : rows[i].aliases) EXPECT_EQ(match_bullet_variant(a), i) << a;
  }
}

struct Input {
  std::vector<std::string> labels;
  std::vector<double> values;
  BulletSpec spec;
  // The arguments are moved into the members first, so the body has to fill the spec from the
  // members; the parameters no longer hold the data by then.
  Input(std::vector<std::string> l, std::vector<double> v) : labels(std::move(l)), values(std::move(v)) {
    spec.labels = labels;
    spec.values = values;
  }
};

// An empty result, not a record with zero rows, stands for nothing to draw, so callers must test
// it before they dereference.
TEST(BulletRows, NoRowsWithoutLabelsOrValues) {
  EXPECT_FALSE(build_bullet_rows(Input({}, {}).spec));
  EXPECT_FALSE(build_bullet_rows(Input({"a", "b"}, {}).spec));
  EXPECT_FALSE(build_bullet_rows(Input({}, {1.0}).spec));
}

// Three labels against five values give three rows. An option list that is too short is filled
// with 0 and one that is too long is cut, so all the lists end up with count entries.
TEST(BulletRows, ShorterListDecidesAndOptionListsArePadded) {
  Input in({"a", "b", "c"}, {1, 2, 3, 4, 5});
  in.spec.targets = {7.0};
  in.spec.max_vals = {1, 2, 3, 4};
  const auto rows = build_bullet_rows(in.spec);
  ASSERT_TRUE(rows);
  EXPECT_EQ(rows->count, 3u);
  EXPECT_EQ(rows->values, (std::vector<double>{1, 2, 3}));
  EXPECT_EQ(rows->labels, (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_EQ(rows->targets, (std::vector<double>{7, 0, 0}));
  EXPECT_EQ(rows->max_vals, (std::vector<double>{1, 2, 3}));
  EXPECT_EQ(rows->ranges, (std::vector<double>{0, 0, 0}));
  EXPECT_EQ(rows->comparisons, (std::vector<double>{0, 0, 0}));
}

// The wanted numbers fit these sums. Height is the larger of the requested one and 50 per row plus
// 60: ten rows need 560, two need 160. Top is 20, or 46 with a title. The rows share the height
// less top and 20 below: (160 - 46 - 20) / 2 = 47. Plot width is the width less 160, and it may go
// negative: 100 gives -60.
TEST(BulletRows, Layout) {
  const struct {
    std::size_t n;
    const char* title;
    int width, height;
    int want_height, top, row_height, plot_width;
  } cases[] = {
      {2, "", 800, 300, 300, 20, 130, 640},
      {2, "T", 800, 100, 160, 46, 47, 640},
      {3, "T", 800, 300, 300, 46, 78, 640},
      {1, "", 800, 300, 300, 20, 260, 640},
      {1, "", 100, 300, 300, 20, 260, -60},
      {10, "", 800, 300, 560, 20, 52, 640},
  };
  for (const auto& c : cases) {
    Input in(std::vector<std::string>(c.n, "x"), std::vector<double>(c.n, 1.0));
    in.spec.title = c.title;
    in.spec.width = c.width;
    in.spec.height = c.height;
    const auto rows = build_bullet_rows(in.spec);
    ASSERT_TRUE(rows);
    EXPECT_EQ(rows->height, c.want_height) << c.n;
    EXPECT_EQ(rows->left, 130);
    EXPECT_EQ(rows->top, c.top) << c.n;
    EXPECT_EQ(rows->row_height, c.row_height) << c.n;
    EXPECT_EQ(rows->plot_width, c.plot_width) << c.n;
  }
}

// Taking the margins off the smallest 32-bit width would overflow a plain int; the result has to
// stay at that limit.
TEST(BulletRows, ExtremeWidthDoesNotOverflow) {
  Input in({"a"}, {1.0});
  in.spec.width = INT32_MIN;
  EXPECT_EQ(build_bullet_rows(in.spec)->plot_width, INT32_MIN);
}

// A positive max_val wins even when it is below the value, as 50 does against 80. Otherwise the
// largest of value, target and comparison is multiplied by 1.2, so 90 gives 108, and the result is
// raised to at least 1: 0.5 gives 0.6 and then 1.0. NaN operands are passed over, and a NaN or
// negative max_val counts as not given.
TEST(BulletScale, MaximumRule) {
  const double nan = std::nan("");
  const struct {
    double value, target, cmp, max_val, want;
  } cases[] = {
      {80, 90, 0, 0, 108},    {80, 90, 0, 50, 50},   {80, 90, 0, -5, 108}, {0.5, 0, 0, 0, 1.0},
      {-10, -20, 0, 0, 1.0},  {10, 5, 100, 0, 120},  {nan, 50, 0, 0, 60},  {nan, nan, nan, 0, 1.0},
      {50, 80, 0, nan, 96},
  };
  for (const auto& c : cases) {
    Input in({"a"}, {c.value});
    in.spec.targets = {c.target};
    in.spec.comparisons = {c.cmp};
    in.spec.max_vals = {c.max_val};
    const auto rows = build_bullet_rows(in.spec);
    EXPECT_DOUBLE_EQ(bullet_scale_max(*rows, 0), c.want) << c.value << " " << c.target;
  }
}

}  // namespace
