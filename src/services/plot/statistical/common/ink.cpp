#include "services/plot/statistical/common/ink.hpp"

#include <algorithm>
#include <array>
#include <cmath>

#include "services/plot/html/hover/background.hpp"
#include "services/plot/html/hover/css_value.hpp"

namespace korv::plot {

namespace {

// The colour step of the dark theme's mark filter (its feColorMatrix rows),
// then the brightness its mark style adds.
constexpr std::array<std::array<double, 3>, 3> kDarkMatrix{{{0.3, 0.1, 1.2}, {0.05, 0.5, 1.0}, {1.0, 0.2, 0.5}}};
constexpr double kDarkBrightness = 1.05;

std::uint32_t through_matrix(std::uint32_t c) noexcept {
  const std::array<double, 3> in{static_cast<double>(c >> 16 & 0xff), static_cast<double>(c >> 8 & 0xff),
                                 static_cast<double>(c & 0xff)};
  std::uint32_t out = 0;
  for (const auto& row : kDarkMatrix) {
    const double v = (row[0] * in[0] + row[1] * in[1] + row[2] * in[2]) * kDarkBrightness;
    out = out << 8 | static_cast<std::uint32_t>(std::lround(std::clamp(v, 0.0, 255.0)));
  }
  return out;
}

thread_local ThemeEffect planned_theme = ThemeEffect::None;

}  // namespace

void plan_ink_theme(ThemeEffect theme) noexcept { planned_theme = theme; }
ThemeEffect planned_ink_theme() noexcept { return planned_theme; }

std::uint32_t seen_mark(std::uint32_t fill, double opacity) noexcept {
  const std::uint32_t lit = planned_theme == ThemeEffect::Deluxe ? through_matrix(fill) : fill;
  return html::seen_through(lit, opacity, html::drawn_page_rgb());
}

std::string_view ink_on_page(std::string_view usual) noexcept {
  return html::text_ink(html::drawn_page_rgb(), usual);
}

std::string_view ink_on_mark(std::uint32_t fill, double opacity, std::string_view usual) noexcept {
  return html::text_ink(seen_mark(fill, opacity), usual);
}

}  // namespace korv::plot
