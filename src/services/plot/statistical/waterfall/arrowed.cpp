// Slightly lighter bars, each with a small arrow the way its row moves the
// running total.
#include <algorithm>

#include "platform/text/numtext.hpp"
#include "services/plot/statistical/waterfall/common/waterfall_marks.hpp"

namespace korv::plot {

void write_step_arrow(std::string& svg, const RealSlots& slots, double centre, std::int32_t bar_top,
                      std::int32_t drawn_h, double bar_w, bool rising, std::uint32_t rgb) {
  using text::put_i;
  const std::int32_t base = rising ? bar_top : wrap32(std::int64_t{bar_top} + drawn_h);
  const std::int32_t tip = wrap32(std::int64_t{base} + (rising ? -8 : 8));
  // 4 px each side at least, yet no wider than the bar where bars are
  // narrower than pixels (it would cover its neighbours' arrows)
  const double half = slots.whole() ? std::max(slots.at(bar_w / 2), 4.0) : bar_w / 2;
  slots.put(svg, "<polygon points=\"", centre);
  put_i(svg, ",", tip);
  slots.put(svg, " ", centre - half);
  put_i(svg, ",", base);
  slots.put(svg, " ", centre + half);
  put_i(svg, ",", base);
  text::put_hex(svg, "\" fill=\"", rgb);
  svg.append("\"/>");
}

void render_waterfall_arrowed(std::string& out, const WaterfallSpec& spec) {
  run_vertical_frame(
      out, spec, 560,
      [&](std::string& svg, const WaterfallSteps& s, std::size_t k) {
        const StepGeometry g = step_geometry(s, k);
        if (s.missing[k]) {  // no mark, the label keeps its slot
          write_step_name(svg, s, k, g.centre);
          return;
        }
        write_step_bar(svg, s, k, g, "0.88");
        const bool rising = !s.is_total[k] && s.values[k] >= 0.0;
        write_step_arrow(svg, s.slots, g.mid, g.bar_top, g.drawn_h, s.bar_w, rising, step_colour(s, k));
        if (connector_after(s, k)) write_bar_connector(svg, s, k, g, CONNECTOR_THIN);
        write_step_name(svg, s, k, g.centre);
        if (spec.show_text && g.raw_h > 10) {
          const ValueTextPlace at = value_text_place(g.bar_top, wrap32(std::int64_t{g.bar_top} + g.drawn_h), 14, step_colour(s, k), 0.88);
          if (value_text_free(s, g.centre, at.y, g.label_value))
            write_value_label(svg, g.centre, at.y, g.label_value, s.unit, at.fill);
        }
      },
      [](std::string&, const WaterfallSteps&) {});
}

}  // namespace korv::plot
