/*
 * Lists the dendrogram variants with their alternative words and turns a requested word into the
 * number the renderers switch on. One table feeds both the family registered at load and the
 * lookup, so an entry added to it reaches both. The lookup searches only as many leading entries
 * as the running build reports.
 */
#include <algorithm>
#include <array>

#include "services/registry/build_facts.hpp"
#include "services/registry/chart_families.hpp"
#include "services/plot/statistical/common/variant_match.hpp"
#include "services/plot/statistical/dendrogram/dendrogram_record.hpp"

namespace korv::plot {
namespace {

using SV = std::string_view;

constexpr std::array<SV, 3> kVertical{"top", "default", "classic"};
constexpr std::array<SV, 2> kHorizontal{"left", "h"};
constexpr std::array<SV, 2> kRadial{"circular", "polar"};
constexpr std::array<SV, 2> kCompact{"dense", "tight"};
constexpr std::array<SV, 2> kElegant{"smooth", "rounded"};
constexpr std::array<SV, 3> kTriangular{"diagonal", "straight", "angular"};

// A matched position is used directly as the variant number, so the entries must stay in the order
// of the DENDRO_ constants: "polar" matches entry 2, the radial one.
constexpr std::array<ChartVariant, DENDRO_VARIANT_COUNT> kVariants{{
    {"vertical", kVertical},
    {"horizontal", kHorizontal},
    {"radial", kRadial},
    {"compact", kCompact},
    {"elegant", kElegant},
    {"triangular", kTriangular},
}};

std::span<const ChartVariant> variants_op() { return kVariants; }
std::string_view default_op() { return "vertical"; }

const ChartFamily kDendrogramFamily{"dendrogram", &variants_op, &default_op};

}  // namespace

// Pushes the family onto the catalog at load.
static reg::Registrar<ChartFamily> register_dendrogram_family(chart_families, kDendrogramFamily);

std::span<const ChartVariant> dendrogram_variants() { return kVariants; }

// A word that matches nothing draws the vertical form. The span is worked out on the first call
// and kept, and the smaller of the two counts is taken because first() must not reach past the
// table.
std::uint8_t resolve_dendrogram_variant(std::string_view word) noexcept {
  // The words of the variants this build has.
  static const std::span<const ChartVariant> known = std::span<const ChartVariant>(kVariants).first(
      std::min(kVariants.size(), build::variant_count(build::this_build(), "dendrogram")));
  const auto i = match_variant(word, known);
  return i ? static_cast<std::uint8_t>(*i) : static_cast<std::uint8_t>(DENDRO_VERTICAL);
}

}  // namespace korv::plot
