// The `sankey` command: links from edges_i / edges_j / edges_w between the
// labelled nodes.
#include <exception>
#include <string>
#include <string_view>
#include <vector>

#include "services/plot/statistical/common/list_lengths.hpp"
#include "services/plot/statistical/common/negative_sizes.hpp"
#include "services/registry/build_facts.hpp"
#include "services/registry/call_registry.hpp"
#include "services/registry/page_thinning.hpp"
#include "services/plot/chart_input/parse/chart_input.hpp"
#include "services/plot/statistical/sankey/sankey_record.hpp"
#include "services/plot/utils/chart_readers.hpp"
#include "services/plot/utils/finish.hpp"
#include "services/plot/statistical/common/chart_command.hpp"

namespace korv::plot {
namespace {

// SankeyInput only borrows its lists, so the parsed input, the palette and the unit weights are
// locals here that must outlive the render_sankey call.
void build_sankey_into(std::string_view json, std::string& out) {
  All all = parse_chart_input(json);
  const ChartOptions& o = all.options;
  // Declared outside the branch that fills it, because in.weights may still view it when the page
  // is rendered.
  std::vector<double> ones;
  SankeyInput in;
  in.title = all.title;
  if (all.data.labels) in.labels = *all.data.labels;
  if (o.edges_i) in.sources = *o.edges_i;
  if (o.edges_j) in.targets = *o.edges_j;
  say_link_drops("sankey", in.sources, in.targets, o.edges_w, in.labels.size(), true);
  // Gets the weight list itself, not the const view, and runs before in.weights is set, so the
  // span taken below sees the list as this call leaves it.
  leave_out_negatives("sankey", "link weights take values of 0 or more", std::nullopt, all.options.edges_w);
  if (o.edges_w) {
    in.weights = *o.edges_w;
  } else {
    // Without weights each link counts as 1: three sources give 1, 1, 1.
    ones.assign(in.sources.size(), 1.0);
    in.weights = ones;
  }
  in.hover = parse_hover_slots(o);
  const SankeyVariant v = resolve_sankey_variant(o.variant ? std::string_view(*o.variant) : "basic");
  const std::vector<std::uint32_t> palette = resolve_palette(o);
  in.palette = palette;
  in.width = o.width.value_or(900);
  in.height = o.height.value_or(520);
  in.node_width = v.node_width;
  in.node_gap = v.node_gap;
  in.gradient = v.gradient;
  in.earlier_form = build::is_earlier();
  std::string done = finish_chart_page(render_sankey(in, v.minimal, v.sorted), o);
  // Text already in the buffer is kept and the page goes after it; an empty buffer takes the page
  // over without a copy.
  if (out.empty()) out = std::move(done);
  else out.append(done);
}

// No exception from the build leaves this function. The page is finished before the buffer is
// touched, so a failed render leaves the caller's text as it was.
void build_sankey(std::string_view json, std::string& out) {
  try {
    build_sankey_into(json, out);
  } catch (const std::exception& e) {
    report_draw_failure("sankey chart", e.what());
  } catch (...) {
    report_draw_failure("sankey chart", nullptr);
  }
}

}  // namespace
}  // namespace korv::plot

KORV_REGISTER_CALL(build_sankey, ::korv::plot::build_sankey)
KORV_THINNING(build_sankey, ::korv::kFoldForm)
