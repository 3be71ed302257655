// The `waterfall` command: reads the payload into the waterfall record, draws
// the variant and finishes the page without turning it.
#include <algorithm>
#include <exception>
#include <string>
#include <string_view>

#include "services/registry/call_registry.hpp"
#include "services/registry/page_thinning.hpp"
#include "services/plot/chart_input/parse/chart_input.hpp"
#include "services/plot/statistical/common/thread_defaults.hpp"
#include "services/plot/statistical/waterfall/waterfall_record.hpp"
#include "services/plot/utils/chart_readers.hpp"
#include "services/plot/utils/finish.hpp"
#include "services/plot/statistical/common/chart_command.hpp"

namespace korv::plot {

// An unknown variant number falls to the basic renderer together with WATERFALL_BASIC itself, so
// every value draws something when there are steps.
void render_waterfall(std::string& out, const WaterfallSpec& spec) {
  switch (spec.variant) {
    case WATERFALL_STEPPED: render_waterfall_stepped(out, spec); break;
    case WATERFALL_LOLLIPOP: render_waterfall_lollipop(out, spec); break;
    case WATERFALL_ARROWED: render_waterfall_arrowed(out, spec); break;
    case WATERFALL_DELTA: render_waterfall_delta(out, spec); break;
    case WATERFALL_HORIZONTAL: render_waterfall_horizontal(out, spec); break;
    case WATERFALL_TREND: render_waterfall_trend(out, spec); break;
    default: render_waterfall_basic(out, spec); break;
  }
}

namespace {

// spec borrows title, labels and values from all, so all has to stay alive until the page is
// rendered. Absent labels or values leave an empty span, which yields no steps and an empty page.
void build_waterfall_into(std::string_view json, std::string& out) {
  All all = parse_chart_input(json);
  const ChartOptions& o = all.options;
  WaterfallSpec spec;
  spec.title = all.title;
  if (all.data.labels) spec.labels = *all.data.labels;
  if (all.data.values) spec.values = *all.data.values;
  spec.hover = parse_hover_slots(o);
  spec.variant = resolve_waterfall_variant(o.variant ? std::string_view(*o.variant) : std::string_view("basic"));
  if (o.sort_order) spec.sort_order = *o.sort_order;
  spec.grid = resolve_gridlines(o.gridlines);
  spec.show_text = o.show_text.value_or(true);
  // Negative sizes would make the SVG invalid; they draw like 0.
  spec.width = std::max(o.width.value_or(900), 0);
  spec.height = std::max(o.height.value_or(480), 0);

  // Rendered into a string of its own, since a renderer may clear its target and out can already
  // hold text. That text is kept and the finished page goes after it.
  std::string page;
  render_waterfall(page, spec);
  std::string done = finish_chart_page_unrotated(std::move(page), o);
  if (out.empty()) out = std::move(done);
  else out.append(done);
}

// Stops every exception here and reports it instead of passing it on. As out is touched only after
// the page is finished, a failure in parsing or drawing leaves it as it was.
void build_waterfall(std::string_view json, std::string& out) {
  try {
    build_waterfall_into(json, out);
  } catch (const std::exception& e) {
    report_draw_failure("waterfall chart", e.what());
  } catch (...) {
    report_draw_failure("waterfall chart", nullptr);
  }
}

}  // namespace

}  // namespace korv::plot

KORV_REGISTER_CALL(build_waterfall, ::korv::plot::build_waterfall)
KORV_THINNING(build_waterfall, ::korv::kStepForm)
