#pragma once
// The default scatter chart: one SVG circle per point up to 3000 points, the
// canvas point layer above that, and the optional dashed fit curve.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "services/plot/canvas_points/canvas_points.hpp"  // push_js_escaped, append_base64
#include "services/plot/html/hover/hover_slot.hpp"

namespace korv::plot {

struct DefaultScatterInput {
  std::string title;
  std::vector<double> x;
  std::vector<double> y;
  std::vector<std::string> labels;
  std::int32_t width = 900;
  std::int32_t height = 540;
  std::vector<HoverSlot> hover;
  std::vector<double> sizes;
  std::vector<std::string> groups;
  std::vector<std::uint32_t> palette;
  std::string x_label;
  std::string y_label;
  std::uint32_t colour = 0;  // 0: none given
  bool grid = false;
  bool show_text = false;
  bool fit = false;
  std::string fit_kind = "linear";
};

// The whole page, or "" when there is no point.
void render_scatter(std::string& out, const DefaultScatterInput& in);

// The canvas page of a large scatter chart (labels, hover, sizes unused).
void render_scatter_canvas(std::string& out, const DefaultScatterInput& in);

// 81 curve points in page pixels (plot offsets 56, 36 added), or nothing.
std::optional<std::vector<std::pair<std::int32_t, std::int32_t>>> regression_curve(
    const std::vector<double>& x, const std::vector<double>& y, std::string_view fit_kind, double min_x,
    double max_x, double span_x, double min_y, double span_y, std::int32_t pw, std::int32_t ph);

}  // namespace korv::plot

