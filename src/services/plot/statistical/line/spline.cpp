// Spline line: one cubic Bezier curve through every point of the single
// series, control points from the neighbours scaled by the tension.
#include <algorithm>

#include "services/plot/statistical/line/line_frame.hpp"

namespace korv::plot {

using text::append_int;
using text::put_f2;
using text::put_hex;
using text::put_i;
using text::to_px;

std::string render_spline_line(const LineRenderSpec& spec) {
  LineFrame fr;
  if (!open_line_frame(fr, spec, {.force_single = true, .per_point = 160})) return {};
  const LineFrameSeries& s = fr.series[0];
  const std::uint32_t C = s.colour;
  struct P {
    std::int32_t x, y;
  };
  std::vector<P> pts(fr.K);
  for (std::size_t j = 0; j < fr.K; ++j) pts[j] = {fr.x(j), fr.y(s.at(j))};
  // A NaN tension clamps to 0 (straight segments) rather than sending every
  // control point to the origin.
  const double t = std::min(1.0, std::max(0.0, spec.spline_tension)) / 6.0;

  std::string& o = fr.f.out;
  auto diff = [](std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) - static_cast<std::uint32_t>(b));
  };
  // One curve per run of present values; the control points of a run's ends
  // take the end itself as their missing neighbour.
  s.runs(fr.K, [&](std::size_t a, std::size_t e) {
    if (e - a < 2) return;
    put_hex(o, "<path fill=\"none\" stroke=\"", C);
    put_f2(o, "\" stroke-width=\"", spec.stroke_width);
    put_i(o, "\" stroke-linecap=\"round\" stroke-linejoin=\"round\" d=\"M ", pts[a].x);
    put_i(o, " ", pts[a].y);
    for (std::size_t i = a; i + 1 < e; ++i) {
      const P q0 = pts[i == a ? a : i - 1], q1 = pts[i], q2 = pts[i + 1];
      const P q3 = pts[i + 2 > e - 1 ? i + 1 : i + 2];
      put_i(o, " C ", to_px(q1.x + diff(q2.x, q0.x) * t));
      put_i(o, " ", to_px(q1.y + diff(q2.y, q0.y) * t));
      put_i(o, " ", to_px(q2.x - diff(q3.x, q1.x) * t));
      put_i(o, " ", to_px(q2.y - diff(q3.y, q1.y) * t));
      put_i(o, " ", q2.x);
      put_i(o, " ", q2.y);
    }
    o.append("\"/>");
    write_line_cards(o, fr, 0, a, e, [&](std::size_t j) { return pts[j].y; });
  });
  if (spec.show_points) {
    for (std::size_t j = 0; j < fr.K; ++j) {
      if (!s.present(j)) continue;
      const P& p = pts[j];
      put_i(o, "<circle cx=\"", p.x);
      put_i(o, "\" cy=\"", p.y);
      put_i(o, "\" r=\"", spec.marker_size);
      put_hex(o, "\" fill=\"", C);
      o.append("\" stroke=\"#fff\" stroke-width=\"1\"/>");
    }
  }
  return close_line_frame(std::move(fr), spec);
}

}  // namespace korv::plot
