// The `bullet` family of the chart catalog.
#include <array>

#include "services/registry/chart_families.hpp"
#include "services/plot/statistical/bullet/bullet_record.hpp"
#include "services/plot/statistical/common/variant_match.hpp"

namespace korv::plot {
namespace {

using SV = std::string_view;

// Lists the names of the bullet variants, registers them as a chart family and turns a variant
// word into the byte stored in the render record. The alias lists feed one table, which both the
// family's accessor and the word matcher read, so a change to a row reaches both.
constexpr std::array<SV, 3> kBasic{"default", "classic", "standard"};
constexpr std::array<SV, 3> kStacked{"stacked_ranges", "zones", "qualitative"};
constexpr std::array<SV, 3> kThermo{"thermometer", "vertical", "column"};
constexpr std::array<SV, 3> kSegmented{"traffic", "rag", "zones_color"};
constexpr std::array<SV, 3> kMinimal{"sparkline", "clean", "naked"};
constexpr std::array<SV, 3> kDot{"point", "marker", "pip"};
constexpr std::array<SV, 3> kProgress{"pill", "bar", "percent"};
constexpr std::array<SV, 3> kCompare{"vs", "ghost", "prior"};

// Row position is the variant byte of BulletSpec.
constexpr std::array<ChartVariant, BULLET_VARIANT_COUNT> kVariants{{
    {"basic", kBasic},
    {"stacked", kStacked},
    {"thermo", kThermo},
    {"segmented", kSegmented},
    {"minimal", kMinimal},
    {"dot", kDot},
    {"progress", kProgress},
    {"compare", kCompare},
}};

// The span views a constant with static storage, so it stays valid after the return.
std::span<const ChartVariant> bullet_variants() { return kVariants; }

const ChartFamily kBulletFamily{"bullet", &bullet_variants, &default_basic_variant};

}  // namespace

static reg::Registrar<ChartFamily> register_bullet_family(chart_families, kBulletFamily);

// The row index itself is the result: a match in row 3 gives BULLET_SEGMENTED, so rows must keep
// the enum's order.
std::uint8_t match_bullet_variant(std::string_view word) noexcept {
  const auto i = match_variant(word, kVariants);
  return i ? static_cast<std::uint8_t>(*i) : static_cast<std::uint8_t>(BULLET_BASIC);
}

}  // namespace korv::plot
