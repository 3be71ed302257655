/*
 * Holds the words by which a waterfall variant can be asked for and enters the family in the
 * shared chart catalog at load. One constant table serves both the catalog, through a function
 * pointer, and the resolver, which turns a matching row's position into the variant number.
 */
#include <array>

#include "services/registry/chart_families.hpp"
#include "services/plot/statistical/common/variant_match.hpp"
#include "services/plot/statistical/waterfall/waterfall_record.hpp"

namespace korv::plot {
namespace {

using SV = std::string_view;

constexpr std::array<SV, 3> kBasic{"default", "classic", "bars"};
constexpr std::array<SV, 3> kStepped{"step", "staircase", "stairs"};
constexpr std::array<SV, 3> kLollipop{"stick", "popsicle", "lolly"};
constexpr std::array<SV, 3> kArrowed{"arrow", "directional", "tipped"};
constexpr std::array<SV, 3> kDelta{"percent", "annotated", "pct"};
constexpr std::array<SV, 3> kHorizontal{"rows", "sideways", "h"};
constexpr std::array<SV, 3> kTrend{"running_total", "cumulative_line", "with_trend"};

// The rows must stand in the order of WaterfallVariant, because the position is returned as the
// variant: "pct" belongs to row 4, which is WATERFALL_DELTA. A new variant needs its enum value,
// the count and a row here.
constexpr std::array<ChartVariant, WATERFALL_VARIANT_COUNT> kVariants{{
    {"basic", kBasic},
    {"stepped", kStepped},
    {"lollipop", kLollipop},
    {"arrowed", kArrowed},
    {"delta", kDelta},
    {"horizontal", kHorizontal},
    {"trend", kTrend},
}};

std::span<const ChartVariant> variants_op() { return kVariants; }

const ChartFamily kWaterfallFamily{"waterfall", &variants_op, &default_basic_variant};

}  // namespace

// Pushes the family onto the catalog at load.
static reg::Registrar<ChartFamily> register_waterfall_family(chart_families, kWaterfallFamily);

std::span<const ChartVariant> waterfall_variants() { return kVariants; }

std::uint8_t resolve_waterfall_variant(std::string_view word) noexcept {
  const auto i = match_variant(word, kVariants);
  return i ? static_cast<std::uint8_t>(*i) : static_cast<std::uint8_t>(WATERFALL_BASIC);
}

}  // namespace korv::plot
