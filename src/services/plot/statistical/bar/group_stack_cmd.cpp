#include "services/plot/statistical/bar/group_stack_cmd.hpp"

#include <cstdint>
#include <exception>
#include <string>

#include "services/registry/call_audit.hpp"
#include "services/registry/call_registry.hpp"
#include "services/plot/chart_input/parse/chart_input.hpp"
#include "services/plot/statistical/bar/group_stack_render.hpp"
#include "services/plot/statistical/common/thread_defaults.hpp"
#include "services/plot/utils/chart_readers.hpp"
#include "services/plot/utils/finish.hpp"
#include "services/plot/statistical/common/chart_command.hpp"

namespace korv::plot {
namespace {

void build_into(std::string_view json, std::string& out, bool stacked) {
  All all = parse_chart_input(json);
  const ChartOptions& opt = all.options;
  GroupedBarSpec spec;
  spec.hover_slots = parse_hover_slots(opt);
  const std::size_t label_count = all.data.labels ? all.data.labels->size() : 0;
  // Series given as lists are read as the bar family's grouped and stacked
  // variants read them, and win over a flat `values`, which is then named.
  if (all.data.series && !all.data.series->empty()) {
    spec.series = bar_series_from_input(all.data, opt, label_count);
    if (all.data.values && !all.data.values->empty())
      if (audit::CallAudit* a = audit::for_payload(json)) {
        a->drawn_instead.add("values");
        a->drawn_instead.add("series");
      }
  } else {
    spec.series = command_series(opt.series_names ? &*opt.series_names : nullptr,
                                 all.data.values ? &*all.data.values : nullptr, label_count);
  }
  spec.palette = resolve_palette(opt);
  spec.title = std::move(all.title);
  spec.x_label = opt.x_label.value_or("");
  spec.y_label = opt.y_label.value_or("");
  spec.gridlines = resolve_gridlines(opt.gridlines);
  spec.sort_word = opt.sort_order.value_or("none");
  spec.show_values = opt.show_values.value_or(false);
  spec.orientation = opt.is_horizontal() ? 'h' : 'v';
  spec.legend_position = "none";
  if (all.data.labels) spec.labels = std::move(*all.data.labels);
  // The commands draw at one fixed size whatever the payload says.
  spec.width = 1100;
  spec.height = 480;
  spec.value_label_min = 16;
  spec.stacked = stacked;
  append_page(out, finish_chart_page_unrotated(render_grouped_bar(spec), opt));
}

// A handler never lets an exception out: a failure leaves the output as it
// was (the page of no chart) and says so on stderr.
void build(std::string_view json, std::string& out, bool stacked) {
  const char* what = stacked ? "stacked bar" : "grouped bar";
  try {
    build_into(json, out, stacked);
  } catch (const std::exception& e) {
    report_chart_failure(what, e.what());
  } catch (...) {
    report_chart_failure(what, nullptr);
  }
}

}  // namespace

std::vector<BarSeries> command_series(const std::vector<std::string>* names, const std::vector<double>* values,
                                      std::size_t label_count) {
  const std::size_t V = values ? values->size() : 0;
  const std::size_t L = label_count;
  std::size_t count = 0;
  if (names && !names->empty()) count = names->size();
  else if (L != 0 && V != 0) count = V / L + (V % L != 0 ? 1 : 0);
  std::vector<BarSeries> out(count);
  for (std::size_t i = 0; i < count; ++i) {
    if (names && !names->empty()) out[i].name = (*names)[i];
    out[i].values.assign(L, 0.0);
    // Past i = V / L every block is all zeros; up to there i * L <= V.
    if (L == 0 || i > V / L) continue;
    const std::size_t first = i * L;
    for (std::size_t k = 0; k < L && first + k < V; ++k) out[i].values[k] = (*values)[first + k];
  }
  return out;
}

void build_grouped_bar(std::string_view json, std::string& out) { build(json, out, false); }
void build_stacked_bar(std::string_view json, std::string& out) { build(json, out, true); }

}  // namespace korv::plot

KORV_REGISTER_CALL(build_grouped_bar, ::korv::plot::build_grouped_bar)
KORV_REGISTER_CALL(build_stacked_bar, ::korv::plot::build_stacked_bar)
