// The `boxplot` command: reads the payload into the render record, runs the
// variant's renderer and finishes the page.
#include <algorithm>
#include <cstdint>
#include <exception>
#include <string>
#include <span>
#include <string_view>

#include "platform/json/json.hpp"
#include "services/plot/statistical/common/legend.hpp"
#include "services/plot/statistical/common/list_lengths.hpp"
#include "services/plot/statistical/common/missing.hpp"
#include "services/plot/statistical/common/negative_sizes.hpp"
#include "services/registry/call_registry.hpp"
#include "services/registry/page_thinning.hpp"
#include "platform/text/numtext.hpp"
#include "services/plot/chart_input/parse/chart_input.hpp"
#include "services/plot/statistical/boxplot/box_catalog.hpp"
#include "services/plot/statistical/boxplot/box_renderers.hpp"
#include "services/plot/statistical/common/thread_defaults.hpp"
#include "services/plot/utils/chart_readers.hpp"
#include "services/plot/utils/finish.hpp"
#include "services/plot/statistical/common/chart_command.hpp"

namespace korv::plot {
namespace {

BoxPlotSpec spec_from_input(All& all) {
  ChartOptions& o = all.options;
  BoxPlotSpec spec;
  spec.title = std::move(all.title);
  spec.variant = resolve_box_variant(o.variant ? std::string_view(*o.variant) : std::string_view("basic"),
                                     o.is_horizontal());
  spec.hover_slots = parse_hover_slots(o);
  if (o.series_names) spec.series_names = *o.series_names;
  std::vector<std::string> labels = all.data.labels ? std::move(*all.data.labels) : std::vector<std::string>{};
  std::vector<std::vector<double>> series =
      all.data.series ? std::move(*all.data.series) : std::vector<std::vector<double>>{};
  if (all.data.values && !all.data.values->empty()) {
    spec.values = std::move(*all.data.values);
    spec.labels = std::move(labels);
  } else if (spec.variant == BOX_GROUPED || series.empty()) {
    spec.labels = std::move(labels);
  } else {
    if (labels.size() > series.size())
      say_lengths_differ("boxplot", {{"labels", labels.size()}, {"series", series.size()}},
                         "the labels past the series have no box");
    // One label a series, read back by its run of values. Boxes group by
    // label, so series past the labels would pool into one box: when there
    // are two or more of them, each takes its series name, else "S" and its
    // number (as bar series do); a single one keeps the empty name. A series
    // of no values adds no run, as it adds no box.
    std::size_t total = 0;
    for (const auto& s : series) total += s.size();
    spec.values.reserve(total);
    const bool name_unlabelled = series.size() >= labels.size() + 2;
    std::string own;
    for (std::size_t i = 0; i < series.size(); ++i) {
      if (series[i].empty()) continue;
      std::string_view name;
      if (i < labels.size()) {
        name = labels[i];
      } else if (name_unlabelled) {
        if (i < spec.series_names.size()) {
          own = spec.series_names[i];
        } else {
          own.assign(1, 'S');
          text::append_uint(own, static_cast<std::uint64_t>(i) + 1);
        }
        name = own;
      }
      spec.labels.emplace_back(name);
      spec.values.insert(spec.values.end(), series[i].begin(), series[i].end());
      spec.label_ends.push_back(spec.values.size());
    }
  }
  // Only the grouped variant reads the series; the others hold their values once.
  if (spec.variant == BOX_GROUPED) spec.series = std::move(series);
  spec.palette = resolve_palette(o);
  if (o.x_label) spec.x_label = *o.x_label;
  if (o.y_label) spec.y_label = *o.y_label;
  spec.gridlines = resolve_gridlines(o.gridlines);
  spec.sort_order = o.sort_order ? *o.sort_order : std::string("none");
  spec.jitter = o.jitter.value_or(0.35);
  spec.boxen_depth = o.boxen_depth.value_or(4);
  spec.fill_opacity = o.fill_opacity_real.value_or(0.28);
  spec.stroke_width = o.box_stroke_width.value_or(1.6);
  // Negative sizes would make the SVG invalid; they draw like 0.
  spec.width = std::max(o.width.value_or(900), 0);
  spec.height = std::max(o.height.value_or(500), 0);
  spec.notch = o.notch.value_or(false);
  spec.show_points = o.show_points.value_or(false);
  spec.show_text = o.show_text.value_or(false);
  return spec;
}

void build_boxplot_into(std::string_view json, std::string& out) {
  All all = parse_chart_input(json);
  BoxPlotSpec spec = spec_from_input(all);
  spec.request_bytes = json.size();
  // A strip or a swarm draws a dot of every value: a missing one has none.
  if ((spec.variant == BOX_STRIP || spec.variant == BOX_SWARM) && spec.label_ends.size() == spec.labels.size())
    for (std::size_t i = 0, from = 0; i < spec.labels.size(); from = spec.label_ends[i++]) {
      const auto dots = std::span<const double>(spec.values).subspan(from, spec.label_ends[i] - from);
      // the rule names its box: written only for a box that lost a dot
      if (any_missing(dots))
        name_missing("boxplot", "a dot of " + json::quoted_excerpt(cut_name(spec.labels[i], 40), '\'') + " is its value",
                     {}, dots);
    }
  std::string page;
  render_boxplot(page, spec);
  std::string done = spec.variant == BOX_HORIZONTAL ? finish_chart_page_unrotated(std::move(page), all.options)
                                                    : finish_chart_page(std::move(page), all.options);
  if (out.empty()) out = std::move(done);
  else out.append(done);
}

}  // namespace

BoxPlotSpec box_plot_spec_from_json(std::string_view json) {
  All all = parse_chart_input(json);
  BoxPlotSpec spec = spec_from_input(all);
  spec.request_bytes = json.size();
  return spec;
}

bool render_boxplot(std::string& out, const BoxPlotSpec& spec) {
  switch (spec.variant) {
    case BOX_BASIC: render_box_basic(out, spec, spec.notch, spec.show_points, false); return true;
    case BOX_NOTCHED: render_box_basic(out, spec, true, spec.show_points, false); return true;
    case BOX_GROUPED: render_box_grouped(out, spec); return true;
    case BOX_POINTS: render_box_basic(out, spec, spec.notch, true, false); return true;
    case BOX_OUTLIERS: render_box_basic(out, spec, spec.notch, false, true); return true;
    case BOX_STRIP: render_box_skeleton(out, spec, BoxBody::Strip); return true;
    case BOX_SWARM: render_box_skeleton(out, spec, BoxBody::Swarm); return true;
    case BOX_VIOLIN: render_box_skeleton(out, spec, BoxBody::Violin); return true;
    case BOX_HORIZONTAL: render_box_horizontal(out, spec); return true;
    case BOX_LETTER_VALUE: render_box_letter_value(out, spec); return true;
    default:
      out.clear();
      return false;
  }
}

void build_boxplot(std::string_view json, std::string& out) {
  try {
    build_boxplot_into(json, out);
  } catch (const std::exception& e) {
    report_draw_failure("box plot", e.what());
  } catch (...) {
    report_draw_failure("box plot", nullptr);
  }
}

}  // namespace korv::plot

KORV_REGISTER_CALL(build_boxplot, ::korv::plot::build_boxplot)
KORV_THINNING(build_boxplot, ::korv::kFoldForm | ::korv::kSampleForm)
