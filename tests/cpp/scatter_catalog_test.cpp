/*
 * Checks the registered variants of two chart families and the functions that turn a variant word
 * into a row number. The two belong together: the row numbers expected from the matchers count
 * positions in the registered name lists, so reordering a list means changing both tests.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "services/registry/chart_families.hpp"
#include "services/plot/statistical/scatter/scatter_record.hpp"
#include "services/plot/statistical/scatterternary/ternary_record.hpp"

namespace {

std::vector<std::string> names(const korv::ChartFamily* f) {
  std::vector<std::string> out;
  for (const korv::ChartVariant& v : f->variants()) out.emplace_back(v.name);
  return out;
}

TEST(ScatterCatalog, FamiliesAreRegisteredInOrder) {
  const korv::ChartFamily* s = korv::find_chart_family("scatter");
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(names(s), (std::vector<std::string>{"basic", "categorical", "symbols", "labeled", "regression", "residual",
                                                "dual_style", "continuous_hue", "facet", "sized", "wide_form", "rug"}));
  EXPECT_EQ(s->default_variant(), "basic");
  const korv::ChartFamily* t = korv::find_chart_family("scatterternary");
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(names(t), (std::vector<std::string>{"basic", "bubble", "labeled"}));
  EXPECT_EQ(t->default_variant(), "basic");
}

TEST(ScatterCatalog, WordsGiveTheirRow) {
  const struct {
    const char* word;
    int index;  // -1: no match
  } cases[] = {
      {"basic", 0},          {"simple", 0},         {"grouped", 1},     {"shapes", 2},
      {"annotated", 3},      {"ols", 4},            {"residplot", 5},   {"two_way", 6},
      {"colormap", 7},       {"relplot", 8},        {"magnitude_size", 9}, {"columns", 10},
      {"carpet_ticks", 11},  {"en_fit", 4},         {"fr-rugplot", 11}, {"EN_fit", -1},
      {"Regression", -1},    {"en_", -1},           {"", -1},           {"fr_en_fit", -1},
  };
  for (const auto& c : cases) {
    // 255 is no valid row, so a hit reported without setting i would fail the comparison.
    std::uint8_t i = 255;
    // One lower-case language prefix, ending in "_" or "-", is dropped before matching. "EN_fit"
    // fails on case, "en_" leaves no word, and "fr_en_fit" still has a prefix after the first is
    // gone.
    const bool hit = korv::plot::match_scatter_variant(c.word, i);
    EXPECT_EQ(hit ? static_cast<int>(i) : -1, c.index) << c.word;
  }
  EXPECT_EQ(korv::plot::match_ternary_variant("en_bubble"), 1);
  EXPECT_EQ(korv::plot::match_ternary_variant("fr-labelled"), 2);
  // This matcher has no separate miss result: an unknown word gives row 0, the default "basic".
  EXPECT_EQ(korv::plot::match_ternary_variant("Bubble"), 0);
}

}  // namespace
