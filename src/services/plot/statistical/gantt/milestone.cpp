// Milestone Gantt rows: a task that ends where it starts is a diamond on its
// date, every other task an opaque bar.
#include <algorithm>
#include <cmath>

#include "platform/text/numtext.hpp"
#include "services/plot/statistical/gantt/gantt_record.hpp"
#include "services/plot/statistical/common/missing.hpp"

namespace korv::plot {

using text::put_f2;
using text::put_hex;

void render_milestone_gantt(std::string& out, const GanttRender& r) {
  const auto g = build_gantt_frame(r);
  if (!g) return;
  PlotFrame p = open_gantt_page(r, *g);
  const GanttGeometry geo = gantt_geometry(p, *g);
  const std::string bar_h = text::two_decimals(geo.bar_h);
  const double rad = geo.bar_h * 0.62;
  for (std::size_t i = 0; i < g->row_count; ++i) {
    const double yc = gantt_row_centre(geo, *g, i);
    const std::int32_t s = gantt_offset(p, *g, g->starts[i]);
    const std::int64_t d = std::int64_t{gantt_offset(p, *g, g->ends[i])} - s;
    const std::int32_t x0 = add32(p.left, s);
    const std::uint32_t col = gantt_row_colour(r, *g, i);
    write_gantt_row_label(p.out, *g, geo, i, p.left, text::to_px(yc));
    if (!gantt_task_present(*g, i)) continue;
    // A task shorter than a billionth of a unit is a milestone; on an axis
    // shorter than a unit, a billionth of the axis.
    if (std::fabs(g->ends[i] - g->starts[i]) < 1e-9 * std::min(1.0, g->t_span)) {
      const double cx = x0, cy = yc;
      // A milestone on the axis's last date (the plot ends 20 px before the
      // svg's edge) keeps its date and narrows to the room left to the edge.
      const double across = std::max(std::min(rad, static_cast<double>(p.width) - 1.0 - cx), 0.0);
      p.out.append("<polygon");
      write_gantt_bar_data(p.out, *g, i);
      put_f2(p.out, " points=\"", cx);
      put_f2(p.out, ",", cy - rad);
      put_f2(p.out, " ", cx + across);
      put_f2(p.out, ",", cy);
      put_f2(p.out, " ", cx);
      put_f2(p.out, ",", cy + rad);
      put_f2(p.out, " ", cx - across);
      put_f2(p.out, ",", cy);
      put_hex(p.out, "\" fill=\"", col);
      p.out.append("\" stroke=\"#fff\" stroke-width=\"1.4\"/>");
    } else {
      write_gantt_bar(p.out, *g, i, x0, yc - geo.half_bar, d >= 2 ? d : 2, bar_h, col);
      p.out.append("\"/>");
    }
  }
  write_gantt_legend(p, *g);
  out = close_gantt_page(std::move(p));
}

}  // namespace korv::plot
