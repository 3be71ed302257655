#pragma once
// The area family: catalog, render record, drawing parameters and renderer.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "services/registry/chart_families.hpp"
#include "services/plot/html/hover/hover_slot.hpp"
#include "services/plot/statistical/bar/bar_series.hpp"

namespace korv::plot {

enum AreaVariant : std::uint8_t {
  AREA_BASIC = 0,
  AREA_STACKED = 1,
  AREA_PERCENT = 2,
  AREA_SPLINE = 3,
  AREA_STEP = 4,
  AREA_GRADIENT = 5,
  AREA_RIBBON = 6,
  AREA_WAVE = 7,
};
inline constexpr std::size_t AREA_VARIANT_COUNT = 8;

// 0 overlaid, 1 stacked (non-negative parts), 2 percent, 3 signed.
using AreaStackMode = std::uint8_t;
// 0 straight, 1 step, 2 smooth.
using AreaCurveMode = std::uint8_t;

struct AreaRenderSpec {
  std::string_view title;
  std::string_view x_label;
  std::string_view y_label;
  std::string_view sort_order = "none";
  std::span<const HoverSlot> hover;
  std::span<const std::string> labels;
  std::span<const NamedSeries> series;
  std::span<const std::uint32_t> palette;
  std::int32_t width = 1100;
  std::int32_t height = 480;
  bool grid = false;
};

struct AreaStyle {
  AreaStackMode stack_mode = 0;
  AreaCurveMode curve_mode = 0;
  bool gradient_fill = false;
  bool dark_outline = false;
  std::optional<double> opacity_override;
};

std::span<const ChartVariant> area_variants();
AreaVariant resolve_area_variant(std::string_view word) noexcept;
AreaStyle area_style(AreaVariant variant) noexcept;

// The whole page, or an empty text (no chart id) with fewer than two labels
// or no series.
std::string render_area(const AreaRenderSpec& spec, AreaStackMode stack_mode, AreaCurveMode curve_mode,
                        bool gradient_fill, bool dark_outline, std::optional<double> opacity_override);

struct AreaPoint {
  double x, y;
};
// Segment commands of one edge, after the caller's move or line to points[0].
void append_area_path(std::string& out, std::span<const AreaPoint> points, std::size_t n, AreaCurveMode mode);

void build_area_chart(std::string_view json, std::string& out);

}  // namespace korv::plot
