// The `sunburst` command: reads the payload into the sunburst record, draws
// the variant and finishes the page.
#include <algorithm>
#include <exception>
#include <string>
#include <string_view>

#include "services/plot/statistical/common/list_lengths.hpp"
#include "services/plot/statistical/common/negative_sizes.hpp"
#include "services/registry/call_registry.hpp"
#include "services/registry/page_thinning.hpp"
#include "services/plot/chart_input/parse/chart_input.hpp"
#include "services/plot/statistical/common/chart_command.hpp"
#include "services/plot/statistical/sunburst/sunburst_record.hpp"
#include "services/plot/utils/chart_readers.hpp"
#include "services/plot/utils/finish.hpp"

namespace korv::plot {

void render_sunburst(std::string& out, const SunburstSpec& spec) {
  // The variant is a plain byte, so the default branch takes SUNBURST_BASIC as well as any number
  // above 6.
  switch (spec.variant) {
    case SUNBURST_DONUT: render_sunburst_donut(out, spec); break;
    case SUNBURST_OUTLINED: render_sunburst_outlined(out, spec); break;
    case SUNBURST_GAPPED: render_sunburst_gapped(out, spec); break;
    case SUNBURST_DEPTH_FADE: render_sunburst_depth_fade(out, spec); break;
    case SUNBURST_MONO: render_sunburst_mono(out, spec); break;
    case SUNBURST_ZOOMABLE: render_zoomable_sunburst(out, spec); break;
    default: render_sunburst_basic(out, spec); break;
  }
}

namespace {

// Writes to `out` only in the last step, so an exception thrown while parsing or drawing leaves
// the caller's text as it was.
void build_sunburst_into(std::string_view json, std::string& out) {
  // Must stay alive until render_sunburst returns: the spec's title, labels, parents and values
  // are views into it.
  All all = parse_chart_input(json);
  const ChartOptions& o = all.options;
  SunburstSpec spec;
  spec.title = all.title;
  if (all.data.labels) spec.labels = *all.data.labels;
  if (all.data.parents) spec.parents = *all.data.parents;
  // A leaf without a value has no segment (a parent takes its children's sum).
  if (all.data.values) name_missing("sunburst", "a segment's angle is its value", spec.labels, *all.data.values);
  // Runs before spec.values is bound, so that span is taken over the list as this call leaves it.
  leave_out_negatives("sunburst", "ring sizes take values of 0 or more", all.data.labels, all.data.values);
  if (all.data.values) spec.values = *all.data.values;
  // A list absent from the payload leaves its span empty and is counted here as 0.
  say_node_lists("sunburst", spec.labels.size(), spec.parents.size(), spec.values.size());
  spec.hover = parse_hover_slots(o);
  // An absent variant and an unknown word both end up as basic.
  spec.variant = resolve_sunburst_variant(o.variant ? std::string_view(*o.variant) : std::string_view("basic"));
  spec.palette = resolve_palette(o);
  // Negative sizes would make the SVG invalid; they draw like 0.
  spec.width = std::max(o.width.value_or(700), 0);
  // The 700 stands in only for an absent height: a given 0 stays 0, and -50 becomes 0.
  spec.height = std::max(o.height.value_or(700), 0);

  std::string page;
  render_sunburst(page, spec);
  std::string done = finish_chart_page(std::move(page), o);
  // Text already in `out` is kept and the page goes after it; an empty `out` takes the buffer over
  // without a copy.
  if (out.empty()) out = std::move(done);
  else out.append(done);
}

void build_sunburst(std::string_view json, std::string& out) {
  run_chart_command("sunburst", [&] { build_sunburst_into(json, out); });
}

}  // namespace

}  // namespace korv::plot

KORV_REGISTER_CALL(build_sunburst, ::korv::plot::build_sunburst)
KORV_THINNING(build_sunburst, ::korv::kFoldForm)
