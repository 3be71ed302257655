#pragma once
// The canvas point layer of long line and bubble charts: the points travel as
// Base64 of 16-bit pixel pairs and a drawer script paints them with zoom,
// pan and a nearest-point tooltip for mouse and touch.
#include <cstdint>
#include <string>
#include <vector>

namespace korv::plot {

struct CanvasPointsSpec {
  std::string title;
  std::string x_label;
  std::string y_label;
  std::int32_t width = 900;
  std::int32_t height = 500;
  std::int32_t mode = 0;  // 1: one line through the points; else dots
  std::uint32_t color = 0x636efa;
  bool gridlines = false;
};

// The whole page; never fails.
std::string render_canvas_points(const CanvasPointsSpec& spec, const std::vector<double>& xs,
                                 const std::vector<double>& ys);

}  // namespace korv::plot
