#pragma once
// The canvas point layer: a long point set drawn on one HTML canvas by the
// page's own drawer script (pan, zoom, nearest-point tooltip) instead of one
// SVG element per point.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace korv::plot {

struct CanvasPointsSpec {
  std::string_view title;
  std::string_view x_label;
  std::string_view y_label;
  std::int32_t width = 900;
  std::int32_t height = 480;
  std::int32_t mode = 1;  // 1: one line through the points in order; else dots
  std::uint32_t color = 0x636efa;
  bool gridlines = false;
};

// The whole page; never fails.
std::string render_canvas_points(const CanvasPointsSpec& spec, std::span<const double> xs,
                                 std::span<const double> ys);

// The body of a single-quoted script string: \ ' line breaks escaped, and
// < > & as \x3C \x3E \x26 so that no text can close the script element.
void push_js_escaped(std::string& out, std::string_view s);

// RFC 4648 Base64 with "=" padding, no line breaks.
void append_base64(std::string& out, std::span<const unsigned char> bytes);

}  // namespace korv::plot
