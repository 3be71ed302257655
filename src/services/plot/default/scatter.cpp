// The default scatter chart: one circle per point with value axes, optional
// sizes, groups with a legend, labels and a dashed fit curve.
#include "services/plot/default/scatter.hpp"

#include <algorithm>
#include <cmath>

#include "platform/text/numtext.hpp"
#include "platform/text/escape.hpp"
#include "services/plot/html/hover/page.hpp"
#include "services/plot/statistical/common/first_seen.hpp"
#include "services/plot/statistical/common/frame.hpp"
#include "services/plot/statistical/common/legend.hpp"
#include "services/plot/statistical/common/missing.hpp"
#include "services/plot/statistical/common/reserve.hpp"
#include "services/plot/statistical/common/value_span.hpp"
#include "services/plot/statistical/common/axes.hpp"

namespace korv::plot {
namespace {

using text::put_f2;
using text::put_v;
using text::put_i;

struct Range {
  double lo = INFINITY;
  double hi = -INFINITY;
};

// Extremes of v over its present values whose partner in `other` (when it
// has one) is present too: a point missing either coordinate is not drawn.
Range range_of(const std::vector<double>& v, const std::vector<double>& other = {}) {
  Range r;
  for (std::size_t i = 0; i < v.size(); ++i) {
    const double d = v[i];
    if (is_missing(d) || (i < other.size() && is_missing(other[i]))) continue;
    if (d < r.lo) r.lo = d;
    if (d > r.hi) r.hi = d;
  }
  return r;
}

// The span an axis or the point sizes run over: the data's own, so that data
// under 1 wide fills the plot and sizes under 1 apart still differ; a
// constant column takes a floor (1 from a size of 1 up, below it its own
// size), and no data at all 1.
double data_span(Range r) noexcept {
  if (!(r.lo <= r.hi)) return 1.0;
  const double d = r.hi - r.lo;
  return d > 0.0 ? d : padded_spread(r.lo, r.hi);
}

}  // namespace

void render_scatter(std::string& out, const DefaultScatterInput& in) {
  const std::size_t n = std::min(in.x.size(), in.y.size());
  out.clear();
  if (n == 0) return;
  if (n > 3000) return render_scatter_canvas(out, in);
  const Range rx = range_of(in.x, in.y), ry = range_of(in.y, in.x);
  const double span_x = data_span(rx), span_y = data_span(ry);
  std::vector<std::size_t> gidx;
  const std::size_t grouped = std::min(n, in.groups.size());
  const std::vector<std::string_view> names = first_seen_names(in.groups, grouped, gidx);
  const bool has_groups = !in.groups.empty();
  const std::int32_t W = in.width, H = in.height;
  const std::int32_t R = has_groups ? 180 : 20;
  const std::int32_t PW = sub32(add32(W, -56), R), PH = add32(H, -84);
  const AxisMap mx(rx.lo, rx.hi, span_x, PW), my(ry.lo, ry.hi, span_y, PH);
  const std::size_t L = in.palette.empty() ? DEFAULT_PALETTE.size() : in.palette.size();
  const auto colour = [&](std::size_t k) { return series_colour(in.palette, k % L); };
  Range rs;
  if (!in.sizes.empty()) rs = range_of(in.sizes);
  const double span_s = data_span(rs);

  // A point writes its circle with its data and, when labelled, a text:
  // about 300 bytes past its label, written twice; each group adds a legend
  // row. Room never written costs nothing; a short one moves the page.
  const std::string hover_json = html::hover_data_json(in.hover);
  std::size_t text_bytes = 0;
  for (const std::string& t : in.labels) text_bytes += t.size();
  for (const std::string& t : in.groups) text_bytes += t.size();
  const std::size_t svg = capped_reserve(18000 + 2 * text_bytes, 320, sat_add(n, names.size()));
  const std::uint64_t id = next_chart_id();
  out = html::chart_page_buffer(in.title, id, html::page_frame_size(in.title) + svg + html::page_tail_size(hover_json.size()));
  std::string& o = out;
  note_svg_width(W);
  o.append("<svg xmlns=\"");
  o.append(SVG_NS);
  put_i(o, "\" role=\"group\" width=\"", W);
  put_i(o, "\" height=\"", H);
  put_i(o, "\" viewBox=\"0 0 ", W);
  put_i(o, " ", H);
  put_i(o, "\" data-zk=\"56,36,", PW);
  put_i(o, ",", PH);
  o.append("\"><defs><style>.zk{fill-opacity:.75;stroke:#fff;stroke-width:1}</style></defs>"
           "<rect class=\"zk-bg\" width=\"100%\" height=\"100%\"/><title>");
  if (in.title.empty()) o.append("Chart");
  else text::push_xml_escaped(o, in.title);
  o.append("</title>");
  if (!in.title.empty()) {
    write_title_text(o, in.title, W / 2, 22, 14);
  }
  const std::string_view hide = in.grid ? "" : " style=\"display:none\"";
  // Ticks sit at fifths of the data's span, not at round numbers: below a
  // step of 0.1 two decimals would misstate them by up to half a step, so
  // they take two digits of the step. Each axis writes its ticks in one form.
  const std::int32_t bottom = add32(H, -48), right = sub32(W, R);
  double xv[6], xx[6], yv[6], yx[6];
  for (int k = 0; k <= 5; ++k) {
    const double f = k / 5.0;
    xv[k] = mx.tick(f);
    xx[k] = add32(56, text::to_px(f * PW));
    yv[k] = my.tick(f);
    yx[k] = 52;
  }
  const AxisTickTexts x_ticks(xv, xx, TickAnchor::middle, TickForm::two_decimals, mx.tick_step(0.2), 9.0, mx.unit, 0.1);
  const AxisTickTexts y_ticks(yv, yx, TickAnchor::end, TickForm::two_decimals, my.tick_step(0.2), 9.0, my.unit, 0.1);
  for (int k = 0; k <= 5; ++k) {
    const double f = k / 5.0;
    const std::int32_t yk = add32(36, text::to_px((1 - f) * PH));
    if (k > 0) {
      put_i(o, "<line x1=\"56\" y1=\"", yk);
      put_i(o, "\" x2=\"", right);
      put_i(o, "\" y2=\"", yk);
      o.append("\" stroke=\"#e2e8f0\" stroke-width=\"0.5\" class=\"zk-gl\"");
      o.append(hide);
      o.append("/>");
    }
    put_i(o, "<text x=\"52\" y=\"", add32(yk, 3));
    o.append("\" text-anchor=\"end\" font-family=\"Arial,sans-serif\" font-size=\"9\" fill=\"#6b7280\" "
             "class=\"zk-yt\">");
    y_ticks.append(o, static_cast<std::size_t>(k));
    o.append("</text>");
    const std::int32_t xk = add32(56, text::to_px(f * PW));
    if (k > 0) {
      put_i(o, "<line x1=\"", xk);
      put_i(o, "\" y1=\"36\" x2=\"", xk);
      put_i(o, "\" y2=\"", bottom);
      o.append("\" stroke=\"#e2e8f0\" stroke-width=\"0.5\" class=\"zk-gl\"");
      o.append(hide);
      o.append("/>");
    }
    put_i(o, "<text x=\"", xk);
    put_i(o, "\" y=\"", add32(H, -34));
    o.append("\" text-anchor=\"");
    o.append(x_ticks.anchor(static_cast<std::size_t>(k)));
    o.append("\" font-family=\"Arial,sans-serif\" font-size=\"9\" fill=\"#6b7280\" "
             "class=\"zk-xt\">");
    x_ticks.append(o, static_cast<std::size_t>(k));
    o.append("</text>");
  }
  put_i(o, "<line x1=\"56\" y1=\"36\" x2=\"56\" y2=\"", bottom);
  put_i(o, "\" stroke=\"#6b7280\" stroke-width=\"1\" class=\"zk-ax-y\"/><line x1=\"56\" y1=\"", bottom);
  put_i(o, "\" x2=\"", right);
  put_i(o, "\" y2=\"", bottom);
  o.append("\" stroke=\"#6b7280\" stroke-width=\"1\" class=\"zk-ax-x\"/>");
  if (!in.y_label.empty()) {
    const std::int32_t c = add32(36, PH / 2);
    put_i(o, "<text x=\"14\" y=\"", c);
    put_i(o, "\" text-anchor=\"middle\" font-family=\"Arial,sans-serif\" font-size=\"11\" fill=\"#374151\" "
             "transform=\"rotate(-90,14,", c);
    o.append(")\" class=\"zk-yl\">");
    text::push_xml_escaped(o, in.y_label);
    o.append("</text>");
  }
  if (!in.x_label.empty()) {
    put_i(o, "<text x=\"", add32(56, PW / 2));
    put_i(o, "\" y=\"", add32(H, -4));
    o.append("\" text-anchor=\"middle\" font-family=\"Arial,sans-serif\" font-size=\"11\" fill=\"#374151\" "
             "class=\"zk-xl\">");
    text::push_xml_escaped(o, in.x_label);
    o.append("</text>");
  }
  for (std::size_t i = 0; i < n; ++i) {
    // A point missing a coordinate, or a size it has, is not drawn.
    if (is_missing(in.x[i]) || is_missing(in.y[i]) || (i < in.sizes.size() && is_missing(in.sizes[i]))) continue;
    const std::int32_t cx = add32(56, text::to_px(mx.offset(in.x[i])));
    const std::int32_t cy =
        add32(bottom, static_cast<std::int32_t>(0u - static_cast<std::uint32_t>(text::to_px(my.offset(in.y[i])))));
    const bool in_group = has_groups && i < grouped;
    const std::uint32_t c = in_group ? colour(gidx[i]) : (in.colour != 0 ? in.colour : colour(i));
    // (sizes past the largest double apart take their part through halves)
    const std::int32_t r =
        i >= in.sizes.size() ? 5
        : std::isfinite(span_s) ? text::to_px((in.sizes[i] - rs.lo) / span_s * 18 + 3)
                                : text::to_px(span_part(in.sizes[i], rs.lo, rs.hi) * 18 + 3);
    put_i(o, "<circle data-idx=\"", static_cast<std::int64_t>(i));
    if (in_group) put_i(o, "\" data-series=\"", static_cast<std::int64_t>(gidx[i]));
    put_v(o, "\" data-x=\"", in.x[i]);
    put_v(o, "\" data-y=\"", in.y[i]);
    const bool labelled = i < in.labels.size() && !in.labels[i].empty();
    if (labelled) {
      o.append("\" data-lbl=\"");
      text::push_xml_escaped(o, in.labels[i]);
    }
    put_i(o, "\" cx=\"", cx);
    put_i(o, "\" cy=\"", cy);
    put_i(o, "\" r=\"", r);
    text::put_hex(o, "\" fill=\"", c);
    o.append("\" class=\"zk\"/>");
    if (in.show_text && labelled) {
      put_i(o, "<text x=\"", cx);
      put_i(o, "\" y=\"", add32(add32(cy, static_cast<std::int32_t>(0u - static_cast<std::uint32_t>(r))), -3));
      o.append("\" text-anchor=\"middle\" font-family=\"Arial,sans-serif\" font-size=\"8\" fill=\"#374151\">");
      push_marked_name(o, in.labels[i], 14);
      o.append("</text>");
    }
  }
  if (in.fit) {
    const auto curve = regression_curve(in.x, in.y, in.fit_kind, rx.lo, rx.hi, span_x, ry.lo, span_y, PW, PH);
    if (curve) {
      o.append("<polyline points=\"");
      for (std::size_t k = 0; k < curve->size(); ++k) {
        if (k) o.push_back(' ');
        text::append_int(o, (*curve)[k].first);
        o.push_back(',');
        text::append_int(o, (*curve)[k].second);
      }
      o.append("\" fill=\"none\" stroke=\"#ef4444\" stroke-width=\"2\" stroke-dasharray=\"8,4\" opacity=\"0.85\"/>");
    }
  }
  if (has_groups) {
    for (std::size_t g = 0; g < names.size(); ++g) {
      const std::int32_t row = text::to_px(22.0 * static_cast<double>(g));
      put_i(o, "<g data-legend=\"1\" style=\"display:none\" data-series=\"", static_cast<std::int64_t>(g));
      put_i(o, "\"><circle cx=\"", add32(W, -162));
      put_i(o, "\" cy=\"", add32(50, row));
      text::put_hex(o, "\" r=\"6\" fill=\"", colour(g));
      put_i(o, "\"/><text x=\"", add32(W, -151));
      put_i(o, "\" y=\"", add32(55, row));
      o.append("\" font-family=\"Arial,sans-serif\" font-size=\"11\" fill=\"#374151\">");
      push_marked_name(o, names[g], 20);
      o.append("</text></g>");
    }
  }
  o.append("</svg>");
  html::write_page_tail(o, id, hover_json);
}

}  // namespace korv::plot
