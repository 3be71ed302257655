#include <array>

#include "services/registry/chart_families.hpp"
#include "services/plot/statistical/common/variant_match.hpp"
#include "services/plot/statistical/sankey/sankey_record.hpp"

namespace korv::plot {
namespace {

using SV = std::string_view;

constexpr std::array<SV, 2> kBasic{"default", "classic"};
constexpr std::array<SV, 2> kGapped{"spaced", "separated"};
constexpr std::array<SV, 2> kRibbon{"wide", "thick"};
constexpr std::array<SV, 2> kMinimal{"thin", "outline"};
constexpr std::array<SV, 3> kSorted{"reordered", "by_flow", "ranked"};

constexpr std::array<ChartVariant, 5> kVariants{{
    {"basic", kBasic},
    {"gapped", kGapped},
    {"ribbon", kRibbon},
    {"minimal", kMinimal},
    {"sorted", kSorted},
}};

constexpr std::array<SankeyVariant, 5> kRows{{
    {18, 10, false, false},
    {22, 30, false, false},
    {26, 15, false, false},
    {18, 10, true, false},
    {18, 10, false, true},
}};

std::span<const ChartVariant> variants_op() { return kVariants; }

const ChartFamily kSankeyFamily{"sankey", &variants_op, &default_basic_variant};

}  // namespace

static reg::Registrar<ChartFamily> register_sankey_family(chart_families, kSankeyFamily);

std::span<const ChartVariant> sankey_variants() { return kVariants; }

SankeyVariant resolve_sankey_variant(std::string_view word) noexcept {
  const auto i = match_variant(word, kVariants);
  return kRows[i ? *i : 0];
}

}  // namespace korv::plot
