/*
 * Holds the density family's variant words and turns a word into a variant number. Two tables
 * exist, and build::is_earlier() decides which one serves both the matcher and the registered
 * family. A row's position is its number, except for the last row of the shorter table, which the
 * matcher translates. The family is registered during static initialisation.
 */
#include "services/plot/statistical/kde/kde_catalog.hpp"

#include <array>

#include "services/plot/statistical/common/variant_match.hpp"
#include "services/registry/build_facts.hpp"

namespace korv::plot {
namespace {

using SV = std::string_view;

// The first seven lists serve both tables. Within either table no word occurs twice, so a match
// does not depend on the order of the rows.
constexpr std::array<SV, 4> kBasic{"filled", "default", "single", "multi"};
constexpr std::array<SV, 4> kOutline{"line", "stroke", "compare", "no_fill"};
constexpr std::array<SV, 3> kStepped{"step", "stair", "stairs"};
constexpr std::array<SV, 3> kRug{"carpet", "ticks", "rugplot"};
constexpr std::array<SV, 4> kHistogram{"hist", "with_hist", "kdehist", "distplot"};
constexpr std::array<SV, 3> kNormalized{"pdf", "norm", "density"};
constexpr std::array<SV, 2> kCumulative{"cdf", "cum"};
constexpr std::array<SV, 4> kContour{"bivariate", "kde2d", "joint_density", "smooth"};
constexpr std::array<SV, 4> kLevels{"bands", "iso_bands", "ring_contour", "banded"};
constexpr std::array<SV, 2> kStack{"stacked", "layered_stack"};
constexpr std::array<SV, 3> kFill{"stack100", "percent_stack", "filled_stack"};
constexpr std::array<SV, 3> kGradient{"shade", "fade", "ridge"};

// The rows must stay in KdeVariant order, because the matcher returns the position itself:
// "stacked" sits in row 9, which is KDE_STACK. Moving a row would send its words to another
// variant.
constexpr std::array<ChartVariant, KDE_VARIANT_COUNT> kVariants{{
    {"basic", kBasic},
    {"outline", kOutline},
    {"stepped", kStepped},
    {"rug", kRug},
    {"histogram", kHistogram},
    {"normalized", kNormalized},
    {"cumulative", kCumulative},
    {"contour", kContour},
    {"levels", kLevels},
    {"stack", kStack},
    {"fill", kFill},
}};

// The earlier build's eight rows: the first seven, then the gradient areas.
constexpr std::array<ChartVariant, 8> kEarlierVariants{{
    {"basic", kBasic},
    {"outline", kOutline},
    {"stepped", kStepped},
    {"rug", kRug},
    {"histogram", kHistogram},
    {"normalized", kNormalized},
    {"cumulative", kCumulative},
    {"gradient", kGradient},
}};

// The table is chosen on each call, and the family stores a pointer to this function, so
// registering at load does not fix the choice.
std::span<const ChartVariant> variants_op() {
  if (build::is_earlier()) return kEarlierVariants;
  return kVariants;
}

const ChartFamily kKdeFamily{"kde", &variants_op, &default_basic_variant};

}  // namespace

// Pushes the family onto the catalog at load.
static reg::Registrar<ChartFamily> register_kde_family(chart_families, kKdeFamily);

std::span<const ChartVariant> kde_variants() { return variants_op(); }

// With the shorter table "ridge" matches row 7 and becomes 11; left at 7 it would mean
// KDE_CONTOUR. With the full table "ridge" is unknown and gives basic.
std::uint8_t match_kde_variant(std::string_view word) noexcept {
  const auto i = match_variant(word, variants_op());
  if (!i) return KDE_BASIC;
  // The earlier rows are this build's first seven and the gradient.
  return build::is_earlier() && *i == 7 ? static_cast<std::uint8_t>(KDE_GRADIENT) : static_cast<std::uint8_t>(*i);
}

}  // namespace korv::plot
