// The `build_scatter_chart` command: reads the payload, derives the point
// lists, thins long inputs and sends plain x/y charts to the default scatter
// renderer and everything else to the scatter variant renderers.
#include <algorithm>
#include <charconv>
#include <limits>
#include <string>
#include <string_view>

#include "services/registry/call_audit.hpp"
#include "services/registry/call_registry.hpp"
#include "services/registry/page_thinning.hpp"
#include "services/plot/chart_input/parse/chart_input.hpp"
#include "services/plot/default/decimate.hpp"
#include "services/plot/default/scatter.hpp"
#include "services/plot/statistical/common/chart_command.hpp"
#include "services/plot/statistical/common/draw_allowance.hpp"
#include "services/plot/statistical/common/list_lengths.hpp"
#include "services/plot/statistical/common/negative_sizes.hpp"
#include "services/plot/statistical/common/missing.hpp"
#include "platform/json/json.hpp"
#include "services/plot/statistical/common/legend.hpp"
#include "services/plot/statistical/common/thread_defaults.hpp"
#include "services/plot/statistical/scatter/common.hpp"
#include "services/plot/statistical/scatter/scatter_record.hpp"
#include "services/plot/utils/chart_readers.hpp"
#include "services/plot/utils/finish.hpp"

namespace korv::plot {
namespace {

std::string take_text(std::optional<std::string>& v, std::string_view fallback) {
  return v ? std::move(*v) : std::string(fallback);
}

// A label as a number: optional sign, decimal digits with fraction and
// exponent, or inf / infinity / nan in any case; nothing around it.
bool read_number(std::string_view s, double& v) {
  if (s.empty()) return false;
  std::string_view body = s;
  bool negative = false;
  if (body[0] == '+' || body[0] == '-') {
    negative = body[0] == '-';
    body.remove_prefix(1);
  }
  if (body.empty() || body[0] == '+' || body[0] == '-' || body.find('(') != std::string_view::npos) return false;
  double r = 0;
  const auto [end, ec] = std::from_chars(body.data(), body.data() + body.size(), r, std::chars_format::general);
  if (ec != std::errc() && ec != std::errc::result_out_of_range) return false;
  if (end != body.data() + body.size()) return false;
  if (ec == std::errc::result_out_of_range) {
    // Overflow reads as infinity, underflow as zero, as the usual readers do.
    const bool tiny = body.find_first_of("eE") != std::string_view::npos &&
                      body[body.find_first_of("eE") + 1] == '-';
    r = tiny ? 0.0 : std::numeric_limits<double>::infinity();
  }
  v = negative ? -r : r;
  return true;
}

std::vector<double> x_from_labels(const std::vector<std::string>& labels) {
  std::vector<double> x(labels.size());
  for (std::size_t i = 0; i < labels.size(); ++i) {
    double v = 0;
    x[i] = read_number(labels[i], v) ? v : static_cast<double>(i);
  }
  return x;
}

// Hover items of a wide-form chart come in one block of L per series: each
// block keeps the items of the kept positions.
std::vector<HoverSlot> decimate_series_hover(const DecimationPlan& plan, std::size_t series_count,
                                             std::vector<HoverSlot> hover) {
  if (!plan.indices || series_count == 0 || hover.size() / series_count < plan.source_len) return hover;
  const std::size_t len = plan.source_len, kept = plan.indices->size();
  std::vector<HoverSlot> out;
  out.reserve(series_count * kept + (hover.size() - series_count * len));
  for (std::size_t s = 0; s < series_count; ++s)
    for (std::size_t i : *plan.indices) out.push_back(std::move(hover[s * len + i]));
  for (std::size_t k = series_count * len; k < hover.size(); ++k) out.push_back(std::move(hover[k]));
  return out;
}

// Series over one x list past the page's allowance draw the points at a
// sample of the x places, those at each end of x and of every series kept,
// so the axes are the whole's; a place's tooltips follow it in each series'
// block.
void sample_series_points(ScatterSpec& s) {
  const std::size_t nx = s.x.size(), ns = s.series.size();
  // x where some series has a value there: a place drawn
  std::vector<double> placed_x(nx, std::numeric_limits<double>::quiet_NaN());
  std::vector<double> all, all_x;
  for (const NamedSeries& one : s.series)
    for (std::size_t i = 0; i < std::min(nx, one.values.size()); ++i)
      if (is_present(s.x[i]) && is_present(one.values[i])) {
        placed_x[i] = s.x[i];
        all.push_back(one.values[i]);
        all_x.push_back(s.x[i]);
      }
  std::vector<std::span<const double>> keys = {placed_x};
  for (const NamedSeries& one : s.series) keys.push_back(one.values);
  std::vector<std::size_t> kept;
  if (nx > draw_allowance()) kept = plan_point_sample(nx, keys, 1, {}, draw_allowance());
  if (kept.empty()) return note_thinned(nx, nx, "points", kSampleForm);
  note_whole_values(all);
  note_whole_pairs(all_x, all);
  DecimationPlan plan;
  plan.indices = kept;
  plan.source_len = nx;
  s.hover_slots = decimate_series_hover(plan, ns, std::move(s.hover_slots));
  s.x = gather_kept(kept, std::move(s.x));
  for (NamedSeries& one : s.series) one.values = gather_kept(kept, std::move(one.values));
  note_thinned(kept.size(), nx, "points", kSampleForm);
}

// Past the page's allowance a chart of points draws a sample of them: the
// points at each end of x, y and the colour values kept, and each hue's,
// style's and symbol's first, so the ticks, the colour and size scales, the
// facets and the keys are the whole's. A fitted curve and its residuals
// are of all the points: those variants draw the sample over all of them.
void sample_points(ScatterSpec& s) {
  if (draw_allowance() == kNoAllowance) return;
  if (!s.series.empty()) return sample_series_points(s);
  const bool fitted = s.variant == SCATTER_REGRESSION || s.variant == SCATTER_RESIDUAL;
  const std::size_t n = point_count(s);
  std::vector<std::span<const double>> keys = {s.x, s.y};
  if (!s.color_values.empty()) keys.push_back(s.color_values);
  const std::span<const std::string> groups[] = {s.hue, s.style, s.symbols};
  std::vector<std::size_t> kept;
  if (n > draw_allowance()) kept = plan_point_sample(n, keys, 2, groups, draw_allowance());
  std::size_t present = 0, drawn = 0;
  for (std::size_t i = 0; i < n; ++i) present += point_present(s, i);
  if (!kept.empty()) {
    for (std::size_t i : kept) drawn += point_present(s, i);
    std::vector<double> placed, placed_x;
    placed.reserve(present);
    placed_x.reserve(present);
    for (std::size_t i = 0; i < n; ++i)
      if (point_present(s, i)) {
        placed.push_back(s.y[i]);
        placed_x.push_back(s.x[i]);
      }
    // (a residual page's marks stand at the residuals, not at y)
    if (s.variant != SCATTER_RESIDUAL) {
      note_whole_values(placed);
      note_whole_pairs(placed_x, placed);
    }
    s.hover_slots = gather_kept(kept, std::move(s.hover_slots));
    if (fitted) {
      s.drawn = DrawnItems(std::move(kept), n);
      return note_thinned(drawn, present, "points", kSampleForm);
    }
    s.x = gather_kept(kept, std::move(s.x));
    s.y = gather_kept(kept, std::move(s.y));
    s.labels = gather_kept(kept, std::move(s.labels));
    s.hue_names = std::move(hue_labels(s, n).names);
    s.style_names = std::move(style_labels(s, n).names);
    s.hue = gather_kept(kept, std::move(s.hue));
    s.style = gather_kept(kept, std::move(s.style));
    s.color_values = gather_kept(kept, std::move(s.color_values));
    s.symbols = gather_kept(kept, std::move(s.symbols));
    note_thinned(drawn, present, "points", kSampleForm);
    s.numbers = std::move(kept);
    return;
  }
  note_thinned(present, present, "points", kSampleForm);
}

// The default route past the page's allowance draws a sample of its points
// too, those at each end of x, y and the sizes kept and each group's first,
// so the axes, the size scale and the key are the whole's. (Its fitted
// curve is read from the points it draws: a fitted page is not thinned.)
void sample_default_points(DefaultScatterInput& in) {
  if (draw_allowance() == kNoAllowance || in.fit) return;
  const std::size_t n = std::min(in.x.size(), in.y.size());
  std::vector<std::span<const double>> keys = {in.x, in.y};
  if (!in.sizes.empty()) keys.push_back(in.sizes);
  const std::span<const std::string> groups[] = {in.groups};
  std::vector<std::size_t> kept;
  if (n > draw_allowance()) kept = plan_point_sample(n, keys, 2, groups, draw_allowance());
  std::vector<double> placed, placed_x;
  for (std::size_t i = 0; i < n; ++i)
    if (is_present(in.x[i]) && is_present(in.y[i])) {
      placed.push_back(in.y[i]);
      placed_x.push_back(in.x[i]);
    }
  if (kept.empty()) return note_thinned(placed.size(), placed.size(), "points", kSampleForm);
  std::size_t drawn = 0;
  for (std::size_t i : kept) drawn += is_present(in.x[i]) && is_present(in.y[i]);
  note_whole_values(placed);
  note_whole_pairs(placed_x, placed);
  in.x = gather_kept(kept, std::move(in.x));
  in.y = gather_kept(kept, std::move(in.y));
  in.labels = gather_kept(kept, std::move(in.labels));
  in.hover = gather_kept(kept, std::move(in.hover));
  in.sizes = gather_kept(kept, std::move(in.sizes));
  in.groups = gather_kept(kept, std::move(in.groups));
  note_thinned(drawn, placed.size(), "points", kSampleForm);
}

void build_scatter_into(std::string_view json, std::string& out) {
  All all = parse_chart_input(json);
  ChartData& d = all.data;
  ChartOptions& o = all.options;

  std::vector<std::string> labels = take(d.labels);
  std::vector<double> x = d.x ? std::move(*d.x) : x_from_labels(labels);
  std::vector<double> y = d.y ? std::move(*d.y) : take(d.values);
  // Points pair x with y; labels and values alone are compared by the call's own note.
  if (!d.series && (d.x || d.y))
    say_lengths_differ("scatter", {{d.x ? "x" : "labels", x.size()}, {d.y ? "y" : "values", y.size()}},
                       "the first " + std::to_string(std::min(x.size(), y.size())) + " points are drawn");
  std::vector<double> sizes = take(d.sizes);
  std::vector<std::string> groups = o.color_groups ? *o.color_groups : std::vector<std::string>{};
  const bool categories_given = d.categories && !d.categories->empty();
  std::vector<std::string> hue = categories_given ? std::move(*d.categories) : groups;
  std::vector<std::string> style = take(d.categories2);
  if (!d.series && !hue.empty()) {
    const std::size_t points = std::min(x.size(), y.size());
    if (points && hue.size() != points)
      say_lengths_differ("scatter", {{"points", points}, {categories_given ? "categories" : "color_groups", hue.size()}},
                         hue.size() < points ? "the points past the categories have none"
                                             : "the categories past the points are left out");
  }
  std::vector<double> color_values = o.color_values ? *o.color_values : std::vector<double>{};
  if (!d.series && (d.x || d.y)) {
    const std::size_t points = std::min(x.size(), y.size());
    // A point missing its x or y is not drawn, its label with it (where no
    // point has both, the call's note says no chart is drawn); names,
    // styles and colour values past the points are left out.
    if (any_present_pair(x, y))
      name_missing("scatter", "a point takes its place from 'x' and 'y'", d.x ? std::span<const std::string>(labels)
                                                                              : std::span<const std::string>(),
                   {x, y}, points);
    const auto past = [&](std::string_view key, std::size_t n, std::string_view what) {
      if (points && n > points) say_lengths_differ("scatter", {{"points", points}, {key, n}}, what);
    };
    if (d.x) past("labels", labels.size(), "the labels past the points are left out");
    past("categories2", style.size(), "the styles past the points are left out");
    past("color_values", color_values.size(), "the colour values past the points are left out");
  }
  std::vector<NamedSeries> series;
  if (d.series) {
    series.reserve(d.series->size());
    for (std::size_t i = 0; i < d.series->size(); ++i) {
      NamedSeries s;
      if (o.series_names && i < o.series_names->size()) s.name = (*o.series_names)[i];
      else s.name = "S" + std::to_string(i + 1);
      s.values = std::move((*d.series)[i]);
      series.push_back(std::move(s));
    }
    // A point of a series stands at its x and its value: a missing x leaves
    // out the points of every series there, named once.
    std::size_t longest = 0;
    for (const NamedSeries& s : series) longest = std::max(longest, s.values.size());
    name_missing("scatter", "every series' point stands at its 'x'", {},
                 std::span<const double>(x).first(std::min(x.size(), longest)));
    std::vector<double> given;
    for (const NamedSeries& s : series) {
      const std::size_t n = std::min(x.size(), s.values.size());
      const std::span<const double> values = std::span<const double>(s.values).first(n);
      if (!any_missing(values)) continue;
      // a value at a missing x is named with the x
      given.assign(values.begin(), values.end());
      for (std::size_t i = 0; i < n; ++i)
        if (is_missing(x[i])) given[i] = 0.0;
      if (any_missing(given))
        name_missing("scatter", "a point of the series " + json::quoted_excerpt(cut_name(s.name, 40), '\'') +
                                    " stands at its 'x' and its value", {}, given);
    }
  }
  std::vector<HoverSlot> hover = parse_hover_slots(o);
  std::vector<std::string> symbols = o.symbols ? *o.symbols : std::vector<std::string>{};

  // Every list that runs beside the points follows the same plan, so marks,
  // tooltips, colours, shapes and labels stay paired after thinning.
  if (!series.empty()) {
    const DecimationPlan plan = plan_multi_series_decimation(o.max_points, series);
    x = decimate_values(plan, std::move(x));
    hover = decimate_series_hover(plan, series.size(), std::move(hover));
    series = decimate_series_list(plan, std::move(series));
  } else {
    const DecimationPlan plan = plan_decimation(o.max_points, y);
    x = decimate_values(plan, std::move(x));
    y = decimate_values(plan, std::move(y));
    sizes = decimate_values(plan, std::move(sizes));
    labels = decimate_labels(plan, std::move(labels));
    groups = decimate_labels(plan, std::move(groups));
    hue = decimate_labels(plan, std::move(hue));
    style = decimate_labels(plan, std::move(style));
    hover = decimate_list(plan, std::move(hover));
    color_values = decimate_values(plan, std::move(color_values));
    symbols = decimate_labels(plan, std::move(symbols));
  }

  // Points placed by x and y of which none has both draw no chart rather
  // than a frame of empty or saturated ticks (the call's own note says so);
  // a chart of series places its points by those.
  if (series.empty() && !any_present_pair(x, y)) {
    // (the variant word read, so that the note names the variant asked for)
    std::uint8_t index = SCATTER_BASIC;
    if (o.variant) match_scatter_variant(*o.variant, index);
    append_page(out, finish_chart_page(std::string(), o));
    return;
  }
  const bool variant_route = o.variant.has_value() || !color_values.empty() || !style.empty() || !series.empty() ||
                             o.symbol.has_value() || o.symbols.has_value();
  const bool gridlines = resolve_gridlines(o.gridlines);
  std::string page;
  if (!variant_route) {
    // The default route colours by 'color_groups' only.
    if (categories_given)
      if (audit::CallAudit* a = audit::chart_audit()) {
        a->route_unread.add("categories");
        a->route_unread.add("categorical");
      }
    DefaultScatterInput in;
    in.title = all.title;
    in.x = std::move(x);
    in.y = std::move(y);
    in.labels = std::move(labels);
    in.width = o.width.value_or(900);
    in.height = o.height.value_or(540);
    in.hover = std::move(hover);
    in.sizes = std::move(sizes);
    in.groups = std::move(groups);
    in.palette = resolve_palette(o);
    in.x_label = o.x_label.value_or("");
    in.y_label = o.y_label.value_or("");
    in.colour = o.color_hex.value_or(0);
    in.grid = gridlines;
    in.show_text = o.show_text.value_or(false);
    in.fit = o.show_regression.value_or(false);
    in.fit_kind = o.regression_type.value_or("linear");
    sample_default_points(in);
    render_scatter(page, in);
  } else {
    ScatterSpec s;
    s.palette = resolve_palette(o);
    s.hover_slots = std::move(hover);
    s.x_label = take_text(o.x_label, "");
    s.y_label = take_text(o.y_label, "");
    s.color_values = std::move(color_values);
    s.symbols = std::move(symbols);
    s.symbol = take_text(o.symbol, "circle");
    s.regression_type = take_text(o.regression_type, "linear");
    std::uint8_t index = SCATTER_BASIC;
    const std::string_view word = o.variant ? std::string_view(*o.variant) : std::string_view("basic");
    if (!match_scatter_variant(word, index) || index == SCATTER_BASIC)
      index = o.show_regression.value_or(false) ? SCATTER_REGRESSION : SCATTER_BASIC;
    s.variant = index;
    s.title = all.title;
    s.labels = std::move(labels);
    s.x = std::move(x);
    s.y = std::move(y);
    s.hue = std::move(hue);
    s.style = std::move(style);
    s.series = std::move(series);
    // Points sized or coloured by their colour value draw none without one
    // (a point missing its x or y is named already).
    // (the gradient colours by them where they cover every point)
    if (s.series.empty() && (s.variant == SCATTER_SIZED || s.variant == SCATTER_CONTINUOUS_HUE ||
                             (s.variant == SCATTER_GRADIENT && s.color_values.size() >= std::min(s.x.size(), s.y.size())) ||
                             (s.variant == SCATTER_BASIC && !s.color_values.empty() && (s.hue.empty() || s.style.empty())))) {
      const std::size_t n = std::min({s.x.size(), s.y.size(), s.color_values.size()});
      std::vector<double> given(n, 0.0);
      for (std::size_t i = 0; i < n; ++i)
        if (!is_missing(s.x[i]) && !is_missing(s.y[i])) given[i] = s.color_values[i];
      name_missing("scatter", s.variant == SCATTER_SIZED ? "a point's size is its colour value"
                                                         : "a point's colour is its colour value",
                   d.x ? std::span<const std::string>(s.labels) : std::span<const std::string>(), given);
    }
    s.point_size = o.point_size.value_or(5.0);
    s.stroke_width = o.stroke_width.value_or(1.0);
    s.min_size = o.min_size.value_or(4.0);
    s.max_size = o.max_size.value_or(18.0);
    s.width = o.width.value_or(900);
    s.height = o.height.value_or(500);
    s.color_hex = o.color_hex.value_or(0);
    s.color_low = o.color_low.value_or(0x636efa);
    s.color_high = o.color_high.value_or(0xf43f5e);
    s.gridlines = gridlines;
    sample_points(s);
    render_scatter_variant(page, s);
  }

  append_page(out, finish_chart_page(std::move(page), o));
}

void build_scatter_chart(std::string_view json, std::string& out) {
  run_chart_command("scatter", [&] { build_scatter_into(json, out); });
}

}  // namespace
}  // namespace korv::plot

KORV_REGISTER_CALL(build_scatter_chart, ::korv::plot::build_scatter_chart)
KORV_THINNING(build_scatter_chart, ::korv::kSampleForm)
