/*
 * Turns a variant word into the number that the renderer switch works on. One constant table holds
 * each variant's name with its alternative words, and both the family record registered at load
 * and the resolver read that table, so a word added there reaches both.
 */
#include <array>

#include "services/registry/chart_families.hpp"
#include "services/plot/statistical/common/variant_match.hpp"
#include "services/plot/statistical/sunburst/sunburst_record.hpp"

namespace korv::plot {
namespace {

using SV = std::string_view;

constexpr std::array<SV, 3> kBasic{"default", "classic", "ring"};
constexpr std::array<SV, 3> kDonut{"hole", "ring_hole", "donut_ring"};
constexpr std::array<SV, 3> kOutlined{"outline", "stroke", "wireframe"};
constexpr std::array<SV, 3> kGapped{"spaced", "isolated", "petals"};
constexpr std::array<SV, 3> kDepthFade{"fade", "fading", "depth"};
constexpr std::array<SV, 3> kMono{"monochrome", "single", "uniform"};
constexpr std::array<SV, 4> kZoomable{"zoom", "animated", "interactive", "drill"};

// Row order must follow the SunburstVariant enum, since the resolver casts the matched position
// straight to a variant: "petals" is in row 3, which is SUNBURST_GAPPED.
constexpr std::array<ChartVariant, SUNBURST_VARIANT_COUNT> kVariants{{
    {"basic", kBasic},
    {"donut", kDonut},
    {"outlined", kOutlined},
    {"gapped", kGapped},
    {"depth_fade", kDepthFade},
    {"mono", kMono},
    {"zoomable", kZoomable},
}};

std::span<const ChartVariant> variants_op() { return kVariants; }

const ChartFamily kSunburstFamily{"sunburst", &variants_op, &default_basic_variant};

}  // namespace

// Pushes the family onto the catalog at load.
static reg::Registrar<ChartFamily> register_sunburst_family(chart_families, kSunburstFamily);

std::span<const ChartVariant> sunburst_variants() { return kVariants; }

std::uint8_t resolve_sunburst_variant(std::string_view word) noexcept {
  const auto i = match_variant(word, kVariants);
  // With seven rows the position always fits the byte.
  return i ? static_cast<std::uint8_t>(*i) : static_cast<std::uint8_t>(SUNBURST_BASIC);
}

}  // namespace korv::plot
