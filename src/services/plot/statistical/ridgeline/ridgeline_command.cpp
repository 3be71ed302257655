// The `ridgeline` command: one density ridge per category.
#include <string>
#include <string_view>

#include "services/registry/call_registry.hpp"
#include "services/registry/page_thinning.hpp"
#include "services/plot/chart_input/parse/chart_input.hpp"
#include "services/plot/statistical/common/chart_command.hpp"
#include "services/plot/statistical/ridgeline/ridgeline_record.hpp"
#include "services/plot/utils/chart_readers.hpp"
#include "services/plot/utils/finish.hpp"
#include "services/plot/statistical/common/list_lengths.hpp"

namespace korv::plot {
namespace {

// Fills a RidgelineSpec from the request, with defaults for absent options, then renders it and
// appends the finished page to out.
void build_ridgeline_into(std::string_view json, std::string& out) {
  // The spec's spans point into this object, so it has to outlive the render_ridgeline call.
  const All all = parse_chart_input(json);
  const ChartOptions& o = all.options;
  RidgelineSpec s;
  read_axis_head(s, all);
  if (all.data.values) s.values = *all.data.values;
  // Labels stand in only when the request has no categories list. Values and categories pair by
  // position, so 5 values with 3 categories draw 3.
  if (all.data.categories) s.categories = *all.data.categories;
  else if (all.data.labels) s.categories = *all.data.labels;
  // Each value stands in the ridge of the category beside it.
  if (!s.values.empty() && !s.categories.empty())
    say_lengths_differ("ridgeline", {{"values", s.values.size()}, {all.data.categories ? "categories" : "labels", s.categories.size()}},
                       "the first " + std::to_string(std::min(s.values.size(), s.categories.size())) +
                           " values are drawn, each in its category's ridge");
  s.variant = resolve_ridgeline_variant(o.variant ? std::string_view(*o.variant) : std::string_view("basic"));
  s.sort_order = o.sort_order.value_or("none");
  if (o.priority) s.priority = *o.priority;
  // The layout limits this to 0 to 2 and takes 0.05 instead for the spaced variant.
  s.overlap = o.overlap.value_or(0.5);
  // Zero makes the layout work out a bandwidth for each row from the spread and size of its
  // sample.
  s.bandwidth = o.bandwidth.value_or(0.0);
  s.width = o.width.value_or(900);
  s.height = o.height.value_or(520);
  append_page(out, finish_chart_page(render_ridgeline(s), o));
}

void build_ridgeline_chart(std::string_view json, std::string& out) {
  run_chart_command("ridgeline", [&] { build_ridgeline_into(json, out); });
}

}  // namespace
}  // namespace korv::plot

KORV_REGISTER_CALL(build_ridgeline_chart, ::korv::plot::build_ridgeline_chart)
KORV_THINNING(build_ridgeline_chart, ::korv::kFoldForm | ::korv::kSampleForm)
