#pragma once
// Small numeric helpers of the fast outputs: the value maximum and the bar
// colours of the fast export page.
#include <cstdint>
#include <span>

namespace korv::capi {

// The largest value that is not NaN, or `floor` when it is larger (or no
// value is a number).
double max_not_nan(std::span<const double> values, double floor) noexcept;

// Colour of bar l of n as 0xRRGGBB: q = (l * 360) / n in wrapping 32-bit
// arithmetic; red 100 + (q/2 mod 156), green 100 + (q/4 mod 156), blue
// 200 + (q mod 55).
std::uint32_t bar_hue_colour(std::uint32_t l, std::uint32_t n) noexcept;

}  // namespace korv::capi
