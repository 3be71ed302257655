// Gapped line: one polyline per run of finite numbers, broken also where a
// step exceeds the gap threshold. Runs stop at the last x label, so that no
// line runs on past the right edge of the plot.
#include <algorithm>
#include <cmath>

#include "services/plot/statistical/line/line_frame.hpp"

namespace korv::plot {

using text::append_int;
using text::put_f2;
using text::put_hex;
using text::put_i;

std::string render_gapped_line(const LineRenderSpec& spec) {
  LineFrame fr;
  if (!open_line_frame(fr, spec, {.per_point = 140, .break_step = spec.gap_threshold})) return {};
  const double th = spec.gap_threshold;
  const bool limited = std::isfinite(th);
  std::string& o = fr.f.out;
  struct Seg {
    std::size_t start, end;
  };
  std::vector<Seg> segs;
  for (std::size_t i = 0; i < fr.series.size(); ++i) {
    const LineFrameSeries& s = fr.series[i];
    const std::size_t len = std::min(s.values.size(), fr.K);
    const std::span<const double> v = s.values;
    segs.clear();
    std::size_t k = 0;
    while (k < len) {
      if (is_missing(v[k])) {
        ++k;
        continue;
      }
      std::size_t e = k + 1;
      // (a step is the whole's between neighbours only: drawn points that
      // stand apart in it are joined, their breaks drawn where they lie)
      while (e < len && is_present(v[e]) && (!limited || !fr.adjacent(e) || std::fabs(v[e] - v[e - 1]) <= th)) ++e;
      if (e - k >= 2) segs.push_back({k, e});
      k = e;
    }
    for (const Seg& g : segs) {
      open_card_line(o, fr, i, g.start, g.end);
      put_hex(o, "\" fill=\"none\" stroke=\"", s.colour);
      put_f2(o, "\" stroke-width=\"", spec.stroke_width);
      o.append("\" stroke-linecap=\"round\" stroke-linejoin=\"round\" points=\"");
      for (std::size_t j = g.start; j < g.end; ++j) {
        if (j != g.start) o.push_back(' ');
        append_int(o, fr.x(j));
        o.push_back(',');
        append_int(o, fr.y(v[j]));
      }
      o.append("\"/>");
    }
    if (!spec.show_points) continue;
    for (std::size_t j = 0; j < len; ++j) {
      if (is_missing(v[j])) continue;
      put_i(o, "<circle cx=\"", fr.x(j));
      put_i(o, "\" cy=\"", fr.y(v[j]));
      put_i(o, "\" r=\"", spec.marker_size);
      put_hex(o, "\" fill=\"", s.colour);
      o.append("\" stroke=\"#fff\" stroke-width=\"1\"/>");
    }
  }
  return close_line_frame(std::move(fr), spec);
}

}  // namespace korv::plot
