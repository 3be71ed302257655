/*
 * Lists the names a stackplot variant goes by, registers them as a chart family at load, and turns
 * a requested word into the variant number that rendering switches on. Lookup and catalog read one
 * table, so a name added there reaches both.
 */
#include <array>

#include "services/registry/chart_families.hpp"
#include "services/plot/statistical/common/variant_match.hpp"
#include "services/plot/statistical/stackplot/stackplot_record.hpp"

namespace korv::plot {
namespace {

using SV = std::string_view;

constexpr std::array<SV, 3> kBasic{"default", "classic", "stacked"};
constexpr std::array<SV, 3> kStream{"stream", "silhouette", "themeriver"};
constexpr std::array<SV, 3> kNormalized{"percent", "hundred_percent", "share"};
constexpr std::array<SV, 3> kRadial{"polar", "radar_stack", "circular"};
constexpr std::array<SV, 3> kRibbon{"glow", "smooth", "flow"};

// Rows keep the order of StackplotVariant, because a row's index is cast straight to the variant:
// row 2 is STACK_NORMALIZED.
constexpr std::array<ChartVariant, STACK_VARIANT_COUNT> kVariants{{
    {"basic", kBasic},
    {"streamgraph", kStream},
    {"normalized", kNormalized},
    {"radial", kRadial},
    {"ribbon", kRibbon},
}};

std::span<const ChartVariant> variants_op() { return kVariants; }

const ChartFamily kStackplotFamily{"stackplot", &variants_op, &default_basic_variant};

}  // namespace

// Pushes the family onto the catalog at load.
static reg::Registrar<ChartFamily> register_stackplot_family(chart_families, kStackplotFamily);

std::span<const ChartVariant> stackplot_variants() { return kVariants; }

std::uint8_t resolve_stackplot_variant(std::string_view word) noexcept {
  const auto i = match_variant(word, kVariants);
  // A word that matches no row draws as basic.
  return i ? static_cast<std::uint8_t>(*i) : static_cast<std::uint8_t>(STACK_BASIC);
}

}  // namespace korv::plot
