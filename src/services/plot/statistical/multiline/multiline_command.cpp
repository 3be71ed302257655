// The `build_multiline_chart` command: series and their names from the
// payload, thinned by the point limit, drawn by the multi-line renderer.
#include <string>
#include <string_view>

#include "services/registry/call_registry.hpp"
#include "services/registry/page_thinning.hpp"
#include "services/plot/chart_input/parse/chart_input.hpp"
#include "services/plot/statistical/common/chart_command.hpp"
#include "services/plot/statistical/common/thread_defaults.hpp"
#include "services/plot/statistical/multiline/multiline_record.hpp"
#include "services/plot/statistical/multiline/named_series.hpp"
#include "services/plot/utils/chart_readers.hpp"
#include "services/plot/utils/finish.hpp"

namespace korv::plot {
namespace {

// Every local here has to outlive the render call, because the spec holds views and spans into
// them and owns no text or numbers itself.
void build_into(std::string_view json, std::string& out) {
  All all = parse_chart_input(json);
  const ChartOptions& o = all.options;
  // Moves the labels and series values out of all.data, so read them from grid afterwards; the
  // title and options stay usable in all.
  const SeriesGrid grid = take_series_grid(all);
  const std::vector<std::uint32_t> palette = resolve_palette(o);

  MultiLineSpec spec;
  spec.title = all.title;
  // value_or returns a temporary string, so assigning it straight to the spec's string_view would
  // leave the view dangling. These named copies keep the text alive.
  const std::string x_label = o.x_label.value_or(""), y_label = o.y_label.value_or("");
  const std::string sort = o.sort_order.value_or("none");
  spec.x_label = x_label;
  spec.y_label = y_label;
  spec.sort_mode = sort;
  spec.hover = grid.hover;
  spec.labels = grid.labels;
  spec.series = grid.series;
  spec.palette = palette;
  spec.width = o.width.value_or(1100);
  spec.height = o.height.value_or(480);
  spec.gridlines = resolve_gridlines(o.gridlines);
  spec.show_points = o.show_points.value_or(true);
  append_page(out, finish_chart_page(render_multiline(spec), o));
}

}  // namespace

void build_multiline_chart(std::string_view json, std::string& out) {
  run_chart_command("multi-line", [&] { build_into(json, out); });
}

}  // namespace korv::plot

// The names are fully qualified because this stands at global scope. The two thinning forms match
// what the renderer reports: points decimated, series sampled.
KORV_REGISTER_CALL(build_multiline_chart, ::korv::plot::build_multiline_chart)
KORV_THINNING(build_multiline_chart, ::korv::kDecimateForm | ::korv::kSampleForm)
