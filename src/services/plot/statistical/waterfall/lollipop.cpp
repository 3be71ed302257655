// A stem from the start level to the end level with a round head on it.
#include <algorithm>

#include "platform/text/numtext.hpp"
#include "services/plot/statistical/waterfall/common/waterfall_marks.hpp"

namespace korv::plot {

namespace {
std::int32_t slot_centre(const WaterfallSteps& s, std::size_t k) noexcept {
  return wrap32(std::int64_t{s.left} + std::int64_t{s.slot_w} * static_cast<std::int64_t>(k) + s.slot_w / 2);
}
}  // namespace

void render_waterfall_lollipop(std::string& out, const WaterfallSpec& spec) {
  using text::put_i;
  run_vertical_frame(
      out, spec, 780,
      [&](std::string& svg, const WaterfallSteps& s, std::size_t k) {
        const StepGeometry g = step_geometry(s, k);
        const std::int32_t cx = slot_centre(s, k);
        if (s.missing[k]) {  // no mark, the label keeps its slot
          write_step_name(svg, s, k, cx);
          return;
        }
        const std::uint32_t rgb = step_colour(s, k);
        svg.append("<line");
        write_step_hover_attrs(svg, s, k);
        put_i(svg, " x1=\"", cx);
        put_i(svg, "\" y1=\"", g.y_start);
        put_i(svg, "\" x2=\"", cx);
        put_i(svg, "\" y2=\"", g.y_end);
        text::put_hex(svg, "\" stroke=\"", rgb);
        svg.append("\" stroke-width=\"3\" stroke-linecap=\"round\"/>");
        put_i(svg, "<circle cx=\"", cx);
        put_i(svg, "\" cy=\"", g.y_end);
        text::put_hex(svg, "\" r=\"6\" fill=\"", rgb);
        svg.append("\" stroke=\"#fff\" stroke-width=\"1.5\"/>");
        if (connector_after(s, k)) {
          put_i(svg, "<line x1=\"", cx);
          put_i(svg, "\" y1=\"", g.y_end);
          put_i(svg, "\" x2=\"", slot_centre(s, k + 1));
          put_i(svg, "\" y2=\"", g.y_end);
          svg.append(CONNECTOR_THIN);
        }
        write_step_name(svg, s, k, cx);
        if (spec.show_text) {
          // The head (r 6) lies on the stem's end; a text moved under the
          // mark stands clear of it.
          const std::int32_t low = wrap32(std::int64_t{std::max(g.y_start, g.y_end)} + 6);
          const ValueTextPlace at = value_text_place(std::min(g.y_start, g.y_end), low, 10, rgb, 1.0, false);
          if (value_text_free(s, cx, at.y, g.label_value))
            write_value_label(svg, cx, at.y, g.label_value, s.unit, at.fill);
        }
      },
      [](std::string&, const WaterfallSteps&) {});
}

}  // namespace korv::plot
