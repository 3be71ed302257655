// The `stackplot` command: pairs the series with their names, thins long
// series, draws the variant and finishes the page.
#include <span>
#include <algorithm>
#include <array>
#include <optional>
#include <exception>
#include <string>
#include <string_view>

#include "services/plot/statistical/common/negative_sizes.hpp"
#include "services/registry/call_registry.hpp"
#include "services/registry/page_thinning.hpp"
#include "services/plot/chart_input/parse/chart_input.hpp"
#include "services/plot/default/decimate.hpp"
#include "services/plot/statistical/common/chart_command.hpp"
#include "services/plot/statistical/common/draw_allowance.hpp"
#include "services/plot/statistical/multiline/named_series.hpp"
#include "services/plot/statistical/common/thread_defaults.hpp"
#include "services/plot/statistical/stackplot/stackplot_record.hpp"
#include "services/plot/utils/chart_readers.hpp"
#include "services/plot/utils/finish.hpp"

namespace korv::plot {
namespace {

void build_stackplot_into(std::string_view json, std::string& out) {
  All all = parse_chart_input(json);
  ChartOptions& o = all.options;
  StackplotSpec spec;
  spec.title = all.title;
  if (all.data.x_labels) spec.labels = std::move(*all.data.x_labels);
  else if (all.data.labels) spec.labels = std::move(*all.data.labels);
  std::vector<std::vector<double>> lists;
  if (all.data.series) lists = std::move(*all.data.series);
  std::vector<std::string> names;
  if (o.series_names && !o.series_names->empty()) {
    names = *o.series_names;
  } else {
    names.reserve(lists.size());
    for (std::size_t k = 0; k < lists.size(); ++k) names.push_back("Series " + std::to_string(k + 1));
  }
  const std::size_t S = std::min(names.size(), lists.size());
  spec.series.reserve(S);
  for (std::size_t k = 0; k < S; ++k) spec.series.push_back({std::move(names[k]), std::move(lists[k])});

  const std::size_t n = spec.labels.size();
  if (o.max_points && *o.max_points != 0 && n >= 2) {
    // The stack runs over the label positions: every series is cut or padded
    // (a missing value counts 0) to the label count, so that one plan thins
    // the labels and every series by the same positions.
    std::size_t longest = 0;
    for (const NamedSeries& s : spec.series) longest = std::max(longest, s.values.size());
    if (*o.max_points < std::max(longest, n) && longest > 0) {
      for (NamedSeries& s : spec.series) s.values.resize(n, 0.0);
      const DecimationPlan plan = plan_multi_series_decimation(o.max_points, spec.series);
      spec.labels = decimate_labels(plan, std::move(spec.labels));
      spec.series = decimate_series_list(plan, std::move(spec.series));
    }
  }

  spec.hover = parse_hover_slots(o);
  spec.variant = resolve_stackplot_variant(o.variant ? std::string_view(*o.variant) : std::string_view("basic"));
  // a stacked band has no room below its baseline: the stack counts a negative value as 0
  for (const NamedSeries& s : spec.series)
    name_negatives("stackplot", "stacked values count as 0 below 0", std::span<const std::string>{}, std::span<const double>(s.values));
  spec.palette = resolve_palette(o);
  // Past the page's budget the least series fold into one of their sums,
  // so every total and share is the whole's; each keeps its colour and
  // tooltip.
  if (const std::size_t keep = draw_allowance(); keep != kNoAllowance) {
    // what a mean or median line reads off the layers' cards: every own value
    if (spec.variant != STACK_RADIAL) {
      std::vector<double> all;
      for (const NamedSeries& s : spec.series)
        all.insert(all.end(), s.values.begin(),
                   s.values.begin() + std::ptrdiff_t(std::min(s.values.size(), spec.labels.size())));
      note_whole_values(all);
    }
    if (std::optional<ThinnedSeries> t = thin_named_series(spec.series, spec.palette, SeriesWhole::positive_sums, keep)) {
      const std::size_t S = spec.series.size();
      std::vector<HoverSlot> hover =
          gather_grid_kept(std::span<const HoverSlot>(spec.hover), S, 1, t->rows, std::array<std::size_t, 1>{0});
      if (spec.hover.size() >= S) hover.insert(hover.begin() + std::ptrdiff_t(t->rows.size()), HoverSlot{t->series.back().name, {}});
      spec.hover = std::move(hover);
      spec.series = std::move(t->series);
      spec.palette = std::move(t->palette);
    }
  }
  spec.gridlines = resolve_gridlines(o.gridlines);
  if (o.x_label) spec.x_label = *o.x_label;
  if (o.y_label) spec.y_label = *o.y_label;
  // Negative sizes would make the SVG invalid; they draw like 0.
  spec.width = std::max(o.width.value_or(1100), 0);
  spec.height = std::max(o.height.value_or(480), 0);

  std::string page;
  render_stackplot(page, spec);
  std::string done = finish_chart_page(std::move(page), o);
  if (out.empty()) out = std::move(done);
  else out.append(done);
}

void build_stackplot(std::string_view json, std::string& out) {
  run_chart_command("stackplot", [&] { build_stackplot_into(json, out); });
}

}  // namespace
}  // namespace korv::plot

KORV_REGISTER_CALL(build_stackplot, ::korv::plot::build_stackplot)
KORV_THINNING(build_stackplot, ::korv::kFoldForm | ::korv::kDecimateForm)
