/*
 * Maps the words that name a radar variant onto its index and offers the same table to the chart
 * catalog. One constexpr table serves the catalog entry, radar_variants and the matcher, so a
 * changed alias reaches all three. The catalog entry is registered by a static object during
 * initialisation, without a call from the radar code.
 */
#include <array>

#include "services/plot/statistical/common/variant_match.hpp"
#include "services/plot/statistical/radar/radar_record.hpp"

namespace korv::plot {
namespace {

using SV = std::string_view;

constexpr std::array<SV, 2> kBasic{"default", "classic"};
constexpr std::array<SV, 3> kLines{"outline", "stroke", "no_fill"};
constexpr std::array<SV, 3> kFilled{"fill", "solid", "area"};
constexpr std::array<SV, 3> kMarkers{"dots", "points", "marker"};
constexpr std::array<SV, 2> kDashed{"dash", "dotted"};
constexpr std::array<SV, 2> kStacked{"stack", "cumulative"};
constexpr std::array<SV, 3> kPolarBar{"polar", "bar", "radial_bar"};
constexpr std::array<SV, 3> kBand{"range", "uncertainty", "minmax"};

// Rows must stay in the order of the RadarVariant enumerators, because match_radar_variant casts
// the row index straight to the variant.
constexpr std::array<ChartVariant, RADAR_VARIANT_COUNT> kVariants{{
    {"basic", kBasic},
    {"lines", kLines},
    {"filled", kFilled},
    {"markers", kMarkers},
    {"dashed", kDashed},
    {"stacked", kStacked},
    {"polar_bar", kPolarBar},
    {"band", kBand},
}};

std::span<const ChartVariant> variants_op() { return kVariants; }

const ChartFamily kRadarFamily{"radar", &variants_op, &default_basic_variant};

}  // namespace

// Pushes the family onto the catalog at load.
static reg::Registrar<ChartFamily> register_radar_family(chart_families, kRadarFamily);

std::span<const ChartVariant> radar_variants() { return kVariants; }

std::uint8_t match_radar_variant(std::string_view word) noexcept {
  const auto i = match_variant(word, kVariants);
  return i ? static_cast<std::uint8_t>(*i) : static_cast<std::uint8_t>(RADAR_BASIC);
}

}  // namespace korv::plot
