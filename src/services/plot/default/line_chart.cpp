// The default line chart: a registry handler over the default line renderer.
// It draws every point given (`max_points` is the family builders' concern)
// but on a page past its budget, where it draws each pixel column's.
#include "services/plot/default/line_chart.hpp"

#include <string>
#include <string_view>

#include "services/registry/call_registry.hpp"
#include "services/registry/page_thinning.hpp"
#include "services/plot/chart_input/parse/chart_input.hpp"
#include "services/plot/default/line.hpp"
#include "services/plot/statistical/common/thread_defaults.hpp"
#include "services/plot/utils/chart_readers.hpp"
#include "services/plot/utils/finish.hpp"
#include "services/plot/statistical/common/chart_command.hpp"

namespace korv::plot {

void build_line_chart(std::string_view json, std::string& out) { build_line_chart_at(json, {}, out); }

void build_line_chart_at(std::string_view json, std::span<const double> positions, std::string& out) {
  const All all = parse_chart_input(json);
  const ChartOptions& opt = all.options;
  static const std::vector<std::string> no_texts;
  static const std::vector<double> no_values;
  const std::vector<HoverSlot> hover = parse_hover_slots(opt);
  std::string page = render_default_line(
      all.title, all.data.labels ? *all.data.labels : no_texts, all.data.values ? *all.data.values : no_values,
      opt.width.value_or(900), opt.height.value_or(480), hover, opt.color_hex.value_or(0), opt.x_label.value_or(""),
      opt.y_label.value_or(""), resolve_gridlines(opt.gridlines), opt.show_points.value_or(true),
      opt.sort_order.value_or("none"), positions);
  append_page(out, finish_chart_page(std::move(page), opt));
}

}  // namespace korv::plot

KORV_REGISTER_CALL(build_line_chart, ::korv::plot::build_line_chart)
KORV_THINNING(build_line_chart, ::korv::kDecimateForm)
