// The `dendrogram` command: reads the payload into the dendrogram record,
// draws the variant and finishes the page.
#include <algorithm>
#include <exception>
#include <string>
#include <string_view>

#include "services/plot/statistical/common/list_lengths.hpp"
#include "services/registry/build_facts.hpp"
#include "services/registry/call_registry.hpp"
#include "services/registry/page_thinning.hpp"
#include "services/plot/chart_input/parse/chart_input.hpp"
#include "services/plot/statistical/dendrogram/dendrogram_record.hpp"
#include "services/plot/utils/chart_readers.hpp"
#include "services/plot/utils/finish.hpp"
#include "services/plot/statistical/common/chart_command.hpp"

namespace korv::plot {

// Vertical, horizontal and compact share the rectangular renderer: the first flag is set for
// horizontal, the second for compact. The default branch draws vertical and also catches a number
// that has no case here.
std::string render_dendrogram(const DendrogramSpec& spec) {
  switch (spec.variant) {
    case DENDRO_HORIZONTAL: return render_dendrogram_rectangular(spec, true, false);
    case DENDRO_RADIAL: return render_dendrogram_radial(spec);
    case DENDRO_COMPACT: return render_dendrogram_rectangular(spec, false, true);
    case DENDRO_ELEGANT: return render_dendrogram_elegant(spec);
    case DENDRO_TRIANGULAR: return render_dendrogram_triangular(spec);
    default: return render_dendrogram_rectangular(spec, false, false);
  }
}

namespace {

// Fills the record from the parsed payload, with defaults for missing options, and touches `out`
// only once the finished page exists.
void build_dendrogram_into(std::string_view json, std::string& out) {
  All all = parse_chart_input(json);
  const ChartOptions& o = all.options;
  DendrogramSpec spec;
  spec.title = all.title;
  spec.palette = resolve_palette(o);
  spec.variant = resolve_dendrogram_variant(o.variant ? std::string_view(*o.variant) : std::string_view("vertical"));
  spec.hover = parse_hover_slots(o);
  if (all.data.labels) spec.labels = *all.data.labels;
  if (all.data.parents) spec.parents = *all.data.parents;
  // The earlier build draws trees from the parent links only.
  spec.earlier_form = build::is_earlier();
  // With the matrix dropped here, the checks below see an empty one and fall through to the parent
  // links.
  if (all.data.matrix && !spec.earlier_form) spec.matrix = *all.data.matrix;
  // The matrix takes precedence when both inputs came. With 5 labels and 4 rows the message says
  // that the first 4 leaves are clustered. With neither input nothing is reported.
  if (!spec.matrix.empty())
    say_lengths_differ("dendrogram", {{"labels", spec.labels.size()}, {"matrix", spec.matrix.size()}},
                       "the first " + std::to_string(std::min(spec.labels.size(), spec.matrix.size())) +
                           " leaves are clustered");
  else if (!spec.parents.empty())
    say_first_drawn("dendrogram", {{"labels", spec.labels.size()}, {"parents", spec.parents.size()}}, "nodes");
  spec.k = o.k.value_or(3);
  // Negative sizes would make the SVG invalid; they draw like 0.
  spec.width = std::max(o.width.value_or(820), 0);
  spec.height = std::max(o.height.value_or(480), 0);

  std::string done = finish_chart_page(render_dendrogram(spec), o);
  // An empty `out` takes over the page's buffer without a copy; otherwise the page goes behind
  // what is already there.
  if (out.empty()) out = std::move(done);
  else out.append(done);
}

// No exception from parsing or drawing leaves this function. A failure is reported and `out` keeps
// its earlier content, because the page is added only as the last step. The second handler takes
// what does not derive from std::exception and so has no message to pass on.
void build_dendrogram(std::string_view json, std::string& out) {
  try {
    build_dendrogram_into(json, out);
  } catch (const std::exception& e) {
    report_draw_failure("dendrogram chart", e.what());
  } catch (...) {
    report_draw_failure("dendrogram chart", nullptr);
  }
}

}  // namespace

}  // namespace korv::plot

KORV_REGISTER_CALL(build_dendrogram, ::korv::plot::build_dendrogram)
KORV_THINNING(build_dendrogram, ::korv::kFoldForm)
