// Basic bars with each ordinary row's change in percent of the running
// total before it.
#include <cmath>

#include "platform/text/numtext.hpp"
#include "services/plot/statistical/common/ink.hpp"
#include "services/plot/statistical/waterfall/common/waterfall_marks.hpp"

namespace korv::plot {

void render_waterfall_delta(std::string& out, const WaterfallSpec& spec) {
  using text::put_i;
  std::string percent;  // one row's change, measured before it is written
  run_vertical_frame(
      out, spec, 660,
      [&](std::string& svg, const WaterfallSteps& s, std::size_t k) {
        const StepGeometry g = step_geometry(s, k);
        if (s.missing[k]) {  // no mark, the label keeps its slot
          write_step_name(svg, s, k, g.centre);
          return;
        }
        write_step_bar(svg, s, k, g, "0.9");
        if (connector_after(s, k)) write_bar_connector(svg, s, k, g, CONNECTOR_THIN);
        write_step_name(svg, s, k, g.centre);
        if (!spec.show_text) return;
        if (g.raw_h > 10) {
          const ValueTextPlace at = value_text_place(g.bar_top, wrap32(std::int64_t{g.bar_top} + g.drawn_h), 16, step_colour(s, k), 0.9);
          if (value_text_free(s, g.centre, at.y, g.label_value))
            write_value_label(svg, g.centre, at.y, g.label_value, s.unit, at.fill);
        }
        if (k == 0 || s.is_total[k]) return;
        const double base = std::fabs(s.ends[k - 1]);
        if (!(base > 0.0)) return;  // a change from a total of 0 has no percent
        const double change = std::ldexp(s.values[k], -s.unit) / base * 100.0;
        const bool rise = change >= 0.0;
        percent.assign(rise ? "\u2191 +" : "\u2193 ");
        const std::size_t number = percent.size();
        append_quotient_label(percent, std::fabs(change), std::fabs(std::ldexp(s.values[k], -s.unit)), base, 100.0);
        percent.push_back('%');
        const std::int32_t y = wrap32(std::int64_t{g.bar_top} - 4);
        if (!text_free(s, g.centre, y, percent, true)) return;
        put_i(svg, "<text class=\"zk-val\" x=\"", g.centre);
        put_i(svg, "\" y=\"", y);
        svg.append("\" text-anchor=\"middle\" font-family=\"Arial,sans-serif\"");
        append_value_font(svg, kValueShownPx);
        svg.append(" fill=\"");
        // the direction's colour where it reads on the page, else that colour moved toward the ink rule's
        text::append_hex_rgb(svg, hued_ink_on_page(rise ? 0x10b981 : 0xdc2626));
        svg.append(rise ? "\">&#8593; +" : "\">&#8595; ");
        svg.append(std::string_view(percent).substr(number, percent.size() - 1 - number));
        svg.append("%</text>");
      },
      [](std::string&, const WaterfallSteps&) {});
}

}  // namespace korv::plot
