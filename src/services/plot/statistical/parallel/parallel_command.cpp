// The `parallel` command and catalog entry: names, palette, variant and the
// dark theme route.
#include <algorithm>
#include <array>
#include <limits>
#include <numeric>
#include <unordered_set>
#include <exception>
#include <string>
#include <string_view>

#include "platform/diag.hpp"
#include "services/plot/statistical/common/list_lengths.hpp"
#include "services/registry/build_facts.hpp"
#include "services/registry/call_registry.hpp"
#include "services/registry/page_thinning.hpp"
#include "services/registry/chart_families.hpp"
#include "services/plot/chart_input/parse/chart_input.hpp"
#include "services/plot/statistical/common/chart_command.hpp"
#include "services/plot/statistical/common/draw_allowance.hpp"
#include "services/plot/statistical/common/variant_match.hpp"
#include "services/plot/statistical/parallel/parallel_record.hpp"
#include "services/plot/statistical/theme/theme_effect.hpp"
#include "services/plot/utils/chart_readers.hpp"
#include "services/plot/utils/finish.hpp"

namespace korv::plot {
namespace {

using SV = std::string_view;

constexpr std::array<SV, 3> kBasic{"default", "classic", "lines"};
constexpr std::array<SV, 3> kSmooth{"curved", "bezier", "spline"};
constexpr std::array<SV, 3> kCategorical{"category", "groups", "colored"};
constexpr std::array<SV, 3> kHighlight{"spotlight", "focus", "dim"};
constexpr std::array<SV, 3> kDensity{"fade", "translucent", "alpha"};
constexpr std::array<SV, 3> kArc{"bezier_color", "smooth_color", "colored_bezier"};
constexpr std::array<SV, 3> kRibbon{"flow", "band", "filled_bezier"};

// A row's position here is its variant number. Both build_parallel_into and render_parallel_lines
// test those numbers directly: 1 is smooth, 3 is highlight, 5 is arc and 6 is ribbon. Moving or
// inserting a row changes which drawing code a name reaches.
constexpr std::array<ChartVariant, 7> kVariants{{
    {"basic", kBasic}, {"smooth", kSmooth}, {"categorical", kCategorical}, {"highlight", kHighlight},
    {"density", kDensity}, {"arc", kArc}, {"ribbon", kRibbon},
}};

// The earlier build has a gradient form before arc and ribbon.
constexpr std::array<SV, 3> kEarlierGradient{"value", "ramp", "shaded"};
// Rows pair by index with kEarlierDraws, which turns them back into the numbers of kVariants:
// "arc" is row 6 here and draws variant 5. A row added here needs an entry at the same index
// there.
constexpr std::array<ChartVariant, 8> kEarlierVariants{{
    {"basic", kBasic}, {"smooth", kSmooth}, {"categorical", kCategorical}, {"highlight", kHighlight},
    {"density", kDensity}, {"gradient", kEarlierGradient}, {"arc", kArc}, {"ribbon", kRibbon},
}};
// Earlier row index to the variant drawn.
constexpr std::array<int, 8> kEarlierDraws{0, 1, 2, 3, 4, kParallelGradient, 5, 6};

// The advertised list and the name matching in build_parallel_into both go through this choice, so
// a matched row index must be read against the same build's table.
std::span<const ChartVariant> build_table() {
  if (build::is_earlier()) return kEarlierVariants;
  return kVariants;
}

std::span<const ChartVariant> variants_op() { return build_table(); }

// Past the page's allowance the chart draws a sample of its axes (the first
// and last, an even stride between, the colour axis) and of its lines (those
// at each drawn axis's least and greatest value, the highlighted one, each
// group's first), each axis spanning every line's values.
void thin_to_allowance(ParallelInput& in, int variant) {
  const std::size_t keep = draw_allowance();
  if (keep == kNoAllowance) return;
  // Measured on the full input, before any row is dropped, so the axis ranges saved below still
  // cover lines that are not drawn.
  const auto whole = compute_parallel_layout(in);
  if (!whole) return;
  const std::size_t m = whole->axis_count, n = whole->series_count;
  const bool coloured = in.color_axis >= 0 && static_cast<std::size_t>(in.color_axis) < m;
  const std::size_t colour_axis[] = {coloured ? static_cast<std::size_t>(in.color_axis) : 0};
  const std::vector<std::size_t> axes =
      plan_stride(m, keep, variant == kParallelGradient && coloured ? colour_axis : std::span<const std::size_t>());
  // Group indices count only when there is exactly one per line; with any other count they are
  // cleared further down.
  const bool grouped = in.category_indices.size() == n;
  const std::size_t h = in.highlight_index > 0 ? static_cast<std::size_t>(in.highlight_index) : 0;
  std::vector<std::size_t> lines;
  if (n > keep) {
    // each drawn axis's values of every line: its least and greatest kept
    std::vector<std::vector<double>> columns(axes.size(), std::vector<double>(n, std::numeric_limits<double>::quiet_NaN()));
    // Turns rows into one column per drawn axis. The inner loop stops at the first drawn axis past
    // the row's end, which relies on the axes being in ascending order. With axes 0, 4 and 9, a
    // row of six values fills two columns and stays NaN in the third.
    for (std::size_t i = 0; i < n; ++i) {
      const std::vector<double>& row = in.series[i];
      for (std::size_t a = 0; a < axes.size() && axes[a] < row.size(); ++a) columns[a][i] = row[axes[a]];
    }
    const std::vector<std::span<const double>> keys(columns.begin(), columns.end());
    lines = plan_point_sample(n, keys, 0, {}, keep);
    std::vector<std::size_t> marked;
    // A highlight outside the series is not marked, since there is no such line to keep.
    if (variant == 3 && h < n) marked.push_back(h);
    if (variant == 2 && grouped) {
      std::unordered_set<std::int32_t> seen;
      // Group firsts may take at most a quarter of the allowance: with 200, the scan stops after
      // 50 distinct indices. A missing index counts as one more distinct value, so the first
      // ungrouped line is kept too.
      for (std::size_t i = 0; i < n && marked.size() < keep / 4; ++i)
        if (seen.insert(in.category_indices[i]).second) marked.push_back(i);
    }
    // A marked line may already be in the sample. Sorting and removing duplicates draws it once
    // and restores input order.
    lines.insert(lines.end(), marked.begin(), marked.end());
    std::sort(lines.begin(), lines.end());
    lines.erase(std::unique(lines.begin(), lines.end()), lines.end());
  } else {
    // Few enough lines: all are kept, as an identity list, so the gathering below also serves when
    // only axes are dropped.
    lines.resize(n);
    std::iota(lines.begin(), lines.end(), std::size_t{0});
  }
  note_thinned(axes.size(), m, "axes", kSampleForm);
  note_thinned(lines.size(), n, "lines", kSampleForm);
  if (axes.size() == m && lines.size() == n) return;
  // Takes a copy of the list, because the original is still read below and is finally moved into
  // series_at.
  const DrawnItems drawn(std::vector<std::size_t>(lines), n);
  in.whole_mins = values_at(axes, whole->mins);
  in.whole_maxs = values_at(axes, whole->maxs);
  in.drawn_rows.reserve(lines.size());
  // The shortened rows are all built before in.series is switched to them, as they are read
  // through in.series.
  for (std::size_t i : lines) {
    const std::vector<double>& row = in.series[i];
    std::vector<double>& out = in.drawn_rows.emplace_back();
    out.reserve(axes.size());
    for (std::size_t a = 0; a < axes.size() && axes[a] < row.size(); ++a) out.push_back(row[axes[a]]);
  }
  in.series = in.drawn_rows;
  in.hover_slots = gather_grid_kept<HoverSlot>(in.hover_slots, n, m, lines, axes);
  in.series_names = gather_kept(lines, std::move(in.series_names));
  in.category_indices = grouped ? gather_kept(lines, std::move(in.category_indices)) : std::vector<std::int32_t>{};
  if (variant == 3) in.highlight_index = h < n ? static_cast<std::int32_t>(drawn.place_of(h)) : INT32_MAX;
  if (coloured) {
    const auto at = std::lower_bound(axes.begin(), axes.end(), colour_axis[0]);
    // The colour axis is renumbered the same way: axis 5 among drawn axes 0, 5 and 9 becomes 1. If
    // it was not drawn, -1 marks it absent.
    in.color_axis = at != axes.end() && *at == colour_axis[0] ? static_cast<std::int32_t>(at - axes.begin()) : -1;
  }
  in.axis_names = gather_kept(axes, std::move(in.axis_names));
  // Done last, since every gathering step above needs the list. The full count goes to the legend
  // as series_total.
  in.series_at = std::move(lines);
  in.series_total = n;
}
const ChartFamily kParallelFamily{"parallel", &variants_op, &default_basic_variant};

// Fills a ParallelInput from the parsed options, reports bad indices, thins, then draws and
// finishes the page. The output is touched only at the very end, so an exception on the way leaves
// it as it was.
void build_parallel_into(std::string_view json, std::string& out) {
  All all = parse_chart_input(json);
  const ChartOptions& o = all.options;
  const ChartData& d = all.data;
  ParallelInput in;
  in.title = all.title;
  const bool has_series = d.series && !d.series->empty() && !d.series->front().empty();
  // Names are generated only when no axes are given and the first series has values; that series'
  // length sets their number, so three values give "Axis 1" to "Axis 3".
  if (!has_series || (d.axes && !d.axes->empty())) {
    if (d.axes) in.axis_names = *d.axes;
  } else {
    const std::size_t m = d.series->front().size();
    // The cap bounds only the memory reserved up front; a longer list still grows past it.
    in.axis_names.reserve(std::min<std::size_t>(m, 1u << 16));
    for (std::size_t k = 0; k < m; ++k) in.axis_names.push_back("Axis " + std::to_string(k + 1));
  }
  if (o.series_names && !o.series_names->empty()) {
    in.series_names = *o.series_names;
  } else if (d.series) {
    in.series_names.reserve(std::min<std::size_t>(d.series->size(), 1u << 16));
    for (std::size_t i = 0; i < d.series->size(); ++i) in.series_names.push_back("Series " + std::to_string(i + 1));
  }
  in.palette = resolve_palette(o);
  in.hover_slots = parse_hover_slots(o);
  // An unknown variant name falls back to row 0, basic, in either table.
  const std::size_t row = match_variant(o.variant ? SV(*o.variant) : SV("basic"), build_table()).value_or(0);
  const int variant = build::is_earlier() ? kEarlierDraws[row] : static_cast<int>(row);
  in.color_axis = o.color_axis.value_or(-1);
  if (o.category_indices) in.category_indices = *o.category_indices;
  const ThemeEffect theme = theme_effect_id(o.theme ? SV(*o.theme) : SV("none"));
  if (d.series) in.series = *d.series;
  in.width = o.width.value_or(1000);
  in.height = o.height.value_or(500);
  in.highlight_index = o.highlight_index.value_or(-1);
  if (d.axes && !d.axes->empty()) {
    // A series holds one value an axis: the first row that does not is named.
    for (std::size_t i = 0; i < in.series.size(); ++i) {
      if (in.series[i].size() == in.axis_names.size()) continue;
      const std::string row = "series[" + std::to_string(i) + "]";
      say_lengths_differ("parallel", {{"axes", in.axis_names.size()}, {row, in.series[i].size()}},
                         in.series[i].size() > in.axis_names.size() ? "the values past the axes are left out"
                                                                    : "the axes past its values have none of it");
      break;
    }
  }
  // (the highlight variant reads it; a negative index highlights the first series)
  if (variant == 3 && o.highlight_index && *o.highlight_index >= 0 &&
      static_cast<std::size_t>(*o.highlight_index) >= in.series.size())
    diag::write_line("korvanth: parallel: highlight_index " + std::to_string(*o.highlight_index) +
                     " is no series ('series' holds " + std::to_string(in.series.size()) +
                     "): no series is highlighted\n");
  // (the earlier build's gradient variant colours by one axis; one that is
  // no axis colours by axis 0, and -1 is the option's absent value)
  if (variant == kParallelGradient && o.color_axis && *o.color_axis != -1 &&
      (*o.color_axis < 0 || static_cast<std::size_t>(*o.color_axis) >= in.axis_names.size()))
    diag::write_line("korvanth: parallel: color_axis " + std::to_string(*o.color_axis) + " is no axis ('axes' holds " +
                     std::to_string(in.axis_names.size()) + "): the colours follow axis 0\n");
  // Must follow the messages above, which quote the caller's own indices and counts; thinning
  // renumbers both.
  thin_to_allowance(in, variant);
  std::string page;
  // The theme is tested first, so it overrides the variant. Variants 5 and 6 have their own
  // renderers, and render_parallel_lines takes the rest, including the gradient.
  if (theme == ThemeEffect::Deluxe) page = render_parallel_deluxe(in);
  else if (variant == 5) page = render_parallel_arc(in);
  else if (variant == 6) page = render_parallel_ribbon(in);
  else page = render_parallel_lines(in, variant);
  std::string done = finish_chart_page(std::move(page), o);
  // Text already in the output is kept and the page is added after it; an empty output takes the
  // page over without a copy.
  if (out.empty()) out = std::move(done);
  else out.append(done);
}

void build_parallel(std::string_view json, std::string& out) {
  run_chart_command("parallel", [&] { build_parallel_into(json, out); });
}

}  // namespace

// Registration happens during static initialization. kParallelFamily is defined earlier in the
// same file, so it is initialized before this line uses it.
static reg::Registrar<ChartFamily> register_parallel_family(chart_families, kParallelFamily);

}  // namespace korv::plot

KORV_REGISTER_CALL(build_parallel, ::korv::plot::build_parallel)
KORV_THINNING(build_parallel, ::korv::kSampleForm)
