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
  // Drawn thinner than its history (past the page's budget): each drawn
  // point's place among all `history_points`.
  std::vector<std::size_t> history_at;
  std::size_t history_points = 0;
  std::string base_style = "basic";
  double value = 0.0;
  double min_val = 0.0;
  double max_val = 100.0;
  double comparison = 0.0;
  std::int32_t width = 400;
  std::int32_t height = 300;
  std::uint8_t variant = GAUGE_BASIC;
  // The earlier build's page form: no root role, value texts without a class.
  bool earlier_form = false;
};

// The start of a value text, with the class the page script finds it by.
inline std::string_view gauge_value_text_open(const GaugeSpec& spec) noexcept {
  return spec.earlier_form ? "<text x=\"" : "<text class=\"zk-val\" x=\"";
}

// The nine rows; the row position is the variant index.
std::span<const ChartVariant> gauge_variants();

// Index 0..8 of a variant word; anything unknown is basic.
std::uint8_t match_gauge_variant(std::string_view word) noexcept;

}  // namespace korv::plot
