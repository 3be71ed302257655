/*
 * Holds the words that select an icicle layout and offers one table to two users: the chart
 * catalog, through the registered family, and the command, which turns the payload's word into a
 * variant number.
 */
#include <array>

#include "services/registry/chart_families.hpp"
#include "services/plot/statistical/common/variant_match.hpp"
#include "services/plot/statistical/icicle/icicle_record.hpp"

namespace korv::plot {
namespace {

using SV = std::string_view;

constexpr std::array<SV, 3> kBasic{"default", "classic", "layers"};
constexpr std::array<SV, 3> kGapped{"spaced", "isolated", "padded"};
constexpr std::array<SV, 3> kHorizontal{"h", "sideways", "left_to_right"};
constexpr std::array<SV, 3> kRadial{"sunburst", "polar", "mandala"};
constexpr std::array<SV, 3> kRank{"percentile", "peer_rank", "standing"};

// A row's position is returned as the variant number that render_icicle switches on, so the rows
// must keep the order of the ICICLE_ constants.
constexpr std::array<ChartVariant, ICICLE_VARIANT_COUNT> kVariants{{
    {"basic", kBasic},
    {"gapped", kGapped},
    {"horizontal", kHorizontal},
    {"radial", kRadial},
    {"rank", kRank},
}};

std::span<const ChartVariant> variants_op() { return kVariants; }

const ChartFamily kIcicleFamily{"icicle", &variants_op, &default_basic_variant};

}  // namespace

// Pushes the family onto the catalog at load.
static reg::Registrar<ChartFamily> register_icicle_family(chart_families, kIcicleFamily);

std::span<const ChartVariant> icicle_variants() { return kVariants; }

// An unknown word gives the basic layout rather than an error.
std::uint8_t resolve_icicle_variant(std::string_view word) noexcept {
  const auto i = match_variant(word, kVariants);
  return i ? static_cast<std::uint8_t>(*i) : static_cast<std::uint8_t>(ICICLE_BASIC);
}

}  // namespace korv::plot
