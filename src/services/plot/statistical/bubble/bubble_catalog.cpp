/*
 * Holds the bubble variants' names and aliases and turns a requested word into the BUBBLE_ number
 * that selects a drawing. build::is_earlier() chooses between two tables, and the registered
 * family and the resolver both read the chosen one through variants_op, so the names listed and
 * the names matched agree.
 */
#include <array>

#include "services/registry/chart_families.hpp"
#include "services/plot/statistical/bubble/bubble_record.hpp"
#include "services/plot/statistical/common/variant_match.hpp"
#include "services/registry/build_facts.hpp"

namespace korv::plot {
namespace {

using SV = std::string_view;

constexpr std::array<SV, 1> kBasic{"simple"};
constexpr std::array<SV, 3> kCategorical{"grouped", "groups", "category"};
constexpr std::array<SV, 3> kLabeled{"labels", "text", "annotated"};
constexpr std::array<SV, 3> kOutlined{"hollow", "ring", "open"};
constexpr std::array<SV, 2> kNegative{"signed", "diverging"};
constexpr std::array<SV, 3> kSplit{"half", "binary", "categorical_split"};
constexpr std::array<SV, 3> kGradient{"colorscale", "continuous", "scaled"};

// Row order matters: the resolver returns a row's index as the BUBBLE_ number, so a row must stand
// at its constant's value.
constexpr std::array<ChartVariant, BUBBLE_VARIANT_COUNT> kVariants{{
    {"basic", kBasic},
    {"categorical", kCategorical},
    {"labeled", kLabeled},
    {"outlined", kOutlined},
    {"negative", kNegative},
    {"split", kSplit},
}};

// The earlier build's table: no split, the colour scale third.
constexpr std::array<ChartVariant, 6> kEarlierVariants{{
    {"basic", kBasic},
    {"categorical", kCategorical},
    {"gradient", kGradient},
    {"labeled", kLabeled},
    {"outlined", kOutlined},
    {"negative", kNegative},
}};
// Runs parallel to kEarlierVariants, whose rows do not follow that numbering: "gradient" matches
// at index 2 and is mapped to BUBBLE_GRADIENT here.
constexpr std::array<std::uint8_t, 6> kEarlierDrawnAs{BUBBLE_BASIC,    BUBBLE_CATEGORICAL, BUBBLE_GRADIENT,
                                                      BUBBLE_LABELED,  BUBBLE_OUTLINED,    BUBBLE_NEGATIVE};

std::span<const ChartVariant> variants_op() {
  if (build::is_earlier()) return kEarlierVariants;
  return kVariants;
}

const ChartFamily kBubbleFamily{"bubble", &variants_op, &default_basic_variant};

}  // namespace

// Pushes the family onto the catalog at load.
static reg::Registrar<ChartFamily> register_bubble_family(chart_families, kBubbleFamily);

std::span<const ChartVariant> bubble_variants() { return variants_op(); }

// A word that matches no row draws the basic variant instead of failing.
std::uint8_t resolve_bubble_variant(std::string_view word) noexcept {
  const auto i = match_variant(word, variants_op());
  if (!i) return BUBBLE_BASIC;
  return build::is_earlier() ? kEarlierDrawnAs[*i] : static_cast<std::uint8_t>(*i);
}

}  // namespace korv::plot
