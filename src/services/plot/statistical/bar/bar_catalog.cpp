/*
 * Holds the bar family's variant words and registers the family with the chart catalog at load.
 * The family hands out its rows through variants_op, the same table bar_variants returns.
 * match_bar_variant searches that table, cut to the rows this build has, and its result is what
 * the bar command and the dispatcher compare with BarVariant.
 */
#include "services/plot/statistical/bar/bar_catalog.hpp"
#include "services/plot/statistical/common/variant_match.hpp"

#include <algorithm>
#include <array>

#include "services/registry/build_facts.hpp"

namespace korv::plot {
namespace {

using SV = std::string_view;

constexpr std::array<SV, 0> kNone{};
constexpr std::array<SV, 2> kHorizontal{"h", "hbar"};
constexpr std::array<SV, 1> kGrouped{"group"};
constexpr std::array<SV, 1> kStacked{"stack"};
constexpr std::array<SV, 1> kRelative{"rel"};
constexpr std::array<SV, 2> kGroupedStacked{"groupstack", "grouped-stacked"};
constexpr std::array<SV, 2> kMarimekko{"mekko", "mosaic"};
constexpr std::array<SV, 1> kPictogram{"icon"};
constexpr std::array<SV, 2> kMulti{"multi", "hierarchical"};
constexpr std::array<SV, 3> kCircular{"circular_basic", "radial_bar", "polar_bar"};
constexpr std::array<SV, 2> kCircularGrouped{"radial_grouped", "circular_groups"};
constexpr std::array<SV, 2> kPyramid{"pyramid", "age_pyramid"};
constexpr std::array<SV, 3> kDiverging{"signed", "delta", "bidirectional"};
constexpr std::array<SV, 3> kDistribution{"bar_box", "boxbar", "bar_boxplot"};

// Row order must follow BarVariant, because the matched row number is used as the enum value:
// "radial_bar" sits in row 9, which is BAR_CIRCULAR. One row too many fails to compile.
constexpr std::array<ChartVariant, BAR_VARIANT_COUNT> kVariants{{
    {"basic", kNone},
    {"horizontal", kHorizontal},
    {"grouped", kGrouped},
    {"stacked", kStacked},
    {"relative", kRelative},
    {"grouped_stacked", kGroupedStacked},
    {"marimekko", kMarimekko},
    {"pictogram", kPictogram},
    {"multicategory", kMulti},
    {"circular", kCircular},
    {"circular_grouped", kCircularGrouped},
    {"population_pyramid", kPyramid},
    {"diverging", kDiverging},
    {"distribution", kDistribution},
}};

std::span<const ChartVariant> variants_op() { return kVariants; }

const ChartFamily kBarFamily{"bar", &variants_op, &default_basic_variant};

}  // namespace

// Pushes the family onto the catalog at load.
static reg::Registrar<ChartFamily> register_bar_family(chart_families, kBarFamily);

std::span<const ChartVariant> bar_variants() { return kVariants; }

// The searchable span is worked out on the first call and kept. std::min holds first() inside the
// table if the build reports more than 14 variants.
std::uint8_t match_bar_variant(std::string_view word) noexcept {
  // The words of the variants this build has.
  static const std::span<const ChartVariant> known = std::span<const ChartVariant>(kVariants).first(
      std::min(kVariants.size(), build::variant_count(build::this_build(), "bar")));
  const auto i = match_variant(word, known);
  // A word of a row the build lacks ends here too: with a count of 13, "bar_box" matches nothing
  // and gives BAR_BASIC.
  return i ? static_cast<std::uint8_t>(*i) : static_cast<std::uint8_t>(BAR_BASIC);
}

}  // namespace korv::plot
