/*
 * Checks the bar variant table from both ends: a word is looked up to a row number, and the rows'
 * own names and aliases are fed back through the same lookup. The registered "bar" family must
 * show the same 14 variants, since a row's position is what identifies it.
 */
#include <gtest/gtest.h>

#include <string>

#include "services/registry/chart_families.hpp"
#include "services/plot/statistical/bar/bar_catalog.hpp"

namespace {

using korv::plot::match_bar_variant;

// Row 0 is both "basic" and the answer for a word that matches nothing, so a 0 here can mean
// either. One language prefix is dropped before the match: "en_fr_relative" would still hold "fr_"
// and gives 0.
TEST(BarCatalog, WordsGiveTheirRow) {
  const struct {
    const char* word;
    int index;
  } cases[] = {
      {"basic", 0},          {"horizontal", 1},        {"h", 1},
      {"hbar", 1},           {"group", 2},             {"stack", 3},
      {"rel", 4},            {"grouped-stacked", 5},   {"grouped_stacked", 5},
      {"groupstack", 5},     {"mosaic", 6},            {"icon", 7},
      {"hierarchical", 8},   {"polar_bar", 9},         {"circular_groups", 10},
      {"en_pyramid", 11},    {"fr-pyramid", 11},       {"fr_age_pyramid", 11},
      {"en-bidirectional", 12}, {"bar_boxplot", 13},   {"distribution", 13},
      // case-sensitive words and prefixes, one prefix only, unknown words
      {"EN_pyramid", 0},     {"en_", 0},               {"", 0},
      {"Horizontal", 0},     {"H", 0},                 {"bars", 0},
      {"vertical", 0},       {"deluxe", 0},            {"en_fr_relative", 0},
      {"relative ", 0},      {"grouped_", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(match_bar_variant(c.word), c.index) << c.word;
}

TEST(BarCatalog, EveryNameAndAliasRoundTrips) {
  const auto rows = korv::plot::bar_variants();
  ASSERT_EQ(rows.size(), 14u);
  for (std::size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(match_bar_variant(rows[i].name), i);
    for (std::string_view a : rows[i].aliases) {
      EXPECT_EQ(match_bar_variant(a), i) << a;
      // A prefix in front of an alias must not change its row.
      EXPECT_EQ(match_bar_variant("fr_" + std::string(a)), i) << a;
    }
  }
}

TEST(BarCatalog, FamilyIsRegisteredAtLoad) {
  const korv::ChartFamily* f = korv::find_chart_family("bar");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->variants().size(), 14u);
  EXPECT_EQ(f->variants()[13].name, "distribution");
  EXPECT_EQ(f->default_variant(), "basic");
}

}  // namespace
