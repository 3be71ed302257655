// The `bubble` variant: one circle per label/value pair, packed front by
// front into a tight cluster that is centred and shrunk to fit.
#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <string>
#include <vector>

#include "services/plot/html/hover/page.hpp"
#include "services/plot/statistical/circle_pack/circle_pack_record.hpp"
#include "services/plot/statistical/common/label_room.hpp"
#include "services/plot/statistical/circle_pack/common.hpp"
#include "services/plot/statistical/circle_pack/fold.hpp"
#include "services/plot/statistical/circle_pack/front_pack.hpp"
#include "services/plot/statistical/common/legend.hpp"
#include "services/plot/statistical/common/missing.hpp"
#include "services/plot/statistical/common/reserve.hpp"
#include "services/plot/statistical/common/value_span.hpp"

namespace korv::plot {

std::string render_circle_pack_bubble(const CirclePackSpec& spec) {
  using namespace circle_pack_detail;
  const std::size_t n = std::min(spec.labels.size(), spec.values.size());
  std::string out;
  if (n == 0) return out;
  // Items with a missing value are left out of the packing and not drawn.
  std::vector<std::size_t> order;
  order.reserve(n);
  for (std::size_t i = 0; i < n; ++i)
    if (!is_missing(spec.values[i])) order.push_back(i);
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return larger_first(spec.values[a], spec.values[b]); });
  // Areas are shares of what is drawn: a negative value (sized as none) must
  // not grow the others, nor values near 1e308 sum past the largest double
  // and shrink every circle to nothing.
  const ScaledSum total = scaled_sum(std::span(spec.values.data(), n), [](double v) { return is_present(v) && v > 0.0; });
  const std::int32_t w = spec.width, h = spec.height;
  const double k = static_cast<double>(std::min(w, h)) * 0.3;
  const std::size_t m = order.size();
  std::vector<double> r(m);
  for (std::size_t j = 0; j < m; ++j) {
    const double v = spec.values[order[j]];
    // A negative share has no radius; it is packed as a point so that it
    // cannot turn the positions of the other circles into NaN.
    r[j] = v > 0.0 && total.positive() ? std::sqrt(total.share(v)) * k : 0.0;
  }
  const std::vector<PackPoint> p = pack_front(r);

  const double big = std::numeric_limits<double>::max();
  double lox = big, loy = big, hix = -big, hiy = -big;
  for (std::size_t j = 0; j < m; ++j) {
    const double a = p[j].x - r[j], b = p[j].y - r[j], c = p[j].x + r[j], d = p[j].y + r[j];
    if (!std::isnan(a)) lox = std::min(lox, a);
    if (!std::isnan(b)) loy = std::min(loy, b);
    if (!std::isnan(c)) hix = std::max(hix, c);
    if (!std::isnan(d)) hiy = std::max(hiy, d);
  }
  const double sx = (static_cast<double>(w) - 32.0) / std::max(hix - lox, 1.0);
  const double sy = (static_cast<double>(h) - 32.0) / std::max(hiy - loy, 1.0);
  double s = std::isnan(sx) ? sy : std::isnan(sy) ? sx : std::min(sx, sy);
  s = std::isnan(s) ? 1.0 : std::min(s, 1.0);
  const double cx = (lox + hix) * 0.5, cy = (loy + hiy) * 0.5;

  // A circle with its tooltip attributes and label takes up to about 300
  // bytes past the label's text, which it may write twice.
  const std::string hover = html::hover_data_json(spec.hover);
  std::size_t label_bytes = 0;
  for (const std::string& l : spec.labels) label_bytes += l.size();
  const std::uint64_t id = next_chart_id();
  out = html::chart_page_buffer(spec.title, id, html::page_frame_size(spec.title) + capped_reserve(4096 + 2 * label_bytes, 400, n) + html::page_tail_size(hover.size()));
  write_bare_svg_open(out, w, h);
  write_title_text(out, spec.title, w);
  // A name that would cross one written before it is left to its circle's card.
  LabelRoom names;
  for (std::size_t j = 0; j < m; ++j) {
    const std::size_t i = order[j];
    const double x = (p[j].x - cx) * s + static_cast<double>(w) * 0.5;
    const double y = (p[j].y - cy) * s + static_cast<double>(h) * 0.5;
    const double big_r = r[j] * s;
    const double rho = std::isnan(big_r) ? 3.0 : std::max(big_r, 3.0);
    const double fs = std::max(std::min(rho * 0.3, 13.0), 8.0), hw = 0.5 * name_text_width(spec.labels[i], fs);
    const bool named =
        rho > 11.0 && spec.show_text && names.take(x - hw, y + 4.0 - 0.8 * fs, x + hw, y + 4.0 + 0.25 * fs, 0.0);
    text::put_f2(out, "<circle cx=\"", x);
    text::put_f2(out, "\" cy=\"", y);
    text::put_f2(out, "\" r=\"", rho);
    text::put_hex(out, "\" fill=\"", flat_circle_colour(spec, i));
    out.append("\" fill-opacity=\"0.82\" stroke=\"#fff\" stroke-width=\"1.5\"");
    text::put_i(out, " data-idx=\"", static_cast<std::int64_t>(i));
    out.push_back('"');
    append_pack_card(out, i < spec.parents.size() ? std::string_view(spec.parents[i]) : std::string_view(),
                     spec.labels[i], spec.values[i]);
    out.append("/>");
    if (named) write_label(out, x, y, ink_on_last_shape(out, "#fff"), "", fs, spec.labels[i], w);
  }
  out.append("</svg>");
  html::write_page_tail(out, id, hover);
  return out;
}

}  // namespace korv::plot
