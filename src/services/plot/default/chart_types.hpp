#pragma once
// The built-in bar and line chart types: the native draw functions the
// viewer calls each frame, and the SVG mark writer of the bar types (the line
// types' writer is line_type_svg). The painter is an interface so that the
// geometry does not depend on the GUI toolkit that ends up painting it.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace korv::plot {

// Four bytes red, green, blue, alpha in memory order.
constexpr std::uint32_t rgba(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a = 255) noexcept {
  return static_cast<std::uint32_t>(r) | static_cast<std::uint32_t>(g) << 8 | static_cast<std::uint32_t>(b) << 16 |
         static_cast<std::uint32_t>(a) << 24;
}

enum class TextAnchor : std::uint8_t { TopCentre, RightCentre, Centre, BottomCentre, LeftCentre, LeftTop };

struct PainterPoint {
  float x = 0, y = 0;
};

class ChartPainter {
 public:
  virtual ~ChartPainter() = default;
  virtual void fill_rect(float x0, float y0, float x1, float y1, std::uint32_t colour) = 0;
  virtual void fill_circle(float cx, float cy, float r, std::uint32_t colour) = 0;
  virtual void line(float x0, float y0, float x1, float y1, float width, std::uint32_t colour) = 0;
  virtual void text(float x, float y, TextAnchor anchor, float size, std::uint32_t colour, std::string_view s) = 0;
  // A filled closed shape with an outline; only the map types draw shapes.
  virtual void closed_path(std::span<const PainterPoint> points, std::uint32_t fill, float outline_width,
                           std::uint32_t outline) {
    (void)points, (void)fill, (void)outline_width, (void)outline;
  }
  // Outlines and monospace text, used by the viewer's frame and 3D types.
  virtual void stroke_circle(float cx, float cy, float r, float width, std::uint32_t colour) {
    (void)cx, (void)cy, (void)r, (void)width, (void)colour;
  }
  virtual void stroke_rect(float x0, float y0, float x1, float y1, float width, std::uint32_t colour) {
    line(x0, y0, x1, y0, width, colour);
    line(x1, y0, x1, y1, width, colour);
    line(x1, y1, x0, y1, width, colour);
    line(x0, y1, x0, y0, width, colour);
  }
  virtual void mono_text(float x, float y, TextAnchor anchor, float size, std::uint32_t colour, std::string_view s) {
    text(x, y, anchor, size, colour, s);
  }
};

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

// Visible indices past the values are skipped; an empty palette or no
// painter draws nothing.
void draw_bar_type(const ChartDrawContext& ctx);
void draw_line_type(const ChartDrawContext& ctx);

// One disc per shown value, coloured by its element index.
void scatter_renderer(const ChartDrawContext& ctx);
// One circle per sampled value, about one per plot pixel.
void scatter_svg_renderer(std::string& out, std::span<const double> values, std::span<const std::string> colours,
                          std::int32_t margin, std::int32_t width, std::int32_t height, double ceiling,
                          bool vertical);

// One rect per value; nothing without values or without a colour.
void bar_type_svg(std::string& out, std::span<const double> values, std::span<const std::string> colours,
                  std::int32_t margin, std::int32_t width, std::int32_t height, double ceiling, bool vertical);

}  // namespace korv::plot
