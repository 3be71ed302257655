/*
 * Pins the variant catalogs of the line, area and slope charts. The first test compares the
 * registered names of each family, in order, with a literal list; the second sends the name and
 * aliases of each row back through the family's resolver and expects the row's index. Since a
 * resolver answers with a position, moving a row changes what its index stands for.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "services/registry/chart_families.hpp"
#include "services/plot/statistical/area/area_record.hpp"
#include "services/plot/statistical/line/line_record.hpp"
#include "services/plot/statistical/slope/slope_record.hpp"

namespace {

using namespace korv::plot;

std::vector<std::string> names_of(std::span<const korv::ChartVariant> rows) {
  std::vector<std::string> out;
  for (const auto& r : rows) out.emplace_back(r.name);
  return out;
}

TEST(LineAreaSlopeCatalog, FamiliesAreRegisteredWithTheirRows) {
  const struct {
    const char* family;
    std::vector<std::string> names;
  } cases[] = {
      {"line", {"basic", "multi", "stepped", "spline", "filled", "sparkline", "dashed", "connected_scatter",
                "gapped", "band"}},
      {"area", {"basic", "stacked", "percent", "spline", "step", "gradient", "ribbon", "wave"}},
      {"slope", {"basic", "monochrome", "highlighted", "bumps", "curved", "thick", "diverging", "stepped"}},
  };
  for (const auto& c : cases) {
    const korv::ChartFamily* f = korv::find_chart_family(c.family);
    // Ends the test on an unregistered family, because the lines below dereference f.
    ASSERT_NE(f, nullptr) << c.family;
    EXPECT_EQ(names_of(f->variants()), c.names) << c.family;
    EXPECT_EQ(f->default_variant(), "basic");
  }
}

TEST(LineAreaSlopeCatalog, EveryNameAndAliasRoundTrips) {
  for (std::size_t i = 0; i < line_variants().size(); ++i) {
    EXPECT_EQ(resolve_line_variant(line_variants()[i].name), i);
    // A language prefix, here with a dash and below with an underscore, must not hide the alias
    // behind it.
    for (std::string_view a : line_variants()[i].aliases) EXPECT_EQ(resolve_line_variant("en-" + std::string(a)), i);
  }
  for (std::size_t i = 0; i < area_variants().size(); ++i) {
    EXPECT_EQ(resolve_area_variant(area_variants()[i].name), i);
    for (std::string_view a : area_variants()[i].aliases) EXPECT_EQ(resolve_area_variant("fr_" + std::string(a)), i);
  }
  for (std::size_t i = 0; i < slope_variants().size(); ++i) {
    EXPECT_EQ(resolve_slope_variant(slope_variants()[i].name), i);
    for (std::string_view a : slope_variants()[i].aliases) EXPECT_EQ(resolve_slope_variant(std::string(a)), i);
  }
  // Names that match no row fall back to basic: a doubled prefix, a capital letter (matching is
  // case-sensitive), a prefix with nothing after it.
  EXPECT_EQ(resolve_line_variant("fr_en_step"), LINE_BASIC);
  EXPECT_EQ(resolve_area_variant("Stacked"), AREA_BASIC);
  EXPECT_EQ(resolve_slope_variant("en_"), SLOPE_BASIC);
}

}  // namespace
