/*
 * Maps the words a caller may use for a hexbin style to a variant number, and adds the hexbin
 * family to the chart catalog during static initialization. One table serves both the catalog's
 * listing and the lookup, so a word added there reaches both.
 */
#include <array>

#include "services/registry/chart_families.hpp"
#include "services/plot/statistical/common/variant_match.hpp"
#include "services/plot/statistical/hexbin/hexbin_record.hpp"

namespace korv::plot {
namespace {

using SV = std::string_view;

constexpr std::array<SV, 3> kBasic{"default", "classic", "filled"};
constexpr std::array<SV, 3> kOutlined{"outline", "stroke", "labeled"};
constexpr std::array<SV, 2> kSpaced{"gapped", "confetti"};
constexpr std::array<SV, 3> kHighlight{"top", "hotspot", "peak"};
constexpr std::array<SV, 2> kMincnt{"threshold", "sparse"};
constexpr std::array<SV, 3> kNested{"magnitude", "rings", "centroids"};
constexpr std::array<SV, 3> kLog{"log", "log_scale", "logarithmic"};
constexpr std::array<SV, 3> kWeighted{"mean", "aggregate", "reduce_mean"};
constexpr std::array<SV, 3> kDotted{"dashed", "styled", "magma"};
constexpr std::array<SV, 3> kMarginals{"joint", "with_histograms", "density_marginals"};

// An entry's position is the number resolve_hexbin_variant returns, so the order must follow the
// HEXBIN_ constants; marginals, for instance, sits at 9.
constexpr std::array<ChartVariant, HEXBIN_VARIANT_COUNT> kVariants{{
    {"basic", kBasic},     {"outlined", kOutlined},    {"spaced", kSpaced},     {"highlight", kHighlight},
    {"mincnt", kMincnt},   {"nested", kNested},        {"log_counts", kLog},    {"weighted", kWeighted},
    {"dotted", kDotted},   {"marginals", kMarginals},
}};

std::span<const ChartVariant> variants_op() { return kVariants; }

// Defined above the registrar because objects in one source file are initialized in order, and the
// registrar reads it.
const ChartFamily kHexbinFamily{"hexbin", &variants_op, &default_basic_variant};

}  // namespace

// Pushes the family onto the catalog at load.
static reg::Registrar<ChartFamily> register_hexbin_family(chart_families, kHexbinFamily);

std::span<const ChartVariant> hexbin_variants() { return kVariants; }

// An unmatched word falls back to the basic variant without reporting an error.
std::uint8_t resolve_hexbin_variant(std::string_view word) noexcept {
  const auto i = match_variant(word, kVariants);
  return i ? static_cast<std::uint8_t>(*i) : static_cast<std::uint8_t>(HEXBIN_BASIC);
}

}  // namespace korv::plot
