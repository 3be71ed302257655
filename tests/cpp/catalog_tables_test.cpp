/*
 * Checks the rules the catalogue tables keep and the demo text built for a chart. The tables must
 * be strictly ordered by family and variant, and the needed parameter names must form a shorter,
 * equally ordered part of the accepted ones. The demo tests look for a scene or variant argument
 * as the last one before the closing parenthesis, or for its absence.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>

#include "bindings/catalog/catalog_json.hpp"
#include "bindings/catalog/catalog_tables.hpp"

namespace {

using namespace korv::catalog;

// Compares neighbours with a strict order, so an equal pair fails as well and uniqueness needs no
// second pass. Row is deduced from the span, which works only if the table function returns a
// std::span of const rows itself.
template <class Row>
void expect_sorted_unique(std::span<const Row> rows, const char* table) {
  for (std::size_t i = 1; i < rows.size(); ++i) {
    const Row& a = rows[i - 1];
    const Row& b = rows[i];
    EXPECT_TRUE(a.family < b.family || (a.family == b.family && a.variant < b.variant))
        << table << ": " << a.family << "/" << a.variant << " then " << b.family << "/" << b.variant;
  }
}

TEST(CatalogTables, SortedByFamilyThenVariantWithNoPairTwice) {
  expect_sorted_unique(param_examples(), "examples");
  expect_sorted_unique(required_params(), "required");
  expect_sorted_unique(true_required_params(), "true required");
  // The row counts are pinned, so adding or removing a row means changing these numbers too.
  EXPECT_EQ(param_examples().size(), 349u);
  EXPECT_EQ(required_params().size(), 339u);
  EXPECT_EQ(true_required_params().size(), 304u);
}

TEST(CatalogTables, NeededNamesAreAProperOrderedSubsetOfTheAcceptedOnes) {
  for (const ParamNames& t : true_required_params()) {
    auto r = std::find_if(required_params().begin(), required_params().end(),
                          [&](const ParamNames& x) { return x.family == t.family && x.variant == t.variant; });
    ASSERT_NE(r, required_params().end()) << t.family << "/" << t.variant;
    EXPECT_FALSE(t.names.empty()) << t.family << "/" << t.variant;
    // Strictly fewer: a chart that needs all its accepted names may not have a row in this table.
    EXPECT_LT(t.names.size(), r->names.size()) << t.family << "/" << t.variant;
    // each needed name found after the previous one
    auto at = r->names.begin();
    for (std::string_view n : t.names) {
      // The search resumes where the last match ended. With accepted names a, b, c, the needed a,
      // c passes, but c, a fails because a is not found after c.
      at = std::find(at, r->names.end(), n);
      ASSERT_NE(at, r->names.end()) << t.family << "/" << t.variant << ": " << n;
      // Steps past the match, so a name listed twice cannot match the same place again.
      ++at;
    }
  }
}

TEST(CatalogTables, NoNameTwiceInARow) {
  for (const ParamNames& r : required_params())
    for (std::size_t i = 0; i < r.names.size(); ++i)
      EXPECT_EQ(std::count(r.names.begin(), r.names.end(), r.names[i]), 1) << r.family << "/" << r.variant;
}

TEST(CatalogDemo, SceneWordFallsBackToTheBasicRow) {
  // The demo must carry the scene word twice, in its title and as the scene argument.
  const std::optional<std::string> d = demo_source("bar_3d", std::string_view("polar"));
  ASSERT_TRUE(d.has_value());
  EXPECT_NE(d->find("\"Polar demo\""), std::string::npos);
  EXPECT_NE(d->find(",\n    scene=\"polar\"\n)\n"), std::string::npos);
}

TEST(CatalogDemo, KeywordCountsOnlyAtAWordStart) {
  // gauge sparkline and bar grouped hold their variant argument; a facet
  // example names its family instead
  EXPECT_EQ(demo_source("gauge", std::string_view("sparkline"))->find(",\n    variant="), std::string::npos);
  EXPECT_EQ(demo_source("bar", std::string_view("grouped"))->find(",\n    variant="), std::string::npos);
  EXPECT_NE(demo_source("facet", std::string_view("faceted_histogram"))->find(",\n    variant=\"faceted_histogram\"\n)"),
            std::string::npos);
}

}  // namespace
