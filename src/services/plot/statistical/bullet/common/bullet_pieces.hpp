#pragma once
// SVG writers shared by the bullet variants; each appends to the chart's text.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "services/plot/statistical/bullet/bullet_record.hpp"

namespace korv::plot {

// 32-bit pixel positions from 64-bit sums, saturating instead of wrapping.
constexpr std::int32_t bullet_sat(std::int64_t v) noexcept {
  return v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : static_cast<std::int32_t>(v);
}
constexpr std::int32_t bullet_add(std::int64_t a, std::int64_t b) noexcept { return bullet_sat(a + b); }

// Sizes written into markup never go below 0: SVG refuses negative sizes.
constexpr std::int32_t bullet_size(std::int32_t v) noexcept { return v < 0 ? 0 : v; }

// y of the top of row i's band.
inline std::int32_t bullet_row_top(const BulletRows& rows, std::size_t i) noexcept {
  return bullet_sat(rows.top + static_cast<std::int64_t>(rows.row_height) * static_cast<std::int64_t>(i));
}

// `<rect x y width height` (sizes not below 0) then `tail`, which holds the closing quote of
// height, the remaining attributes and "/>".
void bullet_rect(std::string& svg, std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h,
                 std::string_view tail);
// `<line x1 y1 x2 y2` of a vertical line, then `tail` as above.
void bullet_vline(std::string& svg, std::int32_t x, std::int32_t y1, std::int32_t y2, std::string_view tail);

// Pixel length of x on a row of scale m: plot_width * min(max(x / m, 0), 1).
std::int32_t bullet_px(std::int32_t plot_width, double x, double m) noexcept;

// Root, background and (when not empty) the title; the root stays open.
void open_bullet_svg(std::string& svg, const BulletSpec& spec, std::int32_t height);
void open_bullet_svg_sized(std::string& svg, std::string_view title, std::int32_t width, std::int32_t height);
void push_bullet_label(std::string& svg, const BulletRows& rows, std::size_t i, std::int32_t y, std::int32_t h);
// The value text of a row from x at baseline y, within the svg: where
// it does not fit before the svg's right edge, inside the end of the bar
// (`bar` px long from the plot's left, in `fill` at `opacity`) where it fits
// there, else at the larger size either place holds; left out (the bar's
// card holds it) where neither holds the smallest size. A value over a
// track thinner than its letters (`across_track`) reads on the page: the
// page's ink, with a halo of the page's colour where it crosses the track.
void push_bullet_value(std::string& svg, const BulletRows& rows, double value, std::int32_t x, std::int32_t y,
                       std::int32_t bar = 0, std::uint32_t fill = 0, double opacity = 1.0, bool across_track = false);
void push_bullet_bar(std::string& svg, const BulletRows& rows, std::size_t i, std::int32_t x, std::int32_t y,
                     std::int32_t width, std::int32_t height, std::uint32_t colour, std::int32_t rx, float opacity);

}  // namespace korv::plot
