/*
 * Holds the alternative words for each Gantt variant and adds the family to the chart catalog at
 * load. The same table serves the catalog and resolve_gantt_variant, so both know the same words.
 */
#include <array>

#include "services/registry/chart_families.hpp"
#include "services/plot/statistical/common/variant_match.hpp"
#include "services/plot/statistical/gantt/gantt_record.hpp"

namespace korv::plot {
namespace {

using SV = std::string_view;

constexpr std::array<SV, 3> kBasic{"default", "classic", "flat"};
constexpr std::array<SV, 3> kProgress{"percent", "completion", "filled"};
constexpr std::array<SV, 3> kMilestone{"diamonds", "checkpoints", "markers"};

// The order must follow the GanttVariant enum, because a match's index is returned as the variant:
// "progress" stands at 1, which is GANTT_PROGRESS.
constexpr std::array<ChartVariant, GANTT_VARIANT_COUNT> kVariants{{
    {"basic", kBasic},
    {"progress", kProgress},
    {"milestone", kMilestone},
}};

std::span<const ChartVariant> variants_op() { return kVariants; }

const ChartFamily kGanttFamily{"gantt", &variants_op, &default_basic_variant};

}  // namespace

// Pushes the family onto the catalog at load.
static reg::Registrar<ChartFamily> register_gantt_family(chart_families, kGanttFamily);

std::span<const ChartVariant> gantt_variants() { return kVariants; }

std::uint8_t resolve_gantt_variant(std::string_view word) noexcept {
  const auto i = match_variant(word, kVariants);
  return i ? static_cast<std::uint8_t>(*i) : static_cast<std::uint8_t>(GANTT_BASIC);
}

}  // namespace korv::plot
