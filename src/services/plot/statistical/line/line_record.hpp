/*
 * Declares what the line command and its renderers share. build_line fills one LineRenderSpec from
 * the parsed call, and render_line passes it to the renderer that its variant selects, each
 * returning a page as a string. The record is filled afresh for each call, and its defaults stand
 * for options that were not set.
 */
#pragma once
// The line family: catalog, render record and the renderers of its variants.
#include <cmath>
#include <cstdint>
#include <limits>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "services/registry/chart_families.hpp"
#include "services/plot/html/hover/hover_slot.hpp"
#include "services/plot/statistical/bar/bar_series.hpp"

namespace korv::plot {

enum LineVariant : std::uint8_t {
  LINE_BASIC = 0,
  LINE_MULTI = 1,
  LINE_STEPPED = 2,
  LINE_SPLINE = 3,
  LINE_FILLED = 4,
  LINE_SPARKLINE = 5,
  LINE_DASHED = 6,
  LINE_CONNECTED_SCATTER = 7,
  LINE_GAPPED = 8,
  LINE_BAND = 9,
};
// One more than the last enumerator. A new variant needs this raised and its own case in
// render_line, or it draws as basic.
inline constexpr std::size_t LINE_VARIANT_COUNT = 10;

using LineSeries = NamedSeries;

// Views of the lists the builder owns, for one render call.
struct LineRenderSpec {
  std::string_view title;
  LineVariant variant = LINE_BASIC;
  std::span<const std::string> x_labels;
  std::span<const std::string> labels;
  std::span<const double> values;
  std::span<const HoverSlot> hover;
  std::span<const std::uint32_t> palette;
  std::string_view x_label;
  std::string_view y_label;
  std::string_view sort_order = "none";
  std::string_view legend_position = "none";
  std::span<const LineSeries> series;
  std::string_view step_shape = "hv";
  std::string_view dash_pattern = "auto";
  bool gridlines = false;
  // 0 means unset, and the renderer then chooses the colour itself.
  std::uint32_t color_hex = 0;
  double spline_tension = 0.5;
  double fill_opacity = 0.3;
  bool show_points = false;
  bool stack_fill = false;
  std::int32_t width = 900;
  std::int32_t height = 480;
  std::int32_t marker_size = 4;
  // The sparkline renderer raises 0 to 1, and cells to at least 80 by 40.
  std::uint64_t spark_cols = 3;
  double stroke_width = 2.0;
  // NaN means no threshold.
  double gap_threshold = std::numeric_limits<double>::quiet_NaN();
  std::int32_t spark_cell_w = 220;
  std::int32_t spark_cell_h = 60;
};

std::span<const ChartVariant> line_variants();
// Unknown words give basic.
LineVariant resolve_line_variant(std::string_view word) noexcept;

std::string render_line(const LineRenderSpec& spec);
std::string render_spline_line(const LineRenderSpec& spec);
std::string render_filled_line(const LineRenderSpec& spec);
std::string render_dashed_line(const LineRenderSpec& spec);
std::string render_connected_scatter_line(const LineRenderSpec& spec);
std::string render_gapped_line(const LineRenderSpec& spec);
std::string render_stepped_line(const LineRenderSpec& spec);
std::string render_band_line(const LineRenderSpec& spec);
// Returns an empty string when there are neither series nor values.
std::string render_sparkline(const LineRenderSpec& spec);

// The band name of a lower series: trailing white space, then repeated
// "_low", " low" and "Low" removed.
std::string band_name(std::string_view name);

void build_line(std::string_view json, std::string& out);

}  // namespace korv::plot
