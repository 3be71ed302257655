#include "services/plot/statistical/kde/kde_map.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

#include "platform/diag.hpp"
#include "platform/text/numtext.hpp"
#include "platform/text/escape.hpp"
#include "services/common/equal_bins.hpp"
#include "services/plot/html/hover/background.hpp"
#include "services/plot/html/hover/css_value.hpp"
#include "services/plot/html/hover/page.hpp"
#include "services/plot/statistical/common/axes.hpp"
#include "services/plot/statistical/common/axis_names.hpp"
#include "services/plot/statistical/common/draw_allowance.hpp"
#include "services/plot/statistical/common/ink.hpp"
#include "services/plot/statistical/common/legend.hpp"
#include "services/plot/statistical/common/missing.hpp"
#include "services/plot/statistical/common/page_budget.hpp"
#include "services/plot/statistical/common/small_marks.hpp"
#include "services/plot/statistical/common/value_span.hpp"
#include "services/plot/statistical/kde/kde_frame.hpp"

namespace korv::plot {
namespace {

std::int32_t non_negative(std::int32_t v) noexcept { return v < 0 ? 0 : v; }

// A sample point counts only with both coordinates present.
bool complete(const DensityLayer& l, std::size_t m) noexcept { return is_present(l.x[m]) && is_present(l.y[m]); }

std::size_t complete_count(const DensityLayer& l) noexcept {
  std::size_t n = 0;
  for (std::size_t m = 0; m < l.x.size(); ++m) n += complete(l, m) ? 1 : 0;
  return n;
}

// Silverman's rule per axis over the complete points; no floor here. The
// spread is taken at the values' own scale, so points in tiny units (1e-300)
// or near the largest double have a width as ordinary ones do.
double axis_bandwidth(const DensityLayer& l, bool x_axis) {
  const std::span<const double> v = x_axis ? l.x : l.y;
  std::vector<double> kept;
  kept.reserve(v.size());
  for (std::size_t m = 0; m < v.size(); ++m)
    if (complete(l, m)) kept.push_back(v[m]);
  return std::pow(static_cast<double>(kept.size()), -0.2) * (1.06 * deviation(kept, 1));
}

// The kernel widths of a layer: the bandwidth option on both axes when it
// is above 0, else Silverman's rule per axis, else 1 under two points.
void layer_bandwidths(const DensityLayer& l, double bandwidth, double& hx, double& hy) {
  hx = hy = 1.0;
  if (bandwidth > 0.0) {
    hx = hy = bandwidth;
  } else if (complete_count(l) >= 2) {
    hx = axis_bandwidth(l, true);
    hy = axis_bandwidth(l, false);
  }
}

// Whether the layer has a density to draw: a complete point, and a kernel
// width above 0 on both axes (all points on one line give none).
bool has_density(const DensityLayer& l, double bandwidth) {
  if (complete_count(l) == 0) return false;
  double hx, hy;
  layer_bandwidths(l, bandwidth, hx, hy);
  return hx > 0.0 && hy > 0.0 && std::isfinite(hx) && std::isfinite(hy);
}

// Layers none of which has a density to draw give none: no chart is drawn
// rather than an empty frame.
std::vector<DensityLayer> drawable(std::vector<DensityLayer> layers, double bandwidth) {
  for (const DensityLayer& l : layers)
    if (has_density(l, bandwidth)) return layers;
  return {};
}

// The points drawn of each layer: every one (an empty list), or past the
// page's allowance a share of it in proportion, each layer's least and
// greatest x and y kept; the maps and the whole values are of them all.
std::vector<std::vector<std::size_t>> sampled_points(std::span<const DensityLayer> layers) {
  const std::size_t keep = draw_allowance();
  if (keep == kNoAllowance) return {};
  std::vector<std::size_t> sizes;
  std::size_t total = 0;
  for (const DensityLayer& l : layers) total += sizes.emplace_back(complete_count(l));
  if (total <= keep) {
    note_thinned(total, total, "points", kSampleForm);
    return {};
  }
  const std::vector<std::size_t> quota = split_allowance(sizes, keep);
  std::vector<std::vector<std::size_t>> out(layers.size());
  std::vector<double> x, ys;
  ys.reserve(total);
  std::size_t drawn = 0;
  for (std::size_t i = 0; i < layers.size(); ++i) {
    const DensityLayer& l = layers[i];
    x.assign(l.x.size(), NAN);
    std::size_t lo = l.x.size(), hi = l.x.size();
    for (std::size_t m = 0; m < l.x.size(); ++m) {
      if (!complete(l, m)) continue;
      x[m] = l.x[m];
      ys.push_back(l.y[m]);
      if (lo == l.x.size() || l.y[m] < l.y[lo]) lo = m;
      if (hi == l.x.size() || l.y[m] > l.y[hi]) hi = m;
    }
    std::vector<std::size_t>& shown = out[i];
    shown = plan_sample(x, quota[i]);
    if (lo != l.x.size()) shown.insert(shown.end(), {lo, hi});
    std::sort(shown.begin(), shown.end());
    shown.erase(std::unique(shown.begin(), shown.end()), shown.end());
    drawn += shown.size();
  }
  note_thinned(drawn, total, "points", kSampleForm);
  note_whole_values(ys);
  return out;
}

}  // namespace

std::vector<DensityLayer> density_layers(const DensitySpec& spec) {
  std::vector<DensityLayer> layers;
  if (spec.series.size() >= 2 && spec.y_series.size() == spec.series.size()) {
    for (std::size_t i = 0; i < spec.series.size(); ++i) {
      const auto& xs = spec.series[i].values;
      const auto& ys = spec.y_series[i];
      const std::size_t n = std::min(xs.size(), ys.size());
      if (n == 0) continue;
      layers.push_back({spec.series[i].name, std::span<const double>(xs).first(n),
                        std::span<const double>(ys).first(n)});
    }
    return drawable(std::move(layers), spec.bandwidth);
  }
  if (spec.series.empty()) return layers;
  const auto& xs = spec.series[0].values;
  const std::size_t n = std::min(xs.size(), spec.y_values.size());
  if (n > 0)
    layers.push_back({spec.series[0].name, std::span<const double>(xs).first(n),
                      std::span<const double>(spec.y_values).first(n)});
  return drawable(std::move(layers), spec.bandwidth);
}

std::uint32_t layer_colour(std::span<const std::uint32_t> palette, std::size_t i) noexcept {
  return palette.empty() ? DEFAULT_PALETTE[i % 6] : palette[i % palette.size()];
}

DensityWindow density_window(std::span<const DensityLayer> layers, double margin) noexcept {
  // Infinities are left out with NaN: one of them would leave no window.
  auto range = [&](bool x_axis, double& lo, double& span, double& hi) {
    double mn = std::numeric_limits<double>::infinity(), mx = -mn;
    for (const auto& l : layers)
      for (std::size_t m = 0; m < l.x.size(); ++m)
        if (complete(l, m)) {
          const double v = x_axis ? l.x[m] : l.y[m];
          mn = std::min(mn, v);
          mx = std::max(mx, v);
        }
    if (mn > mx) mn = mx = 0.0;
    // The data's own spread, however small; a constant axis takes a floor.
    // (kept in the double range; a span past it is measured through halves)
    const double pad = (is_constant_span(mn, mx) ? std::max(mx - mn, 1e-9) : saturated_span(mn, mx)) * margin;
    lo = saturated_add(mn, -pad);
    hi = saturated_add(mx, pad);
    span = hi - lo;
  };
  DensityWindow w;
  range(true, w.x0, w.xspan, w.x1);
  range(false, w.y0, w.yspan, w.y1);
  return w;
}

void MapTitle::wrote(const std::string& out, std::size_t at, std::string_view title) {
  // The title element is the last text written from `at` (an earlier build
  // writes a title element of the svg before it).
  const std::size_t open = out.rfind("<text");
  if (title.empty() || open == std::string::npos || open < at) return;
  element_.assign(out, open, std::string::npos);
  at_ = open;
  // its centre: the x written (a wide title is moved inward), the middle of
  // the glyphs above the baseline
  const auto number = [&](std::string_view key) {
    const std::size_t k = element_.find(key);
    std::int32_t v = 0;
    if (k != std::string::npos)
      std::from_chars(element_.data() + k + key.size(), element_.data() + element_.size(), v);
    return static_cast<double>(v);
  };
  cx_ = number(" x=\"");
  cy_ = number(" y=\"") - 0.35 * number(" font-size=\"");
  seen_ = kept_ = html::drawn_page_rgb();
}

void MapTitle::move_over(std::string& out) const {
  if (element_.empty()) return;
  const std::string_view usual = ink_on_page("#1a202c");
  if (html::text_ink(kept_, usual) == usual) return;
  out.erase(at_, element_.size());
  out.append("<text");
  append_page_halo(out);
  out.append(std::string_view(element_).substr(5));
}

void open_map_cell(std::string& out, MapTitle& title, double x, double y, double w, double h,
                   std::string_view size, std::uint32_t fill, double opacity) {
  title.cover(x, y, w, h, fill, opacity);
  text::put_f2(out, "<rect x=\"", x);
  text::put_f2(out, "\" y=\"", y);
  out.append(size);
  out.append("\" fill=\"");
  text::append_hex_rgb(out, fill);
  text::put_f2(out, "\" fill-opacity=\"", opacity);
}

PlotFrame open_map_frame(const DensitySpec& spec, std::size_t layer_count, std::uint64_t reserve,
                         const DensityWindow& w, MapTitle& title) {
  PlotFrame f;
  f.chart_id = next_chart_id();
  f.hover_json = html::hover_data_json(spec.hover);
  f.out = html::chart_page_buffer(spec.title, f.chart_id, static_cast<std::size_t>( reserve_bytes(1, reserve, html::page_frame_size(spec.title) + html::page_tail_size(f.hover_json.size()))));
  f.width = non_negative(spec.width);
  f.height = non_negative(spec.height);
  f.left = 56;
  f.top = 20;
  f.plot_width = non_negative(add32(f.width, -76));
  f.plot_height = non_negative(add32(f.height, layer_count == 1 ? -64 : -80));
  write_svg_open(f.out, f.width, f.height);
  const std::size_t title_at = f.out.size();
  write_svg_title(f.out, spec.title, add32(f.left, f.plot_width / 2), 26);
  title.wrote(f.out, title_at, spec.title);
  const std::int32_t right = add32(f.left, f.plot_width);
  const std::int32_t bottom = add32(f.top, f.plot_height);
  // Each axis writes its ticks in one form.
  double yv[6], yx[6], xv[6], xx[6];
  for (int k = 0; k <= 5; ++k) {
    yv[k] = w.y_at(k / 5.0);
    yx[k] = add32(f.left, -4);
    xv[k] = w.x_at(k / 5.0);
    xx[k] = add32(f.left, text::to_px(f.plot_width * (k / 5.0)));
  }
  const AxisTickTexts yt(yv, yx, TickAnchor::end, TickForm::y_rule, saturated_span(0.0, w.yspan) / 5.0);
  const AxisTickTexts xt(xv, xx, TickAnchor::middle, TickForm::x_rule, saturated_span(0.0, w.xspan) / 5.0);
  for (int j = 0; j <= 5; ++j) {
    const std::int32_t y = add32(f.top, text::to_px(f.plot_height * (1.0 - j / 5.0)));
    if (j >= 1) write_h_grid_line(f.out, f.left, right, y, spec.gridlines);
    write_y_tick_label(f.out, add32(f.left, -4), add32(y, 4), yt, static_cast<std::size_t>(j));
  }
  for (int k = 0; k <= 5; ++k) {
    const std::int32_t x = static_cast<std::int32_t>(xx[k]);
    if (k >= 1) write_v_grid_line(f.out, x, f.top, bottom, spec.gridlines);
    write_x_tick_label(f.out, x, add32(bottom, 14), xt, static_cast<std::size_t>(k));
  }
  write_axis_lines(f.out, f.left, f.top, f.plot_width, f.plot_height);
  write_x_axis_label(f.out, spec.x_label, add32(f.left, f.plot_width / 2), add32(f.height, -4));
  write_y_axis_label(f.out, spec.y_label, 14, f.top, f.plot_height);
  return f;
}

void map_density(std::vector<double>& cells, const DensityLayer& layer, const DensityWindow& w, int side,
                 double bandwidth) {
  const std::size_t s = static_cast<std::size_t>(side);
  cells.assign(s * s, 0.0);
  const std::size_t n = complete_count(layer);
  double hx, hy;
  layer_bandwidths(layer, bandwidth, hx, hy);
  if (hx <= 0.0 || hy <= 0.0) return;
  // Each layer is drawn against its own peak, so a constant factor is free:
  // where 1 / (2 pi n hx hy) leaves the double range (kernels 1e-300 or
  // 1e300 wide) the cells are the plain kernel sums.
  double c = 0.15915494309189535 / (static_cast<double>(n) * (hx * hy));
  if (!(c > 0.0 && std::isfinite(c * static_cast<double>(n)))) c = 1.0;
  const double last = side - 1;
  std::vector<double> gx(s), gy(s);
  for (std::size_t r = 0; r < s; ++r) {
    // (the product passes the largest double for spans above a 41st of it)
    const double ry = static_cast<double>(r) * w.yspan;
    gy[r] = std::isfinite(ry) ? ry / last + w.y0 : w.y_at(r / last);
    const double cx = static_cast<double>(r) * w.xspan;
    gx[r] = std::isfinite(cx) ? cx / last + w.x0 : w.x_at(r / last);
  }
  // Each point adds to the cells within the kernel's cut-off around it,
  // found among a few rows and columns of its own (every one where the
  // window's span passes the largest double): each cell sums the same terms
  // in the same order as a sum over all points, at a few cells a point.
  const double reach = std::sqrt(30.0) * (1.0 + 1e-9);
  const auto cells_near = [&](double v, double h, double lo, double span, std::size_t& from, std::size_t& to) {
    from = 0;
    to = s;
    if (!std::isfinite(span) || !(span > 0.0)) return;
    const double a = std::floor((v - reach * h - lo) / span * last) - 1.0;
    const double b = std::ceil((v + reach * h - lo) / span * last) + 1.0;
    if (!(a == a) || !(b == b)) return;  // NaN: every cell
    from = static_cast<std::size_t>(std::clamp(a, 0.0, last + 1.0));
    to = static_cast<std::size_t>(std::clamp(b + 1.0, 0.0, last + 1.0));
  };
  for (std::size_t m = 0; m < layer.x.size(); ++m) {
    if (!complete(layer, m)) continue;
    std::size_t c0, c1, r0, r1;
    cells_near(layer.x[m], hx, w.x0, w.xspan, c0, c1);
    cells_near(layer.y[m], hy, w.y0, w.yspan, r0, r1);
    for (std::size_t r = r0; r < r1; ++r)
      for (std::size_t col = c0; col < c1; ++col) {
        const double dx = (gx[col] - layer.x[m]) / hx;
        const double dx2 = dx * dx;
        if (!(dx2 < 30.0)) continue;  // the whole term is cut off already
        const double dy = (gy[r] - layer.y[m]) / hy;
        const double d = dx2 + dy * dy;
        if (d < 30.0) cells[r * s + col] += c * std::exp(-0.5 * d);
      }
  }
}

MapRoom::MapRoom(const DensitySpec& spec, std::span<const DensityLayer> layers) : layers_(layers.size()) {
  // Beside the maps: a point's circle and its card, a legend row, the
  // page's tail.
  constexpr std::size_t kPointBytes = 160, kLegendBytes = 200, kTailBytes = 16384;
  std::size_t rest = sat_add(kTailBytes, spec.title.size()), points = 0;
  for (const DensityLayer& l : layers) {
    rest = sat_add(rest, kLegendBytes + l.name.size());
    points = sat_add(points, l.x.size());
  }
  // (past the page's allowance a sample of them, each layer's extremes kept)
  if (draw_allowance() != kNoAllowance) points = std::min(points, sat_add(draw_allowance(), 2 * layers.size()));
  rest = sat_add(rest, sat_mul(points, kPointBytes));
  const std::size_t budget = page_budget(spec.request_bytes);
  room_ = budget > rest ? budget - rest : 0;
}

std::uint64_t MapRoom::reserve(std::uint64_t per_map) const noexcept {
  return std::min<std::uint64_t>(reserve_bytes(layers_, per_map, 18096), sat_add(room_, 18096));
}

bool MapRoom::fits(std::string& out) noexcept {
  if (drawn_ > 0 && out.size() > room_) {
    out.resize(mark_);
    return false;
  }
  ++drawn_;
  return true;
}

void MapRoom::close() const { report_leading_drawn("density chart", "draws", drawn_, layers_, "density maps"); }

std::uint32_t blend_from_white(std::uint32_t colour, double t) noexcept {
  auto ch = [t](std::uint32_t v) {
    return static_cast<std::uint32_t>(text::to_px(255.0 + t * (static_cast<double>(v) - 255.0))) & 0xFF;
  };
  return ch((colour >> 16) & 0xFF) << 16 | ch((colour >> 8) & 0xFF) << 8 | ch(colour & 0xFF);
}

std::string close_map_frame(PlotFrame&& f, const DensitySpec& spec, std::span<const DensityLayer> layers,
                            const DensityWindow& w, std::string_view point_opacity, const MapTitle& title) {
  std::string& o = f.out;
  std::int64_t first = 0;
  // A point's card names its layer, from the names written once, and its x and y.
  write_card_names(o, {}, 0, layers.size(), [&](std::size_t i) { return layers[i].name; });
  const std::vector<std::vector<std::size_t>> shown = sampled_points(layers);
  for (std::size_t i = 0; i < layers.size(); ++i) {
    const std::uint32_t colour = layer_colour(spec.palette, i);
    const std::size_t count = shown.empty() ? layers[i].x.size() : shown[i].size();
    for (std::size_t j = 0; j < count; ++j) {
      const std::size_t m = shown.empty() ? j : shown[i][j];
      if (!complete(layers[i], m)) continue;  // not drawn; the others keep their indices
      text::put_i(o, "<circle data-idx=\"", first + static_cast<std::int64_t>(m));
      text::put_v(o, "\" data-x=\"", layers[i].x[m]);
      text::put_v(o, "\" data-y=\"", layers[i].y[m]);
      o.push_back('"');
      add_series_card(o, i);
      text::put_f2(o, " cx=\"", w.x_part(layers[i].x[m]) * f.plot_width + f.left);
      text::put_f2(o, "\" cy=\"", (1.0 - w.y_part(layers[i].y[m])) * f.plot_height + f.top);
      o.append("\" r=\"2\" fill=\"");
      text::append_hex_rgb(o, colour);
      o.append("\" fill-opacity=\"");
      o.append(point_opacity);
      o.append("\"/>");
    }
    first += static_cast<std::int64_t>(layers[i].x.size());
  }
  if (layers.size() >= 2) {
    constexpr std::int64_t kLeast = 70;
    const std::int64_t count = static_cast<std::int64_t>(layers.size());
    const std::int64_t item = std::max<std::int64_t>(f.plot_width / count, kLeast);
    // The row is centred on the plot and may pass its sides, but not the
    // page's: past what the page holds of keys 70 px apart, the leading ones
    // are kept and the last place names how many are not.
    const std::int64_t margin = std::max<std::int64_t>(std::min<std::int64_t>(f.left, f.width - f.left - f.plot_width), 0);
    const std::int64_t places = std::min(count, std::max<std::int64_t>((f.plot_width + 2 * margin) / kLeast, 1));
    const std::int64_t keys = places < count ? places - 1 : count;
    const std::int64_t start = f.left + (f.plot_width - places * item) / 2;
    const std::int32_t bottom = add32(f.top, f.plot_height);
    for (std::int64_t i = 0; i < keys; ++i) {
      const std::int64_t x = start + i * item;
      text::put_i(o, "<rect x=\"", x);
      text::put_i(o, "\" y=\"", add32(bottom, 26));
      o.append("\" width=\"9\" height=\"9\" rx=\"2\" fill=\"");
      text::append_hex_rgb(o, layer_colour(spec.palette, static_cast<std::size_t>(i)));
      text::put_i(o, "\"/><text x=\"", x + 13);
      text::put_i(o, "\" y=\"", add32(bottom, 34));
      o.append("\" font-family=\"system-ui,sans-serif\" font-size=\"10\" fill=\"#475569\">");
      // short of the next key and of the page's edge, whole in its title (its points' cards name it)
      const double tx = static_cast<double>(x + 13);
      append_row_name(o, layers[static_cast<std::size_t>(i)].name, 10.0,
                      std::min(static_cast<double>(item - 13) - kNameGap,
                               anchored_room(tx, TickAnchor::start, static_cast<double>(f.width), 2.0)));
      o.append("</text>");
    }
    if (keys < count) {
      text::put_i(o, "<text x=\"", start + keys * item);
      text::put_i(o, "\" y=\"", add32(bottom, 34));
      text::put_i(o, "\" font-family=\"system-ui,sans-serif\" font-size=\"10\" fill=\"#475569\">+", count - keys);
      o.append(" more</text>");
      report_leading_drawn("density chart", "keys", keys, count, "categories", "its legend row holds no more");
    }
  }
  title.move_over(o);
  const std::string hover = std::move(f.hover_json);
  return close_svg_with_tail(std::move(f), hover);
}

}  // namespace korv::plot
