#pragma once
// The gauge record handed from the builder to every dial drawer, the
// variant table and the word matcher.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "services/registry/chart_families.hpp"
#include "services/plot/html/hover/hover_slot.hpp"

namespace korv::plot {

enum GaugeVariant : std::uint8_t {
  GAUGE_BASIC = 0,
  GAUGE_RADIAL = 1,
  GAUGE_ARC270 = 2,
  GAUGE_SLEEK = 3,
  GAUGE_TICK = 4,
  GAUGE_SEGMENTED = 5,
  GAUGE_GLOW = 6,
  GAUGE_CONCENTRIC = 7,
  GAUGE_SPARKLINE = 8,
};

inline constexpr std::size_t GAUGE_VARIANT_COUNT = 9;

struct GaugeSpec {
  std::string title;
  std::vector<HoverSlot> hover;
  std::string caption;
  std::vector<double> history;
  std::string base_style = "basic";
  double value = 0.0;
  double min_val = 0.0;
  double max_val = 100.0;
  double comparison = 0.0;
  std::int32_t width = 400;
  std::int32_t height = 300;
  std::uint8_t variant = GAUGE_BASIC;
};

// The nine rows; the row position is the variant index.
std::span<const ChartVariant> gauge_variants();

// Index 0..8 of a variant word; anything unknown is basic.
std::uint8_t match_gauge_variant(std::string_view word) noexcept;

}  // namespace korv::plot
