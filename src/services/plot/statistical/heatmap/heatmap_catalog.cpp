/*
 * Turns the style word of a heatmap request into the HeatmapVariant number that build_heatmap_into
 * switches on. One constant table of names and aliases serves the word lookup, heatmap_variants
 * and the family entry, so all three agree. The family entry is registered during static
 * initialisation, before any lookup needs it.
 */
#include <array>

#include "services/registry/chart_families.hpp"
#include "services/plot/statistical/common/variant_match.hpp"
#include "services/plot/statistical/heatmap/heatmap_record.hpp"

namespace korv::plot {
namespace {

using SV = std::string_view;

// Each length is written out: one word too many fails to compile, while a count left too high adds
// an empty alias.
constexpr std::array<SV, 3> kBasic{"simple", "default", "matrix"};
constexpr std::array<SV, 3> kAnnotated{"annotate", "labeled", "values"};
constexpr std::array<SV, 3> kCategorical{"category", "discrete_labels", "cat"};
constexpr std::array<SV, 3> kUnequal{"irregular", "weighted", "uneven"};
constexpr std::array<SV, 3> kLog{"logarithmic", "log_scale", "log10"};
constexpr std::array<SV, 3> kDiscrete{"binned", "stepped", "bands"};
constexpr std::array<SV, 3> kCorrelation{"corr", "diverging", "pearson"};
constexpr std::array<SV, 3> kDensity{"imshow", "viridis", "smooth"};
constexpr std::array<SV, 3> kContour{"iso", "isolines", "level"};
constexpr std::array<SV, 4> kTemporal{"calendar", "time", "date", "timeseries"};
constexpr std::array<SV, 3> kCluster{"clustermap", "dendrogram", "reorder"};
constexpr std::array<SV, 3> kBubble{"size_scaled", "circle_heatmap", "punchcard"};
constexpr std::array<SV, 3> kMarginal{"with_marginals", "histograms", "side_bars"};
constexpr std::array<SV, 3> kConfusion{"confusion_matrix", "classifier", "cm"};
constexpr std::array<SV, 3> kPivot{"pivot_table", "totals", "summary"};
constexpr std::array<SV, 4> kPolar{"wheel", "clock", "radial_heat", "carbon_wheel"};

// An entry's position is its variant number, so the order must follow HeatmapVariant: "punchcard"
// belongs to entry 11, HEATMAP_BUBBLE. A missing entry would still compile, leaving a blank one at
// the end.
constexpr std::array<ChartVariant, HEATMAP_VARIANT_COUNT> kVariants{{
    {"basic", kBasic},         {"annotated", kAnnotated}, {"categorical", kCategorical}, {"unequal", kUnequal},
    {"log", kLog},             {"discrete", kDiscrete},   {"correlation", kCorrelation}, {"density", kDensity},
    {"contour", kContour},     {"temporal", kTemporal},   {"cluster", kCluster},         {"bubble", kBubble},
    {"marginal", kMarginal},   {"confusion", kConfusion}, {"pivot", kPivot},             {"polar", kPolar},
}};

std::span<const ChartVariant> variants_op() { return kVariants; }

// Stays above the registrar, since objects in one source file are initialised in the order they
// are defined.
const ChartFamily kHeatmapFamily{"heatmap", &variants_op, &default_basic_variant};

}  // namespace

// Pushes the family onto the catalog at load.
static reg::Registrar<ChartFamily> register_heatmap_family(chart_families, kHeatmapFamily);

std::span<const ChartVariant> heatmap_variants() { return kVariants; }

std::uint8_t resolve_heatmap_variant(std::string_view word) noexcept {
  // An unmatched word falls back to basic instead of failing; indexes run 0 to 15, so the
  // narrowing loses nothing.
  const auto i = match_variant(word, kVariants);
  return i ? static_cast<std::uint8_t>(*i) : static_cast<std::uint8_t>(HEATMAP_BASIC);
}

}  // namespace korv::plot
