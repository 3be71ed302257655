#pragma once
// What a native chart draws with: plain geometry and a painter interface, so
// that chart geometry does not depend on the toolkit that ends up painting it.
#include <cstdint>
#include <span>
#include <string_view>

namespace korv::gfx {

// Four bytes red, green, blue, alpha in memory order.
constexpr std::uint32_t rgba(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a = 255) noexcept {
  return static_cast<std::uint32_t>(r) | static_cast<std::uint32_t>(g) << 8 | static_cast<std::uint32_t>(b) << 16 |
         static_cast<std::uint32_t>(a) << 24;
}

struct Rect2f {
  float min_x = 0, min_y = 0, max_x = 0, max_y = 0;
  float width() const noexcept { return max_x - min_x; }
  float height() const noexcept { return max_y - min_y; }
};

struct Point2f {
  float x = 0, y = 0;
};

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

}  // namespace korv::gfx
