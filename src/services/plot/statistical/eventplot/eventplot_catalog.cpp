/*
 * Holds the eventplot variants and their aliases in one table, which serves both the family
 * registered during static initialisation and the lookup of a variant word.
 */
#include <array>

#include "services/registry/chart_families.hpp"
#include "services/plot/statistical/common/variant_match.hpp"
#include "services/plot/statistical/eventplot/eventplot_record.hpp"

namespace korv::plot {
namespace {

using SV = std::string_view;

constexpr std::array<SV, 3> kBasic{"default", "classic", "ticks"};
constexpr std::array<SV, 3> kDensity{"kde", "smoothed", "rug"};
constexpr std::array<SV, 3> kConnected{"sequence", "path", "trajectory"};

// Entry order must follow EventplotVariant, because the matched position is returned as the
// variant: "density" at position 1 is EVENT_DENSITY.
constexpr std::array<ChartVariant, EVENT_VARIANT_COUNT> kVariants{{
    {"basic", kBasic},
    {"density", kDensity},
    {"connected", kConnected},
}};

std::span<const ChartVariant> variants_op() { return kVariants; }

const ChartFamily kEventplotFamily{"eventplot", &variants_op, &default_basic_variant};

}  // namespace

static reg::Registrar<ChartFamily> register_eventplot_family(chart_families, kEventplotFamily);

std::span<const ChartVariant> eventplot_variants() { return kVariants; }

std::uint8_t resolve_eventplot_variant(std::string_view word) noexcept {
  const auto i = match_variant(word, kVariants);
  // An unmatched word falls back to basic instead of failing.
  return i ? static_cast<std::uint8_t>(*i) : static_cast<std::uint8_t>(EVENT_BASIC);
}

}  // namespace korv::plot
