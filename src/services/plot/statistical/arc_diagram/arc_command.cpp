// The `arc_diagram` command and catalog entry: nodes on one line, edges as
// arcs between them.
#include <array>
#include <exception>
#include <string>
#include <string_view>
#include <vector>

#include "services/plot/statistical/common/list_lengths.hpp"
#include "services/plot/statistical/common/negative_sizes.hpp"
#include "services/registry/build_facts.hpp"
#include "services/registry/call_registry.hpp"
#include "services/registry/page_thinning.hpp"
#include "services/registry/chart_families.hpp"
#include "services/plot/chart_input/parse/chart_input.hpp"
#include "services/plot/statistical/arc_diagram/arc_record.hpp"
#include "services/plot/statistical/common/variant_match.hpp"
#include "services/plot/utils/chart_readers.hpp"
#include "services/plot/utils/finish.hpp"
#include "services/plot/statistical/common/chart_command.hpp"

namespace korv::plot {
namespace {

using SV = std::string_view;

// Other words accepted for each variant, tied to its name in the tables below.
constexpr std::array<SV, 2> kBasic{"default", "classic"};
constexpr std::array<SV, 2> kBilateral{"both", "dual"};
constexpr std::array<SV, 2> kWeighted{"width", "value"};
constexpr std::array<SV, 2> kMinimal{"thin", "clean"};
constexpr std::array<SV, 3> kDirected{"arrows", "flow", "dependency"};

// Order matters: build_arc_diagram_into tests the matched position, so 1 is bilateral, 2 weighted,
// 3 minimal and 4 directed.
constexpr std::array<ChartVariant, 5> kVariants{{
    {"basic", kBasic}, {"bilateral", kBilateral}, {"weighted", kWeighted}, {"minimal", kMinimal},
    {"directed", kDirected},
}};

// The earlier build: a gradient word (drawn as basic) in place of directed.
constexpr std::array<SV, 1> kEarlierGradient{"color"};
// Here minimal sits at 4 and gradient at 3, while the first three places agree with kVariants.
constexpr std::array<ChartVariant, 5> kEarlierVariants{{
    {"basic", kBasic}, {"bilateral", kBilateral}, {"weighted", kWeighted}, {"gradient", kEarlierGradient},
    {"minimal", kMinimal},
}};

std::span<const ChartVariant> build_table() {
  if (build::is_earlier()) return kEarlierVariants;
  return kVariants;
}

std::span<const ChartVariant> variants_op() { return build_table(); }
const ChartFamily kArcFamily{"arc_diagram", &variants_op, &default_basic_variant};

// Reads the request into an ArcInput, reports on its links, then renders. out is touched only in
// the last step, so a failure before that leaves it unchanged.
void build_arc_diagram_into(std::string_view json, std::string& out) {
  All all = parse_chart_input(json);
  const ChartOptions& o = all.options;
  ArcInput in;
  in.title = all.title;
  if (all.data.labels) in.labels = *all.data.labels;
  if (o.edges_i) in.edges_i = *o.edges_i;
  if (o.edges_j) in.edges_j = *o.edges_j;
  std::vector<double> ones;
  say_link_drops("arc_diagram", in.edges_i, in.edges_j, o.edges_w, in.labels.size(), false);
  name_self_links("arc_diagram", in.edges_i, in.edges_j, std::min(in.edges_i.size(), in.edges_j.size()), in.labels.size());
  name_negatives("arc_diagram", "link weights take values of 0 or more", std::nullopt, all.options.edges_w);
  if (o.edges_w) {
    in.edges_w = *o.edges_w;
  } else {
    // Without weights every link counts the same: three entries in edges_i give 1, 1, 1.
    ones.assign(in.edges_i.size(), 1.0);
    in.edges_w = ones;
  }
  in.hover_slots = parse_hover_slots(o);
  // A missing or unmatched variant falls back to position 0, basic.
  const auto v = match_variant(o.variant ? SV(*o.variant) : SV("basic"), build_table()).value_or(0);
  in.earlier_form = build::is_earlier();
  const std::vector<std::uint32_t> palette = resolve_palette(o);
  in.palette = palette;
  in.width = o.width.value_or(900);
  in.height = o.height.value_or(400);
  // Position 4 means minimal in the earlier table but directed in the current one, so both flags
  // depend on the build. Gradient, at 3 in the earlier table, sets no flag and is drawn as basic.
  const bool minimal = in.earlier_form ? v == 4 : v == 3;
  const bool directed = !in.earlier_form && v == 4;
  std::string done = finish_chart_page(render_arc_diagram(in, v == 1, v == 2, directed, minimal), o);
  // Text already in out is kept and the page goes after it.
  if (out.empty()) out = std::move(done);
  else out.append(done);
}

// Stops every exception here and reports it, so none reaches the caller.
void build_arc_diagram(std::string_view json, std::string& out) {
  try {
    build_arc_diagram_into(json, out);
  } catch (const std::exception& e) {
    report_draw_failure("arc diagram", e.what());
  } catch (...) {
    // Something not derived from std::exception carries no message to pass on.
    report_draw_failure("arc diagram", nullptr);
  }
}

}  // namespace

// Runs during static initialisation; keep it below kArcFamily, as objects in one file are
// initialised in order of definition.
static reg::Registrar<ChartFamily> register_arc_family(chart_families, kArcFamily);

}  // namespace korv::plot

KORV_REGISTER_CALL(build_arc_diagram, ::korv::plot::build_arc_diagram)
KORV_THINNING(build_arc_diagram, ::korv::kFoldForm)
