// The `flat` variant: one circle per label/value pair on a ring.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <numeric>
#include <string>
#include <vector>

#include "services/plot/html/hover/page.hpp"
#include "services/plot/statistical/circle_pack/circle_pack_record.hpp"
#include "services/plot/statistical/circle_pack/common.hpp"
#include "services/plot/statistical/circle_pack/fold.hpp"
#include "services/plot/statistical/common/legend.hpp"
#include "services/plot/statistical/common/missing.hpp"
#include "services/plot/statistical/common/reserve.hpp"
#include "services/plot/statistical/common/value_span.hpp"

namespace korv::plot {

std::string render_circle_pack_flat(const CirclePackSpec& spec) {
  using namespace circle_pack_detail;
  const std::size_t n = std::min(spec.labels.size(), spec.values.size());
  std::string out;
  if (n == 0) return out;
  // A negative size has no circle (the command names it): its place on the
  // ring stays empty and it takes no share of the total.
  auto drawn = [&](std::size_t i) { return is_present(spec.values[i]) && spec.values[i] >= 0.0; };
  // The total is taken scaled where it passes the largest double, so that
  // sizes near it keep their shares rather than all drawing at the least.
  const ScaledSum total = scaled_sum(std::span(spec.values.data(), n), [](double v) { return is_present(v) && v >= 0.0; });
  const auto share = [&](double v) { return total.positive() ? total.share(v) : v; };
  const std::int32_t w = spec.width, h = spec.height;
  const double base = std::max(static_cast<double>(std::min(w, h)) * 0.5 - 20.0, 10.0);
  const double ring = n == 1 ? 0.0 : base * 0.55;
  std::vector<double> r(n), x(n), y(n);
  for (std::size_t i = 0; i < n; ++i) {
    r[i] = std::sqrt(share(spec.values[i])) * base;
    const double theta = static_cast<double>(i) * (2.0 * std::numbers::pi) / static_cast<double>(n);
    x[i] = static_cast<double>(w) * 0.5 + ring * std::cos(theta);
    y[i] = static_cast<double>(h) * 0.5 + ring * std::sin(theta);
  }
  // Large shares on the ring reach past the canvas: the whole ring shrinks
  // about the centre until every circle lies inside it.
  double reach_x = 0.0, reach_y = 0.0;
  for (std::size_t i = 0; i < n; ++i) {
    if (!drawn(i)) continue;
    const double ri = std::max(r[i], 4.0);
    reach_x = std::max(reach_x, std::fabs(x[i] - w * 0.5) + ri + 1.0);
    reach_y = std::max(reach_y, std::fabs(y[i] - h * 0.5) + ri + 1.0);
  }
  const double fit = std::min({1.0, reach_x > w * 0.5 ? w * 0.5 / reach_x : 1.0, reach_y > h * 0.5 ? h * 0.5 / reach_y : 1.0});
  if (fit < 1.0)
    for (std::size_t i = 0; i < n; ++i) {
      r[i] *= fit;
      x[i] = w * 0.5 + (x[i] - w * 0.5) * fit;
      y[i] = h * 0.5 + (y[i] - h * 0.5) * fit;
    }
  std::vector<std::size_t> order(n);
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return larger_first(r[a], r[b]); });

  // A circle with its tooltip attributes and label takes up to about 300
  // bytes past the label's text, which it may write twice.
  const std::string hover = html::hover_data_json(spec.hover);
  std::size_t label_bytes = 0;
  for (const std::string& l : spec.labels) label_bytes += l.size();
  const std::uint64_t id = next_chart_id();
  out = html::chart_page_buffer(spec.title, id, html::page_frame_size(spec.title) + capped_reserve(4096 + 2 * label_bytes, 400, n) + html::page_tail_size(hover.size()));
  write_bare_svg_open(out, w, h, !spec.earlier_form);
  // The circles overlap on the ring: a name takes its ink from every circle
  // laid over its centre, and one that a later circle covers is written
  // over all of them.
  auto shown_r = [&](std::size_t i) { return std::isnan(r[i]) ? 4.0 : std::max(r[i], 4.0); };
  auto font_px = [&](std::size_t i) { return std::max(std::min(r[i] * 0.35, 13.0), 8.0); };
  SeenAtPoints seen;
  std::vector<std::size_t> name_at(n, SIZE_MAX), own_cover(n, 0);
  // largest first; a name that would cross one written before it is left to its circle's card
  LabelRoom names;
  for (const std::size_t i : order) {
    if (!drawn(i) || !spec.show_text || !(r[i] > 10.0)) continue;
    const double fs = font_px(i), hw = 0.5 * name_text_width(spec.labels[i], fs);
    if (names.take(x[i] - hw, y[i] + 4.0 - 0.8 * fs, x[i] + hw, y[i] + 4.0 + 0.25 * fs, 0.0))
      name_at[i] = seen.add(x[i], y[i] + 4.0 - 0.35 * fs);
  }
  std::size_t covers = 0;
  for (const std::size_t i : order) {
    if (!drawn(i)) continue;
    seen.cover_circle(x[i], y[i], shown_r(i), flat_circle_colour(spec, i), 0.75);
    own_cover[i] = ++covers;
  }
  auto name = [&](std::size_t i) {
    write_label(out, x[i], y[i], seen.ink(name_at[i], "#fff"), "", font_px(i), spec.labels[i], w);
  };
  bool covered = false;
  for (const std::size_t i : order) {
    if (!drawn(i)) continue;  // missing or negative: its place on the ring stays empty
    text::put_f2(out, "<circle cx=\"", x[i]);
    text::put_f2(out, "\" cy=\"", y[i]);
    text::put_f2(out, "\" r=\"", shown_r(i));
    text::put_hex(out, "\" fill=\"", flat_circle_colour(spec, i));
    out.append("\" fill-opacity=\"0.75\" stroke=\"#fff\" stroke-width=\"1.5\"");
    text::put_i(out, " data-idx=\"", static_cast<std::int64_t>(i));
    out.push_back('"');
    append_pack_card(out, i < spec.parents.size() ? std::string_view(spec.parents[i]) : std::string_view(),
                     spec.labels[i], spec.values[i]);
    out.append("/>");
    if (name_at[i] == SIZE_MAX) continue;
    if (seen.last_cover(name_at[i]) <= own_cover[i]) name(i);
    else covered = true;
  }
  if (covered)
    for (const std::size_t i : order)
      if (name_at[i] != SIZE_MAX && seen.last_cover(name_at[i]) > own_cover[i]) name(i);
  out.append("</svg>");
  html::write_page_tail(out, id, hover);
  return out;
}

}  // namespace korv::plot
