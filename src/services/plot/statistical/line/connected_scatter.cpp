// Connected scatter: a translucent polyline per series with a marker on
// every point.
#include <algorithm>

#include "services/plot/statistical/line/line_frame.hpp"

namespace korv::plot {

using text::put_f2;
using text::put_hex;
using text::put_i;

// Returns an empty string when the frame cannot be opened. Within a series the circles are written
// after the line, so they cover it.
std::string render_connected_scatter_line(const LineRenderSpec& spec) {
  LineFrame fr;
  if (!open_line_frame(fr, spec, {.per_point = 140})) return {};
  // The radius is never below 5: a marker size of 3 gives 5, and 8 stays 8.
  const std::int32_t R = std::max(spec.marker_size, 5);
  std::string& o = fr.f.out;
  std::string head;
  for (std::size_t i = 0; i < fr.series.size(); ++i) {
    const LineFrameSeries& s = fr.series[i];
    // The attributes are the same for each run of a series, so they are built once and handed to
    // write_line_runs. The text begins by closing a quote left open before it and ends inside the
    // points attribute.
    head.clear();
    put_hex(head, "\" fill=\"none\" stroke=\"", s.colour);
    put_f2(head, "\" stroke-width=\"", spec.stroke_width);
    head.append("\" stroke-opacity=\"0.7\" stroke-linecap=\"round\" stroke-linejoin=\"round\" points=\"");
    write_line_runs(o, fr, i, head);
    for (std::size_t j = 0; j < fr.K; ++j) {
      if (!s.present(j)) continue;
      put_i(o, "<circle cx=\"", fr.x(j));
      put_i(o, "\" cy=\"", fr.y(s.at(j)));
      put_i(o, "\" r=\"", R);
      put_hex(o, "\" fill=\"", s.colour);
      o.append("\" stroke=\"#fff\" stroke-width=\"1.5\"/>");
    }
  }
  return close_line_frame(std::move(fr), spec);
}

}  // namespace korv::plot
