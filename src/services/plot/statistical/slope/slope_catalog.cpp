/*
 * Ties the words that name a slope variant to the SlopeVariant enum, and adds the family to
 * chart_families while static objects are initialised. The registry entry, slope_variants() and
 * resolve_slope_variant() all read the same table, so a new spelling added there reaches all
 * three.
 */
#include <array>

#include "services/registry/chart_families.hpp"
#include "services/plot/statistical/common/variant_match.hpp"
#include "services/plot/statistical/slope/slope_record.hpp"

namespace korv::plot {
namespace {

using SV = std::string_view;

constexpr std::array<SV, 3> kBasic{"default", "direction", "classic"};
constexpr std::array<SV, 3> kMono{"mono", "uniform", "single_color"};
constexpr std::array<SV, 3> kHighlighted{"highlight", "top", "movers"};
constexpr std::array<SV, 3> kBumps{"bumpchart", "rank", "ranking"};
constexpr std::array<SV, 3> kCurved{"curve", "bezier", "smooth"};
constexpr std::array<SV, 3> kThick{"magnitude", "weighted", "weight"};
constexpr std::array<SV, 3> kDiverging{"delta", "change", "centered"};
constexpr std::array<SV, 3> kStepped{"step", "elbow", "rectilinear"};

// Rows must stay in the order of SlopeVariant, because the index of the matching row is cast
// straight to the enum: row 3, bumps, becomes SLOPE_BUMPS.
constexpr std::array<ChartVariant, SLOPE_VARIANT_COUNT> kVariants{{
    {"basic", kBasic},
    {"monochrome", kMono},
    {"highlighted", kHighlighted},
    {"bumps", kBumps},
    {"curved", kCurved},
    {"thick", kThick},
    {"diverging", kDiverging},
    {"stepped", kStepped},
}};

std::span<const ChartVariant> variants_op() { return kVariants; }

const ChartFamily kSlopeFamily{"slope", &variants_op, &default_basic_variant};

}  // namespace

static reg::Registrar<ChartFamily> register_slope_family(chart_families, kSlopeFamily);

std::span<const ChartVariant> slope_variants() { return kVariants; }

SlopeVariant resolve_slope_variant(std::string_view word) noexcept {
  const auto i = match_variant(word, kVariants);
  // A word that matches nothing draws the basic chart instead of failing.
  return i ? static_cast<SlopeVariant>(*i) : SLOPE_BASIC;
}

}  // namespace korv::plot
