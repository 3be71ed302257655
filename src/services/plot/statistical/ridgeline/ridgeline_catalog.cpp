/*
 * Turns a variant word into its ridgeline number and registers the family, both from one constant
 * table: the registry reaches it through variants_op, the ridgeline command through
 * resolve_ridgeline_variant.
 */
#include <array>

#include "services/registry/chart_families.hpp"
#include "services/plot/statistical/common/variant_match.hpp"
#include "services/plot/statistical/ridgeline/ridgeline_record.hpp"

namespace korv::plot {
namespace {

using SV = std::string_view;

constexpr std::array<SV, 4> kBasic{"filled", "default", "single", "multi"};
constexpr std::array<SV, 3> kLines{"outline", "stroke", "no_fill"};
constexpr std::array<SV, 3> kQuartiles{"q", "qrt", "iqr"};
constexpr std::array<SV, 3> kMean{"average", "avg", "mean_dot"};
constexpr std::array<SV, 3> kRug{"ticks", "carpet", "rugplot"};
constexpr std::array<SV, 3> kHeatmap{"heat", "rainbow", "colored"};
constexpr std::array<SV, 3> kSpaced{"separated", "no_overlap", "split"};

// A row's index is used as its RidgelineVariant number, so the rows must stand in the enum's
// order: heatmap is row 5 because RIDGE_HEATMAP is 5.
constexpr std::array<ChartVariant, RIDGE_VARIANT_COUNT> kVariants{{
    {"basic", kBasic},
    {"lines", kLines},
    {"quartiles", kQuartiles},
    {"mean", kMean},
    {"rug", kRug},
    {"heatmap", kHeatmap},
    {"spaced", kSpaced},
}};

std::span<const ChartVariant> variants_op() { return kVariants; }

const ChartFamily kRidgelineFamily{"ridgeline", &variants_op, &default_basic_variant};

}  // namespace

static reg::Registrar<ChartFamily> register_ridgeline_family(chart_families, kRidgelineFamily);

std::span<const ChartVariant> ridgeline_variants() { return kVariants; }

std::uint8_t resolve_ridgeline_variant(std::string_view word) noexcept {
  const auto i = match_variant(word, kVariants);
  // A word that matches no row draws the basic variant instead of failing.
  return i ? static_cast<std::uint8_t>(*i) : static_cast<std::uint8_t>(RIDGE_BASIC);
}

}  // namespace korv::plot
