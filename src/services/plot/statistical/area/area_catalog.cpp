/*
 * Maps the words a caller may give for an area chart onto an AreaVariant, and each variant onto
 * the stacking, edge and fill settings that the renderer takes. One table serves both the word
 * lookup and the chart family, which a static registrar enters during program start-up.
 */
#include <array>

#include "services/registry/chart_families.hpp"
#include "services/plot/statistical/area/area_record.hpp"
#include "services/plot/statistical/common/variant_match.hpp"

namespace korv::plot {
namespace {

using SV = std::string_view;

constexpr std::array<SV, 3> kBasic{"overlay", "default", "simple"};
constexpr std::array<SV, 1> kStacked{"stack"};
constexpr std::array<SV, 3> kPercent{"percent_stacked", "normalized", "stream100"};
constexpr std::array<SV, 2> kSpline{"smooth", "curved"};
constexpr std::array<SV, 2> kStep{"stepped", "stairs"};
constexpr std::array<SV, 2> kGradient{"glow", "fade"};
constexpr std::array<SV, 3> kRibbon{"outlined", "bordered", "ggplot"};
constexpr std::array<SV, 3> kWave{"signed", "oscillating", "stackplot"};

// Rows must stay in AreaVariant order, since a match's index is cast straight to the enum:
// "curved" sits in row 3 and so becomes AREA_SPLINE.
constexpr std::array<ChartVariant, AREA_VARIANT_COUNT> kVariants{{
    {"basic", kBasic},
    {"stacked", kStacked},
    {"percent", kPercent},
    {"spline", kSpline},
    {"step", kStep},
    {"gradient", kGradient},
    {"ribbon", kRibbon},
    {"wave", kWave},
}};

std::span<const ChartVariant> variants_op() { return kVariants; }

const ChartFamily kAreaFamily{"area", &variants_op, &default_basic_variant};

}  // namespace

static reg::Registrar<ChartFamily> register_area_family(chart_families, kAreaFamily);

std::span<const ChartVariant> area_variants() { return kVariants; }

AreaVariant resolve_area_variant(std::string_view word) noexcept {
  const auto i = match_variant(word, kVariants);
  // An unmatched word is no error; it draws the basic chart.
  return i ? static_cast<AreaVariant>(*i) : AREA_BASIC;
}

AreaStyle area_style(AreaVariant v) noexcept {
  switch (v) {
    case AREA_STACKED: return {1, 0, false, false, std::nullopt};
    case AREA_PERCENT: return {2, 0, false, false, std::nullopt};
    case AREA_SPLINE: return {0, 2, false, false, std::nullopt};
    case AREA_STEP: return {0, 1, false, false, std::nullopt};
    case AREA_GRADIENT: return {0, 2, true, false, std::nullopt};
    case AREA_RIBBON: return {2, 0, false, true, 0.88};
    case AREA_WAVE: return {3, 2, false, false, 0.7};
    case AREA_BASIC: break;
  }
  return {};
}

}  // namespace korv::plot
