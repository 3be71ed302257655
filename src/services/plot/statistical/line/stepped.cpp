// Stepped line: the single series as a staircase in one of four shapes.
#include "services/plot/statistical/line/line_frame.hpp"

namespace korv::plot {

using text::append_int;
using text::put_f2;
using text::put_hex;
using text::put_i;

namespace {

// H is a run along x and V a run along y, in drawing order. HV keeps the old value up to the new
// x, VH changes value at the old x, HVH changes it halfway between the two x, and VHV crosses at
// the halfway y.
enum class StepShape { HV, VH, HVH, VHV };

// Words match exactly, case included; an empty or unknown word draws as HV.
StepShape step_shape_of(std::string_view w) {
  if (w == "vh") return StepShape::VH;
  if (w == "hvh") return StepShape::HVH;
  if (w == "vhv") return StepShape::VHV;
  return StepShape::HV;
}

void pt(std::string& o, std::int32_t x, std::int32_t y) {
  append_int(o, x);
  o.push_back(',');
  append_int(o, y);
}

}  // namespace

std::string render_stepped_line(const LineRenderSpec& spec) {
  LineFrame fr;
  if (!open_line_frame(fr, spec, {.force_single = true, .per_point = 130})) return {};
  const LineFrameSeries& s = fr.series[0];
  const StepShape shape = step_shape_of(spec.step_shape);
  std::string& o = fr.f.out;
  // A staircase per run of present values: a missing value breaks it.
  s.runs(fr.K, [&](std::size_t start, std::size_t end) {
    // A run of one point gets neither line nor cards, so only its marker shows it, and that needs
    // show_points.
    if (end - start < 2) return;
    put_hex(o, "<polyline fill=\"none\" stroke=\"", s.colour);
    put_f2(o, "\" stroke-width=\"", spec.stroke_width);
    o.append("\" stroke-linecap=\"round\" stroke-linejoin=\"miter\" points=\"");
    // px, py hold the last data point written, not the last corner, so every step is worked out
    // from point to point.
    std::int32_t px = fr.x(start), py = fr.y(s.at(start));
    pt(o, px, py);
    for (std::size_t i = start + 1; i < end; ++i) {
      const std::int32_t x = fr.x(i), y = fr.y(s.at(i));
      o.push_back(' ');
      switch (shape) {
        case StepShape::VH:
          pt(o, px, y);
          break;
        case StepShape::HVH: {
          // From 10,40 to 30,20 the corners are 20,40 and 20,20, then the shared code below adds
          // 30,20. The halving is whole-number, so 10 and 31 meet at 20.
          const std::int32_t xm = add32(px, x) / 2;
          pt(o, xm, py);
          o.push_back(' ');
          pt(o, xm, y);
          break;
        }
        case StepShape::VHV: {
          const std::int32_t ym = add32(py, y) / 2;
          pt(o, px, ym);
          o.push_back(' ');
          pt(o, x, ym);
          break;
        }
        case StepShape::HV:
          pt(o, x, py);
          break;
      }
      // Each case ends without a space, so this one parts its last corner from the data point.
      o.push_back(' ');
      pt(o, x, y);
      px = x;
      py = y;
    }
    o.append("\"/>");
    // a staircase holds more corners than points: its points' cards lie on
    // a line of their own
    write_line_cards(o, fr, 0, start, end, [&](std::size_t j) { return fr.y(s.at(j)); });
  });
  // Written after all the staircases, so the markers paint over the lines.
  if (spec.show_points) {
    for (std::size_t i = 0; i < fr.K; ++i) {
      if (!s.present(i)) continue;
      put_i(o, "<circle cx=\"", fr.x(i));
      put_i(o, "\" cy=\"", fr.y(s.at(i)));
      put_i(o, "\" r=\"", spec.marker_size);
      put_hex(o, "\" fill=\"", s.colour);
      o.append("\" stroke=\"#fff\" stroke-width=\"1\"/>");
    }
  }
  return close_line_frame(std::move(fr), spec, false);
}

}  // namespace korv::plot
