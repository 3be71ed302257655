// 100 % stacked columns: each value is its share of the category total of
// the same sign, positives stacking up from zero and negatives down.
#include <algorithm>
#include <cmath>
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
#include "services/plot/statistical/common/small_marks.hpp"

namespace korv::plot {

using namespace bar_markup;
using text::to_px;

void render_relative_bar(std::string& out, const BarRenderInput& in) {
  const std::size_t n = in.category_labels.size(), s_count = in.series.size();
  if (n == 0 || s_count == 0) return;

  // Category totals of each sign, in units that hold sums past the largest
  // double (values near 1e308).
  std::vector<ScaledSum> pos(n), neg(n);
  std::vector<double> column(s_count);
  for (std::size_t c = 0; c < n; ++c) {
    for (std::size_t s = 0; s < s_count; ++s) column[s] = value_at(in.series[s], c);
    pos[c] = scaled_sum(column, [](double v) { return is_present(v) && v >= 0; });
    neg[c] = scaled_sum(column, [](double v) { return is_present(v) && v < 0; });
  }
  bool any_negative = false;
  for (const ScaledSum& t : neg) any_negative |= t.sum < 0;
  const double lower = any_negative ? -100.0 : 0.0;
  const double span = 100.0 - lower;

  PlotFrame f = open_bar_axis_frame(std::move(out), in, reserve_size(18096, 220, n * s_count));
  std::string& o = f.out;
  const std::int32_t left = f.left, top = f.top, pw = f.plot_width, ph = f.plot_height;

  for (int i = 0; i <= 5; ++i) {
    const double fr = i / 5.0;
    const std::int32_t y = add32(top, to_px(ph * (1.0 - fr)));
    if (i >= 1) write_h_grid_line(o, left, add32(left, pw), y, in.gridlines);
    write_y_tick_label(o, add32(left, -4), add32(y, 4), fr * span + lower);
  }
  write_bar_axis_titles(f, in);

  const std::int32_t y0 = add32(top, to_px(ph * (100.0 / span)));
  put_i(o, "<line x1=\"", left);
  put_i(o, "\" y1=\"", y0);
  put_i(o, "\" x2=\"", add32(left, pw));
  put_i(o, "\" y2=\"", y0);
  o.append("\" stroke=\"#94a3b8\" stroke-width=\"1\"/>");

  // Columns at whole pixels while a slot holds one; past that in two
  // decimals, so that no two stand at one place.
  const RealSlots slots(left, pw, n);
  const double slot = slots.size;
  const double w = slots.at((1.0 - in.bar_gap) * slot);
  const double half = slots.at(w / 2);
  // a stack's edges: the pixel rows of its running shares (in percent)
  auto off = [&](double u) { return static_cast<double>(to_px((100.0 - u) / span * ph)); };
  std::size_t cut = 0;  // tooltip text left out

  // names too close to read are thinned; every bar's card keeps its own
  const std::size_t name_every = along_name_step(slot, widest_marked_name(in.category_labels, 10.0, kAnyLength));
  for (std::size_t c = 0; c < n; ++c) {
    const double mid = slots.centre(c);
    const std::int32_t xc = to_px(mid);
    const double x = mid - half;
    RunningStack stack(off(0.0));
    for (std::size_t s = 0; s < s_count; ++s) {
      const double v = value_at(in.series[s], c);
      if (is_missing(v)) continue;
      // (a total of 0 holds only zeros, which take no share)
      const ScaledSum& d = v >= 0 ? pos[c] : neg[c];
      const double pct = d.sum != 0.0 ? (v >= 0 ? d.share(v) : -d.share(v)) * 100.0 : 0.0;
      const RunningStack::Span at = stack.add(pct, off);
      put_i(o, "<rect data-idx=\"", static_cast<std::int64_t>(c * s_count + s));
      put_i(o, "\" data-series=\"", static_cast<std::int64_t>(s));
      slots.put(o, "\" x=\"", x);
      put_i(o, "\" y=\"", add32(top, to_px(at.top())));
      slots.put(o, "\" width=\"", w);
      // a share of no height keeps a pixel at its edge; the stack goes on from its sum
      put_i(o, "\" height=\"", std::max(to_px(at.extent()), 1));
      if (in.corner_radius > 0) put_i(o, "\" rx=\"", in.corner_radius);
      put_hex(o, "\" fill=\"", series_colour(in.palette, s));
      o.append("\" stroke=\"#fff\" stroke-width=\"0.5\" data-lbl=\"");
      push_tip_text(o, in.series[s].name, cut);
      o.append(kTipSeparator);
      push_tip_text(o, in.category_labels[c], cut);
      o.append("\" data-v=\"");
      const double mag = std::fabs(pct);
      if (mag >= 1.0) {
        text::append_int(o, text::to_i64_sat(std::nearbyint(mag)));
        o.push_back('%');
      }
      o.append("\"/>");
    }
    if (c % name_every != 0) continue;
    put_i(o, "<text x=\"", xc);
    put_i(o, "\" y=\"", add32(add32(top, ph), 16));
    o.append("\" text-anchor=\"middle\" font-family=\"Arial,sans-serif\" font-size=\"10\" fill=\"#475569\">");
    append_name_on_page(o, in.category_labels[c], 10.0, xc, TickAnchor::middle, f.width);
    o.append("</text>");
  }

  report_tip_cut("bar chart's", cut);
  out = close_bar_axis_frame(std::move(f), in, html::hover_data_json(in.hover));
}

}  // namespace korv::plot
