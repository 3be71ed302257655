/*
 * Holds the gauge family's table of variant names with their alternative words, and registers it
 * with the chart catalog when the program loads. The same table serves the catalog, callers that
 * list the variants, and the matcher that turns a requested word into a variant number. The
 * matcher sees only the leading rows that the current build has, and falls back to the basic dial
 * when nothing fits.
 */
#include <algorithm>
#include <array>

#include "services/registry/build_facts.hpp"
#include "services/plot/statistical/common/variant_match.hpp"
#include "services/plot/statistical/gauge/gauge_record.hpp"

namespace korv::plot {
namespace {

using SV = std::string_view;

constexpr std::array<SV, 3> kBasic{"default", "half", "classic"};
constexpr std::array<SV, 3> kRadial{"donut", "ring", "full"};
constexpr std::array<SV, 3> kArc270{"three_quarter", "arc", "wide"};
constexpr std::array<SV, 3> kSleek{"minimal", "clean", "flat"};
constexpr std::array<SV, 3> kTick{"tickmarks", "scaled", "ruler"};
constexpr std::array<SV, 3> kSegmented{"battery", "signal", "chunked"};
constexpr std::array<SV, 3> kGlow{"neon", "halo", "luminous"};
constexpr std::array<SV, 3> kConcentric{"rings", "target", "dual"};
constexpr std::array<SV, 3> kSparkline{"trend", "history", "with_trend"};

// Row order matters: the matcher returns a row's position as the variant number, so rows must stay
// in step with the GAUGE_ constants.
constexpr std::array<ChartVariant, GAUGE_VARIANT_COUNT> kVariants{{
    {"basic", kBasic},
    {"radial", kRadial},
    {"arc270", kArc270},
    {"sleek", kSleek},
    {"tick", kTick},
    {"segmented", kSegmented},
    {"glow", kGlow},
    {"concentric", kConcentric},
    {"sparkline", kSparkline},
}};

std::span<const ChartVariant> variants_op() { return kVariants; }

// Defined above the registrar because objects in one source file are initialised in order of
// definition.
const ChartFamily kGaugeFamily{"gauge", &variants_op, &default_basic_variant};

}  // namespace

// Pushes the family onto the catalog at load.
static reg::Registrar<ChartFamily> register_gauge_family(chart_families, kGaugeFamily);

std::span<const ChartVariant> gauge_variants() { return kVariants; }

std::uint8_t match_gauge_variant(std::string_view word) noexcept {
  // The words of the variants this build has.
  static const std::span<const ChartVariant> known = std::span<const ChartVariant>(kVariants).first(
      std::min(kVariants.size(), build::variant_count(build::this_build(), "gauge")));
  const auto i = match_variant(word, known);
  return i ? static_cast<std::uint8_t>(*i) : static_cast<std::uint8_t>(GAUGE_BASIC);
}

}  // namespace korv::plot
