/*
 * Maps the words a request may use for a candlestick style to the number that render_candlestick
 * switches on. One constant table holds each style's name and aliases; variants_op cuts it to the
 * rows this build offers, and both the registered family and the resolver read that same cut, so
 * they agree on what exists. A word without a match resolves to the basic style.
 */
#include <algorithm>
#include <array>

#include "services/registry/chart_families.hpp"
#include "services/plot/statistical/candlestick/candlestick_record.hpp"
#include "services/plot/statistical/common/variant_match.hpp"
#include "services/registry/build_facts.hpp"

namespace korv::plot {
namespace {

using SV = std::string_view;

constexpr std::array<SV, 3> kBasic{"default", "classic", "filled"};
constexpr std::array<SV, 3> kHollow{"empty", "japanese", "white_up"};
constexpr std::array<SV, 3> kOhlc{"western", "bar", "tick"};
constexpr std::array<SV, 3> kHeikin{"heikin_ashi", "ha", "smoothed"};
constexpr std::array<SV, 3> kOutlined{"outline", "stroke", "wireframe"};
constexpr std::array<SV, 3> kLine{"close", "lineplot", "trend"};
constexpr std::array<SV, 3> kMountain{"area", "filled_area", "shade"};
constexpr std::array<SV, 3> kRange{"hl", "highlow", "spread"};
constexpr std::array<SV, 3> kVolume{"crypto", "with_volume", "trading"};

// Row order must follow CandlestickVariant, because a row's index is cast straight to the variant:
// "line" sits at index 5, which is CANDLE_LINE.
constexpr std::array<ChartVariant, CANDLE_VARIANT_COUNT> kVariants{{
    {"basic", kBasic},
    {"hollow", kHollow},
    {"ohlc", kOhlc},
    {"heikin", kHeikin},
    {"outlined", kOutlined},
    {"line", kLine},
    {"mountain", kMountain},
    {"range", kRange},
    {"volume", kVolume},
}};

// The leading rows this build has (the earlier build ends before volume).
std::span<const ChartVariant> variants_op() {
  // Worked out once, on the first call. The min keeps first() within the table, as a count past
  // its size is undefined; a count of 8 leaves out only volume.
  static const std::span<const ChartVariant> known = std::span<const ChartVariant>(kVariants).first(
      std::min(kVariants.size(), build::variant_count(build::this_build(), "candlestick")));
  return known;
}

const ChartFamily kCandlestickFamily{"candlestick", &variants_op, &default_basic_variant};

}  // namespace

// Pushes the family onto the catalog at load.
static reg::Registrar<ChartFamily> register_candlestick_family(chart_families, kCandlestickFamily);

std::span<const ChartVariant> candlestick_variants() { return variants_op(); }

std::uint8_t resolve_candlestick_variant(std::string_view word) noexcept {
  const auto i = match_variant(word, variants_op());
  return i ? static_cast<std::uint8_t>(*i) : static_cast<std::uint8_t>(CANDLE_BASIC);
}

}  // namespace korv::plot
