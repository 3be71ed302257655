// A stem from the start level to the end level with a round head on it.
#include <algorithm>

#include "platform/text/numtext.hpp"
#include "services/plot/statistical/waterfall/common/waterfall_marks.hpp"

namespace korv::plot {

void render_waterfall_lollipop(std::string& out, const WaterfallSpec& spec) {
  using text::put_i;
  run_vertical_frame(
      out, spec, 780,
      [&](std::string& svg, const WaterfallSteps& s, std::size_t k) {
        const StepGeometry g = step_geometry(s, k);
        const double cx = slot_mid(s, k);
        const std::int32_t at = text::to_px(cx);
        if (s.missing[k]) {  // no mark, the label keeps its slot
          write_step_name(svg, s, k, at);
          return;
        }
        const std::uint32_t rgb = step_colour(s, k);
        svg.append("<line");
        write_step_hover_attrs(svg, s, k);
        s.slots.put(svg, " x1=\"", cx);
        put_i(svg, "\" y1=\"", g.y_start);
        s.slots.put(svg, "\" x2=\"", cx);
        put_i(svg, "\" y2=\"", g.y_end);
        text::put_hex(svg, "\" stroke=\"", rgb);
        svg.append("\" stroke-width=\"3\" stroke-linecap=\"round\"/>");
        s.slots.put(svg, "<circle cx=\"", cx);
        put_i(svg, "\" cy=\"", g.y_end);
        text::put_hex(svg, "\" r=\"6\" fill=\"", rgb);
        svg.append("\" stroke=\"#fff\" stroke-width=\"1.5\"/>");
        if (connector_after(s, k)) {
          s.slots.put(svg, "<line x1=\"", cx);
          put_i(svg, "\" y1=\"", g.y_end);
          s.slots.put(svg, "\" x2=\"", slot_mid(s, k + 1));
          put_i(svg, "\" y2=\"", g.y_end);
          svg.append(CONNECTOR_THIN);
        }
        write_step_name(svg, s, k, at);
        if (spec.show_text) {
          // The head (r 6) lies on the stem's end; a text moved under the
          // mark stands clear of it.
          const std::int32_t low = wrap32(std::int64_t{std::max(g.y_start, g.y_end)} + 6);
          const ValueTextPlace place = value_text_place(std::min(g.y_start, g.y_end), low, 10, rgb, 1.0, false);
          if (value_text_free(s, at, place.y, g.label_value))
            write_value_label(svg, at, place.y, g.label_value, s.unit, place.fill);
        }
      },
      [](std::string&, const WaterfallSteps&) {});
}

}  // namespace korv::plot
