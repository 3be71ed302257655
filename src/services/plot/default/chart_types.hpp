#pragma once
// The built-in bar and line chart types: the native draw functions the
// viewer calls each frame, and the SVG mark writer of the bar types (the line
// types' writer is line_type_svg).
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/gui/painter.hpp"
#include "platform/text/numtext.hpp"
#include "services/plot/statistical/common/signed_scale.hpp"

namespace korv::plot {

using gfx::ChartPainter;
using gfx::PainterPoint;
using gfx::Point2f;
using gfx::Rect2f;
using gfx::rgba;
using gfx::TextAnchor;

struct ChartDrawContext {
  std::optional<std::uint64_t> hovered;
  ChartPainter* painter = nullptr;
  std::span<const std::uint32_t> palette;
  std::span<const double> values;
  std::span<const std::uint64_t> visible;
  std::span<const std::string> labels;
  float min_x = 0, min_y = 0, max_x = 0, max_y = 0;  // plot rectangle, y grows downward
  double ceiling = 1.0;
  bool vertical = true;
};

inline constexpr std::uint32_t kHighlight = rgba(255, 200, 0);
inline constexpr std::uint32_t kLabelColour = rgba(100, 100, 100);

// Bar k of n in the plot frame: n equal slots along the category axis, the
// bar 60 % of its slot wide and centred in it, from the value axis to
// `fraction` of the frame (clamped to the frame). The viewer hit-tests the
// same rectangle, so hover matches what is drawn.
Rect2f bar_rect(std::size_t k, std::size_t n, double fraction, const Rect2f& frame, bool vertical);

// Visible indices past the values are skipped; an empty palette or no
// painter draws nothing. Values past the labels get empty labels.
void draw_bar_type(const ChartDrawContext& ctx);
void draw_line_type(const ChartDrawContext& ctx);

// One disc per shown value, coloured by its element index.
void scatter_renderer(const ChartDrawContext& ctx);
// Pixels from the start of a value axis `extent` long (its bottom, or its
// left end) to v: the SVG mark writers' one mapping.
inline std::int32_t scale_offset(const SignedScale& s, double v, double extent) noexcept {
  return text::to_px(s.part(s.lo, std::ldexp(v, -s.unit)) * extent);
}

// One circle per sampled value, about one per plot pixel.
void scatter_svg_renderer(std::string& out, std::span<const double> values, std::span<const std::string> colours,
                          std::int32_t margin, std::int32_t width, std::int32_t height, const SignedScale& scale,
                          bool vertical);

// One rect per finite value, in the middle 60 % of its slot, from 0 to the
// value (down, or left, for one below 0); nothing without values or without
// a colour.
void bar_type_svg(std::string& out, std::span<const double> values, std::span<const std::string> colours,
                  std::int32_t margin, std::int32_t width, std::int32_t height, const SignedScale& scale,
                  bool vertical);

}  // namespace korv::plot
