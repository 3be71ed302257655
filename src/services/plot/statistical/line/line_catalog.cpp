/*
 * Holds the table of line chart variants with their alternative words, and registers it as the
 * "line" family when the program loads. The same table serves the family, line_variants() and
 * resolve_line_variant(), so the three cannot disagree.
 */
#include <array>

#include "services/registry/chart_families.hpp"
#include "services/plot/statistical/common/variant_match.hpp"
#include "services/plot/statistical/line/line_record.hpp"

namespace korv::plot {
namespace {

using SV = std::string_view;

constexpr std::array<SV, 0> kBasic{};
constexpr std::array<SV, 2> kMulti{"multiline", "multiple"};
constexpr std::array<SV, 5> kStepped{"step", "hv", "vh", "hvh", "vhv"};
constexpr std::array<SV, 2> kSpline{"smooth", "curved"};
constexpr std::array<SV, 2> kFilled{"area", "fill"};
constexpr std::array<SV, 2> kSparkline{"spark", "tiny"};
constexpr std::array<SV, 2> kDashed{"dotted", "styled"};
constexpr std::array<SV, 2> kConnected{"markers", "lines+markers"};
constexpr std::array<SV, 2> kGapped{"gaps", "missing"};
constexpr std::array<SV, 3> kBand{"confidence_band", "forecast", "range_band"};

// The order must be that of LineVariant, because a matched position is cast straight to it. Too
// many entries fail to compile, but too few would leave empty ones at the end.
constexpr std::array<ChartVariant, LINE_VARIANT_COUNT> kVariants{{
    {"basic", kBasic},
    {"multi", kMulti},
    {"stepped", kStepped},
    {"spline", kSpline},
    {"filled", kFilled},
    {"sparkline", kSparkline},
    {"dashed", kDashed},
    {"connected_scatter", kConnected},
    {"gapped", kGapped},
    {"band", kBand},
}};

std::span<const ChartVariant> variants_op() { return kVariants; }

const ChartFamily kLineFamily{"line", &variants_op, &default_basic_variant};

}  // namespace

// Pushes the family onto the catalog at load.
static reg::Registrar<ChartFamily> register_line_family(chart_families, kLineFamily);

std::span<const ChartVariant> line_variants() { return kVariants; }

// A word that matches nothing gives LINE_BASIC, so callers get no sign that it was unknown.
LineVariant resolve_line_variant(std::string_view word) noexcept {
  const auto i = match_variant(word, kVariants);
  return i ? static_cast<LineVariant>(*i) : LINE_BASIC;
}

}  // namespace korv::plot
