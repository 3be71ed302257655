// The `venn` command and catalog entry: one circle per named set.
#include <array>
#include <cmath>
#include <exception>
#include <string>
#include <string_view>
#include <vector>

#include "services/plot/statistical/common/draw_allowance.hpp"
#include "services/plot/statistical/common/negative_sizes.hpp"
#include "services/plot/statistical/common/small_marks.hpp"
#include "services/registry/build_facts.hpp"
#include "services/registry/call_registry.hpp"
#include "services/registry/page_thinning.hpp"
#include "services/registry/chart_families.hpp"
#include "services/plot/chart_input/parse/chart_input.hpp"
#include "services/plot/statistical/common/variant_match.hpp"
#include "services/plot/statistical/venn/venn_record.hpp"
#include "services/plot/utils/chart_readers.hpp"
#include "services/plot/utils/finish.hpp"
#include "services/plot/statistical/common/chart_command.hpp"

namespace korv::plot {
namespace {

using SV = std::string_view;

constexpr std::array<SV, 2> kBasic{"default", "classic"};
constexpr std::array<SV, 2> kEuler{"proportional", "area"};
constexpr std::array<SV, 2> kFilled{"solid", "opaque"};
constexpr std::array<SV, 2> kMinimal{"outline", "thin"};
constexpr std::array<SV, 2> kExclusive{"unique", "distinct"};

constexpr std::array<ChartVariant, 5> kVariants{{
    {"basic", kBasic}, {"euler", kEuler}, {"filled", kFilled}, {"minimal", kMinimal}, {"exclusive", kExclusive},
}};

// The earlier build: a radial-gradient form in place of exclusive.
constexpr std::array<SV, 1> kEarlierGradient{"color"};
constexpr std::array<ChartVariant, 5> kEarlierVariants{{
    {"basic", kBasic}, {"euler", kEuler}, {"filled", kFilled}, {"gradient", kEarlierGradient}, {"minimal", kMinimal},
}};

std::span<const ChartVariant> build_table() {
  if (build::is_earlier()) return kEarlierVariants;
  return kVariants;
}

std::span<const ChartVariant> variants_op() { return build_table(); }
const ChartFamily kVennFamily{"venn", &variants_op, &default_basic_variant};

void build_venn_into(std::string_view json, std::string& out) {
  All all = parse_chart_input(json);
  const ChartOptions& o = all.options;
  VennInput in;
  in.title = all.title;
  const std::vector<std::uint32_t> palette = resolve_palette(o);
  in.palette = palette;
  const auto v = match_variant(o.variant ? SV(*o.variant) : SV("basic"), build_table()).value_or(0);
  in.earlier_form = build::is_earlier();
  in.euler = v == 1;
  in.filled = v == 2;
  if (in.earlier_form) {
    in.gradient = v == 3;
    in.minimal = v == 4;
  } else {
    in.minimal = v == 3;
    in.exclusive = v == 4;
  }
  in.hover = parse_hover_slots(o);
  name_negatives("venn", "set sizes take values of 0 or more", all.data.labels, all.data.values);
  if (all.data.labels) in.labels = *all.data.labels;
  if (all.data.values) in.values = *all.data.values;
  // An infinite or missing size has no number (and no Euler circle) of its own.
  name_missing("venn", in.euler ? "an Euler circle's area is its set's size; finite sizes are drawn"
                                : "a set's circle shows its size",
               in.labels, std::span<const double>(in.values).first(std::min(in.labels.size(), in.values.size())));
  // Past the page's allowance the largest sets are drawn, in their order,
  // each with its own size: sets overlap, so no circle can stand for the
  // rest, and the Euler scale is the largest set's, which is drawn.
  std::vector<std::string> kept_labels;
  std::vector<double> kept_values;
  std::vector<std::size_t> kept;
  const std::size_t sets = in.labels.size();
  if (sets > draw_allowance()) {
    std::vector<double> sizes(in.values.begin(), in.values.begin() + std::ptrdiff_t(std::min(sets, in.values.size())));
    // (a set with no size given counts as one of 1, as the Euler scale reads it)
    sizes.resize(sets, in.values.empty() ? 0.0 : 1.0);
    kept = plan_largest(sizes, draw_allowance());
    for (std::size_t i : kept) {
      kept_labels.push_back(in.labels[i]);
      if (i < in.values.size()) kept_values.push_back(in.values[i]);
    }
    // (the sets past the sizes given are the last: those kept keep no size)
    in.labels = kept_labels;
    in.values = kept_values;
    in.hover = gather_kept(kept, std::move(in.hover));
    in.source = kept;
  }
  note_thinned(in.labels.size(), sets, "sets", kLargestForm);
  in.width = o.width.value_or(560);
  in.height = o.height.value_or(420);
  std::string done = finish_chart_page(render_venn(in), o);
  if (out.empty()) out = std::move(done);
  else out.append(done);
}

void build_venn(std::string_view json, std::string& out) {
  try {
    build_venn_into(json, out);
  } catch (const std::exception& e) {
    report_draw_failure("venn diagram", e.what());
  } catch (...) {
    report_draw_failure("venn diagram", nullptr);
  }
}

}  // namespace

static reg::Registrar<ChartFamily> register_venn_family(chart_families, kVennFamily);

}  // namespace korv::plot

KORV_REGISTER_CALL(build_venn, ::korv::plot::build_venn)
KORV_THINNING(build_venn, ::korv::kLargestForm)
