/*
 * Holds the box plot family's variant words and turns a requested word into a variant index. One
 * table serves both the family registered with the chart registry and the resolver, so both see
 * the same words. A table position is itself the variant's number, which render_boxplot later
 * switches on.
 */
#include "services/plot/statistical/boxplot/box_catalog.hpp"

#include <array>

#include "services/plot/statistical/common/variant_match.hpp"

namespace korv::plot {
namespace {

using SV = std::string_view;

constexpr std::array<SV, 2> kBasic{"simple", "vertical"};
constexpr std::array<SV, 3> kHorizontal{"hbox", "horiz", "h"};
constexpr std::array<SV, 3> kNotched{"notch", "ci", "confidence"};
constexpr std::array<SV, 3> kGrouped{"group", "side_by_side", "multi"};
constexpr std::array<SV, 3> kPoints{"all_points", "scatter", "raw"};
constexpr std::array<SV, 3> kOutliers{"outlier", "fliers", "anomalies"};
constexpr std::array<SV, 2> kStrip{"jitter", "stripplot"};
constexpr std::array<SV, 2> kSwarm{"beeswarm", "swarmplot"};
constexpr std::array<SV, 2> kViolin{"kde_overlay", "density"};
constexpr std::array<SV, 3> kLetterValue{"boxen", "lv", "tukey"};

// Rows must stay in the order of BoxVariant, because the matched row index is returned as the enum
// value.
constexpr std::array<ChartVariant, BOX_VARIANT_COUNT> kVariants{{
    {"basic", kBasic},
    {"horizontal", kHorizontal},
    {"notched", kNotched},
    {"grouped", kGrouped},
    {"points", kPoints},
    {"outliers", kOutliers},
    {"strip", kStrip},
    {"swarm", kSwarm},
    {"violin", kViolin},
    {"letter_value", kLetterValue},
}};

std::span<const ChartVariant> variants_op() { return kVariants; }

const ChartFamily kBoxFamily{"boxplot", &variants_op, &default_basic_variant};

}  // namespace

// Runs during static initialisation, so the family is registered without any explicit call.
static reg::Registrar<ChartFamily> register_boxplot_family(chart_families, kBoxFamily);

std::span<const ChartVariant> boxplot_variants() { return kVariants; }

// Orientation replaces only the basic result: "simple" with horizontal gives 1, while "notch" with
// horizontal stays 2.
std::uint8_t resolve_box_variant(std::string_view word, bool horizontal) noexcept {
  const auto i = match_variant(word, kVariants);
  const std::size_t index = i ? *i : std::size_t{BOX_BASIC};
  if (index == BOX_BASIC && horizontal) return BOX_HORIZONTAL;
  return static_cast<std::uint8_t>(index);
}

}  // namespace korv::plot
