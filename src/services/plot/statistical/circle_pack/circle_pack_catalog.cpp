#include <array>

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

constexpr std::array<ChartVariant, CIRCLE_PACK_VARIANT_COUNT> kVariants{{
    {"basic", kBasic},
    {"flat", kFlat},
    {"outlined", kOutlined},
    {"bubble", kBubble},
    {"leaf_focus", kLeafFocus},
}};

std::span<const ChartVariant> variants_op() { return kVariants; }

const ChartFamily kCirclePackFamily{"circle_pack", &variants_op, &default_basic_variant};

}  // namespace

// Pushes the family onto the catalog at load.
static reg::Registrar<ChartFamily> register_circle_pack_family(chart_families, kCirclePackFamily);

std::span<const ChartVariant> circle_pack_variants() { return kVariants; }

std::uint8_t match_circle_pack_variant(std::string_view word) noexcept {
  const auto i = match_variant(word, kVariants);
  return i ? static_cast<std::uint8_t>(*i) : static_cast<std::uint8_t>(CIRCLE_PACK_BASIC);
}

}  // namespace korv::plot
