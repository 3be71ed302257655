// Full-width touching columns, separated only by their white stroke.
#include <algorithm>

#include "platform/text/numtext.hpp"
#include "services/plot/statistical/waterfall/common/waterfall_marks.hpp"

namespace korv::plot {

void render_waterfall_stepped(std::string& out, const WaterfallSpec& spec) {
  using text::put_i;
  run_vertical_frame(
      out, spec, 400,
      [&](std::string& svg, const WaterfallSteps& s, std::size_t k) {
        const StepGeometry g = step_geometry(s, k);
        // Columns touch, each to where the next begins; one of a slot under
        // 3 px keeps 2 while slots hold whole pixels.
        const double x = s.slots.edge(k);
        const double w = s.slots.whole() ? std::max(s.slots.edge(k + 1) - x, 2.0) : s.slots.size;
        const std::int32_t mid = text::to_px(x + s.slots.at(w / 2));
        if (s.missing[k]) {  // no mark, the label keeps its slot
          write_step_name(svg, s, k, mid);
          return;
        }
        svg.append("<rect");
        write_step_hover_attrs(svg, s, k);
        s.slots.put(svg, " x=\"", x);
        put_i(svg, "\" y=\"", g.bar_top);
        s.slots.put(svg, "\" width=\"", w);
        put_i(svg, "\" height=\"", g.drawn_h);
        text::put_hex(svg, "\" fill=\"", step_colour(s, k));
        svg.append("\" stroke=\"#fff\" stroke-width=\"1\" opacity=\"0.92\"/>");
        write_step_name(svg, s, k, mid);
        // Columns touch: a value text wider than its column would lie on
        // its neighbours, so it is left to the card.
        if (spec.show_text && g.raw_h > 10 && value_text_width(s, g.label_value) <= w) {
          const ValueTextPlace at = value_text_place(g.bar_top, wrap32(std::int64_t{g.bar_top} + g.drawn_h), 3, step_colour(s, k), 0.92);
          if (value_text_free(s, mid, at.y, g.label_value))
            write_value_label(svg, mid, at.y, g.label_value, s.unit, at.fill);
        }
      },
      [](std::string&, const WaterfallSteps&) {});
}

}  // namespace korv::plot
