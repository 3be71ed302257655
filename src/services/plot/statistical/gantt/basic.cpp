// Plain Gantt bars: one opaque rounded bar per task from start to end.
#include "platform/text/numtext.hpp"
#include "services/plot/statistical/gantt/gantt_record.hpp"
#include "services/plot/statistical/common/missing.hpp"

namespace korv::plot {


// Returns with out unchanged when there are no rows. The name is written before the presence
// check, so a task without a usable start or end keeps its label.
void render_basic_gantt(std::string& out, const GanttRender& r) {
  const auto g = build_gantt_frame(r);
  if (!g) return;
  PlotFrame p = open_gantt_page(r, *g);
  const GanttGeometry geo = gantt_geometry(p, *g);
  const std::string bar_h = text::two_decimals(geo.bar_h);
  for (std::size_t i = 0; i < g->row_count; ++i) {
    const double yc = gantt_row_centre(geo, *g, i);
    const std::int32_t s = gantt_offset(p, *g, g->starts[i]);
    // Subtracted in 64 bits, since two 32-bit offsets can differ by more than 32 bits hold.
    const std::int64_t w = std::int64_t{gantt_offset(p, *g, g->ends[i])} - s;
    write_gantt_row_label(p.out, *g, geo, i, p.left, text::to_px(yc));
    if (!gantt_task_present(*g, i)) continue;
    // Offsets 100 and 101 give 1, drawn as 2; a negative width also becomes 2.
    write_gantt_bar(p.out, *g, i, add32(p.left, s), yc - geo.half_bar, w >= 3 ? w : 2, bar_h,
                    gantt_row_colour(r, *g, i));
    p.out.append("\"/>");
  }
  write_gantt_legend(p, *g);
  out = close_gantt_page(std::move(p));
}

}  // namespace korv::plot
