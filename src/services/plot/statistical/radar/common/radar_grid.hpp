#pragma once
// The frame every radar drawing stands on: rings, scale labels, spokes and
// axis names, and the vertex, polygon and dot writers of the series.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "services/plot/statistical/common/ink.hpp"
#include "services/plot/statistical/radar/radar_record.hpp"

namespace korv::plot {

struct RadarGeometry {
  double cx = 0.0;
  double cy = 0.0;
  double radius = 20.0;
  std::int32_t width = 0;  // of the svg: axis names keep within it
  std::int32_t right_reserve = 20;
  std::int32_t title_band = 0;
  std::uint64_t axis_count = 0;
  std::uint64_t series_count = 0;
  double max_value = 1.0;
  // max_value and the stacked totals are in units of 2^unit: 0 but where a
  // stack passes the largest double.
  int unit = 0;
};

using RadarPoints = std::vector<std::pair<double, double>>;

// Centre and radius from the canvas, the reserve and the title band.
RadarGeometry radar_layout(std::int32_t width, std::int32_t height, std::int32_t right_reserve,
                           std::int32_t title_band, std::uint64_t axes, std::uint64_t series);

// The largest present value of every series; 1 where none is above 0.
double radar_scale_max(const std::vector<RadarSeries>& series) noexcept;

// Angle of axis j of n: axis 0 up, then clockwise on screen.
double radar_axis_angle(std::uint64_t j, std::uint64_t n) noexcept;

// Rings, their scale texts, spokes and axis names. Where the series fill
// the plot the scale texts are written over them instead: `ticks_over`
// takes their centres, and write_radar_ring_ticks writes them once the
// fills are drawn, in the ink that reads on what is seen there.
void write_radar_grid(std::string& svg, const std::vector<std::string>& axes, const RadarGeometry& g,
                      SeenAtPoints* ticks_over = nullptr);
void write_radar_ring_ticks(std::string& svg, const RadarGeometry& g, const SeenAtPoints& over);
// The vertex of value v on axis j: negatives at the centre, the scale
// maximum and beyond on the outer ring.
std::pair<double, double> radar_point(double v, std::uint64_t j, const RadarGeometry& g) noexcept;
// Value of a series on axis j: NaN when missing or past the end of its list.
double radar_value(const std::vector<double>& values, std::uint64_t j) noexcept;
// The vertices of one series, axis by axis; a missing value has no vertex,
// so the outline joins its neighbours.
RadarPoints radar_series_points(const std::vector<RadarSeries>& series, std::size_t index, const RadarGeometry& g);
void write_points(std::string& svg, const RadarPoints& points);
void write_polygon_points(std::string& svg, const RadarPoints& points);
void write_vertex_dots(std::string& svg, const RadarPoints& points, std::string_view colour, double r);

// Six lower-case hex digits of a colour, without "#".
std::string colour_digits(std::uint32_t rgb);

// Legend top: max(floor, H/2 - 11*count), and row i below it, in 64 bits
// saturated to i32 so that huge counts cannot overflow.
std::int32_t radar_legend_y(std::int32_t top, std::int32_t height, std::uint64_t count, std::uint64_t row) noexcept;

}  // namespace korv::plot
