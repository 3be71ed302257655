// The `treemap` command: reads the payload into the treemap record, draws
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
#include "services/plot/statistical/treemap/treemap_record.hpp"
#include "services/plot/utils/chart_readers.hpp"
#include "services/plot/utils/finish.hpp"
#include "services/plot/statistical/common/chart_command.hpp"

namespace korv::plot {

// Basic has no case of its own: it and any unlisted number reach the default, so a chart is drawn
// whatever the variant holds.
void render_treemap(std::string& out, const TreemapSpec& spec) {
  switch (spec.variant) {
    case TREEMAP_FLAT: render_treemap_flat(out, spec); break;
    case TREEMAP_OUTLINED: render_treemap_outlined(out, spec); break;
    case TREEMAP_GAPPED: render_treemap_gapped(out, spec); break;
    case TREEMAP_NESTED: render_treemap_nested(out, spec); break;
    case TREEMAP_HEAT: render_treemap_heat(out, spec); break;
    case TREEMAP_MONO: render_treemap_mono(out, spec); break;
    case TREEMAP_TREND: render_treemap_trend(out, spec); break;
    default: render_treemap_basic(out, spec); break;
  }
}

namespace {

// Fills the record from the parsed payload, draws it into a local page and touches out only in the
// last step, so a throw on the way leaves the caller's text as it was.
void build_treemap_into(std::string_view json, std::string& out) {
  All all = parse_chart_input(json);
  // A reference into all, which must therefore live until the page is finished.
  const ChartOptions& o = all.options;
  TreemapSpec spec;
  spec.title = all.title;
  if (all.data.labels) spec.labels = *all.data.labels;
  // A tile's area is its value: one whose value is missing has no tile.
  if (all.data.values) name_missing("treemap", "a tile's area is its value", spec.labels, *all.data.values);
  // Runs before the values are copied into the record, so a change it makes to them is carried
  // along.
  leave_out_negatives("treemap", "tile sizes take values of 0 or more", all.data.labels, all.data.values);
  if (all.data.values) spec.values = *all.data.values;
  if (all.data.parents) spec.parents = *all.data.parents;
  if (o.comparisons) spec.comparisons = *o.comparisons;
  // A parent or a comparison past the named tiles belongs to none.
  const std::size_t tiles = spec.labels.size();
  // Without labels there is no count to measure against, so nothing is reported. With 3 labels, 5
  // parents are reported and 2 are not.
  if (tiles && spec.parents.size() > tiles)
    say_lengths_differ("treemap", {{"labels", tiles}, {"parents", spec.parents.size()}},
                       "the parents past the labels are left out");
  if (tiles && spec.comparisons.size() > tiles)
    say_lengths_differ("treemap", {{"labels", tiles}, {"comparisons", spec.comparisons.size()}},
                       "the comparisons past the labels are left out");
  spec.hover = parse_hover_slots(o);
  // A payload that names no variant asks for basic by name, through the same lookup.
  spec.variant = resolve_treemap_variant(o.variant ? std::string_view(*o.variant) : std::string_view("basic"));
  spec.palette = resolve_palette(o);
  // When no order is given the record keeps its own default.
  if (o.sort_order) spec.sort_mode = *o.sort_order;
  // Negative sizes would make the SVG invalid; they draw like 0.
  spec.width = std::max(o.width.value_or(1100), 0);
  // A missing height gives 520, and -5 gives 0.
  spec.height = std::max(o.height.value_or(520), 0);
  spec.show_text = o.show_text.value_or(false);

  std::string page;
  render_treemap(page, spec);
  std::string done = finish_chart_page(std::move(page), o);
  // Text already in out is kept and the page goes after it; an empty out takes the page by move,
  // without a copy.
  if (out.empty()) out = std::move(done);
  else out.append(done);
}

// No exception from the build leaves this function: each is turned into a report.
void build_treemap(std::string_view json, std::string& out) {
  try {
    build_treemap_into(json, out);
  } catch (const std::exception& e) {
    report_draw_failure("treemap chart", e.what());
  } catch (...) {
    // Something thrown that is not a std::exception carries no message to pass on, hence the null.
    report_draw_failure("treemap chart", nullptr);
  }
}

}  // namespace

}  // namespace korv::plot

// The qualified name reaches into the unnamed namespace only from within this same source file, so
// the registration has to stay here.
KORV_REGISTER_CALL(build_treemap, ::korv::plot::build_treemap)
KORV_THINNING(build_treemap, ::korv::kFoldForm)
