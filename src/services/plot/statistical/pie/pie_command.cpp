// The pie builders: `build_pie` (every variant), `build_pie_chart` (always the
// basic pie) and `build_donut_chart` (always the donut).
#include <algorithm>
#include <string>
#include <string_view>

#include "services/plot/statistical/common/list_lengths.hpp"
#include "services/plot/statistical/common/negative_sizes.hpp"
#include "services/registry/call_registry.hpp"
#include "services/registry/page_thinning.hpp"
#include "services/plot/chart_input/parse/chart_input.hpp"
#include "services/plot/statistical/common/chart_command.hpp"
#include "services/plot/statistical/common/thread_defaults.hpp"
#include "services/plot/statistical/pie/pie_record.hpp"
#include "services/plot/utils/chart_readers.hpp"
#include "services/plot/utils/finish.hpp"

namespace korv::plot {
namespace {

enum class PieBuilder { Family, Basic, Donut };

// Keeps a ratio within 0 to 0.9: 1.2 becomes 0.9 and -0.3 becomes 0. The argument order matters
// for a NaN, as std::max returns its first argument when the comparison is false, giving 0.
double clamp_ratio(double r) { return std::min(0.9, std::max(0.0, r)); }

// The keys all three builders read.
void fill_common(PieRenderSpec& spec, All& all) {
  ChartOptions& o = all.options;
  // The title, labels and values are moved out of the parsed input, so later code must read them
  // from the spec. The options are only copied from, because build_into still needs them
  // afterwards.
  spec.title = std::move(all.title);
  if (all.data.labels) spec.labels = std::move(*all.data.labels);
  if (all.data.values) spec.values = std::move(*all.data.values);
  if (o.pull) spec.pull = *o.pull;
  spec.hover = parse_hover_slots(o);
  spec.palette = resolve_palette(o);
  if (o.sort_order) spec.sort_order = *o.sort_order;
  spec.min_label_frac = o.min_label_frac.value_or(0.04);
  spec.show_pct = o.show_pct.value_or(true);
  // A negative size is no valid SVG; it draws like 0.
  spec.width = std::max(o.width.value_or(720), 0);
  spec.height = std::max(o.height.value_or(440), 0);
}

// Parses the input, fills the spec, renders the page and appends it. The caller's buffer is
// touched only by the last step, so an exception thrown earlier leaves it as it was.
void build_into(std::string_view json, std::string& out, PieBuilder kind) {
  All all = parse_chart_input(json);
  PieRenderSpec spec;
  fill_common(spec, all);
  const ChartOptions& o = all.options;
  switch (kind) {
    case PieBuilder::Basic:
      spec.variant = PIE_BASIC;
      break;
    case PieBuilder::Donut:
      spec.variant = PIE_DONUT;
      // An explicit 0 does not give a donut without a hole: the dispatcher replaces a ratio of 0
      // or less with 0.55.
      spec.inner_ratio = clamp_ratio(o.inner_radius_ratio.value_or(0.55));
      break;
    case PieBuilder::Family:
      spec.variant = resolve_pie_variant(o.variant ? std::string_view(*o.variant) : std::string_view("basic"));
      if (all.data.series) spec.series = std::move(*all.data.series);
      if (o.subplot_titles) spec.subplot_titles = *o.subplot_titles;
      // (only the pie grids draw the series and their titles)
      if ((spec.variant == PIE_SUBPLOTS || spec.variant == PIE_PROPORTIONAL) && !spec.series.empty() &&
          !spec.subplot_titles.empty() && spec.series.size() != spec.subplot_titles.size())
        say_lengths_differ("pie", {{"series", spec.series.size()}, {"subplot_titles", spec.subplot_titles.size()}},
                           spec.series.size() > spec.subplot_titles.size()
                               ? "the pies past the titles have none"
                               : "the titles past the pies title nothing");
      if (o.secondary_values) spec.secondary_values = *o.secondary_values;
      if (o.secondary_labels) spec.secondary_labels = *o.secondary_labels;
      // The outer ring pairs its values with its own labels, or the inner ones
      // (only the nested pie draws one).
      if (spec.variant == PIE_NESTED && !spec.secondary_values.empty()) {
        // Runs after both secondary lists are in the spec, and picks the labels by the same rule
        // as render_nested: with no secondary labels, the length compared is that of the main
        // labels.
        say_first_drawn("pie",
                        {{spec.secondary_labels.empty() ? "labels" : "secondary_labels",
                          spec.secondary_labels.empty() ? spec.labels.size() : spec.secondary_labels.size()},
                         {"secondary_values", spec.secondary_values.size()}},
                        "outer slices");
        name_missing("pie", "an outer slice's angle is its value",
                     spec.secondary_labels.empty() ? spec.labels : spec.secondary_labels, spec.secondary_values);
      }
      if (o.center_text) spec.center_text = *o.center_text;
      if (o.center_subtext) spec.center_subtext = *o.center_subtext;
      if (o.pattern) spec.pattern = *o.pattern;
      // Here 0 stands for "not given", which lets the dispatcher choose per variant: 0.45 for
      // semi, 0.62 for kpi, 0.55 for donut and nested. The basic pie keeps the 0.
      spec.inner_ratio = clamp_ratio(o.inner_radius_ratio.value_or(0.0));
      spec.subplot_cols = o.subplot_cols.value_or(0);
      spec.proportional = o.proportional.value_or(false);
      spec.labeled = o.labeled.value_or(false);
      // An explicit false does not hide rings the thread's theme turned on.
      spec.gridlines = resolve_gridlines(o.gridlines);
      break;
  }
  // Takes the spec by mutable reference, so it has to come after the fields are filled and before
  // the renderer, which receives the spec as const.
  keep_largest_petals(spec);
  std::string page = render_pie_variant(spec);
  append_page(out, finish_chart_page(std::move(page), o));
}

// The three builders share this wrapper and differ only in the kind they pass; errors and messages
// of each go under the one name "pie".
void run(std::string_view json, std::string& out, PieBuilder kind) {
  run_chart_command("pie", [&] { build_into(json, out, kind); });
}

void build_pie(std::string_view json, std::string& out) { run(json, out, PieBuilder::Family); }
// The variant and inner radius options are not read on this path, so the spec keeps its ratio of 0
// and the pie has no hole.
void build_pie_chart(std::string_view json, std::string& out) { run(json, out, PieBuilder::Basic); }
void build_donut_chart(std::string_view json, std::string& out) { run(json, out, PieBuilder::Donut); }

}  // namespace
}  // namespace korv::plot

// The builders sit in an unnamed namespace, so these registrations must stay in the same source
// file to name them. Only build_pie also carries kLargestForm, and only it can reach the
// nightingale variant.
KORV_REGISTER_CALL(build_pie, ::korv::plot::build_pie)
KORV_THINNING(build_pie, ::korv::kFoldForm | ::korv::kLargestForm)
KORV_REGISTER_CALL(build_pie_chart, ::korv::plot::build_pie_chart)
KORV_THINNING(build_pie_chart, ::korv::kFoldForm)
KORV_REGISTER_CALL(build_donut_chart, ::korv::plot::build_donut_chart)
KORV_THINNING(build_donut_chart, ::korv::kFoldForm)
