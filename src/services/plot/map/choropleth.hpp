#pragma once
// The choropleth: countries named by the labels coloured by value on a
// blue-to-red ramp over a dark world map.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace korv::plot::map {

struct Rgb {
  std::int32_t r = 0, g = 0, b = 0;
  bool operator==(const Rgb&) const = default;
};

// t in 0..1 to blue, green, red; NaN gives black.
Rgb choropleth_ramp(double t) noexcept;

void build_choropleth(std::string_view json, std::string& out);

// Chart-type SVG renderer: a 20-column grid of value-coloured circles.
void choropleth_svg(std::string& out, std::span<const double> values, std::span<const std::string> colours,
                    std::int32_t margin, std::int32_t width, std::int32_t height, double ceiling, bool vertical);

}  // namespace korv::plot::map
