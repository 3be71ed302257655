// One horizontal bar per category from a vertical zero line: right for
// positive values, left for negative ones, with value labels.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numeric>
#include <vector>

#include "platform/text/escape.hpp"
#include "services/plot/statistical/common/ink.hpp"
#include "services/plot/html/hover/page.hpp"
#include "services/plot/statistical/common/frame.hpp"
#include "services/plot/statistical/bar/bar_frame.hpp"
#include "services/plot/statistical/bar/bar_renderers.hpp"
#include "services/plot/statistical/common/axes.hpp"
#include "services/plot/statistical/common/sorting.hpp"
#include "services/plot/statistical/common/small_marks.hpp"

namespace korv::plot {

using namespace bar_markup;
using text::to_px;

void render_diverging_bar(std::string& out, const BarRenderInput& in) {
  const std::size_t n = std::min(in.labels.size(), in.values.size());
  if (n == 0) return;

  // Display order. Marks keep the input index in data-idx, so each bar still
  // shows its own hover slot after sorting.
  std::vector<std::size_t> order;
  if (in.sort_order.empty() || in.sort_order == "none") {
    order.resize(n);
    std::iota(order.begin(), order.end(), std::size_t{0});
  } else {
    order = sort_order(n, in.values, in.labels, in.sort_order);
  }

  const std::int32_t W = in.width, H = in.height;
  const std::int32_t T = in.title.empty() ? 12 : 42;
  const std::int64_t pw64 = std::int64_t(W) - 196, ph64 = std::int64_t(H) - T - 40;
  const std::int32_t PW = pw64 >= 11 ? static_cast<std::int32_t>(pw64) : 10;
  const std::int32_t PH = ph64 >= 11 ? static_cast<std::int32_t>(ph64) : 10;

  const PresentRange range = present_range(std::span(in.values).first(n));
  const double hi = std::max(range.hi, 0.0), lo = std::min(range.lo, 0.0);
  // (values near +-1e308: the ends stay in the double range, and a span past
  // it is taken through halves)
  // (floored only where every value is 0)
  const double spread = std::fabs(saturated_span(lo, hi));
  const double pad = (spread > 0.0 ? spread : 1e-9) * 0.1;
  const double lo2 = saturated_add(lo, -pad), hi2 = saturated_add(hi, pad);
  const double span = spread > 0.0 ? hi2 - lo2 : std::max(hi2 - lo2, 1e-9);
  auto part = [&](double v) { return axis_part(v, lo2, hi2, span); };
  auto off = [&](double v) { return to_px(part(v) * PW); };
  const std::int32_t Z = off(0.0);
  const std::int32_t X0 = add32(168, Z);
  const double S = PH / static_cast<double>(n);
  const double gap = std::isnan(in.bar_gap) ? 0.1 : std::max(in.bar_gap, 0.1);
  const double B = std::max((1.0 - gap) * S, 4.0);

  PlotFrame page = open_svg_in_page(in.title, reserve_size(4096 + 2 * text_bytes(in.labels, n), 420, n),
                                    in.hover.empty() ? std::string("[]") : html::hover_data_json(in.hover));
  std::string& svg = page.out;
  write_svg_open_plot_area(svg, W, H, 168, T, PW, PH);
  write_svg_title(svg, in.title, W / 2, 26);
  const std::int32_t bottom = add32(T, PH);
  for (int i = 0; i <= 5; ++i) write_v_grid_line(svg, add32(168, to_px(i / 5.0 * PW)), T, bottom, in.gridlines);
  // (equal values: the span is a floor, no step worth reading)
  const double tick_step = hi > lo ? std::min(span, kLargestValue) / 5.0 : 0.0;
  double tick_values[6], tick_xs[6];
  for (int i = 0; i <= 5; ++i) {
    const double fr = i / 5.0;
    tick_values[i] = axis_value(lo2, hi2, span, fr);
    tick_xs[i] = add32(168, to_px(fr * PW));
  }
  const AxisTickTexts ticks(tick_values, tick_xs, TickAnchor::middle, TickForm::two_decimals, tick_step);
  for (int i = 0; i <= 5; ++i) {
    const std::size_t k = static_cast<std::size_t>(i);
    write_tick_text(svg, static_cast<std::int32_t>(tick_xs[i]), add32(bottom, 16), ticks, k, kXTickPaint);
  }
  put_i(svg, "<line x1=\"", X0);
  put_i(svg, "\" y1=\"", T);
  put_i(svg, "\" x2=\"", X0);
  put_i(svg, "\" y2=\"", bottom);
  svg.append("\" stroke=\"#94a3b8\" stroke-width=\"1\" class=\"zk-ax-y\"/>");

  // rows too close to read each show their name and value every k-th row;
  // every bar's card keeps its own
  const std::size_t row_every = across_name_step(static_cast<double>(S), 11.0);
  for (std::size_t i = 0; i < n; ++i) {
    const std::size_t src = order[i];
    const double v = in.values[src];
    const std::int32_t o = off(v);
    const std::int32_t bx = std::min(add32(168, o), X0);
    const double w = static_cast<double>(std::llabs(std::int64_t(Z) - o));
    const double y = T + i * S + (S - B) / 2;
    const double m = y + B / 2 + 4;
    // A missing value draws neither bar nor value; its label keeps the row.
    if (is_present(v)) {
      put_i(svg, "<rect data-idx=\"", static_cast<std::int64_t>(src));
      svg.append("\" data-lbl=\"");
      text::push_xml_escaped(svg, in.labels[src]);
      put_v(svg, "\" data-v=\"", v);
      put_i(svg, "\" x=\"", bx);
      put_f2(svg, "\" y=\"", y);
      put_f2(svg, "\" width=\"", w);
      put_f2(svg, "\" height=\"", B);
      svg.append("\" fill=\"#3b82f6\"/>");
      if (in.show_values && i % row_every == 0) {
        const bool up = v >= 0;
        const bool wide = w > 32;
        const bool right = wide ? !up : up;  // anchored at start, right of the bar's end
        put_i(svg, "<text x=\"", add32(add32(168, o), right ? 6 : -6));
        put_f2(svg, "\" y=\"", m);
        svg.append(right ? "\" text-anchor=\"start\"" : "\" text-anchor=\"end\"");
        svg.append(" font-family=\"-apple-system,Arial,sans-serif\" font-size=\"11\" font-weight=\"700\" fill=\"");
        // inside its bar, the value reads on the bar as the theme draws it
        svg.append(wide ? ink_on_bar(0x3b82f6, 1.0, "#ffffff") : std::string_view("#111827"));
        text::put_lbl(svg, "\">", v);
        svg.append("</text>");
      }
    }
    if (i % row_every != 0) continue;
    put_f2(svg, "<text x=\"160\" y=\"", m);
    svg.append("\" text-anchor=\"end\" font-family=\"Arial,sans-serif\" font-size=\"11\" fill=\"#374151\">");
    append_name_on_page(svg, in.labels[src], 11.0, 160.0, TickAnchor::end, W);
    svg.append("</text>");
  }
  if (!in.y_label.empty()) {
    put_i(svg, "<text x=\"", add32(168, PW / 2));
    put_i(svg, "\" y=\"", add32(H, -6));
    svg.append("\" text-anchor=\"middle\" font-family=\"Arial,sans-serif\" font-size=\"10\" fill=\"#6b7280\">");
    text::push_xml_escaped(svg, in.y_label);
    svg.append("</text>");
  }
  out = close_svg_in_page(std::move(page));
}

}  // namespace korv::plot
