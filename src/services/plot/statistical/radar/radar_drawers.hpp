#pragma once
// The series drawers of the radar variants; each writes its series groups
// into the SVG between the grid and the legend, and lays its fills over the
// points `over` holds.
#include <string>

#include "services/plot/statistical/radar/common/radar_grid.hpp"

namespace korv::plot {

using RadarDrawer = void (*)(std::string& svg, const RadarSpec& spec, const RadarGeometry& g, SeenAtPoints& over);

void draw_radar_basic(std::string& svg, const RadarSpec& spec, const RadarGeometry& g, SeenAtPoints& over);
void draw_radar_lines(std::string& svg, const RadarSpec& spec, const RadarGeometry& g, SeenAtPoints& over);
void draw_radar_filled(std::string& svg, const RadarSpec& spec, const RadarGeometry& g, SeenAtPoints& over);
void draw_radar_markers(std::string& svg, const RadarSpec& spec, const RadarGeometry& g, SeenAtPoints& over);
void draw_radar_dashed(std::string& svg, const RadarSpec& spec, const RadarGeometry& g, SeenAtPoints& over);
void draw_radar_stacked(std::string& svg, const RadarSpec& spec, const RadarGeometry& g, SeenAtPoints& over);
void draw_radar_polar_bar(std::string& svg, const RadarSpec& spec, const RadarGeometry& g, SeenAtPoints& over);

// The stacked scale: max(1, largest per-axis sum of the positive values).
// The largest stack, in units of 2^unit where one passes the largest double.
double radar_stacked_max(const RadarSpec& spec, int& unit) noexcept;

// Entries of the radar's key are cut to this many bytes.
inline constexpr std::size_t kRadarKeyLimit = 16;
// "<g data-series="i" data-idx="i">", the series' whole name on its card
// where its key entry cuts it.
void open_radar_group(std::string& svg, std::size_t i, std::string_view name);

}  // namespace korv::plot
