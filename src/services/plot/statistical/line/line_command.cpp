// The `build_line` command: prepares labels, values, named series, tooltips
// and palette, thins them by the point limit, sends one long plain series to
// the canvas layer and otherwise draws the chosen variant.
#include <string>
#include <string_view>

#include "services/registry/call_registry.hpp"
#include "services/registry/page_thinning.hpp"
#include "services/plot/canvas_points/canvas_points.hpp"
#include "services/plot/chart_input/parse/chart_input.hpp"
#include "services/plot/default/decimate.hpp"
#include "services/plot/default/line.hpp"
#include "services/plot/statistical/common/legend.hpp"
#include "services/plot/statistical/common/chart_command.hpp"
#include "services/plot/statistical/common/hover_grid.hpp"
#include "services/plot/statistical/common/list_lengths.hpp"
#include "services/plot/statistical/common/thread_defaults.hpp"
#include "services/plot/statistical/line/line_record.hpp"
#include "services/plot/statistical/multiline/multiline_record.hpp"
#include "services/plot/utils/chart_readers.hpp"
#include "services/plot/utils/finish.hpp"
#include "services/registry/build_facts.hpp"

namespace korv::plot {

// Turns one filled record into a finished page string by handing it to the renderer of its
// variant. LINE_BASIC leaves the switch and falls to the default renderer at the end, and so would
// a value that has no case of its own.
std::string render_line(const LineRenderSpec& spec) {
  switch (spec.variant) {
    // The multi-line renderer takes its own record, so only the fields assigned here reach it;
    // options such as legend_position, marker_size and stroke_width are not carried over.
    case LINE_MULTI: {
      MultiLineSpec m;
      m.title = spec.title;
      m.x_label = spec.x_label;
      m.y_label = spec.y_label;
      m.sort_mode = spec.sort_order;
      m.hover = spec.hover;
      m.labels = spec.x_labels;
      m.series = spec.series;
      m.palette = spec.palette;
      m.width = spec.width;
      m.height = spec.height;
      m.gridlines = spec.gridlines;
      m.show_points = spec.show_points;
      return render_multiline(m);
    }
    case LINE_STEPPED: return render_stepped_line(spec);
    case LINE_SPLINE: return render_spline_line(spec);
    case LINE_FILLED: return render_filled_line(spec);
    case LINE_SPARKLINE: return render_sparkline(spec);
    case LINE_DASHED: return render_dashed_line(spec);
    case LINE_CONNECTED_SCATTER: return render_connected_scatter_line(spec);
    case LINE_GAPPED: return render_gapped_line(spec);
    case LINE_BAND: return render_band_line(spec);
    case LINE_BASIC: break;
  }
  // The record holds the slots as a span, so they are copied into a vector for this renderer. A
  // color_hex of 0 counts as no colour given and draws 0x636efa.
  const std::vector<HoverSlot> hover(spec.hover.begin(), spec.hover.end());
  return render_default_line(spec.title, spec.labels, spec.values, spec.width, spec.height, hover,
                             spec.color_hex != 0 ? spec.color_hex : 0x636efa, spec.x_label, spec.y_label,
                             spec.gridlines, spec.show_points, spec.sort_order);
}

namespace {

// Owns every list of the call. The lists are moved out of the parsed input, thinned in step, then
// lent to the renderer as views, so they must stay in place until the page is appended to `out`.
void build_into(std::string_view json, std::string& out) {
  All all = parse_chart_input(json);
  const ChartOptions& o = all.options;
  const LineVariant variant = resolve_line_variant(o.variant ? std::string_view(*o.variant) : "basic");

  std::vector<std::string> x_labels = all.data.x_labels ? std::move(*all.data.x_labels) : std::vector<std::string>{};
  // The fallback copies x_labels instead of moving it, because both lists are read later:
  // renderers of several series take x_labels, those of a single list take labels.
  std::vector<std::string> labels = all.data.labels ? std::move(*all.data.labels) : x_labels;
  std::vector<double> values = all.data.values ? std::move(*all.data.values) : std::vector<double>{};
  std::vector<HoverSlot> hover = parse_hover_slots(o);
  const std::vector<std::uint32_t> palette = resolve_palette(o);
  std::vector<LineSeries> series;
  if (all.data.series) {
    series.reserve(all.data.series->size());
    // Names pair with series by position and a missing one is numbered from 1: two names beside
    // three series leave the third called S3. The values are moved out, so all.data.series must
    // not be read for numbers after this loop.
    for (std::size_t i = 0; i < all.data.series->size(); ++i) {
      LineSeries s;
      if (o.series_names && i < o.series_names->size()) s.name = (*o.series_names)[i];
      else s.name = "S" + std::to_string(i + 1);
      s.values = std::move((*all.data.series)[i]);
      series.push_back(std::move(s));
    }
  }

  // Names given as 'x_labels' beside one list of 'values' pair as 'labels'
  // do, the longer list's rest left out (a sparkline draws every value and
  // leaves out only names past them); the reader of the call compares
  // 'labels' only, so this one is said here.
  if (!all.data.labels && !x_labels.empty() && !values.empty() && series.empty() && variant != LINE_MULTI &&
      variant != LINE_BAND && (variant != LINE_SPARKLINE || x_labels.size() > values.size()))
    say_lengths_differ("line", {{"x_labels", x_labels.size()}, {"values", values.size()}});

  const bool grid = resolve_gridlines(o.gridlines);
  const std::int32_t width = o.width.value_or(900), height = o.height.value_or(480);

  // The canvas route is taken only when the caller left the choice open. 3001 plain values go
  // there and 3000 do not, and giving a variant word, even "basic", or a point limit keeps any
  // length on the ordinary route.
  if (build::has_canvas_points() && series.empty() && !o.max_points && !o.variant && values.size() > 3000) {
    CanvasPointsSpec c;
    c.title = all.title;
    const std::string xl = o.x_label.value_or(""), yl = o.y_label.value_or("");
    c.x_label = xl;
    c.y_label = yl;
    c.width = width;
    c.height = height;
    c.mode = 1;
    c.index_x = true;
    c.gridlines = grid;
    c.color = one_colour(o.color_hex, palette);
    // The values have no x of their own here, so each takes its index: the first sits at 0, the
    // last at size - 1.
    std::vector<double> xs(values.size());
    for (std::size_t i = 0; i < xs.size(); ++i) xs[i] = static_cast<double>(i);
    append_page(out, finish_chart_page(render_canvas_points(c, xs, values), o));
    return;
  }

  // Thinning; the tooltips of the marks that carry them are thinned with
  // their points, so slot k stays with the k-th drawn point.
  if (!series.empty()) {
    // The plan is made from the series before they are moved below, and one plan serves names and
    // values alike, so that name k still belongs to number k afterwards.
    const DecimationPlan plan = plan_multi_series_decimation(o.max_points, series);
    // The hover grid is cut first because it needs the label count from before thinning. A band
    // counts one hover row per two series, so six series give three rows. When there are fewer
    // labels than the plan's source length, the hover list is left as it is.
    if (plan.indices && x_labels.size() >= plan.source_len) {
      if (variant == LINE_MULTI)
        hover = thin_grid_hover(std::move(hover), series.size(), x_labels.size(), *plan.indices);
      else if (variant == LINE_BAND)
        hover = thin_grid_hover(std::move(hover), series.size() / 2, x_labels.size(), *plan.indices);
    }
    labels = decimate_labels(plan, std::move(labels));
    x_labels = decimate_labels(plan, std::move(x_labels));
    series = decimate_series_list(plan, std::move(series));
  } else {
    // The same order holds for a single list: plan first, then move. Hover slots follow the points
    // only for the basic variant; the others keep their list whole.
    const DecimationPlan plan = plan_decimation(o.max_points, values);
    if (plan.indices && variant == LINE_BASIC) hover = decimate_list(plan, std::move(hover));
    labels = decimate_labels(plan, std::move(labels));
    x_labels = decimate_labels(plan, std::move(x_labels));
    values = decimate_values(plan, std::move(values));
  }

  // value_or returns a temporary, while the record below keeps string views. These named strings
  // keep the text alive until render_line has returned.
  const std::string x_label = o.x_label.value_or(""), y_label = o.y_label.value_or("");
  const std::string sort = o.sort_order.value_or("none"), legend = o.legend_position.value_or("none");
  // step_shape wins over line_shape when both are given, and "hv" stands in when neither is.
  const std::string step = o.step_shape ? *o.step_shape : o.line_shape.value_or("hv");
  const std::string dash = o.dash_pattern.value_or("auto");

  // From here on the record borrows the local lists and strings, so none of them may be resized,
  // moved or reassigned before the render.
  LineRenderSpec spec;
  spec.title = all.title;
  spec.variant = variant;
  spec.x_labels = x_labels;
  spec.labels = labels;
  spec.values = values;
  spec.hover = hover;
  spec.palette = palette;
  spec.x_label = x_label;
  spec.y_label = y_label;
  spec.sort_order = sort;
  spec.legend_position = legend;
  spec.series = series;
  spec.step_shape = step;
  spec.dash_pattern = dash;
  spec.gridlines = grid;
  spec.color_hex = o.color_hex.value_or(0);
  spec.spline_tension = o.spline_tension.value_or(0.5);
  // fill_opacity_f is a fraction and is used as given; fill_opacity is a percentage, so 45 becomes
  // 0.45. With neither, the fill is 0.3.
  spec.fill_opacity = o.fill_opacity_f ? *o.fill_opacity_f : o.fill_opacity ? *o.fill_opacity / 100.0 : 0.3;
  spec.show_points = o.show_points.value_or(false);
  spec.stack_fill = o.stack_fill.value_or(false);
  spec.width = width;
  spec.height = height;
  spec.marker_size = o.marker_size.value_or(4);
  spec.spark_cols = o.spark_cols.value_or(3);
  spec.stroke_width = o.stroke_width.value_or(2.0);
  // NaN marks a threshold that was not given, which keeps 0 usable as a real one.
  spec.gap_threshold = o.gap_threshold.value_or(std::numeric_limits<double>::quiet_NaN());
  spec.spark_cell_w = o.spark_cell_w.value_or(220);
  spec.spark_cell_h = o.spark_cell_h.value_or(60);
  append_page(out, finish_chart_page(render_line(spec), o));
}

}  // namespace

// The lambda holds `json` and `out` by reference, and "line" is the same command name that the
// length notice in build_into uses.
void build_line(std::string_view json, std::string& out) {
  run_chart_command("line", [&] { build_into(json, out); });
}

}  // namespace korv::plot

// The thinning forms listed here go with what the renderers report through note_thinned, such as
// kDecimateForm for points and kSampleForm for sparkline cells.
KORV_REGISTER_CALL(build_line, ::korv::plot::build_line)
KORV_THINNING(build_line, ::korv::kDecimateForm | ::korv::kSampleForm | ::korv::kFoldForm)
