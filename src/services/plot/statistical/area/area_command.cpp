// The `build_area_chart` command: labels, named series and tooltips from the
// payload, thinned by the point limit, drawn with the variant's style.
#include <string>
#include <string_view>

#include "services/registry/call_registry.hpp"
#include "services/registry/page_thinning.hpp"
#include "services/plot/chart_input/parse/chart_input.hpp"
#include "services/plot/statistical/area/area_record.hpp"
#include "services/plot/statistical/common/chart_command.hpp"
#include "services/plot/statistical/common/thread_defaults.hpp"
#include "services/plot/statistical/multiline/named_series.hpp"
#include "services/plot/utils/chart_readers.hpp"
#include "services/plot/utils/finish.hpp"

namespace korv::plot {
namespace {

void build_into(std::string_view json, std::string& out) {
  All all = parse_chart_input(json);
  const ChartOptions& o = all.options;
  // A lone `values` list is the one series.
  if (!all.data.series && all.data.values) {
    // The optional is empty here, so it needs a value before the push. When both lists are given,
    // `series` wins and `values` is left alone.
    all.data.series.emplace();
    all.data.series->push_back(std::move(*all.data.values));
  }
  const SeriesGrid grid = take_series_grid(all);

  // A given variant outranks the `stacked` flag, even when its word is unknown: variant "foo" with
  // stacked true resolves to basic, not stacked.
  const std::string_view word =
      o.variant ? std::string_view(*o.variant) : (o.stacked.value_or(false) ? "stacked" : "basic");
  const AreaStyle style = area_style(resolve_area_variant(word));
  const std::vector<std::uint32_t> palette = resolve_palette(o);
  // These strings, like the palette and grid, are named locals because the spec only holds views
  // and spans of them; they must outlive the render_area call below.
  const std::string x_label = o.x_label.value_or(""), y_label = o.y_label.value_or("");
  const std::string sort = o.sort_order.value_or("none");

  AreaRenderSpec spec;
  spec.title = all.title;
  spec.x_label = x_label;
  spec.y_label = y_label;
  spec.sort_order = sort;
  spec.hover = grid.hover;
  spec.labels = grid.labels;
  spec.series = grid.series;
  spec.palette = palette;
  spec.width = o.width.value_or(1100);
  spec.height = o.height.value_or(480);
  spec.grid = resolve_gridlines(o.gridlines);
  // The renderer gives an empty text for fewer than two labels or no series, and that too passes
  // through finish_chart_page.
  append_page(out, finish_chart_page(
      render_area(spec, style.stack_mode, style.curve_mode, style.gradient_fill, style.dark_outline,
                  style.opacity_override),
      o));
}

}  // namespace

void build_area_chart(std::string_view json, std::string& out) {
  run_chart_command("area", [&] { build_into(json, out); });
}

}  // namespace korv::plot

// The three forms match what render_area does past its allowance: stacked series fold into a sum,
// overlaid ones are sampled, and points are decimated by pixel column.
KORV_REGISTER_CALL(build_area_chart, ::korv::plot::build_area_chart)
KORV_THINNING(build_area_chart, ::korv::kFoldForm | ::korv::kSampleForm | ::korv::kDecimateForm)
