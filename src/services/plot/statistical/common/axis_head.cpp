/*
 * Fills the head fields shared by several chart families from one parsed payload, resolving
 * palette and grid lines through shared helpers.
 */
#include "services/plot/statistical/common/axis_head.hpp"

#include "services/plot/chart_input/parse/chart_input.hpp"
#include "services/plot/statistical/common/thread_defaults.hpp"
#include "services/plot/utils/chart_readers.hpp"

namespace korv::plot {

void read_axis_head(AxisChartHead& head, const All& all) {
  const ChartOptions& o = all.options;
  head.title = all.title;
  head.hover = parse_hover_slots(o);
  head.palette = resolve_palette(o);
  // An absent label becomes empty, the same as one given empty.
  head.x_label = o.x_label.value_or("");
  head.y_label = o.y_label.value_or("");
  head.gridlines = resolve_gridlines(o.gridlines);
}

}  // namespace korv::plot
