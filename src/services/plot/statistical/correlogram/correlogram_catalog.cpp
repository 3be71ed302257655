/*
 * Turns a variant word into the row number that build_correlogram switches on, and offers the same
 * table to the chart catalog, so both read one list of names.
 */
#include <array>

#include "services/registry/chart_families.hpp"
#include "services/plot/statistical/common/variant_match.hpp"
#include "services/plot/statistical/correlogram/correlogram_record.hpp"

namespace korv::plot {
namespace {

using SV = std::string_view;

constexpr std::array<SV, 2> kCircle{"default", "classic"};
constexpr std::array<SV, 2> kHeatmap{"heat", "square"};
constexpr std::array<SV, 2> kText{"number", "value"};
constexpr std::array<SV, 1> kEllipse{"oval"};
constexpr std::array<SV, 2> kMixed{"combo", "both"};
constexpr std::array<SV, 2> kPie{"pie", "mixed_pie"};
constexpr std::array<SV, 2> kLegend{"legend", "scale"};

// Row order matters: a row's index is cast straight to the CORR_ value, so moving a row draws
// another chart. The rows only view the alias arrays above.
constexpr std::array<ChartVariant, CORRELOGRAM_VARIANT_COUNT> kVariants{{
    {"circle", kCircle}, {"heatmap", kHeatmap},       {"text", kText},          {"ellipse", kEllipse},
    {"mixed", kMixed},   {"pie_square", kPie},        {"circle_legend", kLegend},
}};

std::span<const ChartVariant> variants_op() { return kVariants; }
std::string_view default_circle() { return "circle"; }

const ChartFamily kCorrelogramFamily{"correlogram", &variants_op, &default_circle};

}  // namespace

// Pushes the family onto the catalog at load.
static reg::Registrar<ChartFamily> register_correlogram_family(chart_families, kCorrelogramFamily);

std::span<const ChartVariant> correlogram_variants() { return kVariants; }

std::uint8_t resolve_correlogram_variant(std::string_view word) noexcept {
  // "fr_oval" loses its prefix, equals an alias in row 3 and gives 3.
  const auto i = match_variant(word, kVariants);
  // An unmatched word draws as circle, the branch that also reads cell_shape, cell_shape2 and
  // layout.
  return i ? static_cast<std::uint8_t>(*i) : static_cast<std::uint8_t>(CORR_CIRCLE);
}

}  // namespace korv::plot
