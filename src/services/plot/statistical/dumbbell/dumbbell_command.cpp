// The `dumbbell` command: reads the payload, thins long inputs, picks the
// variant, fills the render record and finishes the page.
#include <algorithm>
#include <exception>
#include <string>
#include <string_view>

#include "services/registry/call_registry.hpp"
#include "services/registry/page_thinning.hpp"
#include "services/plot/chart_input/parse/chart_input.hpp"
#include "services/plot/default/decimate.hpp"
#include "services/plot/statistical/common/list_lengths.hpp"
#include "services/plot/statistical/common/thread_defaults.hpp"
#include "services/plot/statistical/dumbbell/dumbbell_record.hpp"
#include "services/plot/utils/chart_readers.hpp"
#include "services/plot/utils/finish.hpp"
#include "services/plot/statistical/common/chart_command.hpp"

namespace korv::plot {
namespace {

// Turns a JSON payload into a finished dumbbell page in the caller's buffer. build_dumbbell_into
// parses the payload, moves its lists into a DumbbellChart, thins them by one shared plan, fills
// in defaults, then renders. build_dumbbell wraps it and reports exceptions instead of passing
// them on. The take helpers move out of the parsed input, so a field must not be read again after
// them.
template <class T>
std::vector<T> take(std::optional<std::vector<T>>& v) {
  return v ? std::move(*v) : std::vector<T>{};
}

// Only an absent option gets the fallback; a present but empty string is kept as it is.
std::string take_text(std::optional<std::string>& v, std::string_view fallback) {
  return v ? std::move(*v) : std::string(fallback);
}

// Tooltips come in (start, end) pairs per row: a full list keeps the pairs
// of the kept rows so each tooltip stays with its dot.
std::vector<HoverSlot> decimate_hover_pairs(const DecimationPlan& plan, std::vector<HoverSlot> hover) {
  // With 10 source rows, 19 slots give 19 / 2 = 9 pairs, too few to follow the rows, so the list
  // is returned unchanged.
  if (!plan.indices || hover.size() / 2 < plan.source_len) return hover;
  std::vector<HoverSlot> out;
  // The check above ensures at least 2 * source_len slots, so the unsigned subtraction cannot
  // wrap. With 10 source rows, 4 kept and 23 slots, this reserves 8 + 3 = 11.
  out.reserve(2 * plan.indices->size() + (hover.size() - 2 * plan.source_len));
  for (std::size_t i : *plan.indices) {
    out.push_back(std::move(hover[2 * i]));
    out.push_back(std::move(hover[2 * i + 1]));
  }
  // Slots past the last row's pair belong to no row and are carried over in order behind the kept
  // pairs.
  for (std::size_t k = 2 * plan.source_len; k < hover.size(); ++k) out.push_back(std::move(hover[k]));
  return out;
}

void build_dumbbell_into(std::string_view json, std::string& out) {
  All all = parse_chart_input(json);
  ChartOptions& o = all.options;

  DumbbellChart chart;
  chart.labels = take(all.data.labels);
  chart.start_values = take(all.data.start);
  chart.end_values = take(all.data.end);
  chart.hover_slots = parse_hover_slots(o);
  // Runs before thinning, so it is given the list lengths as they came in the payload.
  say_first_drawn("dumbbell",
                  {{"labels", chart.labels.size()}, {"start", chart.start_values.size()},
                   {"end", chart.end_values.size()}},
                  "rows");

  // The plan is made from the start values alone, then applied to every list, so labels, both
  // values and tooltips keep the same rows.
  const DecimationPlan plan = plan_decimation(o.max_points, chart.start_values);
  if (plan.indices) {
    chart.labels = decimate_labels(plan, std::move(chart.labels));
    chart.start_values = decimate_values(plan, std::move(chart.start_values));
    chart.end_values = decimate_values(plan, std::move(chart.end_values));
    chart.hover_slots = decimate_hover_pairs(plan, std::move(chart.hover_slots));
  }

  chart.variant = match_dumbbell_variant(o.variant ? std::string_view(*o.variant) : std::string_view("basic"));
  chart.series_name_start = take_text(o.series_name_start, "Start");
  chart.series_name_end = take_text(o.series_name_end, "End");
  chart.title = all.title;
  chart.x_label = take_text(o.x_label, "");
  chart.y_label = take_text(o.y_label, "");
  chart.sort_order = take_text(o.sort_order, "none");
  chart.palette = resolve_palette(o);
  // A negative canvas size is invalid SVG; it draws like 0.
  chart.width = std::max(o.width.value_or(1000), 0);
  chart.height = std::max(o.height.value_or(500), 0);
  chart.gridlines = resolve_gridlines(o.gridlines);
  chart.show_text = o.show_text.value_or(false);

  // past the page's budget its rows are thinned, every number kept the whole's
  thin_dumbbell(chart);
  // The page is complete before out is touched, so an exception while rendering leaves the
  // caller's buffer as it was. An empty buffer takes the string by move; otherwise the page is
  // added after what is there.
  std::string done = finish_chart_page(render_dumbbell(chart), o);
  if (out.empty()) out = std::move(done);
  else out.append(done);
}

void build_dumbbell(std::string_view json, std::string& out) {
  try {
    build_dumbbell_into(json, out);
  } catch (const std::exception& e) {
    report_draw_failure("dumbbell chart", e.what());
  } catch (...) {
    // Something thrown that is not a std::exception carries no message to read, hence the null.
    report_draw_failure("dumbbell chart", nullptr);
  }
}

}  // namespace
}  // namespace korv::plot

// This stands outside the namespace, so the function is named in full from the global scope.
KORV_REGISTER_CALL(build_dumbbell, ::korv::plot::build_dumbbell)
KORV_THINNING(build_dumbbell, ::korv::kDecimateForm)
