// The `scatter` family of the chart catalog.
#include <array>

#include "services/registry/chart_families.hpp"
#include "services/plot/statistical/common/variant_match.hpp"
#include "services/registry/build_facts.hpp"
#include "services/plot/statistical/scatter/scatter_record.hpp"

namespace korv::plot {
namespace {

using SV = std::string_view;

// Turns a scatter variant word into the byte the renderers switch on, and registers the family in
// the chart catalog. The alias lists fill two tables, one for each build, and scatter_variants
// picks between them. The registered family and match_scatter_variant both go through that
// function, so they work from the same rows. A matched row number is the variant byte itself in
// this build, but is translated by kEarlierDrawnAs in the earlier one.
constexpr std::array<SV, 2> kBasic{"simple", "default"};
constexpr std::array<SV, 3> kCategorical{"grouped", "groups", "category"};
constexpr std::array<SV, 4> kSymbols{"marker", "markers", "shape", "shapes"};
constexpr std::array<SV, 3> kLabeled{"labels", "text", "annotated"};
constexpr std::array<SV, 3> kRegression{"trendline", "fit", "ols"};
constexpr std::array<SV, 2> kResidual{"residuals", "residplot"};
constexpr std::array<SV, 2> kDualStyle{"hue_style", "two_way"};
constexpr std::array<SV, 2> kContinuousHue{"numeric_hue", "colormap"};
constexpr std::array<SV, 3> kFacet{"facets", "small_multiples", "relplot"};
constexpr std::array<SV, 3> kSized{"size_scale", "bubble_scatter", "magnitude_size"};
constexpr std::array<SV, 3> kWideForm{"wide", "multi_series", "columns"};
constexpr std::array<SV, 3> kRug{"rugplot", "marginal_ticks", "carpet_ticks"};
constexpr std::array<SV, 3> kGradient{"colorscale", "continuous", "scaled"};

// Row position is the ScatterVariant byte.
constexpr std::array<ChartVariant, SCATTER_VARIANT_COUNT> kVariants{{
    {"basic", kBasic},
    {"categorical", kCategorical},
    {"symbols", kSymbols},
    {"labeled", kLabeled},
    {"regression", kRegression},
    {"residual", kResidual},
    {"dual_style", kDualStyle},
    {"continuous_hue", kContinuousHue},
    {"facet", kFacet},
    {"sized", kSized},
    {"wide_form", kWideForm},
    {"rug", kRug},
}};

// The earlier build's six rows, and the variant each draws as.
constexpr std::array<ChartVariant, 6> kEarlierVariants{{
    {"basic", kBasic},
    {"categorical", kCategorical},
    {"gradient", kGradient},
    {"symbols", kSymbols},
    {"labeled", kLabeled},
    {"regression", kRegression},
}};
// Runs parallel to kEarlierVariants, so a row moved in one must move in the other. Row 2,
// "gradient", gives 12, a byte past the end of kVariants, and row 3, "symbols", gives 2.
constexpr std::array<std::uint8_t, 6> kEarlierDrawnAs{SCATTER_BASIC,   SCATTER_CATEGORICAL, SCATTER_GRADIENT,
                                                      SCATTER_SYMBOLS, SCATTER_LABELED,     SCATTER_REGRESSION};

std::span<const ChartVariant> scatter_variants() {
  if (build::is_earlier()) return kEarlierVariants;
  return kVariants;
}

// Holds the function rather than a span, so the build is asked about when the table is read, not
// when this object is set up.
const ChartFamily kScatterFamily{"scatter", &scatter_variants, &default_basic_variant};

}  // namespace

static reg::Registrar<ChartFamily> register_scatter_family(chart_families, kScatterFamily);

// On an unknown word `index` is left untouched; the command presets it to SCATTER_BASIC and relies
// on that.
bool match_scatter_variant(std::string_view word, std::uint8_t& index) noexcept {
  const auto i = match_variant(word, scatter_variants());
  if (!i) return false;
  index = build::is_earlier() ? kEarlierDrawnAs[*i] : static_cast<std::uint8_t>(*i);
  return true;
}

}  // namespace korv::plot
