// The ternary scatter renderer: basic, bubble and labeled marks inside the
// triangle frame.
#include <algorithm>
#include <cmath>

#include "platform/text/numtext.hpp"
#include "platform/text/escape.hpp"
#include "services/plot/statistical/common/reserve.hpp"
#include "services/plot/statistical/common/page_budget.hpp"
#include "services/plot/statistical/common/card_name.hpp"
#include "services/plot/statistical/common/axes.hpp"
#include "services/plot/statistical/common/frame.hpp"
#include "services/plot/statistical/common/label_room.hpp"
#include "services/plot/statistical/common/legend.hpp"
#include "services/plot/statistical/common/missing.hpp"
#include "services/plot/statistical/common/ternary_frame.hpp"
#include "services/plot/statistical/common/value_span.hpp"
#include "services/plot/statistical/scatterternary/ternary_record.hpp"

namespace korv::plot {

std::string render_scatter_ternary(const TernarySpec& spec) {
  const std::size_t n = std::min({spec.x.size(), spec.y.size(), spec.z.size()});
  if (n == 0) return {};
  const double W = spec.width, H = spec.height;
  const TernaryFrame f = place_ternary_frame(W, H, !spec.title.empty(), !spec.x_label.empty());
  const bool bubble = spec.variant == TERNARY_BUBBLE;
  const bool labeled = spec.variant != TERNARY_BASIC && !bubble;
  // About 230 bytes a point with its card's three parts, 320 labelled, and
  // a label on its card (cut there) and written beside a labelled point.
  std::size_t bytes = 4096 + (labeled ? 320 : 230) * std::min<std::size_t>(n, 1u << 22);
  for (std::size_t i = 0; i < std::min(n, spec.labels.size()); ++i)
    bytes = sat_add(bytes, 6 * (std::min(spec.labels[i].size(), kTipTextCut) + (labeled ? spec.labels[i].size() : 0)));
  PlotFrame page = open_svg_in_page(spec.title, bytes, html::hover_data_json(spec.hover_slots));
  std::string& svg = page.out;
  write_ternary_svg_open(svg, spec.title, spec.width, spec.height);
  write_ternary_grid(svg, f);
  write_ternary_outline(svg, f);

  const double ps = spec.point_size;
  bool scaled = false;
  double lo = INFINITY, hi_size = -INFINITY, span = 1e-9, growth = 0;
  if (bubble && spec.color_values.size() >= n) {
    double hi = -INFINITY;
    for (std::size_t i = 0; i < n; ++i) {
      const double v = spec.color_values[i];
      if (is_missing(v)) continue;
      if (v < lo) lo = v;
      if (v > hi) hi = v;
    }
    // (sizes however close keep their own spread; past the largest double
    // apart, through halves)
    hi_size = hi;
    span = lo <= hi ? axis_span(lo, hi) : 1.0;
    growth = 4.5 * ps - ps;
    scaled = true;
  }
  std::string fixed_tail;  // colour and radius of basic and labeled points
  if (!bubble) {
    text::put_f2(fixed_tail, "\" r=\"", ps);
    text::put_hex(fixed_tail, "\" fill=\"", series_colour(spec.palette, 0));
    fixed_tail.append("\" fill-opacity=\"0.75\" stroke=\"#fff\" stroke-width=\"0.8\"/>");
  }
  // A name is written where it crosses no point and no name written before
  // it, else left to its point's card.
  LabelRoom room;
  if (labeled) {
    for (std::size_t i = 0; i < n; ++i) {
      double a = spec.x[i], b = spec.y[i], c = spec.z[i];
      if (is_missing(a) || is_missing(b) || is_missing(c)) continue;
      const double s = ternary_total(a, b, c);
      const double cx = (b / s + (a / s) * 0.5) * f.side + f.left;
      const double cy = ((a / s) * -TERNARY_H) * f.side + f.base;
      room.hold(cx - ps, cy - ps, cx + ps, cy + ps);
    }
  }
  // A point missing a part, or the size of a bubble, is not drawn.
  const auto drawn = [&](std::size_t i) {
    return !(is_missing(spec.x[i]) || is_missing(spec.y[i]) || is_missing(spec.z[i]) ||
             (scaled && is_missing(spec.color_values[i])));
  };
  // Names in point order; one left out, or cut, names its point on its card.
  constexpr std::size_t kLimit = 14;
  std::vector<char> named(labeled ? std::min(n, spec.labels.size()) : 0, 0);
  for (std::size_t i = 0; i < named.size(); ++i) {
    if (!drawn(i)) continue;
    double a = spec.x[i], b = spec.y[i], c = spec.z[i];
    const double s = ternary_total(a, b, c);
    const double cx = (b / s + (a / s) * 0.5) * f.side + f.left;
    const double cy = ((a / s) * -TERNARY_H) * f.side + f.base;
    named[i] = room.take(cx + ps + 3.0, cy - 4.6, cx + ps + 3.0 + name_text_width(marked_name(spec.labels[i], kLimit), 9.5),
                         cy + 5.4, 0.0);
  }
  for (std::size_t i = 0; i < n; ++i) {
    double a = spec.x[i], b = spec.y[i], c = spec.z[i];
    if (!drawn(i)) continue;
    const double s = ternary_total(a, b, c);
    const double cx = (b / s + (a / s) * 0.5) * f.side + f.left;
    const double cy = ((a / s) * -TERNARY_H) * f.side + f.base;
    text::put_i(svg, "<circle data-idx=\"", static_cast<std::int64_t>(i));
    // a point's card: its name where the payload gives one (a caption drawn
    // or not) and its three parts
    text::put_v(svg, "\" data-x=\"", a);
    text::put_v(svg, "\" data-y=\"", b);
    text::put_v(svg, "\" data-z=\"", c);
    if (i < spec.labels.size() && !spec.labels[i].empty()) {
      svg.append("\" data-lbl=\"");
      append_card_name(svg, spec.labels[i], {});
    } else if (spec.drawn.thinned()) {
      // (a sampled point's card is named by its place among all, as the
      // whole page names it)
      text::put_i(svg, "\" data-lbl=\"Point ", static_cast<std::int64_t>(spec.drawn[i] + 1));
    }
    text::put_f2(svg, "\" cx=\"", cx);
    text::put_f2(svg, "\" cy=\"", cy);
    if (bubble) {
      const double v = scaled ? spec.color_values[i] : 0.0;
      const double part = axis_part(v, lo, hi_size, span);
      const double r = scaled ? part * growth + ps : ps;
      // (a bubble's colour is its place among all the points)
      const std::uint32_t col = series_colour(spec.palette, spec.drawn[i]);
      text::put_f2(svg, "\" r=\"", r);
      text::put_hex(svg, "\" fill=\"", col);
      text::put_hex(svg, "\" fill-opacity=\"0.68\" stroke=\"", col);
      svg.append("\" stroke-width=\"1\"/>");
    } else {
      svg.append(fixed_tail);
    }
    if (i < named.size() && named[i]) {
      text::put_f2(svg, "<text x=\"", (cx + ps) + 3);
      text::put_f2(svg, "\" y=\"", cy + 3);
      svg.append("\" font-family=\"-apple-system,Arial,sans-serif\" font-size=\"9.5\" fill=\"#374151\">");
      push_marked_name(svg, spec.labels[i], kLimit);
      svg.append("</text>");
    }
  }
  write_ternary_corner_labels(svg, f, spec.x_label, spec.y_label, spec.z_label);
  return close_svg_in_page(std::move(page));
}

}  // namespace korv::plot
