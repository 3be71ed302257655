#pragma once
// The HTML 3D page every 3D chart goes through: a fixed style sheet, a
// container with canvas, tooltip and export button, the chart data as script
// arrays, the caller's script and the canvas engine that draws the scene.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "services/plot/statistical/_3d/scene_style.hpp"

namespace korv::plot::html {

// The engine's drawing mode `M`.
enum class Page3dMode : std::uint8_t {
  scatter = 0, bar = 1, line = 2, radar = 3, lollipop = 4, kde = 5, ridgeline = 6, pie = 7, violin = 8,
  heatmap = 9, candlestick = 10, dumbbell = 11, funnel = 12, sunburst = 13, stacked_bar = 14, globe = 15,
  bubble = 16, mesh = 17,
};

// Past this many marks, a frame of the page draws those its view shows
// apart (nearest first, a mark under those seen over it is left out) and
// the page says how many it drew.
inline constexpr std::size_t kSceneMarksDrawnWhole = 20000;

// Container ids "c3d<k>" come from here, apart from CHART_ID_COUNTER.
inline constinit std::atomic<std::uint32_t> PAGE3D_ID_COUNTER{0};

struct Page3D {
  Page3dMode mode = Page3dMode::scatter;
  std::string_view title;
  std::span<const double> x, y, z;
  std::string_view x_label, y_label, z_label;
  std::span<const double> color_values;      // palette index per point; ignored when shorter than x, y, z
  std::span<const std::string> point_labels; // names by colour value: legend rows, tooltip headings
  // Cells of a grid, each its own colour value: cell i is named
  // "<row_names[Y[i]]>/<col_names[X[i]]>", composed by the page, so each
  // name is written once however many cells share it. Used when row_names
  // is not empty, in place of point_labels.
  std::span<const std::string> row_names, col_names;
  std::int32_t width = 900, height = 560;
  std::optional<std::string_view> background;  // absent, "none", "transparent" or no colour: transparent
  std::string_view style = "default";           // scene style word
  std::string_view extra_script;                // written unchanged after the data
  // x, y, z are shapes the chart computed (density curves, tubes, cones):
  // two decimals, the precision of the drawing (the value's own text from
  // 2^45, where two decimals saturate). Data points are written so that
  // they read back as themselves.
  bool drawn = false;
};

// Appends the page; nothing (and no id taken) when x, y or z is empty.
void build_3d_page(std::string& out, const Page3D& page);
std::string build_3d_page(const Page3D& page);

// Inside a single-quoted script string: \ ' line feed, carriage return,
// U+2028 and U+2029 escaped, and "<" as \x3c so no text ends the script.
void js_escape(std::string& out, std::string_view s);

// The engine script (starts with a line feed, ends the page).
std::string_view page3d_engine() noexcept;

}  // namespace korv::plot::html
