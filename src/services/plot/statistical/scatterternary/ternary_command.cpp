// The `build_scatter_ternary` command.
#include <algorithm>
#include <span>
#include <string>
#include <vector>

#include "services/plot/statistical/common/list_lengths.hpp"
#include "services/registry/call_registry.hpp"
#include "services/registry/page_thinning.hpp"
#include "services/plot/statistical/common/missing.hpp"
#include "services/plot/statistical/common/negative_sizes.hpp"
#include "services/plot/chart_input/parse/chart_input.hpp"
#include "services/plot/statistical/common/chart_command.hpp"
#include "services/plot/statistical/common/draw_allowance.hpp"
#include "services/plot/statistical/scatterternary/ternary_record.hpp"
#include "services/plot/utils/chart_readers.hpp"
#include "services/plot/utils/finish.hpp"

namespace korv::plot {
namespace {

// Past the page's allowance a sample of the points is drawn, those at each
// end of every part and of the colour values kept: a bubble's size scale is
// the whole's, and every count said is of all the points.
void sample_points(TernarySpec& s, std::size_t n) {
  if (draw_allowance() == kNoAllowance) return;
  const bool scaled = s.variant == TERNARY_BUBBLE && s.color_values.size() >= n;
  std::vector<std::span<const double>> keys = {s.x, s.y, s.z};
  if (scaled) keys.push_back(s.color_values);
  std::vector<std::size_t> kept;
  if (n > draw_allowance()) kept = plan_point_sample(n, keys, 3, {}, draw_allowance());
  // (a bubble without its size is not drawn)
  const auto present = [&](std::size_t i) {
    return is_present(s.x[i]) && is_present(s.y[i]) && is_present(s.z[i]) &&
           (!scaled || is_present(s.color_values[i]));
  };
  std::size_t whole = 0, drawn = 0;
  for (std::size_t i = 0; i < n; ++i) whole += present(i);
  if (kept.empty()) return note_thinned(whole, whole, "points", kSampleForm);
  for (std::size_t i : kept) drawn += present(i);
  s.x = gather_kept(kept, std::move(s.x));
  s.y = gather_kept(kept, std::move(s.y));
  s.z = gather_kept(kept, std::move(s.z));
  s.labels = gather_kept(kept, std::move(s.labels));
  // (colour values too few for the points size no bubble, drawn whole or not)
  s.color_values = scaled ? gather_kept(kept, std::move(s.color_values)) : std::vector<double>{};
  s.hover_slots = gather_kept(kept, std::move(s.hover_slots));
  s.drawn = DrawnItems(std::move(kept), n);
  note_thinned(drawn, whole, "points", kSampleForm);
}

std::string corner(std::optional<std::string>& v, std::string_view fallback) {
  return (v && !v->empty()) ? std::move(*v) : std::string(fallback);
}

void build_ternary_into(std::string_view json, std::string& out) {
  All all = parse_chart_input(json);
  ChartData& d = all.data;
  ChartOptions& o = all.options;
  TernarySpec s;
  s.title = all.title;
  s.labels = take(d.labels);
  s.x = take(d.x);
  s.y = take(d.y);
  s.z = take(d.z);
  say_first_drawn("ternary", {{"x", s.x.size()}, {"y", s.y.size()}, {"z", s.z.size()}}, "points");
  // A point missing a part is not drawn, its label with it (before the
  // negative parts are made missing, which are named on their own).
  const std::size_t points = std::min({s.x.size(), s.y.size(), s.z.size()});
  name_missing("ternary", "a point takes its place from its 'x', 'y' and 'z' parts", s.labels, {s.x, s.y, s.z}, points);
  const auto past = [&](std::string_view key, std::size_t n, std::string_view what) {
    if (points && n > points) say_lengths_differ("ternary", {{"points", points}, {key, n}}, what);
  };
  past("labels", s.labels.size(), "the labels past the points are left out");
  if (o.color_values) past("color_values", o.color_values->size(), "the colour values past the points are left out");
  // a share below 0 has no place in the triangle: the point is left out like a missing one
  for (std::vector<double>* part : {&s.x, &s.y, &s.z})
    leave_out_negatives("ternary", "the three parts of a point take values of 0 or more", std::span<const std::string>(s.labels), std::span<double>(*part));
  s.hover_slots = parse_hover_slots(o);
  s.variant = match_ternary_variant(o.variant ? std::string_view(*o.variant) : std::string_view("basic"));
  s.palette = resolve_palette(o);
  s.color_values = o.color_values ? *o.color_values : std::vector<double>{};
  // A bubble sized by the colour values is not drawn without one (a point
  // missing a part is named already).
  if (s.variant == TERNARY_BUBBLE && s.color_values.size() >= points) {
    std::vector<double> sizes(points, 0.0);
    for (std::size_t i = 0; i < points; ++i)
      if (!is_missing(s.x[i]) && !is_missing(s.y[i]) && !is_missing(s.z[i])) sizes[i] = s.color_values[i];
    name_missing("ternary", "a bubble's size is its colour value", s.labels, sizes);
  }
  s.x_label = corner(o.x_label, "A");
  s.y_label = corner(o.y_label, "B");
  s.z_label = corner(o.z_label, "C");
  sample_points(s, points);
  s.point_size = o.point_size.value_or(4.0);
  s.width = o.width.value_or(700);
  s.height = o.height.value_or(640);
  append_page(out, finish_chart_page(render_scatter_ternary(s), o));
}

void build_scatter_ternary(std::string_view json, std::string& out) {
  run_chart_command("ternary", [&] { build_ternary_into(json, out); });
}

}  // namespace
}  // namespace korv::plot

KORV_REGISTER_CALL(build_scatter_ternary, ::korv::plot::build_scatter_ternary)
KORV_THINNING(build_scatter_ternary, ::korv::kSampleForm)
