/*
 * Holds the table of pulse variant words and adds the family to the shared chart catalog during
 * static initialisation. The same table answers both the catalog's callback and the word lookup,
 * whose result is a row index used directly as a PulseVariant.
 */
#include <array>

#include "services/plot/statistical/common/variant_match.hpp"
#include "services/plot/statistical/pulse/pulse_record.hpp"

namespace korv::plot {
namespace {

using SV = std::string_view;

constexpr std::array<SV, 2> kRadial{"default", "classic"};
constexpr std::array<SV, 2> kWave{"sine", "smooth"};
constexpr std::array<SV, 2> kDot{"scatter", "bubble"};
constexpr std::array<SV, 2> kFilled{"area", "solid"};
constexpr std::array<SV, 3> kOutlined{"outline", "stroke", "clean"};

// Rows stand in PulseVariant order, since a row's index is cast to the enum: "dot" in row 2
// becomes PULSE_DOT. A new row needs its enum value at the same place.
constexpr std::array<ChartVariant, PULSE_VARIANT_COUNT> kVariants{{
    {"radial", kRadial},
    {"wave", kWave},
    {"dot", kDot},
    {"filled", kFilled},
    {"outlined", kOutlined},
}};

std::span<const ChartVariant> variants_op() { return kVariants; }
std::string_view default_op() { return "radial"; }

const ChartFamily kPulseFamily{"pulse", &variants_op, &default_op};

}  // namespace

// Pushes the family onto the catalog at load.
static reg::Registrar<ChartFamily> register_pulse_family(chart_families, kPulseFamily);

std::span<const ChartVariant> pulse_variants() { return kVariants; }
std::string_view pulse_default_variant() { return "radial"; }

std::uint8_t match_pulse_variant(std::string_view word) noexcept {
  const auto i = match_variant(word, kVariants);
  return i ? static_cast<std::uint8_t>(*i) : static_cast<std::uint8_t>(PULSE_RADIAL);
}

}  // namespace korv::plot
