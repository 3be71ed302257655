// Dimmed basic bars under the running-total line.
#include <utility>
#include <vector>

#include "platform/text/numtext.hpp"
#include "services/plot/statistical/waterfall/common/waterfall_marks.hpp"

namespace korv::plot {

using TrendPoint = std::pair<double, std::int32_t>;

// Draws the same points twice, a 4 px white line under a 2.2 px amber one, which leaves a white
// rim of 0.9 px on either side. The dots come last so that they cover the line's joints. Fewer
// than two points draw nothing at all, not even a dot.
void write_running_total_line(std::string& svg, const RealSlots& slots, const std::vector<TrendPoint>& points) {
  using text::put_i;
  if (points.size() < 2) return;
  std::string pts;
  pts.reserve(points.size() * 16);
  for (std::size_t i = 0; i < points.size(); ++i) {
    slots.put(pts, i ? " " : "", points[i].first);
    put_i(pts, ",", points[i].second);
  }
  svg.append("<polyline points=\"");
  svg.append(pts);
  svg.append("\" fill=\"none\" stroke=\"#ffffff\" stroke-width=\"4\" stroke-linecap=\"round\" "
             "stroke-linejoin=\"round\" opacity=\"0.9\"/><polyline points=\"");
  svg.append(pts);
  svg.append("\" fill=\"none\" stroke=\"#f59e0b\" stroke-width=\"2.2\" stroke-linecap=\"round\" "
             "stroke-linejoin=\"round\"/>");
  for (const TrendPoint& p : points) {
    slots.put(svg, "<circle cx=\"", p.first);
    put_i(svg, "\" cy=\"", p.second);
    svg.append("\" r=\"3.4\" fill=\"#f59e0b\" stroke=\"#fff\" stroke-width=\"1.2\"/>");
  }
}

// The step callback collects one point for each drawn bar and the closing callback turns them into
// the line, so points must live outside both, and the steps must be visited from left to right. A
// missing step adds no point; the line then runs straight from the step before it to the one
// after.
void render_waterfall_trend(std::string& out, const WaterfallSpec& spec) {
  std::vector<TrendPoint> points;
  run_vertical_frame(
      out, spec, 600,
      [&](std::string& svg, const WaterfallSteps& s, std::size_t k) {
        if (k == 0) points.reserve(s.count);
        const StepGeometry g = step_geometry(s, k);
        if (s.missing[k]) {  // no mark, the label keeps its slot
          write_step_name(svg, s, k, g.centre);
          return;
        }
        write_step_bar(svg, s, k, g, "0.55");
        if (connector_after(s, k)) write_bar_connector(svg, s, k, g, CONNECTOR_BOLD);
        write_step_name(svg, s, k, g.centre);
        if (spec.show_text && g.raw_h > 10)
          {
          // 0.55 repeats the opacity given to write_step_bar above; keep the two equal so the text
          // is placed for the bar as it is drawn.
          const ValueTextPlace at = value_text_place(g.bar_top, wrap32(std::int64_t{g.bar_top} + g.drawn_h), 3, step_colour(s, k), 0.55);
          if (value_text_free(s, g.centre, at.y, g.label_value))
            write_value_label(svg, g.centre, at.y, g.label_value, s.unit, at.fill);
        }
        // Added whether or not the bar is high enough for a value text.
        points.emplace_back(g.mid, g.y_end);
      },
      [&](std::string& svg, const WaterfallSteps& s) { write_running_total_line(svg, s.slots, points); });
}

}  // namespace korv::plot
