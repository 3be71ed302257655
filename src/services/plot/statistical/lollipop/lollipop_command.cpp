// The lollipop family: catalog row, variant words and the build call.
#include <algorithm>
#include <array>
#include <exception>

#include "services/registry/call_registry.hpp"
#include "services/registry/page_thinning.hpp"
#include "services/registry/chart_families.hpp"
#include "services/plot/chart_input/parse/chart_input.hpp"
#include "services/plot/default/decimate.hpp"
#include "services/plot/statistical/common/thread_defaults.hpp"
#include "services/plot/statistical/common/negative_sizes.hpp"
#include "services/plot/statistical/common/variant_match.hpp"
#include "services/plot/statistical/lollipop/lollipop.hpp"
#include "services/plot/utils/chart_readers.hpp"
#include "services/plot/utils/finish.hpp"
#include "services/registry/build_facts.hpp"
#include "services/plot/statistical/common/chart_command.hpp"

namespace korv::plot {
namespace {

using SV = std::string_view;

constexpr std::array<SV, 3> kBasic{"default", "classic", "vertical"};
constexpr std::array<SV, 3> kCleveland{"horizontal", "h", "row"};
constexpr std::array<SV, 3> kDiverging{"div", "signed", "delta"};
constexpr std::array<SV, 3> kCircular{"polar", "radial", "round"};
constexpr std::array<SV, 3> kOffice{"grouped", "season", "panel"};
constexpr std::array<SV, 2> kConditional{"conditional", "threshold_color"};
constexpr std::array<SV, 3> kTrend{"colormap", "arrow", "annotated"};
constexpr std::array<SV, 2> kCustom{"diamond", "styled"};
// Listed only in kEarlierVariants, since kVariants has no highlight row.
constexpr std::array<SV, 3> kHighlight{"spotlight", "focus", "dim"};

// Row position is the LollipopVariant value.
constexpr std::array<ChartVariant, LOLLIPOP_VARIANT_COUNT> kVariants{{
    {"basic", kBasic},
    {"cleveland", kCleveland},
    {"diverging", kDiverging},
    {"circular", kCircular},
    {"office", kOffice},
    {"conditional_color", kConditional},
    {"trend", kTrend},
    {"custom", kCustom},
}};

// The earlier build's six rows, and the variant each draws as.
constexpr std::array<ChartVariant, 6> kEarlierVariants{{
    {"basic", kBasic},
    {"cleveland", kCleveland},
    {"diverging", kDiverging},
    {"circular", kCircular},
    {"highlight", kHighlight},
    {"office", kOffice},
}};
// Read with an index into kEarlierVariants, so the two arrays must keep the same order and length.
constexpr std::array<LollipopVariant, 6> kEarlierDrawnAs{LOLLIPOP_BASIC,    LOLLIPOP_CLEVELAND, LOLLIPOP_DIVERGING,
                                                         LOLLIPOP_CIRCULAR, LOLLIPOP_HIGHLIGHT, LOLLIPOP_OFFICE};

// Both tables are static, so the returned span stays valid. An index found in one table means
// nothing in the other: whoever turns it into a variant has to make the same build choice.
std::span<const ChartVariant> lollipop_variants() {
  if (build::is_earlier()) return kEarlierVariants;
  return kVariants;
}

// Holds the function rather than a table, so the build is asked when the variants are read.
const ChartFamily kLollipopFamily{"lollipop", &lollipop_variants, &default_basic_variant};

// Fills a LollipopChart from the parsed input, thins it, renders a page and adds it to out.
// Exceptions pass through to build_lollipop_chart; out is touched only at the end, so a failure in
// an earlier step leaves it as it came.
void build_lollipop_into(std::string_view json, std::string& out) {
  All all = parse_chart_input(json);
  ChartOptions& o = all.options;
  LollipopChart chart;
  chart.title = all.title;
  // Labels and values are moved out of the parsed data, so from here on they are read from chart.
  // The groups are copied, which leaves o whole for the later calls that take it.
  if (all.data.labels) chart.labels = std::move(*all.data.labels);
  if (all.data.values) chart.values = std::move(*all.data.values);
  if (o.color_groups) chart.groups = *o.color_groups;
  chart.hover_slots = parse_hover_slots(o);
  // With 500 values a max_points of 100 thins them, while 0, 500 or more keeps every row. This
  // runs before thin_lollipop, which therefore takes its numbers from the rows left here.
  if (o.max_points && *o.max_points != 0 && *o.max_points < chart.values.size()) {
    DecimationPlan plan;
    // The rows are chosen once, from the values, and the one plan is applied to every list so that
    // they stay parallel. Indices and source length must be taken before the values are moved
    // below.
    plan.indices = lttb_indices(chart.values, static_cast<std::size_t>(*o.max_points));
    plan.source_len = chart.values.size();
    chart.labels = decimate_labels(plan, std::move(chart.labels));
    chart.groups = decimate_labels(plan, std::move(chart.groups));
    chart.values = decimate_values(plan, std::move(chart.values));
    // Tooltips follow their points, so data-idx keeps naming the right slot.
    chart.hover_slots = decimate_list(plan, std::move(chart.hover_slots));
  }
  // A variant given by word wins over the horizontal option, even when the word is unknown and
  // falls back to basic; the option counts only when no variant is given.
  chart.variant = match_lollipop_variant(o.variant ? SV(*o.variant) : SV("basic"));
  if (!o.variant && o.is_horizontal()) chart.variant = LOLLIPOP_CLEVELAND;
  // The office panels write no names of their own: a missing value's empty
  // slot would name nothing.
  if (chart.variant == LOLLIPOP_OFFICE)
    name_missing("lollipop", "its slot stays empty, and the office panels name a lollipop only on its card",
                 chart.labels, chart.values);
  if (o.y_label) chart.y_label = *o.y_label;
  if (o.sort_order) chart.sort_order = *o.sort_order;
  chart.palette = resolve_palette(o);
  chart.color = o.color_hex.value_or(0);
  chart.highlight_index = o.highlight_index.value_or(-1);
  // Negative sizes would make the SVG invalid; they draw like 0.
  chart.width = std::max(o.width.value_or(900), 0);
  chart.height = std::max(o.height.value_or(480), 0);
  chart.gridlines = resolve_gridlines(o.gridlines);
  chart.show_values = o.show_values.value_or(false);

  // past the page's budget its rows are thinned, every number kept the whole's
  thin_lollipop(chart);
  // Rendered into a string of its own, because renderers such as render_lollipop_custom assign or
  // clear their target, while out may already hold text that has to stay.
  std::string page;
  render_lollipop(page, chart);
  std::string done = finish_chart_page_unrotated(std::move(page), o);
  if (out.empty()) out = std::move(done);
  else out.append(done);
}

// The registered entry point: an exception from the build is turned into a draw failure report
// here, with its message when it is a std::exception and with none otherwise.
void build_lollipop_chart(std::string_view json, std::string& out) {
  try {
    build_lollipop_into(json, out);
  } catch (const std::exception& e) {
    report_draw_failure("lollipop chart", e.what());
  } catch (...) {
    report_draw_failure("lollipop chart", nullptr);
  }
}

}  // namespace

// Its constructor runs during static initialisation. kLollipopFamily is defined above it in the
// same source, so it is ready by then.
static reg::Registrar<ChartFamily> register_lollipop_family(chart_families, kLollipopFamily);

LollipopVariant match_lollipop_variant(std::string_view word) noexcept {
  const auto i = match_variant(word, lollipop_variants());
  if (!i) return LOLLIPOP_BASIC;
  // The cast holds only for kVariants. Office is row 4 there, which is its enum value, but row 5
  // in the earlier table, where a plain cast would give conditional_color.
  return build::is_earlier() ? kEarlierDrawnAs[*i] : static_cast<LollipopVariant>(*i);
}

}  // namespace korv::plot

KORV_REGISTER_CALL(build_lollipop_chart, ::korv::plot::build_lollipop_chart)
KORV_THINNING(build_lollipop_chart, ::korv::kDecimateForm)
