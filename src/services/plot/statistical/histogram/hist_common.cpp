/*
 * Builds the page parts that the histogram renderers draw with, writing SVG text straight into one
 * growing string. A renderer opens a page, which yields a PlotFrame holding the buffer and the
 * plot box, appends its axes, bars and edge labels to that buffer, then gives the frame up to be
 * closed. The number helpers turn record values and bin counts into pixels, opacities and
 * divisors, and the two divisors are at least 1 for any ordinary counts, so renderers divide by
 * them without testing for zero.
 */
#include "services/plot/statistical/histogram/hist_common.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/text/numtext.hpp"
#include "platform/alloc/page_buffer.hpp"
#include "services/plot/html/hover/background.hpp"
#include "services/plot/html/hover/page.hpp"
#include "services/plot/statistical/common/axes.hpp"
#include "services/plot/statistical/common/reserve.hpp"
#include "services/plot/statistical/common/value_span.hpp"

namespace korv::plot {

PlotFrame open_hist_page(const HistogramRender& r, std::int32_t left, std::int32_t top, std::int32_t pw,
                         std::int32_t ph, std::size_t reserve) {
  PlotFrame f;
  // The hover data is made before the buffer is taken, because its length goes into the size of
  // the page tail asked for below.
  f.hover_json = r.hover.empty() ? std::string("[]") : html::hover_data_json(r.hover);
  f.out = alloc::take_page_buffer(
      sat_add(html::page_frame_size(r.title) + html::page_tail_size(f.hover_json.size()), reserve));
  // The id has to be known here, since the page head on the next line writes it.
  f.chart_id = next_chart_id();
  html::write_chart_page_head(f.out, r.title, f.chart_id);
  html::take_planned_background(f.out, f.out.size());
  f.width = r.width;
  f.height = r.height;
  f.left = left;
  f.top = top;
  f.plot_width = pw;
  f.plot_height = ph;
  write_svg_open(f.out, r.width, r.height);
  write_svg_title(f.out, r.title, add32(left, pw / 2), 26);
  return f;
}

std::string close_hist_page(PlotFrame&& f) {
  // Moved out first because the frame itself is moved into the call below; a reference to its
  // member could be read after the frame had been emptied.
  const std::string hover_json = std::move(f.hover_json);
  return close_svg_with_tail(std::move(f), hover_json);
}

std::int32_t hist_bar_width(double slot, std::int32_t gap, std::int32_t floor, std::int32_t replacement) noexcept {
  // A slot of 12.9 with gap 2 gives 12 - 2 = 10. A negative gap counts as 0, so bars never grow
  // past their slot this way, and the subtraction runs in 64 bits so a huge gap cannot overflow. A
  // slot of 2.5 with gap 2 leaves 0, which a floor of 1 turns into the replacement.
  const std::int64_t w = static_cast<std::int64_t>(text::to_px(slot)) - std::max<std::int64_t>(gap, 0);
  return w < floor ? replacement : static_cast<std::int32_t>(w);
}

void append_range(std::string& o, double lo, double hi) {
  text::append_label(o, lo);
  o.append("&#8211;");  // an en dash; the page stays ASCII
  text::append_label(o, hi);
}

void write_edge_labels(std::string& o, std::span<const double> edges, std::int32_t left, double slot,
                       std::int32_t y, std::string_view fill) {
  const std::size_t b = edges.empty() ? 0 : edges.size() - 1;
  // Rounds b / 8 up, which keeps the axis to nine labels at most. With 20 bins q is 27 / 8 = 3, so
  // edges 0, 3, ... 18 are labelled and the last edge, 20, gets no text.
  const std::size_t q = std::max<std::size_t>(1, (b + 7) / 8);
  // the value between two labels shown, for edges finer than 0.01
  const double step =
      b == 0 ? 0.0 : saturated_span(edges.front(), edges.back()) / static_cast<double>(b) * static_cast<double>(q);
  // the labels of one axis take one form
  std::vector<double> values, xs;
  // Runs up to and including b, as there is one edge more than there are bins. With no edges at
  // all the loop still runs once and puts a single 0 at the left end.
  for (std::size_t p = 0; p <= b; p += q) {
    values.push_back(edges.empty() ? 0.0 : edges[p]);
    xs.push_back(add32(left, text::to_px(static_cast<double>(p) * slot)));
  }
  const AxisTickTexts ticks(values, xs, TickAnchor::middle, TickForm::two_decimals, step);
  for (std::size_t k = 0; k < values.size(); ++k) {
    text::put_i(o, "<text x=\"", static_cast<std::int32_t>(xs[k]));
    text::put_i(o, "\" y=\"", y);
    o.append("\" text-anchor=\"");
    o.append(ticks.anchor(k));
    o.append("\" font-family=\"Arial,sans-serif\" font-size=\"9\" fill=\"");
    o.append(fill);
    o.append("\" class=\"zk-xt\">");
    ticks.append(o, k);
    o.append("</text>");
  }
}

double hist_opacity(std::uint8_t opacity) noexcept {
  // Adding 0.5 before the truncation rounds to whole percent: 200 gives 78.43 + 0.5, cut to 78, so
  // 0.78, and 255 gives exactly 1.
  return static_cast<double>(text::to_px(static_cast<double>(opacity) / 255.0 * 100.0 + 0.5)) / 100.0;
}

double largest_count(std::span<const std::uint64_t> counts) noexcept {
  // Starts at 1 so that bars of all-empty bins come out with length 0 instead of the NaN of 0 / 0.
  std::uint64_t largest = 1;
  for (std::uint64_t c : counts) largest = std::max(largest, c);
  return static_cast<double>(largest);
}

double count_total(std::span<const std::uint64_t> counts) noexcept {
  std::uint64_t total = 0;
  for (std::uint64_t c : counts) total += c;
  return total == 0 ? 1.0 : static_cast<double>(total);
}

std::size_t hist_reserve(std::size_t base, std::size_t per, std::size_t bins) noexcept {
  // A sane estimate, capped: the page text grows past it when it must.
  constexpr std::size_t kCap = std::size_t{64} << 20;
  // Only the estimate stops at 4096 bins; the drawing loops are not limited by it.
  const std::size_t b = std::min<std::size_t>(bins, 4096);
  // Compares by division so the product cannot wrap first. The base must not exceed kCap, or the
  // unsigned subtraction would wrap. A base of 16048 with 240 bytes for each of 20 bins reserves
  // 20848.
  if (per != 0 && b > (kCap - base) / per) return kCap;
  return base + per * b;
}

}  // namespace korv::plot


namespace korv::plot {

void write_fifths_axis(std::string& o, std::int32_t left, std::int32_t top, std::int32_t pw, std::int32_t ph,
                       double top_value, bool gridlines, int unit) {
  // With a unit the six texts are made together from the whole set of values, which are in scaled
  // units; without one, each label is written from its own value and the step.
  if (unit != 0) {
    double values[6], xs[6];
    for (int i = 0; i <= 5; ++i) {
      values[i] = static_cast<double>(i) / 5.0 * top_value;
      xs[i] = static_cast<double>(add32(left, -4));
    }
    const AxisTickTexts ticks(values, xs, TickAnchor::end, TickForm::y_rule, top_value / 5.0, 9.0, unit);
    for (int i = 0; i <= 5; ++i) {
      const std::int32_t y = add32(top, text::to_px(static_cast<double>(ph) * (1.0 - static_cast<double>(i) / 5.0)));
      if (i > 0) write_h_grid_line(o, left, add32(left, pw), y, gridlines);
      write_y_tick_label(o, add32(left, -4), add32(y, 4), ticks, static_cast<std::size_t>(i));
    }
    return;
  }
  for (int i = 0; i <= 5; ++i) {
    const double t = static_cast<double>(i) / 5.0;
    // Pixel rows count downwards, hence 1 - t. With top 36 and ph 298, the tick at 1/5 lies at 36
    // + trunc(238.4) = 274 and the zero tick at 334.
    const std::int32_t y = add32(top, text::to_px(static_cast<double>(ph) * (1.0 - t)));
    if (i > 0) write_h_grid_line(o, left, add32(left, pw), y, gridlines);
    write_y_tick_label(o, add32(left, -4), add32(y, 4), t * top_value, top_value / 5.0);
  }
}

void write_hist_axes(std::string& o, const HistogramRender& r, std::int32_t left, std::int32_t top,
                     std::int32_t pw, std::int32_t ph) {
  write_axis_lines(o, left, top, pw, ph);
  write_x_axis_label(o, r.x_label, add32(left, pw / 2), add32(r.height, -4));
  write_y_axis_label(o, r.y_label, 14, top, ph);
}

}  // namespace korv::plot
