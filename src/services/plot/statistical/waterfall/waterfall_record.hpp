#pragma once
// The waterfall family's render record, its variant table and the word
// matcher, and the renderers every variant is drawn by.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "services/registry/chart_families.hpp"
#include "services/plot/html/hover/hover_slot.hpp"

namespace korv::plot {

enum WaterfallVariant : std::uint8_t {
  WATERFALL_BASIC = 0,
  WATERFALL_STEPPED = 1,
  WATERFALL_LOLLIPOP = 2,
  WATERFALL_ARROWED = 3,
  WATERFALL_DELTA = 4,
  WATERFALL_HORIZONTAL = 5,
  WATERFALL_TREND = 6,
};
inline constexpr std::size_t WATERFALL_VARIANT_COUNT = 7;

// Borrows title, labels and values from the parsed input; owns the rest.
struct WaterfallSpec {
  std::string_view title;
  std::string sort_order = "none";
  std::vector<HoverSlot> hover;
  std::span<const std::string> labels;
  std::span<const double> values;
  std::int32_t width = 900;
  std::int32_t height = 480;
  std::uint8_t variant = WATERFALL_BASIC;
  bool grid = false;
  bool show_text = true;
};

// The seven rows; the row position is the variant index.
std::span<const ChartVariant> waterfall_variants();

// Index 0..6 of a variant word; anything unknown is basic.
std::uint8_t resolve_waterfall_variant(std::string_view word) noexcept;

// Each writes the whole page into `out`, or leaves it empty when there is no step.
void render_waterfall(std::string& out, const WaterfallSpec& spec);
void render_waterfall_basic(std::string& out, const WaterfallSpec& spec);
void render_waterfall_stepped(std::string& out, const WaterfallSpec& spec);
void render_waterfall_lollipop(std::string& out, const WaterfallSpec& spec);
void render_waterfall_arrowed(std::string& out, const WaterfallSpec& spec);
void render_waterfall_delta(std::string& out, const WaterfallSpec& spec);
void render_waterfall_trend(std::string& out, const WaterfallSpec& spec);
void render_waterfall_horizontal(std::string& out, const WaterfallSpec& spec);

}  // namespace korv::plot
