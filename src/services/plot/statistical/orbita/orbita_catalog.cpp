/*
 * Keeps the table of orbita variants with their alias words, hands it to the chart catalog through
 * a registrar object built at load, and turns a caller's word into a row index. That index doubles
 * as the OrbitaVariant value the command compares against, so both sides rest on one order.
 */
#include <array>

#include "services/plot/statistical/common/variant_match.hpp"
#include "services/plot/statistical/orbita/orbita_record.hpp"

namespace korv::plot {
namespace {

using SV = std::string_view;

constexpr std::array<SV, 2> kClassic{"default", "basic"};
constexpr std::array<SV, 2> kBubble{"sized", "area"};
constexpr std::array<SV, 2> kTrail{"line", "connected"};
constexpr std::array<SV, 2> kGlow{"neon", "light"};
constexpr std::array<SV, 2> kMinimal{"thin", "clean"};
constexpr std::array<SV, 3> kDelta{"change", "trend", "momentum"};

// Rows follow the OrbitaVariant enum, since a row's position is cast straight to it: "minimal"
// stands fifth and so gives 4, ORBITA_MINIMAL. A new variant takes the same place in both.
constexpr std::array<ChartVariant, ORBITA_VARIANT_COUNT> kVariants{{
    {"classic", kClassic},
    {"bubble", kBubble},
    {"trail", kTrail},
    {"glow", kGlow},
    {"minimal", kMinimal},
    {"delta", kDelta},
}};

std::span<const ChartVariant> variants_op() { return kVariants; }
std::string_view default_op() { return "classic"; }

const ChartFamily kOrbitaFamily{"orbita", &variants_op, &default_op};

}  // namespace

// Pushes the family onto the catalog at load.
static reg::Registrar<ChartFamily> register_orbita_family(chart_families, kOrbitaFamily);

std::span<const ChartVariant> orbita_variants() { return kVariants; }
std::string_view orbita_default_variant() { return "classic"; }

std::uint8_t match_orbita_variant(std::string_view word) noexcept {
  const auto i = match_variant(word, kVariants);
  return i ? static_cast<std::uint8_t>(*i) : static_cast<std::uint8_t>(ORBITA_CLASSIC);
}

}  // namespace korv::plot
