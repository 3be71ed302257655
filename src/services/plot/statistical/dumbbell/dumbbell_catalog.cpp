// The `dumbbell` family of the chart catalog.
#include <array>

#include "services/registry/chart_families.hpp"
#include "services/plot/statistical/common/variant_match.hpp"
#include "services/plot/statistical/dumbbell/dumbbell_record.hpp"

namespace korv::plot {
namespace {

using SV = std::string_view;

// Holds the words for each dumbbell variant and turns a requested word into a variant byte. One
// table, kVariants, serves both the family entry registered in chart_families and
// match_dumbbell_variant, so a word added here reaches both.
constexpr std::array<SV, 3> kBasic{"default", "classic", "dot"};
constexpr std::array<SV, 3> kArrow{"directional", "delta_arrow", "flow"};
constexpr std::array<SV, 3> kDelta{"change", "diff", "signed"};
constexpr std::array<SV, 3> kBarbell{"thick", "weighted", "editorial"};
constexpr std::array<SV, 3> kGlow{"halo", "neon", "soft"};
constexpr std::array<SV, 3> kDotted{"dashed", "minimal", "thin"};
constexpr std::array<SV, 3> kRanked{"ranking", "ordered", "numbered"};

// Row position is the DumbbellVariant byte.
constexpr std::array<ChartVariant, DUMBBELL_VARIANT_COUNT> kVariants{{
    {"basic", kBasic},
    {"arrow", kArrow},
    {"delta", kDelta},
    {"barbell", kBarbell},
    {"glow", kGlow},
    {"dotted", kDotted},
    {"ranked", kRanked},
}};

// The span views a table with static storage, so it stays valid after the call.
std::span<const ChartVariant> dumbbell_variants() { return kVariants; }

const ChartFamily kDumbbellFamily{"dumbbell", &dumbbell_variants, &default_basic_variant};

}  // namespace

// Must stay below kDumbbellFamily: objects in one file are initialised in order of definition.
static reg::Registrar<ChartFamily> register_dumbbell_family(chart_families, kDumbbellFamily);

std::uint8_t match_dumbbell_variant(std::string_view word) noexcept {
  // A match at row 2, delta, returns 2; no match falls back to basic rather than failing.
  const auto i = match_variant(word, kVariants);
  return i ? static_cast<std::uint8_t>(*i) : static_cast<std::uint8_t>(DUMBBELL_BASIC);
}

}  // namespace korv::plot
