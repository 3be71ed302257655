// The `scatterternary` family of the chart catalog.
#include <array>

#include "services/registry/chart_families.hpp"
#include "services/plot/statistical/common/variant_match.hpp"
#include "services/plot/statistical/scatterternary/ternary_record.hpp"

namespace korv::plot {
namespace {

using SV = std::string_view;

// Lists the words that select a ternary variant, registers the family with the chart catalog
// during static initialisation, and turns a requested word into the variant number the renderer
// branches on.
constexpr std::array<SV, 3> kBasic{"default", "classic", "dots"};
constexpr std::array<SV, 3> kBubble{"sized", "weighted", "proportional"};
constexpr std::array<SV, 3> kLabeled{"labelled", "annotated", "named"};

// The order is part of the contract: a match's index is cast straight to the variant number, so
// bubble must stay at 1 and labeled at 2.
constexpr std::array<ChartVariant, 3> kVariants{{
    {"basic", kBasic},
    {"bubble", kBubble},
    {"labeled", kLabeled},
}};

std::span<const ChartVariant> scatterternary_variants() { return kVariants; }

const ChartFamily kTernaryFamily{"scatterternary", &scatterternary_variants, &default_basic_variant};

}  // namespace

static reg::Registrar<ChartFamily> register_scatterternary_family(chart_families, kTernaryFamily);

std::uint8_t match_ternary_variant(std::string_view word) noexcept {
  // A word that matches nothing falls back to basic.
  const auto i = match_variant(word, kVariants);
  return i ? static_cast<std::uint8_t>(*i) : static_cast<std::uint8_t>(TERNARY_BASIC);
}

}  // namespace korv::plot
