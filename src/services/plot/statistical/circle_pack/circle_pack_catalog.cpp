/*
 * Turns a variant word into the number that selects the circle-pack drawing, and lists the family
 * in the chart catalog. Both uses read one table, chosen by the build form at each call, so the
 * words offered and the words matched agree. A match yields a position in that table, which then
 * becomes the variant number.
 */
#include <array>

#include "services/registry/build_facts.hpp"
#include "services/plot/statistical/circle_pack/circle_pack_record.hpp"
#include "services/plot/statistical/common/variant_match.hpp"

namespace korv::plot {
namespace {

using SV = std::string_view;

constexpr std::array<SV, 2> kBasic{"default", "classic"};
constexpr std::array<SV, 2> kFlat{"single", "packed"};
constexpr std::array<SV, 2> kOutlined{"outline", "stroke"};
constexpr std::array<SV, 2> kBubble{"bubbles", "plain"};
constexpr std::array<SV, 3> kLeafFocus{"leaves", "leaves_only", "focus"};

// An entry's position is returned as its variant number, so the order must follow the CIRCLE_PACK
// constants.
constexpr std::array<ChartVariant, CIRCLE_PACK_VARIANT_COUNT> kVariants{{
    {"basic", kBasic},
    {"flat", kFlat},
    {"outlined", kOutlined},
    {"bubble", kBubble},
    {"leaf_focus", kLeafFocus},
}};

// The earlier build's table: a gradient form and no leaf focus; its bubble
// draws like flat.
constexpr std::array<SV, 2> kEarlierFlat{"single", "leaves"};
constexpr std::array<SV, 2> kEarlierGradient{"glow", "radial"};
constexpr std::array<ChartVariant, 5> kEarlierVariants{{
    {"basic", kBasic},
    {"flat", kEarlierFlat},
    {"outlined", kOutlined},
    {"gradient", kEarlierGradient},
    {"bubble", kBubble},
}};
// Parallel to kEarlierVariants, entry for entry: "plain" matches bubble at position 4, which gives
// CIRCLE_PACK_FLAT.
constexpr std::array<std::uint8_t, 5> kEarlierDraws{CIRCLE_PACK_BASIC, CIRCLE_PACK_FLAT, CIRCLE_PACK_OUTLINED,
                                                    CIRCLE_PACK_GRADIENT, CIRCLE_PACK_FLAT};

std::span<const ChartVariant> build_table() {
  if (build::is_earlier()) return kEarlierVariants;
  return kVariants;
}

std::span<const ChartVariant> variants_op() { return build_table(); }

// Holds the function rather than a table, so nothing is chosen at load.
const ChartFamily kCirclePackFamily{"circle_pack", &variants_op, &default_basic_variant};

}  // namespace

// Pushes the family onto the catalog at load.
static reg::Registrar<ChartFamily> register_circle_pack_family(chart_families, kCirclePackFamily);

std::span<const ChartVariant> circle_pack_variants() { return build_table(); }

// An unmatched word falls back to basic.
std::uint8_t match_circle_pack_variant(std::string_view word) noexcept {
  const auto i = match_variant(word, build_table());
  if (!i) return CIRCLE_PACK_BASIC;
  return build::is_earlier() ? kEarlierDraws[*i] : static_cast<std::uint8_t>(*i);
}

}  // namespace korv::plot
