#pragma once
// The funnel family's render record, its variant table, the single-column
// stage layout and text writers, and the renderers of every variant.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "services/registry/chart_families.hpp"
#include "services/plot/html/hover/hover_slot.hpp"

namespace korv::plot {

enum FunnelVariant : std::uint8_t {
  FUNNEL_BASIC = 0,
  FUNNEL_STEPPED = 1,
  FUNNEL_ROUNDED = 2,
  FUNNEL_CHEVRON = 3,
  FUNNEL_PYRAMID = 4,
  FUNNEL_INVERTED = 5,
  FUNNEL_CONVERSION = 6,
  FUNNEL_COMPARE = 7,
  FUNNEL_GROUPED = 8,
};
inline constexpr std::size_t FUNNEL_VARIANT_COUNT = 9;

struct FunnelSeries {
  std::string name;
  std::vector<double> values;  // value s belongs to stage s
};

// Filled by build_funnel for one call; the renderers only read it.
struct FunnelRender {
  std::string title;
  std::string sort_order = "none";
  std::vector<HoverSlot> hover;
  std::vector<std::string> labels;
  std::vector<double> values;
  std::vector<std::uint32_t> palette;  // empty: the default palette
  std::vector<FunnelSeries> series;
  std::vector<std::vector<std::string>> category_series;
  std::string text_info = "value+percent_initial";
  std::int32_t width = 800;
  std::int32_t height = 480;
  std::uint8_t variant = FUNNEL_BASIC;
  bool show_text = true;
  // Series folded under a page's allowance (fold_funnel_series): each kept
  // one's place in the payload (its colour); the last stands for the rest.
  std::vector<std::size_t> series_place;
};

// The compared and grouped funnels past the page's allowance: the series of
// greatest total drawn, in their order, the rest one series "Other (N
// items)" of their stages' sums, so every row keeps its whole total and
// every funnel its own numbers; the tooltips follow the kept series.
void fold_funnel_series(FunnelRender& f);
// The colour of series j: its own place's, grey for the folded ones.
std::uint32_t funnel_series_colour(const FunnelRender& f, std::size_t j) noexcept;

// Stages of a single-column funnel in display order, and its geometry.
struct FunnelLayout {
  std::vector<std::string> labels;
  std::vector<double> values;
  std::vector<std::size_t> order;  // input position of each stage
  std::size_t count = 0;
  double max_value = 1e-12;
  std::int32_t margin_left = 80;
  std::int32_t margin_right = 80;
  std::int32_t margin_top = 46;
  std::int32_t margin_bottom = 20;
  std::int32_t plot_width = 0;
  std::int32_t plot_height = 0;
  std::int32_t stage_gap = 3;
  std::int32_t stage_height = 0;
  std::int32_t center_x = 0;
  // Stages closer than their texts are tall show them on every k-th stage.
  std::size_t label_every = 1;
  // Drawn under a page's allowance: each stage's place in the whole funnel
  // (its colour), and the stage the rest are folded into (none: npos).
  std::vector<std::size_t> place;
  std::size_t folded = static_cast<std::size_t>(-1);
};

// The colour of the layout's stage i: its own place's, grey for the folded ones.
std::uint32_t stage_colour(const FunnelRender& f, const FunnelLayout& L, std::size_t i) noexcept;
// The width of stage i as a share of the widest stage: the folded ones'
// sum is drawn no wider than the plot.
double stage_ratio(const FunnelLayout& L, std::size_t i) noexcept;

// The nine rows; the row position is the variant index.
std::span<const ChartVariant> funnel_variants();
// Index 0..8 of a variant word; anything unknown is basic.
std::uint8_t resolve_funnel_variant(std::string_view word) noexcept;

// Stages of a pixel or more, `gap` px apart, that a plot `plot_height` px
// tall holds; 0 when it holds none.
std::size_t stages_held(std::int32_t plot_height, std::int32_t gap) noexcept;
// Says on stderr that `left` of `total` stages past the first `held` (of each
// column: `of_each` reads " of each series") are left out.
void say_stages_left_out(std::size_t left, std::size_t total, std::int32_t plot_height, std::size_t held,
                         std::string_view of_each);


// Nothing when there is no stage.
std::optional<FunnelLayout> funnel_stage_layout(const FunnelRender& f);
// The record's hover slots in the layout's stage order.
std::vector<HoverSlot> funnel_stage_hover(const FunnelRender& f, const FunnelLayout& L);

// The narrowest width of a trapezoid from `top_w` to `bottom_w` over `height`
// px within the rows of a text of `text_px` centred at its middle.
double width_at_middle(std::int32_t top_w, std::int32_t bottom_w, std::int32_t height, double text_px) noexcept;

// Texts of one stage, baseline at y + 4. The name keeps within `room` px
// (fitted_name) in `ink`, that of the stage behind it; on a stage of `band`
// px too thin to hold its letters, in the page's ink on a halo of the page.
void write_stage_name_label(std::string& svg, std::int32_t x, std::int32_t y, std::string_view name, double room,
                            std::string_view ink, double band);
void write_stage_percent_label(std::string& svg, std::int32_t x, std::int32_t y, double value, double reference);
// The value starts at x and keeps within `room` px to its right: it shows
// smaller where it would pass them, and is left out where even that would.
void write_stage_value_label(std::string& svg, std::int32_t x, std::int32_t y, double value, std::int32_t room);
// The same written raw (see text::Room); the three together take at most
// kStageLabelsMost bytes, the name cut to 18 bytes and escaped, and an ellipsis.
inline constexpr std::size_t kStageLabelsMost = 768;  // at most 727 written
char* raw_stage_name_label(char* p, std::int32_t x, std::int32_t y, std::string_view name, double room,
                           std::string_view ink, double band) noexcept;
char* raw_stage_percent_label(char* p, std::int32_t x, std::int32_t y, double value, double reference) noexcept;
char* raw_stage_value_label(char* p, std::int32_t x, std::int32_t y, double value, std::int32_t room) noexcept;

// Each leaves the whole page in `out`, or leaves it empty when there is nothing to draw.
// The variant the page draws: basic given several series draws them grouped,
// or compared when each has its own stage names.
std::uint8_t funnel_drawn_as(const FunnelRender& f) noexcept;
void render_funnel(std::string& out, const FunnelRender& f);
void render_funnel_rounded(std::string& out, const FunnelRender& f);
void render_funnel_compare(std::string& out, const FunnelRender& f);
void render_funnel_grouped(std::string& out, const FunnelRender& f);

// 32-bit arithmetic that wraps instead of overflowing.
constexpr std::int32_t add32w(std::int32_t a, std::int32_t b) noexcept {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}
constexpr std::int32_t sub32w(std::int32_t a, std::int32_t b) noexcept {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) - static_cast<std::uint32_t>(b));
}
constexpr std::int32_t mul32w(std::int32_t a, std::int32_t b) noexcept {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) * static_cast<std::uint32_t>(b));
}
// Truncating division; the one quotient that does not fit wraps.
constexpr std::int32_t div32w(std::int32_t a, std::int32_t b) noexcept {
  if (b == -1) return sub32w(0, a);
  return a / b;
}
// A count as a 32-bit divisor, saturating.
constexpr std::int32_t count32(std::size_t n) noexcept {
  return n > 2147483647u ? 2147483647 : static_cast<std::int32_t>(n);
}

}  // namespace korv::plot
