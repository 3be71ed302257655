// Progress Gantt rows: a translucent outlined track, an opaque fill over the
// completed fraction and the percentage beside the track (inside its end
// where the svg ends first).
#include <cmath>
#include <cstdio>
#include <string_view>

#include "platform/text/numtext.hpp"
#include "services/plot/statistical/common/axes.hpp"
#include "services/plot/statistical/common/ink.hpp"
#include "services/plot/statistical/gantt/gantt_record.hpp"
#include "services/plot/statistical/common/missing.hpp"

namespace korv::plot {

using text::put_f2;
using text::put_hex;
using text::put_i;
using text::to_px;

void render_progress_gantt(std::string& out, const GanttRender& r) {
  const auto g = build_gantt_frame(r);
  if (!g) return;
  PlotFrame p = open_gantt_page(r, *g);
  const GanttGeometry geo = gantt_geometry(p, *g);
  const std::string bar_h = text::two_decimals(geo.bar_h);
  for (std::size_t i = 0; i < g->row_count; ++i) {
    const double yc = gantt_row_centre(geo, *g, i);
    const std::int32_t s = gantt_offset(p, *g, g->starts[i]);
    const std::int64_t d = std::int64_t{gantt_offset(p, *g, g->ends[i])} - s;
    const std::int32_t w = d >= 2 ? static_cast<std::int32_t>(std::min<std::int64_t>(d, INT32_MAX)) : 2;
    const std::int32_t x0 = add32(p.left, s);
    const bool known = is_present(g->progress[i]);
    const double frac = known ? g->progress[i] : 0.0;
    const std::int32_t fill_w = to_px(std::round(w * frac));
    const std::int32_t pct = to_px(std::round(frac * 100.0));
    const std::uint32_t col = gantt_row_colour(r, *g, i);
    const double top = yc - geo.half_bar;
    // The row's name follows its marks: a small fill before the next row's
    // name would read as that name's key.
    if (!gantt_task_present(*g, i)) {
      write_gantt_row_label(p.out, *g, geo, i, p.left, to_px(yc));
      continue;
    }
    write_gantt_bar(p.out, *g, i, x0, top, w, bar_h, col);
    put_hex(p.out, "\" fill-opacity=\"0.28\" stroke=\"", col);
    p.out.append("\" stroke-width=\"1\"/>");
    if (fill_w > 0) {
      put_i(p.out, "<rect x=\"", x0);
      put_f2(p.out, "\" y=\"", top);
      put_i(p.out, "\" width=\"", fill_w);
      p.out.append("\" height=\"").append(bar_h);
      put_hex(p.out, "\" rx=\"3\" fill=\"", col);
      p.out.append("\"/>");
    }
    if (geo.bar_h > 10.0 && known) {  // an unknown progress has no percentage
      // Beside the track's end, or inside it where the svg ends first.
      char digits[24];
      const int len = std::snprintf(digits, sizeof digits, "%d%%", pct);
      const double text_w = number_text_width(std::string_view(digits, len > 0 ? std::size_t(len) : 0), 9.0);
      const std::int32_t beside = add32(add32(x0, w), 6);
      const bool inside = beside + text_w > static_cast<double>(p.width) - 1.0;
      put_i(p.out, "<text x=\"", inside ? add32(add32(x0, w), -4) : beside);
      put_i(p.out, "\" y=\"", add32(to_px(yc), 3));
      if (inside) p.out.append("\" text-anchor=\"end");
      p.out.append("\" font-family=\"Arial,sans-serif\" font-size=\"9\" fill=\"");
      // (inside, it stands on the track, or on the fill where that reaches the end)
      p.out.append(inside ? ink_on_mark(col, fill_w >= w - 4 ? 1.0 : 0.28, "#64748b") : "#64748b");
      put_i(p.out, "\">", pct);
      p.out.append("%</text>");
    }
    write_gantt_row_label(p.out, *g, geo, i, p.left, to_px(yc));
  }
  write_gantt_legend(p, *g);
  out = close_gantt_page(std::move(p));
}

}  // namespace korv::plot
