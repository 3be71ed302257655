/*
 * Turns a pie variant word into the index the renderers switch on, and enters the family in the
 * shared chart catalog. One constant table of names and aliases serves both: the catalog entry and
 * pie_variants expose all of it, while resolve_pie_variant searches only the leading rows the
 * build allows.
 */
#include <algorithm>
#include <array>

#include "services/registry/chart_families.hpp"
#include "platform/registry/registry.hpp"
#include "services/plot/statistical/common/variant_match.hpp"
#include "services/plot/statistical/pie/pie_record.hpp"
#include "services/registry/build_facts.hpp"

namespace korv::plot {
namespace {

using SV = std::string_view;

constexpr std::array<SV, 1> kBasic{"pie"};
constexpr std::array<SV, 2> kDonut{"ring", "hole"};
constexpr std::array<SV, 3> kExploded{"pulled", "pull", "explode"};
constexpr std::array<SV, 3> kSubplots{"grid", "facet", "multi"};
constexpr std::array<SV, 3> kProportional{"scaled", "scalegroup", "area_proportional"};
constexpr std::array<SV, 4> kSemi{"semicircle", "half", "halfpie", "half_pie"};
constexpr std::array<SV, 5> kKpi{"center", "centered", "indicator", "donut_kpi", "metric"};
constexpr std::array<SV, 4> kNested{"concentric", "rings", "double_ring", "multi_ring"};
constexpr std::array<SV, 3> kPattern{"patterned", "textured", "hatched"};
constexpr std::array<SV, 3> kNightingale{"rose", "coxcomb", "polar_area"};
constexpr std::array<SV, 4> kWaffle{"square", "pie_square", "grid_pie", "squarepie"};

// A row's position is what resolve_pie_variant returns, so the rows must keep the order of
// PieVariant: "kpi" stands at index 6, which is PIE_KPI.
constexpr std::array<ChartVariant, PIE_VARIANT_COUNT> kVariants{{
    {"basic", kBasic},
    {"donut", kDonut},
    {"exploded", kExploded},
    {"subplots", kSubplots},
    {"proportional", kProportional},
    {"semi", kSemi},
    {"kpi", kKpi},
    {"nested", kNested},
    {"pattern", kPattern},
    {"nightingale", kNightingale},
    {"waffle", kWaffle},
}};

std::span<const ChartVariant> variants_op() { return kVariants; }

const ChartFamily kPieFamily{"pie", &variants_op, &default_basic_variant};

}  // namespace

// Pushes the family onto the catalog at load.
static reg::Registrar<ChartFamily> register_pie_family(chart_families, kPieFamily);

std::span<const ChartVariant> pie_variants() { return kVariants; }

std::uint8_t resolve_pie_variant(std::string_view word) noexcept {
  // The words of the variants this build has; the others draw the basic pie.
  static const std::span<const ChartVariant> known = std::span<const ChartVariant>(kVariants).first(
      std::min(kVariants.size(), build::variant_count(build::this_build(), "pie")));
  // The searched span starts at row 0, so a position in it is also the index in the full table.
  // With a build count of 6, "semi" at 5 can match, while "kpi" at 6 falls back to PIE_BASIC.
  const auto i = match_variant(word, known);
  return i ? static_cast<std::uint8_t>(*i) : static_cast<std::uint8_t>(PIE_BASIC);
}

}  // namespace korv::plot
