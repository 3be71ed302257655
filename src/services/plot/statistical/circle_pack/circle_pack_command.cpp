// The `circle_pack` command: reads the payload into the circle-pack record,
// draws the variant and finishes the page.
#include <algorithm>
#include <exception>
#include <string>
#include <string_view>

#include "services/plot/statistical/common/list_lengths.hpp"
#include "services/plot/statistical/common/missing.hpp"
#include "services/plot/statistical/common/small_marks.hpp"
#include "services/plot/statistical/common/negative_sizes.hpp"
#include "services/registry/build_facts.hpp"
#include "services/registry/call_registry.hpp"
#include "services/registry/page_thinning.hpp"
#include "services/plot/chart_input/parse/chart_input.hpp"
#include "services/plot/statistical/circle_pack/circle_pack_record.hpp"
#include "services/plot/statistical/circle_pack/fold.hpp"
#include "services/plot/utils/chart_readers.hpp"
#include "services/plot/utils/finish.hpp"
#include "services/plot/statistical/common/chart_command.hpp"

namespace korv::plot {

std::string render_circle_pack(const CirclePackSpec& spec) {
  switch (spec.variant) {
    case CIRCLE_PACK_FLAT: return render_circle_pack_flat(spec);
    case CIRCLE_PACK_BUBBLE: return render_circle_pack_bubble(spec);
    case CIRCLE_PACK_OUTLINED: return render_circle_pack_hierarchy(spec, true, false);
    case CIRCLE_PACK_LEAF_FOCUS: return render_circle_pack_hierarchy(spec, false, true);
    case CIRCLE_PACK_GRADIENT: return render_circle_pack_hierarchy(spec, false, false, true);
    default: return render_circle_pack_hierarchy(spec, false, false);
  }
}

namespace {

void build_circle_pack_into(std::string_view json, std::string& out) {
  All all = parse_chart_input(json);
  ChartOptions& o = all.options;
  CirclePackSpec spec;
  spec.title = std::move(all.title);
  if (all.data.labels) spec.labels = std::move(*all.data.labels);
  if (all.data.parents) spec.parents = std::move(*all.data.parents);
  if (all.data.values) spec.values = std::move(*all.data.values);
  say_node_lists("circle_pack", spec.labels.size(), spec.parents.size(), spec.values.size());
  spec.hover = parse_hover_slots(o);
  spec.variant = match_circle_pack_variant(o.variant ? std::string_view(*o.variant) : std::string_view("basic"));
  // The flat ring and the bubbles draw no circle for a missing value (the
  // tree's circles take their children's sum, a leaf's none).
  name_missing("circle_pack", "a circle's area is its value", spec.labels,
               std::span<const double>(spec.values).first(std::min(spec.labels.size(), spec.values.size())));
  // The flat ring has no place for a negative size; the packed variants
  // draw one their own way (as a point) and only name it.
  if (spec.variant == CIRCLE_PACK_FLAT)
    leave_out_negatives("circle_pack", "circle sizes take values of 0 or more", std::span<const std::string>(spec.labels),
                        std::span<double>(spec.values));
  else
    name_negatives("circle_pack", "circle sizes take values of 0 or more", std::span<const std::string>(spec.labels),
                   std::span<const double>(spec.values));
  spec.palette = resolve_palette(o);
  // Negative sizes would make the SVG invalid; they draw like 0.
  spec.width = std::max(o.width.value_or(700), 0);
  spec.height = std::max(o.height.value_or(700), 0);
  spec.show_text = o.show_text.value_or(true);
  spec.padding = 2.0;
  spec.earlier_form = build::is_earlier();
  // (the tree's circles fold among their siblings as it draws them)
  if (spec.variant == CIRCLE_PACK_FLAT || spec.variant == CIRCLE_PACK_BUBBLE) fold_flat_circles(spec);

  std::string done = finish_chart_page(render_circle_pack(spec), o);
  if (out.empty()) out = std::move(done);
  else out.append(done);
}

void build_circle_pack(std::string_view json, std::string& out) {
  try {
    build_circle_pack_into(json, out);
  } catch (const std::exception& e) {
    report_draw_failure("circle_pack chart", e.what());
  } catch (...) {
    report_draw_failure("circle_pack chart", nullptr);
  }
}

}  // namespace

}  // namespace korv::plot

KORV_REGISTER_CALL(build_circle_pack, ::korv::plot::build_circle_pack)
KORV_THINNING(build_circle_pack, ::korv::kFoldForm)
