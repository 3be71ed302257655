// Rising, falling and total bars joined by level dashed connectors.
#include "platform/text/numtext.hpp"
#include "services/plot/statistical/waterfall/common/waterfall_marks.hpp"

namespace korv::plot {

void render_waterfall_basic(std::string& out, const WaterfallSpec& spec) {
  run_vertical_frame(
      out, spec, 480,
      [&](std::string& svg, const WaterfallSteps& s, std::size_t k) {
        const StepGeometry g = step_geometry(s, k);
        if (s.missing[k]) {  // no mark, the label keeps its slot
          write_step_name(svg, s, k, g.centre);
          return;
        }
        // The row in one room: bar, connector, category and value texts.
        text::Room w(svg, kStepBarMost + 3 + 6 * s.labels[k].size() + kConnectorMost + CONNECTOR_BOLD.size() +
                              kCategoryLabelMost + kValueLabelMost);
        char* p = raw_step_bar(w.p, s, k, g, "0.9");
        if (connector_after(s, k)) p = raw_bar_connector(p, s, k, g, CONNECTOR_BOLD);
        p = raw_step_name(p, s, k, g.centre);
        if (spec.show_text && g.raw_h > 10) {
          const ValueTextPlace at = value_text_place(g.bar_top, wrap32(std::int64_t{g.bar_top} + g.drawn_h), 3, step_colour(s, k), 0.9);
          if (value_text_free(s, g.centre, at.y, g.label_value))
            p = raw_value_label(p, g.centre, at.y, g.label_value, s.unit, at.fill);
        }
        w.p = p;
      },
      [](std::string&, const WaterfallSteps&) {});
}

}  // namespace korv::plot
