/*
 * Lists the funnel's variant words with their aliases, and registers them as one chart family
 * during static initialisation. The family's callback, the public listing and the word resolver
 * all read the same table, so a word added there reaches all three.
 */
#include <array>

#include "services/registry/chart_families.hpp"
#include "platform/registry/registry.hpp"
#include "services/plot/statistical/common/variant_match.hpp"
#include "services/plot/statistical/funnel/funnel_record.hpp"

namespace korv::plot {
namespace {

using SV = std::string_view;

constexpr std::array<SV, 3> kBasic{"default", "trapezoid", "classic"};
constexpr std::array<SV, 3> kStepped{"bar", "rect", "rectangle"};
constexpr std::array<SV, 3> kRounded{"round", "pill", "smooth"};
constexpr std::array<SV, 3> kChevron{"arrow", "pipeline", "pointer"};
constexpr std::array<SV, 3> kPyramid{"triangle", "cone", "point"};
constexpr std::array<SV, 3> kInverted{"inverse", "reverse", "upside_down"};
constexpr std::array<SV, 3> kConversion{"dropoff", "rate", "steps"};
constexpr std::array<SV, 3> kCompare{"multi", "side_by_side", "funnels"};
constexpr std::array<SV, 3> kGrouped{"colored", "by_color", "shared_stages"};

// Row order is a contract: the resolver casts the matched index straight to the variant number, so
// a match in the compare row gives 7. Rows must follow the FUNNEL_ constants; a row too few still
// compiles and leaves an empty last entry.
constexpr std::array<ChartVariant, FUNNEL_VARIANT_COUNT> kVariants{{
    {"basic", kBasic},
    {"stepped", kStepped},
    {"rounded", kRounded},
    {"chevron", kChevron},
    {"pyramid", kPyramid},
    {"inverted", kInverted},
    {"conversion", kConversion},
    {"compare", kCompare},
    {"grouped", kGrouped},
}};

std::span<const ChartVariant> variants_op() { return kVariants; }

// Stays above the registrar that takes it, because namespace-scope objects in one source file are
// initialised in order of definition.
const ChartFamily kFunnelFamily{"funnel", &variants_op, &default_basic_variant};

}  // namespace

// Pushes the family onto the catalog at load.
static reg::Registrar<ChartFamily> register_funnel_family(chart_families, kFunnelFamily);

std::span<const ChartVariant> funnel_variants() { return kVariants; }

// An unmatched word falls back to the basic funnel, so callers cannot tell a misspelling from a
// request for basic.
std::uint8_t resolve_funnel_variant(std::string_view word) noexcept {
  const auto i = match_variant(word, kVariants);
  return i ? static_cast<std::uint8_t>(*i) : static_cast<std::uint8_t>(FUNNEL_BASIC);
}

}  // namespace korv::plot
