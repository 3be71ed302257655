// Filled line: each series as a translucent area down to the zero row, or
// with stack_fill resting on the tops of the series drawn before it. When
// stacking, the value range covers the running sums so the stack stays in
// the plot.
#include <algorithm>

#include "platform/diag.hpp"
#include "services/plot/statistical/common/running_stack.hpp"
#include "services/plot/statistical/line/line_frame.hpp"

namespace korv::plot {

using text::append_int;
using text::put_f2;
using text::put_hex;
using text::put_i;
using text::to_px;

std::string render_filled_line(const LineRenderSpec& spec) {
  LineFrame fr;
  if (!open_line_frame(fr, spec, {.per_point = 120, .stacked_range = spec.stack_fill})) return {};
  const bool stack = spec.stack_fill && fr.stack_fits;
  if (spec.stack_fill && !stack)
    diag::write_line("korvanth: line filled: the stacked fills sum past 1.8e308, the largest number a chart can "
                     "hold; each is drawn down to 0 instead\n");
  const std::int32_t b = add32(fr.T, to_px(fr.PH * (1.0 - fr.part(0.0))));
  const std::int32_t p = to_px(std::min(1.0, std::max(0.0, spec.fill_opacity)) * 100.0);
  std::vector<std::int32_t> base(fr.K, b), tops(fr.K, 0);
  // Each point's fills stand on its running sum, each edge the row of the
  // sum reached there: a fill rounded on its own and stacked on the rounded
  // one drew a stack of many series a pixel a series short.
  std::vector<RunningStack> sums(stack ? fr.K : 0, RunningStack(b, RunningStack::Sides::one));
  const auto row = [&](double sum) { return static_cast<double>(fr.y(sum)); };
  std::string& o = fr.f.out;
  for (std::size_t si = 0; si < fr.series.size(); ++si) {
    const LineFrameSeries& s = fr.series[si];
    for (std::size_t j = 0; j < fr.K; ++j) {
      // A missing number adds nothing to the stack and breaks the area.
      const double v = present_or(s.at(j), 0.0);
      tops[j] = stack ? to_px(sums[j].add(v, row).to) : fr.y(v);
    }
    s.runs(fr.K, [&](std::size_t a, std::size_t e) {
      if (e - a < 2) return;
      put_hex(o, "<path fill=\"", s.colour);
      put_f2(o, "\" fill-opacity=\"", p / 100.0);
      put_i(o, "\" stroke=\"none\" d=\"M ", fr.x(a));
      put_i(o, " ", stack ? base[a] : b);
      for (std::size_t j = a; j < e; ++j) {
        put_i(o, " L ", fr.x(j));
        put_i(o, " ", tops[j]);
      }
      for (std::size_t j = e; j-- > a;) {
        put_i(o, " L ", fr.x(j));
        put_i(o, " ", stack ? base[j] : b);
      }
      o.append(" Z\"/>");
      open_card_line(o, fr, si, a, e);
      put_hex(o, "\" fill=\"none\" stroke=\"", s.colour);
      put_f2(o, "\" stroke-width=\"", spec.stroke_width);
      o.append("\" stroke-linecap=\"round\" stroke-linejoin=\"round\" points=\"");
      for (std::size_t j = a; j < e; ++j) {
        if (j != a) o.push_back(' ');
        append_int(o, fr.x(j));
        o.push_back(',');
        append_int(o, tops[j]);
      }
      o.append("\"/>");
    });
    base.swap(tops);
  }
  return close_line_frame(std::move(fr), spec);
}

}  // namespace korv::plot
