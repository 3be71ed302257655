#pragma once
// The pie family's render record, the settings of one drawn pie or ring, the
// variant table and the renderers every variant is drawn by.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "services/registry/chart_families.hpp"
#include "services/plot/html/hover/hover_slot.hpp"
#include "services/plot/statistical/common/hover_order.hpp"
#include "services/plot/statistical/common/value_span.hpp"

namespace korv::plot {

enum PieVariant : std::uint8_t {
  PIE_BASIC = 0,
  PIE_DONUT = 1,
  PIE_EXPLODED = 2,
  PIE_SUBPLOTS = 3,
  PIE_PROPORTIONAL = 4,
  PIE_SEMI = 5,
  PIE_KPI = 6,
  PIE_NESTED = 7,
  PIE_PATTERN = 8,
  PIE_NIGHTINGALE = 9,
  PIE_WAFFLE = 10,
};
inline constexpr std::size_t PIE_VARIANT_COUNT = 11;

// Filled by a builder for one call; the renderers only read it.
struct PieRenderSpec {
  std::string title;
  std::string sort_order = "none";
  std::vector<HoverSlot> hover;
  std::vector<std::string> labels;
  std::vector<double> values;
  std::vector<std::uint32_t> palette;  // empty: the default palette
  std::vector<double> pull;
  std::vector<std::vector<double>> series;
  std::vector<std::string> subplot_titles;
  std::string center_text;
  std::string center_subtext;
  std::vector<double> secondary_values;
  std::vector<std::string> secondary_labels;
  std::string pattern;
  double inner_ratio = 0.0;
  double min_label_frac = 0.04;
  std::uint64_t subplot_cols = 0;
  std::int32_t width = 720;
  std::int32_t height = 440;
  std::uint8_t variant = PIE_BASIC;
  bool gridlines = false;
  bool show_pct = true;
  bool proportional = false;
  bool labeled = false;
  // What the pies of the page drew as one slice: the dispatcher says it once.
  struct Merged {
    std::size_t slices = 0, of = 0, pies = 0;
    double share = 0.0;  // of the one pie's total, when only one pie merged
    std::string label;
  };
  mutable Merged merged;
  // Drawn under a page's allowance: each item's place in the whole list's
  // order (its colour).
  std::vector<std::size_t> colour_rank;
};

// The polar-area pie past the page's allowance: the petals of greatest value
// drawn, each in its own colour, on the whole list's scale, and the rest,
// each smaller, left out (every petal has the same angle: none stands for
// others).
void keep_largest_petals(PieRenderSpec& spec);

// The line of a page whose pies merged slices narrower than a pixel.
void report_merged_slices(const PieRenderSpec& spec);

// Where and how draw_pie_sectors draws one pie or ring.
struct SectorSpec {
  std::string_view caption;
  std::string_view pattern;
  std::string_view center_text;
  std::string_view center_subtext;
  double left = 0.0;
  double top = 0.0;
  double width = 0.0;
  double height = 0.0;
  double inner_ratio = 0.0;
  double radius_scale = 1.0;
  std::uint64_t color_offset = 0;
  double start_angle = -1.5707963267948966;
  double sweep = 6.283185307179586;
  std::uint64_t pattern_id_offset = 0;
  // Added to the slices' data-idx: a second ring on the page takes slots
  // past the first one's.
  std::uint64_t index_offset = 0;
  std::uint8_t side_legend = 0;
  std::uint8_t show_caption = 0;
  std::uint8_t labeled = 0;
};

// The eleven rows; the row position is the variant index.
std::span<const ChartVariant> pie_variants();
// Index 0..10 of a variant word; anything unknown is basic.
std::uint8_t resolve_pie_variant(std::string_view word) noexcept;

// The whole chart page of the record's variant, not yet finished.
std::string render_pie_variant(const PieRenderSpec& spec);

// Each appends one complete svg element, or nothing when there is nothing to draw.
void render_pie_basic(std::string& out, const PieRenderSpec& spec);
void render_pie_nightingale(std::string& out, const PieRenderSpec& spec);
void render_pie_grid(std::string& out, const PieRenderSpec& spec);
// The same with the radius scaling chosen by the caller instead of the record.
void render_pie_grid(std::string& out, const PieRenderSpec& spec, bool proportional);
void render_pie_waffle(std::string& out, const PieRenderSpec& spec);

// The single-pie procedure of the basic renderer with a few settings changed:
// the donut, exploded, semi, kpi and pattern variants.
struct SinglePie {
  double inner_ratio = 0.0;
  double start_angle = -1.5707963267948966;
  double sweep = 6.283185307179586;
  std::string_view pattern;
  std::string_view center_text;
  std::string_view center_subtext;
  bool auto_pull = false;  // an empty pull list pulls the largest slice out
};
void render_single_pie(std::string& out, const PieRenderSpec& spec, const SinglePie& pie);
SinglePie basic_single_pie(const PieRenderSpec& spec);

// The first min(labels, values) items in drawing order, with the input
// position of each: views of the chart record's own lists when the order
// moves nothing, else of the sorted copies held here (moved with them, never
// copied).
struct PieItems {
  PieItems() = default;
  PieItems(PieItems&&) = default;
  PieItems& operator=(PieItems&&) = default;
  PieItems(const PieItems&) = delete;
  PieItems& operator=(const PieItems&) = delete;

  std::span<const std::string> labels;
  std::span<const double> values;
  std::vector<std::size_t> order;
  std::vector<std::string> label_copies;
  std::vector<double> value_copies;
};
PieItems sorted_pie_items(const PieRenderSpec& spec);

// " A" arc command(s) from angle `from` to `to` round (cx, cy). An arc of a
// whole turn would end where it starts, which draws nothing; it is written as
// two halves instead.
void write_pie_arc(std::string& out, double cx, double cy, double radius, double from, double to,
                   const char* large, char sweep_flag);

// The chart title line at y 22; nothing for an empty title.
void write_chart_title(std::string& out, std::int32_t width, std::string_view title);

// A slice is drawn for a present value of 0 or more; a negative one is left
// out like a missing one (its legend row and label stay) and named once.
bool is_slice(double v) noexcept;
ScaledSum slice_total(std::span<const double> values) noexcept;
// One stderr line naming the negative values' labels, when there are any.
void report_left_out_slices(std::span<const std::string> labels, std::span<const double> values);

// One pie or ring into an svg the caller has opened.
void draw_pie_sectors(std::string& out, const PieRenderSpec& spec, std::span<const std::string> labels,
                      std::span<const double> values, std::span<const double> pull, const SectorSpec& sector);

}  // namespace korv::plot
