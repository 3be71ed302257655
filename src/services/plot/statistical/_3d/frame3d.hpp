#pragma once
// The road every statistical 3D chart command follows: read the frame
// settings, hand the kind's point lists to the 3D page, finish the page.
#include <cstdint>
#include <exception>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "services/plot/chart_input/parse/chart_input.hpp"

namespace korv::plot::stat3d {

// Page kinds of the 3D page engine used by these charts.
enum Kind3D : std::uint8_t {
  KIND_RADAR = 3,
  KIND_LOLLIPOP = 4,
  KIND_KDE = 5,
  KIND_RIDGELINE = 6,
  KIND_PIE = 7,
  KIND_VIOLIN = 8,
  KIND_HEATMAP = 9,
  KIND_CANDLESTICK = 10,
  KIND_DUMBBELL = 11,
  KIND_FUNNEL = 12,
  KIND_SUNBURST = 13,
  KIND_STACKED_BAR = 14,
  KIND_BUBBLE = 16,
  KIND_MESH = 17,
};

struct Frame3D {
  std::string title;
  std::string x_label, y_label, z_label;
  std::optional<std::string> background;  // none when absent or empty
  std::int32_t width = 900, height = 560;
  std::string_view style = "default";  // canonical scene word
};

// Title, the default axis labels (x and y empty, z "Z"), background, size
// and scene word. Width and height are used as given.
Frame3D read_frame(const All& all, std::int32_t default_width = 900);

// The frame's background rule: `background` when present, else `bg_color`;
// an empty choice is no background.
std::optional<std::string> frame_background(const ChartOptions& o);

// Lists handed to the page; spans stay valid for the call.
struct Lists3D {
  std::span<const double> x, y, z, c;
  std::span<const std::string> cl;
  std::string_view extra;
  bool drawn = false;  // the chart's own shapes, not data points (Page3D::drawn)
  std::span<const std::string> rows = {}, cols = {};  // grid cells' names (Page3D::row_names)
};

// The page script's words for what a chart drew of its data: its note
// under the plot ("var NOTE='...';"), and the points of colour value
// `first` or more as parts drawn as one, in the merged grey ("var
// OI=<first>,OC='#9ca3af';").
void append_note_script(std::string& script, std::string_view note);
void append_merged_script(std::string& script, std::size_t first);

// The 3D page of one chart; empty when no point is drawn.
void write_3d_page(std::string& out, const Frame3D& f, std::uint8_t kind, const Lists3D& lists);

// finish_page_basic on the page, appended to the handler's output.
void deliver(std::string page, const ChartOptions& o, std::string& out);

// Handlers never fail: a fault inside is written to stderr and yields no page.
void report_failure(std::string_view chart, const std::exception* e) noexcept;

template <class F>
void guarded(std::string_view chart, F&& body) noexcept {
  try {
    body();
  } catch (const std::exception& e) {
    report_failure(chart, &e);
  } catch (...) {
    report_failure(chart, nullptr);
  }
}

}  // namespace korv::plot::stat3d
