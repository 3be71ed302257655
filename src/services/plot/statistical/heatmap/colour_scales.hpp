#pragma once
// The eleven named colour scales shared by the heatmap, correlogram, hexbin
// and scatter-matrix charts. Colours are 0xRRGGBB.
#include <cstdint>
#include <span>
#include <string_view>

namespace korv::plot {

// Linear interpolation over n >= 1 stops at t in [0, 1]; NaN gives black.
std::uint32_t interpolate_color_stops(std::span<const std::uint32_t> stops, double t) noexcept;

// The scale of that name in any ASCII case (viridis for any other name) at
// t clamped to [0, 1]; "rdbu_r" samples the red-blue stops at 1 - t.
std::uint32_t sample_colormap(std::string_view name, double t) noexcept;

// The stops of a scale by lower-case name; viridis for an unknown one.
std::span<const std::uint32_t> colour_scale_stops(std::string_view lower_name) noexcept;

}  // namespace korv::plot
