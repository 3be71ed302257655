#pragma once
// Shared writers of the slope charts: the row layout every slope variant
// starts from, the two columns with their titles, the end dots and the row
// labels.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace korv::plot {

struct SlopeLayout {
  std::vector<std::string> labels;  // display order
  std::vector<double> left_values;
  std::vector<double> right_values;
  std::vector<std::size_t> order;  // display position -> input row
  std::size_t count = 0;
  double min_value = 0.0;
  double max_value = 0.0;
  double span = 1e-12;
  std::int32_t top = 56;
  std::int32_t x_left = 100;
  std::int32_t x_right = 600;
  std::int32_t plot_height = 414;
};

// Rows in the display order of the sort word; nothing when there is no row.
// Geometry is computed in 64 bits and saturates at the pixel range.
std::optional<SlopeLayout> layout_slope(std::span<const std::string> labels, std::span<const double> left,
                                        std::span<const double> right, std::string_view sort_mode,
                                        std::int32_t width, std::int32_t height);

void write_slope_axes(std::string& out, const SlopeLayout& layout, std::string_view left_title,
                      std::string_view right_title);
void write_slope_dot(std::string& out, std::int32_t cx, std::int32_t cy, std::string_view fill, double r);
void write_slope_left_label(std::string& out, std::int32_t x, std::int32_t y, std::string_view label, double value);
void write_slope_right_label(std::string& out, std::int32_t x, std::int32_t y, std::string_view label,
                             double value, std::int32_t width);

// 32-bit pixel sums done in 64 bits and clamped, so that huge payload sizes
// saturate instead of wrapping around.
constexpr std::int32_t sat_add32(std::int64_t a, std::int64_t b) noexcept {
  const std::int64_t s = a + b;
  return s < INT32_MIN ? INT32_MIN : s > INT32_MAX ? INT32_MAX : static_cast<std::int32_t>(s);
}

}  // namespace korv::plot
