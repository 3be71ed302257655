#pragma once
// The frame shared by the spline, filled, dashed, connected-scatter, gapped
// and stepped line renderers: point count, value range, page head, axes,
// point mapping, x labels, legend and page tail.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "platform/text/numtext.hpp"
#include "services/plot/statistical/common/frame.hpp"
#include "services/plot/statistical/line/line_record.hpp"

namespace korv::plot {

struct LineFrameSeries {
  std::string_view name;
  std::span<const double> values;
  std::uint32_t colour = 0;
  // The j-th number, 0 past the series' end.
  double at(std::size_t j) const noexcept { return j < values.size() ? values[j] : 0.0; }
};

struct LineFrame {
  PlotFrame f;
  bool multi = false;
  std::size_t K = 0;
  double lo = 0.0, hi = 1.0, span = 1.0;
  std::int32_t L = 56, T = 42, PW = 0, PH = 0;
  double dx = 0.0;
  std::vector<LineFrameSeries> series;
  std::span<const std::string> axis_labels;

  std::int32_t x(std::size_t j) const noexcept { return add32(L, text::to_px(static_cast<double>(j) * dx)); }
  std::int32_t y(double v) const noexcept { return add32(T, text::to_px(PH * (1.0 - (v - lo) / span))); }
};

struct LineFrameOptions {
  bool force_single = false;   // the spline and stepped variants ignore `series`
  std::size_t per_point = 100;  // reserve estimate
  bool stacked_range = false;  // the range also covers the running sums of the series
};

// Steps up to the axis captions. False, with nothing written and no chart
// id taken, when fewer than two points exist.
bool open_line_frame(LineFrame& fr, const LineRenderSpec& spec, const LineFrameOptions& opt);

// X labels (with or without the zk-xt class), the legend in multi-series
// mode, the SVG close and the page tail with empty hover data.
std::string close_line_frame(LineFrame&& fr, const LineRenderSpec& spec, bool label_class = true);

// The points attribute of one series over positions 0..K-1.
void append_line_points(std::string& out, const LineFrame& fr, const LineFrameSeries& s);

}  // namespace korv::plot
