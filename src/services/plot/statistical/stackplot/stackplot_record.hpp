#pragma once
// The stackplot family: its render record, the stacked layers, the frame the
// axis-based variants share and the variant renderers.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "services/registry/chart_families.hpp"
#include "services/plot/html/hover/hover_slot.hpp"
#include "services/plot/statistical/bar/bar_series.hpp"
#include "services/plot/statistical/common/axis_names.hpp"
#include "services/plot/statistical/common/draw_allowance.hpp"
#include "services/plot/statistical/common/frame.hpp"

namespace korv::plot {

enum StackplotVariant : std::uint8_t {
  STACK_BASIC = 0,
  STACK_STREAMGRAPH = 1,
  STACK_NORMALIZED = 2,
  STACK_RADIAL = 3,
  STACK_RIBBON = 4,
};
inline constexpr std::size_t STACK_VARIANT_COUNT = 5;

struct StackplotSpec {
  std::string title;
  std::string x_label;
  std::string y_label;
  std::vector<HoverSlot> hover;  // slot s belongs to series s
  std::vector<std::string> labels;
  std::vector<NamedSeries> series;
  std::vector<std::uint32_t> palette;
  std::int32_t width = 1100;
  std::int32_t height = 480;
  std::uint8_t variant = STACK_BASIC;
  bool gridlines = false;
};

struct StackLayers {
  // [series][position], over the positions a series has a value for: a layer
  // ends with its series (n labels and n short series would otherwise draw
  // n * n points).
  std::vector<std::vector<double>> lower;
  std::vector<std::vector<double>> upper;
  std::size_t points = 0;
  std::size_t series_count = 0;
  double y_min = 0.0;
  double y_max = 1.0;
  // Layers and ends in units of 2^unit: 0 but for stacks whose sums pass
  // the largest double (values near 1e308).
  int unit = 0;
};

std::span<const ChartVariant> stackplot_variants();
std::uint8_t resolve_stackplot_variant(std::string_view word) noexcept;

// Absent for fewer than two labels or no series.
std::optional<StackLayers> compute_stack_layers(const StackplotSpec& spec, bool centred);
std::optional<StackLayers> compute_normalized_layers(const StackplotSpec& spec);

// The frame's page buffer with its head (chart id taken), and room for
// `per_cell` bytes a point of a series, the legend and the tail with the
// record's hover slots (built here).
PlotFrame open_stack_page(const StackplotSpec& spec, const StackLayers& layers, std::size_t per_cell);
PlotFrame write_stackplot_frame(const StackplotSpec& spec, const StackLayers& layers);
// The positions a stack draws: all of them, or past the page's budget each
// pixel column's first, last, least and greatest of every layer's edges and
// where a series breaks, each at its own place (the whole's layers, totals
// and shares stay as they are).
DrawnItems plan_stack_positions(const StackplotSpec& spec, const StackLayers& layers, double columns);

// The x labels of the crowd rule; the step says whether some name is left
// unwritten or cut.
AxisNameStep write_stack_x_labels(PlotFrame& f, std::span<const std::string> labels, std::size_t n, double step);
// Each layer's points named on their cards along its top edge (for pages
// whose x labels leave some name unwritten or cut).
void write_layer_cards(PlotFrame& f, const StackplotSpec& spec, const StackLayers& layers, double step,
                       const DrawnItems& at);
void write_layer_path(PlotFrame& f, const StackLayers& layers, std::size_t s, std::int32_t left, std::int32_t top,
                      std::int32_t plot_h, double step, const DrawnItems& at);
// One legend row per named series, right of the plot.
void write_stack_legend(PlotFrame& f, const StackplotSpec& spec);
// Closes the SVG and writes the page tail with the hover slots the page was opened with.
std::string close_stack_page(PlotFrame&& f);

struct Pt {
  double x, y;
};
void write_ribbon_edge(std::string& out, std::span<const Pt> pts);

void render_stackplot(std::string& out, const StackplotSpec& spec);
void render_ribbon_stackplot(std::string& out, const StackplotSpec& spec);
void render_radial_stackplot(std::string& out, const StackplotSpec& spec);

}  // namespace korv::plot
