// The `gantt` command: reads the payload into the Gantt record, thins long
// task lists, draws the variant and finishes the page.
#include <span>
#include <vector>
#include <limits>
#include <cmath>
#include <algorithm>
#include <exception>
#include <string>
#include <string_view>

#include "services/plot/statistical/common/list_lengths.hpp"
#include "services/plot/statistical/common/negative_sizes.hpp"
#include "services/registry/call_registry.hpp"
#include "services/registry/page_thinning.hpp"
#include "services/plot/chart_input/parse/chart_input.hpp"
#include "services/plot/default/decimate.hpp"
#include "services/plot/statistical/common/chart_command.hpp"
#include "services/plot/statistical/common/thread_defaults.hpp"
#include "services/plot/statistical/gantt/gantt_record.hpp"
#include "services/plot/utils/chart_readers.hpp"
#include "services/plot/utils/finish.hpp"

namespace korv::plot {

void render_gantt(std::string& out, const GanttRender& r) {
  switch (r.variant) {
    case GANTT_PROGRESS: render_progress_gantt(out, r); break;
    case GANTT_MILESTONE: render_milestone_gantt(out, r); break;
    default: render_basic_gantt(out, r); break;
  }
}

namespace {

template <class T>
void take(std::vector<T>& dst, std::optional<std::vector<T>>& src) {
  if (src) dst = std::move(*src);
}

// A list cut to the rows, or emptied past them when it ends early (its rows
// keep their entries, the others none).
template <class T>
void cut_to(std::vector<T>& v, std::size_t n) {
  if (v.size() > n) v.resize(n);
}

void build_gantt_into(std::string_view json, std::string& out) {
  All all = parse_chart_input(json);
  ChartOptions& o = all.options;
  GanttRender r;
  r.title = all.title;
  take(r.labels, all.data.labels);
  take(r.starts, all.data.start);
  take(r.ends, all.data.end);
  take(r.categories, all.data.categories);
  {
    // a task that ends before it starts is named; its own rule draws it (a
    // span past the doubles between two finite ends is still one)
    std::vector<double> span(std::min(r.starts.size(), r.ends.size()));
    for (std::size_t i = 0; i < span.size(); ++i)
      span[i] = std::isinf(r.ends[i] - r.starts[i]) && std::isfinite(r.ends[i]) && std::isfinite(r.starts[i])
                    ? std::copysign(std::numeric_limits<double>::max(), r.ends[i] - r.starts[i])
                    : r.ends[i] - r.starts[i];
    name_negatives("gantt", "a task's end - start takes values of 0 or more", std::span<const std::string>(r.labels), std::span<const double>(span));
  }
  say_first_drawn("gantt", {{"labels", r.labels.size()}, {"start", r.starts.size()}, {"end", r.ends.size()}}, "tasks");
  if (o.color_values) r.progress = std::move(*o.color_values);
  r.hover = parse_hover_slots(o);

  const std::size_t n = std::min({r.labels.size(), r.starts.size(), r.ends.size()});
  // Categories and progress past the tasks belong to none.
  say_past("gantt", {"tasks", n}, {"categories", r.categories.size()}, "the categories past the tasks are left out");
  say_past("gantt", {"tasks", n}, {"color_values", r.progress.size()}, "the progress values past the tasks are left out");
  if (o.max_points && *o.max_points != 0 && *o.max_points < n) {
    // One plan over the rows that make tasks thins every list and the
    // tooltips alike, so no task mixes the values of two rows.
    cut_to(r.labels, n);
    cut_to(r.starts, n);
    cut_to(r.ends, n);
    cut_to(r.categories, n);
    cut_to(r.progress, n);
    if (r.hover.size() > n) r.hover.resize(n);
    // Short side lists are padded so that their rows keep their entries
    // through the thinning; the padding reads as "none".
    r.categories.resize(n);
    const std::size_t had = r.progress.size();
    r.progress.resize(n, 0.0);
    DecimationPlan plan;
    plan.indices = lttb_indices(r.starts, static_cast<std::size_t>(*o.max_points));
    plan.source_len = n;
    r.labels = decimate_labels(plan, std::move(r.labels));
    r.starts = decimate_values(plan, std::move(r.starts));
    r.ends = decimate_values(plan, std::move(r.ends));
    r.categories = decimate_labels(plan, std::move(r.categories));
    r.progress = decimate_values(plan, std::move(r.progress));
    if (had == 0) r.progress.clear();
    r.hover = decimate_list(plan, std::move(r.hover));
  }

  r.variant = resolve_gantt_variant(o.variant ? std::string_view(*o.variant) : std::string_view("basic"));
  r.palette = resolve_palette(o);
  if (o.x_label) r.x_label = *o.x_label;
  if (o.y_label) r.y_label = *o.y_label;
  if (o.sort_order) r.sort_mode = *o.sort_order;
  r.show_grid = resolve_gridlines(o.gridlines);
  // Negative sizes would make the SVG invalid; they draw like 0.
  r.width = std::max(o.width.value_or(1000), 0);
  r.height = std::max(o.height.value_or(520), 0);

  std::string page;
  render_gantt(page, r);
  std::string done = finish_chart_page(std::move(page), o);
  if (out.empty()) out = std::move(done);
  else out.append(done);
}

void build_gantt(std::string_view json, std::string& out) {
  run_chart_command("gantt", [&] { build_gantt_into(json, out); });
}

}  // namespace

}  // namespace korv::plot

KORV_REGISTER_CALL(build_gantt, ::korv::plot::build_gantt)
KORV_THINNING(build_gantt, ::korv::kDecimateForm)
