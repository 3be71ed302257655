// Side-by-side stacks per category; series share a stack by its name in
// offset_groups. Positive values stack up from 0, negative ones down.
#include <algorithm>
#include <cmath>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/text/escape.hpp"
#include "services/plot/html/hover/page.hpp"
#include "services/plot/statistical/bar/bar_frame.hpp"
#include "services/plot/statistical/bar/bar_renderers.hpp"
#include "services/plot/statistical/common/axes.hpp"
#include "services/plot/statistical/common/legend.hpp"
#include "services/plot/statistical/common/page_budget.hpp"
#include "services/plot/statistical/common/real_slots.hpp"
#include "services/plot/statistical/common/running_stack.hpp"
#include "services/plot/statistical/common/signed_scale.hpp"
#include "services/plot/statistical/common/small_marks.hpp"

namespace korv::plot {

using namespace bar_markup;
using text::to_px;

namespace {

struct Stack {
  std::string key;
  std::vector<std::size_t> members;
};


}  // namespace

void render_grouped_stacked_bar(std::string& out, const BarRenderInput& in) {
  const std::size_t n = in.category_labels.size(), s_count = in.series.size();
  if (n == 0 || s_count == 0) return;

  // Stacks in order of first appearance, found by name; the reserve keeps
  // every key where the index's views point.
  std::vector<Stack> stacks;
  stacks.reserve(s_count);
  std::unordered_map<std::string_view, std::size_t> stack_of;
  stack_of.reserve(s_count);
  for (std::size_t i = 0; i < s_count; ++i) {
    std::string key = i < in.offset_groups.size() ? in.offset_groups[i] : text::int_text(static_cast<std::int64_t>(i));
    if (const auto hit = stack_of.find(key); hit != stack_of.end()) {
      stacks[hit->second].members.push_back(i);
      continue;
    }
    stacks.push_back(Stack{std::move(key), {i}});
    stack_of.emplace(stacks.back().key, stacks.size() - 1);
  }
  const std::size_t g_count = stacks.size();

  double ymax = 0.0, ymin = 0.0;
  for (std::size_t c = 0; c < n; ++c)
    for (const Stack& st : stacks) {
      double total = 0.0, below = 0.0;
      for (std::size_t m : st.members) {
        const double v = value_at(in.series[m], c);
        if (!is_present(v)) continue;
        if (v < 0) below += v;
        else total += v;
      }
      if (total > ymax) ymax = total;
      if (below < ymin) ymin = below;
    }
  // Subnormal sums have no sixth of their own: the axis takes them in a unit
  // that does, and every place below is found in that unit.
  const int unit = axis_unit(ymin, ymax);
  const auto in_units = [unit](double v) { return std::ldexp(v, -unit); };
  SignedScale scale = signed_scale(in_units(ymin), in_units(ymax), fitted_top(in_units(ymax)), 6);
  scale.unit += unit;
  const double hi = scale.hi;

  PlotFrame f = open_bar_axis_frame(std::move(out), in, reserve_size(18096, 220, n * s_count));
  std::string& o = f.out;
  const std::int32_t left = f.left, top = f.top, pw = f.plot_width, ph = f.plot_height;

  for (int i = 0; i <= 6; ++i) {
    const double fr = i / 6.0;
    const std::int32_t y = add32(top, to_px(ph * (1.0 - fr)));
    if (i >= 1) write_h_grid_line(o, left, add32(left, pw), y, in.gridlines);
    write_y_tick_label(o, add32(left, -4), add32(y, 4), scale, i);
  }
  write_bar_axis_titles(f, in);
  if (scale.crosses_zero())
    write_zero_line_h(o, left, add32(left, pw), add32(top, to_px(scale.part(0.0, hi) * ph)));

  // a stack's edges: the pixel rows of its running sums (in the axis's units)
  const auto row = [&](double sum) { return static_cast<double>(add32(top, to_px(scale.part(sum, hi) * ph))); };
  const double slot = pw / static_cast<double>(n);
  const double sw = (1.0 - in.bar_gap) * slot / static_cast<double>(g_count);
  // Stacks at whole pixels while a stack's slot holds one; past that in two
  // decimals, so that no two stand at one place.
  const RealSlots form = RealSlots::sized(left, sw);
  const double w = form.at((1.0 - in.bargroup_gap) * sw);
  const double half = form.at(w / 2);
  const std::int32_t label_y = add32(add32(top, ph), 16);
  std::size_t cut = 0;  // tooltip text left out

  // names too close to read are thinned; every bar's card keeps its own
  const std::size_t name_every = along_name_step(slot, widest_marked_name(in.category_labels, 10.0, kAnyLength));
  for (std::size_t c = 0; c < n; ++c) {
    const double b = left + c * slot + in.bar_gap * slot * 0.5;
    for (std::size_t g = 0; g < g_count; ++g) {
      const double x = form.at(g * sw + b + sw * 0.5) - half;
      RunningStack stack(row(0.0));
      for (std::size_t m : stacks[g].members) {
        const double v = value_at(in.series[m], c);
        if (!is_present(v)) continue;
        const RunningStack::Span at = stack.add(in_units(v), row);
        // a segment of no height keeps a pixel at its edge; the stack goes on
        // from its sum, not from the raised pixel
        const std::int32_t y = to_px(at.top());
        const std::int32_t h = std::max(to_px(at.extent()), 1);
        put_i(o, "<rect data-idx=\"", static_cast<std::int64_t>(c * s_count + m));
        put_i(o, "\" data-series=\"", static_cast<std::int64_t>(m));
        put_v(o, "\" data-v=\"", v);
        o.append("\" data-lbl=\"");
        push_tip_text(o, in.series[m].name, cut);
        o.append(kTipSeparator);
        push_tip_text(o, in.category_labels[c], cut);
        form.put(o, "\" x=\"", x);
        put_i(o, "\" y=\"", y);
        form.put(o, "\" width=\"", w);
        put_i(o, "\" height=\"", h);
        if (in.corner_radius > 0) put_i(o, "\" rx=\"", in.corner_radius);
        put_hex(o, "\" fill=\"", series_colour(in.palette, m));
        o.append("\" stroke=\"#fff\" stroke-width=\"0.5\"/>");
      }
    }
    if (c % name_every != 0) continue;
    const std::int32_t name_x = add32(left, to_px(c * slot + slot * 0.5));
    put_i(o, "<text x=\"", name_x);
    put_i(o, "\" y=\"", label_y);
    o.append("\" text-anchor=\"middle\" font-family=\"Arial,sans-serif\" font-size=\"10\" fill=\"#475569\">");
    append_name_on_page(o, in.category_labels[c], 10.0, name_x, TickAnchor::middle, f.width);
    o.append("</text>");
  }

  report_tip_cut("bar chart's", cut);
  out = close_bar_axis_frame(std::move(f), in, html::hover_data_json(in.hover));
}

}  // namespace korv::plot
