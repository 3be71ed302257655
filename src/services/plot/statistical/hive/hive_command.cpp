// The `hive` command and catalog entry: nodes on radial axes by category.
#include <algorithm>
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
#include "services/plot/statistical/common/variant_match.hpp"
#include "services/plot/statistical/hive/hive_record.hpp"
#include "services/plot/utils/chart_readers.hpp"
#include "services/plot/utils/finish.hpp"
#include "services/plot/statistical/common/chart_command.hpp"

namespace korv::plot {
namespace {

using SV = std::string_view;

constexpr std::array<SV, 2> kBasic{"default", "classic"};
constexpr std::array<SV, 2> kCurved{"smooth", "bezier"};
constexpr std::array<SV, 2> kWeighted{"width", "value"};
constexpr std::array<SV, 2> kMinimal{"thin", "clean"};
constexpr std::array<SV, 3> kDirected{"arrows", "flow", "dependency"};

// build_hive_into compares the matched position with fixed numbers (1 curved, 2 weighted, 3
// minimal, 4 directed), so moving or inserting a row here means changing those tests too.
constexpr std::array<ChartVariant, 5> kVariants{{
    {"basic", kBasic}, {"curved", kCurved}, {"weighted", kWeighted}, {"minimal", kMinimal},
    {"directed", kDirected},
}};

// The earlier build: a gradient word (drawn as basic) and no directed form.
constexpr std::array<SV, 1> kEarlierGradient{"color"};
// The extra row at position 2 pushes weighted to 3 and minimal to 4, which is why the flags in
// build_hive_into depend on the build. A match at position 2 sets none of them.
constexpr std::array<ChartVariant, 5> kEarlierVariants{{
    {"basic", kBasic}, {"curved", kCurved}, {"gradient", kEarlierGradient}, {"weighted", kWeighted},
    {"minimal", kMinimal},
}};

// Both the catalog and the word matching in build_hive_into go through this choice, so a position
// is read against the same table that the catalog lists.
std::span<const ChartVariant> build_table() {
  if (build::is_earlier()) return kEarlierVariants;
  return kVariants;
}

std::span<const ChartVariant> variants_op() { return build_table(); }
// The family holds a function pointer, not a table, so the build is asked when the variants are
// requested rather than while this constant is set up.
const ChartFamily kHiveFamily{"hive", &variants_op, &default_basic_variant};

// The record only borrows: its lists point into all, ones and palette, so these locals have to
// stay alive and unresized until render_hive returns.
void build_hive_into(std::string_view json, std::string& out) {
  All all = parse_chart_input(json);
  const ChartOptions& o = all.options;
  HiveInput in;
  in.title = all.title;
  if (all.data.axes) in.axes = *all.data.axes;
  if (all.data.labels) in.labels = *all.data.labels;
  if (all.data.categories) in.categories = *all.data.categories;
  if (all.data.values) in.values = *all.data.values;
  // a node's card names it: one left out for its missing place is said
  name_missing("hive", "a node takes its place on its axis from 'values': it and its links are left out", in.labels,
               in.values);
  say_past("hive", {"labels", in.labels.size()}, {"categories", in.categories.size()},
           "the categories past the nodes are left out");
  if (o.edges_i) in.sources = *o.edges_i;
  if (o.edges_j) in.targets = *o.edges_j;
  // Declared outside the branch below because in.weights may point at it. Inside the else block it
  // would be destroyed before the drawing.
  std::vector<double> ones;
  say_link_drops("hive", in.sources, in.targets, o.edges_w, in.labels.size(), false);
  // o refers to all.options itself, so a change made to edges_w through this call is what the
  // lines below read.
  leave_out_negatives("hive", "link weights take values of 0 or more", std::nullopt, all.options.edges_w);
  if (o.edges_w) {
    in.weights = *o.edges_w;
  } else {
    // Without weights each link counts as 1, with the list sized from the sources so that the two
    // run in parallel.
    ones.assign(in.sources.size(), 1.0);
    in.weights = ones;
  }
  const std::vector<std::uint32_t> palette = resolve_palette(o);
  in.palette = palette;
  // An absent variant reads as "basic", and a word that matches no row falls back to position 0,
  // which is basic in both tables.
  const auto v = match_variant(o.variant ? SV(*o.variant) : SV("basic"), build_table()).value_or(0);
  const bool older = build::is_earlier();
  in.hover = parse_hover_slots(o);
  in.width = o.width.value_or(620);
  in.height = o.height.value_or(580);
  in.inner_r = 40.0;
  // Half the shorter side less a 48 px margin: 620 x 580 gives 290 - 48 = 242. Sides under 216 px
  // stop at 60, which keeps the outer radius beyond the inner 40.
  in.outer_r = std::max(double(std::min(in.width, in.height)) * 0.5 - 48, 60.0);
  // The same position means different things in the two tables: 3 is weighted in the earlier build
  // and minimal otherwise. Curved is 1 in both, so it is tested directly in the call below.
  const bool weighted = older ? v == 3 : v == 2;
  const bool minimal = older ? v == 4 : v == 3;
  const bool directed = !older && v == 4;
  std::string done = finish_chart_page(render_hive(in, v == 1, weighted, directed, minimal), o);
  // An empty out takes over the finished page without copying it, while text already there is kept
  // and the page goes after it.
  if (out.empty()) out = std::move(done);
  else out.append(done);
}

// No exception leaves this function. Since build_hive_into touches out only once the page is
// finished, a failure while parsing or drawing leaves the caller's text as it was.
void build_hive(std::string_view json, std::string& out) {
  try {
    build_hive_into(json, out);
  } catch (const std::exception& e) {
    report_draw_failure("hive chart", e.what());
  } catch (...) {
    report_draw_failure("hive chart", nullptr);
  }
}

}  // namespace

static reg::Registrar<ChartFamily> register_hive_family(chart_families, kHiveFamily);

}  // namespace korv::plot

// This stands at global scope, hence the full name. The function sits in an unnamed namespace but
// can still be named this way within the same source file.
KORV_REGISTER_CALL(build_hive, ::korv::plot::build_hive)
KORV_THINNING(build_hive, ::korv::kFoldForm)
