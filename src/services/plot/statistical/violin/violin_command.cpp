// The `violin` command: kernel-density outlines of the values per label.
#include <string>
#include <string_view>

#include "services/registry/call_registry.hpp"
#include "services/registry/page_thinning.hpp"
#include "services/plot/chart_input/parse/chart_input.hpp"
#include "services/plot/statistical/common/chart_command.hpp"
#include "services/plot/statistical/violin/violin_record.hpp"
#include "services/plot/utils/chart_readers.hpp"
#include "services/plot/utils/finish.hpp"

namespace korv::plot {
namespace {

void build_violin_into(std::string_view json, std::string& out) {
  const All all = parse_chart_input(json);
  const ChartOptions& o = all.options;
  ViolinRenderRecord r;
  read_axis_head(r, all);
  // The record holds views of these lists, not copies, so `all` has to outlive the render_violin
  // call.
  if (all.data.labels) r.labels = *all.data.labels;
  if (all.data.values) r.values = *all.data.values;
  r.variant = resolve_violin_variant(o.variant ? std::string_view(*o.variant) : std::string_view("box"));
  // The horizontal option replaces variants 0 to 3 (basic, box, quartile, mean). Points, strip,
  // split and half stay upright, since the horizontal renderer draws neither dots nor half
  // outlines.
  if (o.is_horizontal() && r.variant <= VIOLIN_MEAN) r.variant = VIOLIN_HORIZONTAL;
  r.sort_order = o.sort_order.value_or("none");
  r.bandwidth = o.bandwidth.value_or(1.0);
  r.outline_opacity = o.fill_opacity_real.value_or(0.55);
  r.outline_width = o.box_stroke_width.value_or(1.4);
  r.jitter = o.jitter.value_or(0.35);
  r.width = o.width.value_or(900);
  r.height = o.height.value_or(500);
  std::string page;
  render_violin(page, r);
  // The test reads the variant after the override above, so a box chart turned by the option takes
  // the unrotated finish just like one asked for as "horizontal". Swapping the two steps would
  // send it through the other finish.
  append_page(out, r.variant == VIOLIN_HORIZONTAL ? finish_chart_page_unrotated(std::move(page), o)
                                                   : finish_chart_page(std::move(page), o));
}

void build_violin(std::string_view json, std::string& out) {
  run_chart_command("violin", [&] { build_violin_into(json, out); });
}

}  // namespace
}  // namespace korv::plot

KORV_REGISTER_CALL(build_violin, ::korv::plot::build_violin)
KORV_THINNING(build_violin, ::korv::kFoldForm | ::korv::kSampleForm)
