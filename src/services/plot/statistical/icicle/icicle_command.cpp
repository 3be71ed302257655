// The `icicle` command: reads the payload into the icicle record, draws the
// variant and finishes the page.
#include <algorithm>
#include <exception>
#include <string>
#include <string_view>

#include "services/plot/statistical/common/list_lengths.hpp"
#include "services/plot/statistical/common/negative_sizes.hpp"
#include "services/registry/call_registry.hpp"
#include "services/registry/page_thinning.hpp"
#include "services/plot/chart_input/parse/chart_input.hpp"
#include "services/plot/statistical/common/frame.hpp"
#include "services/plot/statistical/common/small_marks.hpp"
#include "services/plot/statistical/common/draw_allowance.hpp"
#include "services/plot/statistical/icicle/common/icicle_cells.hpp"
#include "services/plot/statistical/icicle/icicle_record.hpp"
#include "services/plot/utils/chart_readers.hpp"
#include "services/plot/utils/finish.hpp"
#include "services/plot/statistical/common/chart_command.hpp"

namespace korv::plot {

// Builds the tree, opens the page, lets one layout append its cells and closes the page. The
// result is empty when the tree cannot be built, that is when a list is empty or no row is a root.
std::string render_icicle(const IcicleSpec& spec) {
  const auto tree = build_icicle_tree(spec.title, spec.labels, spec.parents, spec.values, spec.palette, spec.width,
                                      spec.height);
  if (!tree) return {};
  // (past the page's allowance the tooltips follow the cells kept)
  const std::string hover = tree->source.empty()
                                ? html::hover_data_json(spec.hover)
                                : html::hover_data_json(gather_kept(tree->source, std::vector<HoverSlot>(spec.hover)));
  // The size is an estimate of 330 bytes a cell plus labels, paths and title. It is taken after
  // folding, so it follows the cells kept and not the input rows.
  PlotFrame f = open_svg_in_page(spec.title, icicle_svg_bytes(*tree, 330) + 6 * spec.title.size(), hover);
  // An alias of the frame's own buffer: the layouts write straight into the page, and svg must not
  // be used once f is moved away at the end.
  std::string& svg = f.out;
  write_icicle_svg_open(svg, spec, *tree);
  std::size_t small = 0;
  // This wording fits the layouts whose cells shrink in width, and stays in force for rank and
  // basic. The other cases replace it, since their limit or direction differs; keep each text in
  // step with the threshold in its draw function.
  std::string_view why = "are narrower than half a pixel and are left out";
  switch (spec.variant) {
    case ICICLE_GAPPED:
      small = draw_icicle_gapped(svg, *tree);
      why = "are narrower than 5 px and are left out";
      break;
    case ICICLE_HORIZONTAL:
      small = draw_icicle_horizontal(svg, *tree);
      why = "are lower than half a pixel and are left out";
      break;
    case ICICLE_RADIAL:
      small = draw_icicle_radial(svg, spec, *tree);
      why = "span less than 0.08% of the turn and are left out";
      break;
    case ICICLE_RANK: small = draw_icicle_rank(svg, *tree); break;
    // Also catches any variant number without a case of its own.
    default: small = draw_icicle_basic(svg, *tree); break;
  }
  // The total is the number of reachable cells after folding, so rows that hang from no root are
  // not part of it.
  say_small_marks("icicle", small, tree->order.size(), "cells", why);
  return close_svg_in_page(std::move(f));
}

namespace {

void build_icicle_into(std::string_view json, std::string& out) {
  All all = parse_chart_input(json);
  const ChartOptions& o = all.options;
  IcicleSpec spec;
  spec.title = all.title;
  if (all.data.labels) spec.labels = *all.data.labels;
  if (all.data.parents) spec.parents = *all.data.parents;
  if (all.data.values) name_missing("icicle", "a cell's length is its value", spec.labels, *all.data.values);
  // Comes before spec.values is filled, so that changes made to the list here reach the drawing.
  // The missing values are named earlier, from the list as it was parsed.
  leave_out_negatives("icicle", "cell sizes take values of 0 or more", all.data.labels, all.data.values);
  if (all.data.values) spec.values = *all.data.values;
  // Told the three lengths because build_icicle_tree uses only as many rows as the shortest list
  // has.
  say_node_lists("icicle", spec.labels.size(), spec.parents.size(), spec.values.size());
  spec.hover = parse_hover_slots(o);
  spec.variant = resolve_icicle_variant(o.variant ? std::string_view(*o.variant) : std::string_view("basic"));
  // An empty palette is allowed here: the tree then takes its fallback colours.
  spec.palette = resolve_palette(o);
  // Negative sizes would make the SVG invalid; they draw like 0.
  spec.width = std::max(o.width.value_or(760), 0);
  // A height of 0 still lays out, because build_icicle_tree keeps the plot area at least 1 px each
  // way.
  spec.height = std::max(o.height.value_or(520), 0);

  std::string done = finish_chart_page(render_icicle(spec), o);
  // The page is moved into an empty out and otherwise appended, so earlier output survives.
  if (out.empty()) out = std::move(done);
  else out.append(done);
}

// Turns every exception into a reported failure. out is written only after the page is complete,
// so a failed chart adds no partial page to it.
void build_icicle(std::string_view json, std::string& out) {
  try {
    build_icicle_into(json, out);
  } catch (const std::exception& e) {
    report_draw_failure("icicle chart", e.what());
  } catch (...) {
    report_draw_failure("icicle chart", nullptr);
  }
}

}  // namespace

}  // namespace korv::plot

KORV_REGISTER_CALL(build_icicle, ::korv::plot::build_icicle)
KORV_THINNING(build_icicle, ::korv::kFoldForm)
