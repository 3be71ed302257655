#include <array>

#include "services/registry/chart_families.hpp"
#include "services/plot/statistical/bubble/bubble_record.hpp"
#include "services/plot/statistical/common/variant_match.hpp"

namespace korv::plot {
namespace {

using SV = std::string_view;

constexpr std::array<SV, 1> kBasic{"simple"};
constexpr std::array<SV, 3> kCategorical{"grouped", "groups", "category"};
constexpr std::array<SV, 3> kLabeled{"labels", "text", "annotated"};
constexpr std::array<SV, 3> kOutlined{"hollow", "ring", "open"};
constexpr std::array<SV, 2> kNegative{"signed", "diverging"};
constexpr std::array<SV, 3> kSplit{"half", "binary", "categorical_split"};

constexpr std::array<ChartVariant, BUBBLE_VARIANT_COUNT> kVariants{{
    {"basic", kBasic},
    {"categorical", kCategorical},
    {"labeled", kLabeled},
    {"outlined", kOutlined},
    {"negative", kNegative},
    {"split", kSplit},
}};

std::span<const ChartVariant> variants_op() { return kVariants; }

const ChartFamily kBubbleFamily{"bubble", &variants_op, &default_basic_variant};

}  // namespace

// Pushes the family onto the catalog at load.
static reg::Registrar<ChartFamily> register_bubble_family(chart_families, kBubbleFamily);

std::span<const ChartVariant> bubble_variants() { return kVariants; }

std::uint8_t resolve_bubble_variant(std::string_view word) noexcept {
  const auto i = match_variant(word, kVariants);
  return i ? static_cast<std::uint8_t>(*i) : static_cast<std::uint8_t>(BUBBLE_BASIC);
}

}  // namespace korv::plot
