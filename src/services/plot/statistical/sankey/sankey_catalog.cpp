/*
 * Maps a sankey variant word to the node width, node gap and drawing flags it stands for. Two
 * pairs of parallel arrays hold the data, one pair for the earlier build and one for the present,
 * and build::is_earlier() picks between them. The name table and the row table must come from the
 * same pair, since a match in the first is used as an index into the second.
 */
#include <array>

#include "services/registry/build_facts.hpp"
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

// Row i belongs to entry i of kVariants, so adding or moving a variant means changing both arrays
// in step.
constexpr std::array<SankeyVariant, 5> kRows{{
    {18, 10, false, false},
    {22, 30, false, false},
    {26, 15, false, false},
    {18, 10, true, false},
    {18, 10, false, true},
}};

// The earlier build: a gradient form second, and no sorted form.
constexpr std::array<SV, 2> kEarlierGradient{"flow", "color"};
constexpr std::array<ChartVariant, 5> kEarlierVariants{{
    {"basic", kBasic},
    {"gradient", kEarlierGradient},
    {"gapped", kGapped},
    {"ribbon", kRibbon},
    {"minimal", kMinimal},
}};
constexpr std::array<SankeyVariant, 5> kEarlierRows{{
    {18, 10, false, false},
    {18, 10, false, false, true},
    {22, 30, false, false},
    {26, 15, false, false},
    {18, 10, true, false},
}};

std::span<const ChartVariant> build_table() {
  if (build::is_earlier()) return kEarlierVariants;
  return kVariants;
}

std::span<const ChartVariant> variants_op() { return build_table(); }

const ChartFamily kSankeyFamily{"sankey", &variants_op, &default_basic_variant};

}  // namespace

static reg::Registrar<ChartFamily> register_sankey_family(chart_families, kSankeyFamily);

std::span<const ChartVariant> sankey_variants() { return build_table(); }

// Position 4 reads the sorted row in kRows but the minimal row in kEarlierRows. No match falls
// back to row 0, which is basic in both tables.
SankeyVariant resolve_sankey_variant(std::string_view word) noexcept {
  const auto i = match_variant(word, build_table());
  return build::is_earlier() ? kEarlierRows[i ? *i : 0] : kRows[i ? *i : 0];
}

}  // namespace korv::plot
