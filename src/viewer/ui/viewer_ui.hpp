#pragma once
// The viewer's frame, drawn with the toolkit facades: top bar, element list,
// central chart view (2D painter or 3D view), tool windows and tooltip.
#include <optional>

#include "platform/gui/gui.hpp"
#include "viewer/chart/app.hpp"

namespace korv::viewer {

// One frame of the whole window.
void update(ChartViewerApp& app);
void show_chart_view_controls(ChartViewerApp& app);
void show_plot_3d_controller(std::optional<ChartPayload> snapshot, ChartViewerApp& app);
void paint_chart_2d(float w, float h, float m, float t, ChartViewerApp& app, bool vertical, double max_value,
                    const ChartPayload& chart, const std::vector<std::uint64_t>& order, std::uint8_t kind);
void draw_hover_tooltip(ChartViewerApp& app, gui::ImGuiPainter& painter, float x, float y, const plot::Rect2f& clip,
                        std::uint64_t index, const ChartPayload& chart);
void show_wiki_window(std::optional<WikiViewerState>& wiki);

// Opens the 1200 x 600 window and runs it until it closes, in a process of
// its own (this thread waits for it; see run.cpp).
gui::OpenResult run_viewer_window(ChartViewerApp app, gui::WindowOptions opt = {});
// The same in this process (benchmarks, which count its frames and time).
gui::OpenResult run_viewer_window_here(ChartViewerApp app, gui::WindowOptions opt);

}  // namespace korv::viewer
