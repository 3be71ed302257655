/*
 * Lists the treemap's variants with their alternative words and registers them as one chart family
 * while the program loads. The same table serves the registered family, the public list and the
 * word lookup, so a word added here reaches all three. The lookup turns a row's position into the
 * variant number that the record carries and the renderer switches on.
 */
#include <array>

#include "services/registry/chart_families.hpp"
#include "services/plot/statistical/common/variant_match.hpp"
#include "services/plot/statistical/treemap/treemap_record.hpp"

namespace korv::plot {
namespace {

using SV = std::string_view;

constexpr std::array<SV, 3> kBasic{"default", "classic", "rounded"};
constexpr std::array<SV, 3> kFlat{"mosaic", "edge", "tiled"};
constexpr std::array<SV, 3> kOutlined{"outline", "stroke", "wireframe"};
constexpr std::array<SV, 3> kGapped{"spaced", "isolated", "padded"};
constexpr std::array<SV, 3> kNested{"grouped", "framed", "parent"};
constexpr std::array<SV, 3> kHeat{"ramp", "magnitude", "intensity"};
constexpr std::array<SV, 3> kMono{"monochrome", "single", "uniform"};
constexpr std::array<SV, 3> kTrend{"change", "delta", "yoy"};

// Row order must match the TREEMAP_ constants, as positions are cast straight to them.
constexpr std::array<ChartVariant, TREEMAP_VARIANT_COUNT> kVariants{{
    {"basic", kBasic},
    {"flat", kFlat},
    {"outlined", kOutlined},
    {"gapped", kGapped},
    {"nested", kNested},
    {"heat", kHeat},
    {"mono", kMono},
    {"trend", kTrend},
}};

std::span<const ChartVariant> variants_op() { return kVariants; }

const ChartFamily kTreemapFamily{"treemap", &variants_op, &default_basic_variant};

}  // namespace

// Pushes the family onto the catalog at load.
static reg::Registrar<ChartFamily> register_treemap_family(chart_families, kTreemapFamily);

std::span<const ChartVariant> treemap_variants() { return kVariants; }

// An unmatched word falls back to basic instead of failing.
std::uint8_t resolve_treemap_variant(std::string_view word) noexcept {
  const auto i = match_variant(word, kVariants);
  return i ? static_cast<std::uint8_t>(*i) : static_cast<std::uint8_t>(TREEMAP_BASIC);
}

}  // namespace korv::plot
