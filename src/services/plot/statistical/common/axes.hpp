#pragma once
// Axis decoration of the two-dimensional charts: tick labels, axis titles,
// grid lines, axis lines and the ready-made count and value axes.
#include <cstdint>
#include <string>
#include <string_view>

#include "services/plot/statistical/common/frame.hpp"

namespace korv::plot {

// Label texts: x ticks use "10k" from 10000 and whole numbers from 1000;
// y ticks use whole numbers when |v| >= 1000; otherwise two decimals.
void append_x_tick_text(std::string& out, double v);
void append_y_tick_text(std::string& out, double v);

void write_x_tick_label(std::string& out, std::int32_t x, std::int32_t y, double value);
void write_y_tick_label(std::string& out, std::int32_t x, std::int32_t y, double value);
void write_x_axis_label(std::string& out, std::string_view text, std::int32_t x, std::int32_t y);
void write_y_axis_label(std::string& out, std::string_view text, std::int32_t x, std::int32_t top,
                        std::int32_t height);

// A grid line is always written; when show is off it is hidden by style.
void write_h_grid_line(std::string& out, std::int32_t x1, std::int32_t x2, std::int32_t y, bool show);
void write_v_grid_line(std::string& out, std::int32_t x, std::int32_t y1, std::int32_t y2, bool show);

// The y axis line, then the x axis line.
void write_axis_lines(std::string& out, std::int32_t left, std::int32_t top, std::int32_t plot_width,
                      std::int32_t plot_height);

// Six integer ticks 0..max in fifths with grid lines above the bottom one.
void write_count_y_axis(PlotFrame& frame, double max, bool show);
// Seven ticks in sixths of [min, max]; the vertical grid lines are hidden.
void write_x_value_axis(PlotFrame& frame, double min, double max);
// Seven two-decimal ticks in sixths of [min, max] with light grid lines.
void write_y_value_axis(PlotFrame& frame, double min, double max, bool show);

}  // namespace korv::plot
