#pragma once
// The earlier build's value ticks (interval count and grid flag given) and
// the continuous two-colour scale with its colour bar, shared by the
// gradient bubble and scatter charts.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "services/plot/statistical/common/frame.hpp"

namespace korv::plot {

// n + 1 labels in n steps of [lo, hi] under the plot; vertical grid lines
// above the first one only when grid is set (none written otherwise).
void write_x_value_ticks(PlotFrame& frame, int n, double lo, double hi, bool grid);
// n + 1 labels in n steps of [lo, hi] from the baseline up; horizontal grid
// lines above the baseline only when grid is set.
void write_y_value_ticks(PlotFrame& frame, int n, double lo, double hi, bool grid);

// Colour of value c on the scale [lo, lo + range] from `low` to `high`.
struct ColourScale {
  double lo = 0.0, hi = 0.0, range = 1e-9;
  std::uint32_t low = 0, high = 0;
  std::uint32_t at(double c) const noexcept;
};
// The scale over the present values of `values` (none present: 0 .. 0).
ColourScale colour_scale_over(std::span<const double> values, std::uint32_t low, std::uint32_t high) noexcept;

// The vertical bar at the right edge, low colour at the bottom, with the
// scale's maximum and minimum beside it; `id` names its gradient.
void write_colour_bar(PlotFrame& frame, const ColourScale& scale, std::string_view id);

// The value texts beside a colour bar, in one form for the whole bar: the
// usual one where every text holds its value and fits its room (pixels
// from its anchor to the svg's edge or to its neighbour's share) at
// font_px; else the shared compact label for all ("1.32B", "-250.00M"),
// which fits wherever a bar has any margin at all.
enum class BarTextForm : std::uint8_t {
  label,         // text::write_label
  label_one_form,  // the same, plain labels all with the decimals the finest takes
  two_decimals,  // text::write_two_decimals, which holds values below 2^53 / 100
};
class ColourBarTexts {
 public:
  ColourBarTexts(std::span<const double> values, std::span<const double> rooms, double font_px, BarTextForm usual);
  void append(std::string& out, std::size_t k) const;
  bool compact() const noexcept { return compact_; }

 private:
  void one_run_of_decimals(std::span<const double> values);
  std::string texts_;
  std::vector<std::size_t> ends_;
  bool compact_ = false;
};

}  // namespace korv::plot
