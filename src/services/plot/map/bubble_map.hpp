#pragma once
// The bubble map: every country a label names filled in one of twelve
// rotating colours and marked with its code, over a dark world map.
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace korv::plot::map {

inline constexpr std::array<std::uint32_t, 12> MAP_COUNTRY_COLORS = {
    0x6366f1, 0xf43f5e, 0x10b981, 0xf59e0b, 0x8b5cf6, 0x06b6d4,
    0xec4899, 0x84cc16, 0xef4444, 0x14b8a6, 0x818cf8, 0xfb7185};

void build_bubble_map(std::string_view json, std::string& out);

// Chart-type SVG renderer: one circle per value, twenty to a row, sized by value.
void bubble_map_svg(std::string& out, std::span<const double> values, std::span<const std::string> colours,
                    std::int32_t margin, std::int32_t width, std::int32_t height, double ceiling, bool vertical);

}  // namespace korv::plot::map
