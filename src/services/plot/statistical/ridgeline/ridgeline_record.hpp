#pragma once
// The ridgeline family's spec, its layout of densities and rows, the variant
// table and the renderer.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "services/registry/chart_families.hpp"
#include "services/plot/html/hover/hover_slot.hpp"
#include "services/plot/statistical/common/axis_head.hpp"
#include "services/plot/statistical/common/real_slots.hpp"
#include "services/plot/statistical/common/value_span.hpp"

namespace korv::plot {

enum RidgelineVariant : std::uint8_t {
  RIDGE_BASIC = 0,
  RIDGE_LINES = 1,
  RIDGE_QUARTILES = 2,
  RIDGE_MEAN = 3,
  RIDGE_RUG = 4,
  RIDGE_HEATMAP = 5,
  RIDGE_SPACED = 6,
};
inline constexpr std::size_t RIDGE_VARIANT_COUNT = 7;
inline constexpr std::size_t RIDGE_GRID_POINTS = 60;

// Borrows title, values and categories from the parsed input.
struct RidgelineSpec : AxisChartHead {
  std::string sort_order = "none";
  std::span<const double> values;
  std::span<const std::string> categories;
  std::vector<std::uint64_t> priority;
  double overlap = 0.5;
  double bandwidth = 0.0;  // <= 0: automatic
  std::int32_t width = 900;
  std::int32_t height = 520;
  std::uint8_t fill_alpha = 56;
  std::uint8_t variant = RIDGE_BASIC;
};

struct RidgeLayout {
  std::vector<std::string> names;
  std::vector<std::vector<double>> values;
  std::vector<double> grid;
  std::vector<std::vector<double>> densities;
  double lo = 0.0;
  double hi = 0.0;
  double span = 0.0;  // past the largest double for values near +-1e308
  double max_density = 1e-12;
  // Where q lies between lo and hi, 0 to 1, and the value at part t.
  double part(double q) const noexcept { return axis_part(q, lo, hi, span); }
  double at(double t) const noexcept { return axis_value(lo, hi, span, t); }
  // The baseline of category c.
  double base(std::size_t c) const noexcept { return rows.edge(c + 1); }
  std::int32_t top = 0;  // below the title band and the top ridge's headroom
  std::int32_t left = 130;
  std::int32_t bottom = 44;
  std::int32_t right = 130;
  std::int32_t plot_width = 0;
  std::int32_t plot_height = 0;
  // One row a category from `top`: category c stands on the far edge of
  // slot c. Rows under a pixel apart, where more rows than pixels share the
  // plot, keep two decimals (named every few rows).
  RealSlots rows;
  std::int32_t ridge_height = 0;
  std::int32_t axis_y = 0;
  // Past the page's allowance the categories of fewest values pool into one
  // row "Other (N items)" of all of theirs: the hover slots the whole page
  // gives the rows drawn, in their order.
  std::optional<std::vector<HoverSlot>> hover;
};

std::span<const ChartVariant> ridgeline_variants();
std::uint8_t resolve_ridgeline_variant(std::string_view word) noexcept;

// nullopt without a category-value pair or without a finite paired value.
std::optional<RidgeLayout> build_ridge_layout(const RidgelineSpec& spec, bool spaced);
// The ticks each row's rug draws: every step-th of its values, at most 200
// (an empty list); past the page's allowance as many or its share of the
// allowance, fewer, each rug keeping its least and greatest value.
std::vector<std::vector<std::size_t>> ridge_rug_ticks(const RidgeLayout& L);
// The stride of a rug of n values.
std::size_t ridge_rug_step(std::size_t n) noexcept;
// n-1 .. 0, then each listed position below n moved to the end.
std::vector<std::size_t> ridge_draw_order(std::size_t n, std::span<const std::uint64_t> priority);
// The whole page, or the empty text.
std::string render_ridgeline(const RidgelineSpec& spec);

}  // namespace korv::plot
