/*
 * Keeps the words a payload may use for each histogram variant and registers them as one chart
 * family during static initialisation. The family and histogram_variants both hand out the same
 * table, so a listing and a lookup cannot disagree. match_histogram_variant turns a word into a
 * row index of that table, and that index is the variant number the caller picks a renderer by.
 */
#include <array>

#include "services/registry/chart_families.hpp"
#include "services/plot/statistical/common/variant_match.hpp"
#include "services/plot/statistical/histogram/hist_record.hpp"

namespace korv::plot {
namespace {

using SV = std::string_view;

constexpr std::array<SV, 3> kBasic{"simple", "default", "vertical"};
constexpr std::array<SV, 3> kHorizontal{"h", "barh", "hbar"};
constexpr std::array<SV, 4> kNormalized{"probability", "density", "norm", "pdf"};
constexpr std::array<SV, 2> kCumulative{"cdf", "cum"};
constexpr std::array<SV, 2> kStacked{"stack", "stack_by"};
constexpr std::array<SV, 3> kOverlay{"overlapping", "compare", "ab"};
constexpr std::array<SV, 2> kStep{"outline", "stair"};

// Row order matters: the row index is compared with HIST_BASIC and returned as the variant number,
// so rows must stand in the order of the HIST_ constants.
constexpr std::array<ChartVariant, HIST_VARIANT_COUNT> kVariants{{
    {"basic", kBasic},
    {"horizontal", kHorizontal},
    {"normalized", kNormalized},
    {"cumulative", kCumulative},
    {"stacked", kStacked},
    {"overlay", kOverlay},
    {"step", kStep},
}};

std::span<const ChartVariant> variants_op() { return kVariants; }

const ChartFamily kHistogramFamily{"histogram", &variants_op, &default_basic_variant};

}  // namespace

static reg::Registrar<ChartFamily> register_histogram_family(chart_families, kHistogramFamily);

std::span<const ChartVariant> histogram_variants() { return kVariants; }

std::optional<std::uint8_t> match_histogram_variant(std::string_view word) noexcept {
  const auto i = match_variant(word, kVariants);
  // The basic row's own words count as unmatched: a horizontal orientation
  // still turns them into the horizontal variant.
  if (!i || *i == HIST_BASIC) return std::nullopt;
  // Narrowing is lossless, as the index stays below the table's seven rows.
  return static_cast<std::uint8_t>(*i);
}

}  // namespace korv::plot
