// Rising, falling and total bars joined by level dashed connectors.
#include "platform/text/numtext.hpp"
#include "services/plot/statistical/waterfall/common/waterfall_marks.hpp"

namespace korv::plot {

void render_waterfall_basic(std::string& out, const WaterfallSpec& spec) {
  run_vertical_frame(
      out, spec, 360,
      [&](std::string& svg, const WaterfallSteps& s, std::size_t k) {
        const StepGeometry g = step_geometry(s, k);
        if (s.missing[k]) {  // no mark, the label keeps its slot
          write_category_label(svg, g.centre, category_label_y(s), s.labels[k]);
          return;
        }
        write_step_bar(svg, s, k, g, "0.9");
        if (connector_after(s, k)) write_bar_connector(svg, s, k, g, CONNECTOR_BOLD);
        write_category_label(svg, g.centre, category_label_y(s), s.labels[k]);
        if (spec.show_text && g.raw_h > 10) write_value_label(svg, g.centre, wrap32(std::int64_t{g.bar_top} - 3), g.label_value);
      },
      [](std::string&, const WaterfallSteps&) {});
}

}  // namespace korv::plot
