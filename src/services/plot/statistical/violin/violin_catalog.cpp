/*
 * Maps the words a caller may use for a violin chart to the numbers the renderer branches on, and
 * registers that table, with its default word, as a chart family. The registry and the resolver
 * read the same rows, and a word that matches none of them becomes the box chart.
 */
#include <array>

#include "services/registry/chart_families.hpp"
#include "services/plot/statistical/common/variant_match.hpp"
#include "services/plot/statistical/violin/violin_record.hpp"

namespace korv::plot {
namespace {

using SV = std::string_view;

constexpr std::array<SV, 3> kBasic{"simple", "kde", "density"};
constexpr std::array<SV, 3> kBox{"with_box", "default", "vertical"};
constexpr std::array<SV, 3> kQuartile{"quartiles", "lines", "iqr"};
constexpr std::array<SV, 3> kMean{"meanline", "average", "with_mean"};
constexpr std::array<SV, 3> kPoints{"with_points", "raw", "all_points"};
constexpr std::array<SV, 3> kStrip{"swarm", "jitter", "stripplot"};
constexpr std::array<SV, 3> kHorizontal{"horiz", "h", "rotated"};
constexpr std::array<SV, 3> kSplit{"paired", "back_to_back", "mirror"};
constexpr std::array<SV, 3> kHalf{"asymmetric", "one_sided", "single"};

// The rows stand in enum order because resolve_violin_variant returns a row's index as the variant
// itself: "split" in row 7 has to stay VIOLIN_SPLIT = 7. Moving a row without its enumerator makes
// the word draw another chart.
constexpr std::array<ChartVariant, VIOLIN_VARIANT_COUNT> kVariants{{
    {"basic", kBasic},
    {"box", kBox},
    {"quartile", kQuartile},
    {"mean", kMean},
    {"points", kPoints},
    {"strip", kStrip},
    {"horizontal", kHorizontal},
    {"split", kSplit},
    {"half", kHalf},
}};

std::span<const ChartVariant> variants_op() { return kVariants; }
std::string_view violin_default_variant() { return "box"; }

const ChartFamily kViolinFamily{"violin", &variants_op, &violin_default_variant};

}  // namespace

static reg::Registrar<ChartFamily> register_violin_family(chart_families, kViolinFamily);

std::span<const ChartVariant> violin_variants() { return kVariants; }

std::uint8_t resolve_violin_variant(std::string_view word) noexcept {
  const auto i = match_variant(word, kVariants);
  return i ? static_cast<std::uint8_t>(*i) : static_cast<std::uint8_t>(VIOLIN_BOX);
}

}  // namespace korv::plot
