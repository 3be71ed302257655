#pragma once
// The histogram family's render record, its variant table and renderers.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "services/registry/chart_families.hpp"
#include "services/plot/html/hover/hover_slot.hpp"
#include "services/plot/statistical/common/axis_head.hpp"

namespace korv::plot {

enum HistogramVariant : std::uint8_t {
  HIST_BASIC = 0,
  HIST_HORIZONTAL = 1,
  HIST_NORMALIZED = 2,
  HIST_CUMULATIVE = 3,
  HIST_STACKED = 4,
  HIST_OVERLAY = 5,
  HIST_STEP = 6,
};
inline constexpr std::size_t HIST_VARIANT_COUNT = 7;

// Borrows title and values from the parsed input; owns the rest.
struct HistogramRender : AxisChartHead {
  std::span<const double> values;
  std::vector<double> overlay_values;
  std::uint64_t bins = 0;  // 0: automatic
  std::int32_t width = 860;
  std::int32_t height = 380;
  std::string sort_order = "none";
  std::uint32_t color = 0x636efa;
  std::uint32_t overlay_color = 0xf43f5e;
  std::vector<std::string> color_groups;
  std::optional<std::pair<std::string, std::string>> series_names;
  std::int32_t gap = 2;
  double stroke_width = 1.0;
  std::uint8_t opacity = 204;
  bool show_counts = false;
};

std::span<const ChartVariant> histogram_variants();
// The row index of a variant word, or nullopt for an unknown word.
std::optional<std::uint8_t> match_histogram_variant(std::string_view word) noexcept;

// Each returns the whole page, or the empty text when there is nothing to draw.
std::string render_histogram_basic(const HistogramRender& r);
std::string render_histogram_horizontal(const HistogramRender& r);
std::string render_histogram_normalized(const HistogramRender& r);
std::string render_histogram_cumulative(const HistogramRender& r);
std::string render_histogram_step(const HistogramRender& r);
std::string render_histogram_deluxe(const HistogramRender& r);
// The deluxe bars' soft halo, the filter "dlxhf", written inside <defs>.
void append_deluxe_halo(std::string& o);
std::string render_histogram_overlay(const HistogramRender& r);
// `glossy`: the deluxe themes' look (the halo and rounded segments), with
// the same segments, cards and key.
std::string render_histogram_stacked(const HistogramRender& r, bool glossy = false);

}  // namespace korv::plot
