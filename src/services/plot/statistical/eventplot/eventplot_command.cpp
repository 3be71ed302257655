// The `eventplot` command: one row of event ticks per category.
#include <algorithm>
#include <string>
#include <string_view>

#include "services/plot/statistical/common/list_lengths.hpp"
#include "services/registry/call_registry.hpp"
#include "services/registry/page_thinning.hpp"
#include "services/plot/chart_input/parse/chart_input.hpp"
#include "services/plot/statistical/common/chart_command.hpp"
#include "services/plot/statistical/eventplot/eventplot_record.hpp"
#include "services/plot/utils/chart_readers.hpp"
#include "services/plot/utils/finish.hpp"

namespace korv::plot {
namespace {

// Parses the JSON, fills a render record, draws the page and appends the finished result to the
// caller's buffer. The record's x values and categories are spans into the parsed input, so that
// input has to stay alive until rendering is done. The registered entry point below runs this
// through the shared chart command wrapper.
void build_eventplot_into(std::string_view json, std::string& out) {
  const All all = parse_chart_input(json);
  const ChartOptions& o = all.options;
  EventplotRender r;
  read_axis_head(r, all);
  if (all.data.x) r.x_values = *all.data.x;
  if (all.data.categories) r.categories = *all.data.categories;
  // With 5 x values and 3 categories the message says the first 3 events are drawn, matching how
  // group_events pairs them. Without categories no event can be paired and the renderer returns
  // empty text.
  if (!r.categories.empty())
    say_lengths_differ("eventplot", {{"x", r.x_values.size()}, {"categories", r.categories.size()}},
                       "the first " + std::to_string(std::min(r.x_values.size(), r.categories.size())) +
                           " events are drawn");
  r.variant = resolve_eventplot_variant(o.variant ? std::string_view(*o.variant) : std::string_view("basic"));
  r.width = o.width.value_or(900);
  r.height = o.height.value_or(500);
  append_page(out, finish_chart_page(render_eventplot(r), o));
}

void build_eventplot(std::string_view json, std::string& out) {
  run_chart_command("eventplot", [&] { build_eventplot_into(json, out); });
}

}  // namespace
}  // namespace korv::plot

KORV_REGISTER_CALL(build_eventplot, ::korv::plot::build_eventplot)
KORV_THINNING(build_eventplot, ::korv::kFoldForm | ::korv::kDecimateForm | ::korv::kSampleForm)
