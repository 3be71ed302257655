/*
 * Holds the words that select each scatter-matrix style and adds the family to the chart catalog
 * during static initialization, so both a catalog search and a direct call read the same table.
 */
#include <array>

#include "services/registry/chart_families.hpp"
#include "services/plot/statistical/common/variant_match.hpp"
#include "services/plot/statistical/splom/splom_record.hpp"

namespace korv::plot {
namespace {

using SV = std::string_view;

constexpr std::array<SV, 3> kBasic{"default", "classic", "dots"};
constexpr std::array<SV, 3> kCorrelation{"corr", "heat", "shaded"};
constexpr std::array<SV, 3> kDensity{"alpha", "overplot", "cloud"};
constexpr std::array<SV, 3> kRegression{"trend", "fit", "lm"};

// Row order must follow SplomVariant, since a row's index becomes the variant: "heat" is in row 1,
// which is SPLOM_CORRELATION.
constexpr std::array<ChartVariant, SPLOM_VARIANT_COUNT> kVariants{{
    {"basic", kBasic},
    {"correlation", kCorrelation},
    {"density", kDensity},
    {"regression", kRegression},
}};

std::span<const ChartVariant> variants_op() { return kVariants; }

const ChartFamily kSplomFamily{"splom", &variants_op, &default_basic_variant};

}  // namespace

// Pushes the family onto the catalog at load.
static reg::Registrar<ChartFamily> register_splom_family(chart_families, kSplomFamily);

std::span<const ChartVariant> splom_variants() { return kVariants; }

std::uint8_t resolve_splom_variant(std::string_view word) noexcept {
  const auto i = match_variant(word, kVariants);
  // A word that matches no row gives the basic style, not an error.
  return i ? static_cast<std::uint8_t>(*i) : static_cast<std::uint8_t>(SPLOM_BASIC);
}

}  // namespace korv::plot
