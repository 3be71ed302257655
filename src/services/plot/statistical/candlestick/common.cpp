// The candles in display order, their price scale and the marks that every
// candlestick variant shares.
#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/text/numtext.hpp"
#include "platform/text/escape.hpp"
#include "services/plot/html/hover/page.hpp"
#include "services/plot/statistical/candlestick/candlestick_record.hpp"
#include "services/common/compensated_sum.hpp"
#include "services/plot/statistical/common/axes.hpp"
#include "services/plot/statistical/common/draw_allowance.hpp"
#include "services/plot/statistical/common/frame.hpp"
#include "services/plot/statistical/common/hover_room.hpp"
#include "services/plot/statistical/common/legend.hpp"
#include "services/plot/statistical/common/reserve.hpp"
#include "services/plot/statistical/common/sorting.hpp"
#include "services/plot/statistical/common/missing.hpp"
#include "services/plot/statistical/common/small_marks.hpp"
#include "services/plot/statistical/common/value_span.hpp"

namespace korv::plot {

using text::append_two_decimals;
using text::put_i;
using text::to_px;

namespace {

constexpr std::string_view kOhlcKeys[] = {"Open", "High", "Low", "Close"};
constexpr std::string_view kOhlcVolumeKeys[] = {"Open", "High", "Low", "Close", "Volume"};

struct Range {
  double lo = std::numeric_limits<double>::infinity();
  double hi = -std::numeric_limits<double>::infinity();
  void take(double v) noexcept {
    if (!std::isfinite(v)) return;
    lo = std::min(lo, v);
    hi = std::max(hi, v);
  }
  bool empty() const noexcept { return lo > hi; }
};

template <class T>
std::vector<T> gather(const std::vector<std::size_t>& order, const std::vector<T>& src) {
  std::vector<T> out;
  out.reserve(order.size());
  for (std::size_t i : order) out.push_back(src[i]);
  return out;
}

// The frame's candles under the page door's allowance (PriceFrame says how).
void thin_price_frame(PriceFrame& f, std::uint8_t variant, std::size_t keep) {
  const std::size_t n = f.candle_count;
  const double px = std::max(f.plot_w, 1);
  if (variant == CANDLE_LINE || variant == CANDLE_MOUNTAIN) {
    const std::span<const double> close[] = {f.close};
    DrawnItems at(plan_line_columns(n, px, keep, {.values = close, .breaks = close}), n);
    note_thinned(at.size(), n, "candles", kDecimateForm);
    if (!at.thinned()) return;
    f.at = std::move(at.at);
    f.whole_labels = std::move(f.labels);
    f.labels = texts_at(f.at, f.whole_labels);
    f.open = values_at(f.at, f.open);
    f.high = values_at(f.at, f.high);
    f.low = values_at(f.at, f.low);
    f.close = values_at(f.at, f.close);
    if (!f.volume.empty()) f.volume = values_at(f.at, f.volume);
    f.candle_count = f.at.size();
    return;
  }
  const std::size_t cols = std::min<std::size_t>(std::max<std::size_t>(keep, 1), std::size_t(px));
  note_thinned(std::min(cols, n), n, "candles", kDecimateForm);
  if (n <= cols) return;
  // column c merges rows [c * n / cols, (c + 1) * n / cols): one slot a
  // column, each at the place its rows take
  PriceFrame m;
  const bool volumes = f.volume.size() >= n;
  for (std::size_t c = 0; c < cols; ++c) {
    const std::size_t a = std::size_t((long double)c * n / cols), e = std::size_t((long double)(c + 1) * n / cols);
    double hi = NAN, lo = NAN;
    CompensatedSum vol;
    bool traded = false;
    for (std::size_t i = a; i < e; ++i) {
      if (is_present(f.high[i]) && !(f.high[i] <= hi)) hi = f.high[i];
      if (is_present(f.low[i]) && !(f.low[i] >= lo)) lo = f.low[i];
      if (volumes && is_present(f.volume[i])) vol += f.volume[i], traded = true;
    }
    m.open.push_back(f.open[a]);
    m.close.push_back(f.close[e - 1]);
    m.high.push_back(hi);
    m.low.push_back(lo);
    if (volumes) m.volume.push_back(traded ? vol.value() : NAN);
    m.labels.push_back(e - a == 1 ? f.labels[a] : merged_label(f.labels[a], f.labels[e - 1]));
    m.at.push_back(a);
  }
  f.whole_labels = std::move(f.labels);
  f.labels = std::move(m.labels);
  f.open = std::move(m.open);
  f.high = std::move(m.high);
  f.low = std::move(m.low);
  f.close = std::move(m.close);
  f.volume = std::move(m.volume);
  // (merged candles stand in slots of their own: `at` holds each one's first row)
  f.at = std::move(m.at);
  f.merged = true;
  f.candle_count = cols;
  f.slots = RealSlots(f.left, f.plot_w, cols);
}

}  // namespace

std::optional<PriceFrame> build_price_frame(const CandlestickSpec& spec) {
  const std::size_t n =
      std::min({spec.labels.size(), spec.open.size(), spec.high.size(), spec.low.size(), spec.close.size()});
  if (n == 0) return std::nullopt;
  PriceFrame f;
  f.order = sort_order(n, spec.close, spec.labels, spec.sort_mode);
  f.labels = gather(f.order, spec.labels);
  f.open = gather(f.order, spec.open);
  f.high = gather(f.order, spec.high);
  f.low = gather(f.order, spec.low);
  f.close = gather(f.order, spec.close);
  if (spec.volume.size() >= n) f.volume = gather(f.order, spec.volume);
  f.candle_count = f.whole_count = n;

  // The scale spans the finite prices: the lows and highs, and an open or
  // close given past them (a body drawn off the scale would leave the page).
  // Without any price it is 0..1, so missing or infinite extremes never push
  // every candle off the page.
  Range r;
  for (std::size_t i = 0; i < n; ++i) {
    r.take(f.low[i]);
    r.take(f.high[i]);
    r.take(f.open[i]);
    r.take(f.close[i]);
  }
  if (r.empty()) r.lo = r.hi = 0.0;
  // The scale is the prices' own, however small; equal prices are padded by
  // a share of their size. A range past the largest double maps through halves.
  const double pad = axis_span(r.lo, r.hi) * 0.08;
  f.price_min = saturated_add(r.lo, -pad);
  f.price_max = saturated_add(r.hi, pad);
  f.price_span = map_span(f.price_min, f.price_max);

  f.plot_w = add32(spec.width, -88);
  f.plot_h = add32(spec.height, -90);
  f.slots = f.axis_slots = RealSlots(f.left, f.plot_w, n);
  if (const std::size_t keep = draw_allowance(); keep != kNoAllowance) thin_price_frame(f, spec.variant, keep);
  // 3 px at least while slots hold whole pixels; past that a candle as wide
  // as its share of its slot (3 px would cover its neighbours).
  f.candle_width = f.slots.whole() ? std::clamp(to_px(0.6 * f.slots.size), 3, 20) : 0.6 * f.slots.size;
  if (spec.palette.size() >= 2) {
    f.up_color = spec.palette[0];
    f.down_color = spec.palette[1];
  }
  return f;
}

double candle_centre_x(const PriceFrame& f, std::size_t i) noexcept {
  // (a close line's rows stand at their own places among the whole's)
  return f.at.empty() || f.merged ? f.slots.centre(i) : f.axis_slots.centre(f.at[i]);
}

AxisMap price_map(const PriceFrame& f) noexcept {
  return AxisMap(f.price_min, f.price_max, f.price_span, static_cast<double>(f.plot_h));
}

std::int32_t price_offset(const PriceFrame& f, double v) noexcept {
  return to_px((1.0 - axis_part(price_map(f), v)) * f.plot_h);
}

std::int32_t price_y(const PriceFrame& f, double v) noexcept { return add32(f.top, price_offset(f, v)); }

bool candle_falls(double open, double close) noexcept { return !(close >= open); }

void write_close_points(std::string& out, const PriceFrame& f, std::size_t a, std::size_t e) {
  for (std::size_t i = a; i < e; ++i) {
    f.slots.put(out, i != a ? " " : "", candle_centre_x(f, i));
    put_i(out, ",", price_y(f, f.close[i]));
  }
}

bool candle_present(const PriceFrame& f, std::size_t i) noexcept {
  return is_present(f.open[i]) && is_present(f.high[i]) && is_present(f.low[i]) && is_present(f.close[i]);
}

void write_candlestick_axes(std::string& out, const CandlestickSpec& spec, const PriceFrame& f) {
  write_svg_open(out, spec.width, spec.height);
  const std::int32_t mid = add32(f.left, f.plot_w / 2);
  write_svg_title(out, spec.title, mid, 26);
  const std::int32_t right = add32(f.left, f.plot_w);
  // The price ticks take one form, with the digits that tell them apart.
  const AxisMap map = price_map(f);
  double values[9], xs[9];
  for (int k = 0; k <= 8; ++k) {
    values[k] = map.tick(k * 0.125);
    xs[k] = add32(f.left, -6);
  }
  const AxisTickTexts ticks(values, xs, TickAnchor::end, TickForm::whole_from_1000, map.tick_step(0.125), 9.0,
                            map.unit);
  for (int k = 0; k <= 8; ++k) {
    const double frac = k * 0.125;
    const std::int32_t y = add32(f.top, to_px((1.0 - frac) * f.plot_h));
    if (k >= 1) {
      put_i(out, "<line class=\"zk-gl\" x1=\"", f.left);
      put_i(out, "\" y1=\"", y);
      put_i(out, "\" x2=\"", right);
      put_i(out, "\" y2=\"", y);
      out.append("\" stroke=\"#e5e7eb\" stroke-width=\"0.5\"");
      if (!spec.show_grid) out.append(" style=\"display:none\"");
      out.append("/>");
    }
    put_i(out, "<text class=\"zk-yt\" x=\"", add32(f.left, -6));
    put_i(out, "\" y=\"", add32(y, 3));
    out.append("\" text-anchor=\"end\" font-family=\"Arial,sans-serif\" font-size=\"9\" fill=\"#6b7280\">");
    ticks.append(out, static_cast<std::size_t>(k));
    out.append("</text>");
  }
  write_axis_lines(out, f.left, f.top, f.plot_w, f.plot_h);
  const std::int32_t foot = add32(add32(f.top, f.plot_h), f.below_plot);
  write_x_axis_label(out, spec.x_label, mid, add32(foot, 42));
  write_y_axis_label(out, spec.y_label, 14, f.top, f.plot_h);
  // the period names of the whole's rows at their places
  const std::size_t n = f.whole_count;
  const std::vector<std::string>& names = f.at.empty() ? f.labels : f.whole_labels;
  if (n >= 1) {
    // Past 60 candles every k-th is labelled, k keeping the widest label
    // clear of the next.
    std::size_t step = std::max<std::size_t>(n / 12, 1);
    if (n > 60) {
      double widest = 0.0;
      for (const std::string& l : names) widest = std::max(widest, label_text_width(marked_name(l, 10), 8.0));
      step = std::max(step, label_step(f.axis_slots.size, widest + 4.0));
    }
    const std::int32_t y = add32(foot, 14);
    for (std::size_t i = 0; i < n; i += step) {
      put_i(out, "<text x=\"", to_px(f.axis_slots.centre(i)));
      put_i(out, "\" y=\"", y);
      out.append("\" text-anchor=\"middle\" font-family=\"Arial,sans-serif\" font-size=\"8\" fill=\"#6b7280\" "
                 "class=\"zk-xt\">");
      push_marked_name(out, names[i], 10);
      out.append("</text>");
    }
  }
}

void begin_candle_page(std::string& out, const CandlestickSpec& spec, PriceFrame& f, std::size_t bytes_per_candle) {
  // The given bytes are a candle's usual marks; its tooltip attributes and
  // wider numbers take up to as much again, and its label is written once.
  std::size_t label_bytes = 0;
  for (const std::string& l : spec.labels) label_bytes += l.size();
  const std::size_t svg = capped_reserve(4096 + 2 * label_bytes, 2 * bytes_per_candle + 64, f.candle_count);
  // The id is known before the marks so that ids inside the SVG can carry it.
  f.chart_id = next_chart_id();
  out = html::chart_page_buffer(spec.title, f.chart_id, html::page_frame_size(spec.title) + svg + html::page_tail_size(hover_upper_bytes(spec.hover), kOhlcVolumeKeys));
  write_candlestick_axes(out, spec, f);
}

void write_candle_wick_body(std::string& out, const PriceFrame& f, std::size_t i, std::int32_t high_y,
                            std::int32_t low_y, std::int32_t yo, std::int32_t yc, std::uint32_t colour,
                            std::string_view wick_width, bool wick_hover) {
  const double cx = candle_centre_x(f, i);
  out.append("<line");
  if (wick_hover) write_ohlc_attrs(out, f, i);
  f.slots.put(out, " x1=\"", cx);
  text::put_i(out, "\" y1=\"", high_y);
  f.slots.put(out, "\" x2=\"", cx);
  text::put_i(out, "\" y2=\"", low_y);
  text::put_hex(out, "\" stroke=\"", colour);
  out.append("\" stroke-width=\"");
  out.append(wick_width);
  out.append("\"/><rect");
  write_ohlc_attrs(out, f, i);
  f.slots.put(out, " x=\"", cx - f.slots.at(f.candle_width / 2));
  text::put_i(out, "\" y=\"", std::min(yo, yc));
  f.slots.put(out, "\" width=\"", f.candle_width);
  text::put_i(out, "\" height=\"", body_height(yo, yc));
}

void write_ohlc_attrs(std::string& out, const PriceFrame& f, std::size_t i) {
  put_i(out, " data-idx=\"", static_cast<std::int64_t>(i));
  out.append("\" data-lbl=\"");
  text::push_xml_escaped(out, f.labels[i]);
  out.push_back('"');
  // A missing price has no tooltip row.
  constexpr std::string_view kAttrs[] = {" data-kv-Open=\"", " data-kv-High=\"", " data-kv-Low=\"", " data-kv-Close=\""};
  const double prices[] = {f.open[i], f.high[i], f.low[i], f.close[i]};
  for (int k = 0; k < 4; ++k) {
    if (is_missing(prices[k])) continue;
    text::put_v(out, kAttrs[k], prices[k]);
    out.push_back('"');
  }
}

void close_candle_page(std::string& out, const CandlestickSpec& spec, const PriceFrame& f, bool with_volume) {
  out.append("</svg>");
  std::string hover_json;
  const std::size_t n = f.candle_count;
  if (spec.hover.empty()) {
    hover_json = "[]";
  } else if (spec.hover.size() < f.whole_count) {
    // A short list cannot be paired with the rows; it goes out as given.
    hover_json = html::hover_data_json(spec.hover);
  } else if (!f.at.empty()) {
    // a drawn row's slot; a merged candle's, its own rows' only where it is one
    std::vector<HoverSlot> drawn;
    drawn.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
      const std::size_t first = f.at[i], next = i + 1 < n ? f.at[i + 1] : f.whole_count;
      drawn.push_back(!f.merged || next == first + 1 ? spec.hover[f.order[first]] : HoverSlot{f.labels[i], {}});
    }
    drawn.insert(drawn.end(), spec.hover.begin() + static_cast<std::ptrdiff_t>(f.whole_count), spec.hover.end());
    hover_json = html::hover_data_json(drawn);
  } else {
    // data-idx counts display positions, so slot k must be the one of the row drawn at k.
    std::vector<HoverSlot> sorted;
    sorted.reserve(spec.hover.size());
    for (std::size_t i : f.order) sorted.push_back(spec.hover[i]);
    sorted.insert(sorted.end(), spec.hover.begin() + static_cast<std::ptrdiff_t>(n), spec.hover.end());
    hover_json = html::hover_data_json(sorted);
  }
  if (with_volume) html::write_page_tail(out, f.chart_id, hover_json, kOhlcVolumeKeys);
  else html::write_page_tail(out, f.chart_id, hover_json, kOhlcKeys);
}

HeikinAshi heikin_ashi_series(std::span<const double> o, std::span<const double> h, std::span<const double> l,
                              std::span<const double> c) {
  const std::size_t n = o.size();
  HeikinAshi r;
  r.open.resize(n);
  r.high.resize(n);
  r.low.resize(n);
  r.close.resize(n);
  // max/min that ignore one NaN operand.
  auto hi = [](double a, double b) { return is_missing(a) ? b : is_missing(b) ? a : std::max(a, b); };
  auto lo = [](double a, double b) { return is_missing(a) ? b : is_missing(b) ? a : std::min(a, b); };
  for (std::size_t i = 0; i < n; ++i) {
    r.close[i] = (((o[i] + h[i]) + l[i]) + c[i]) * 0.25;
    // (in quarters where prices near the largest double overflow the sum)
    if (!std::isfinite(r.close[i]) && std::isfinite(o[i]) && std::isfinite(h[i]) && std::isfinite(l[i]) &&
        std::isfinite(c[i]))
      r.close[i] = ((o[i] * 0.25 + h[i] * 0.25) + l[i] * 0.25) + c[i] * 0.25;
    // The running open would stay NaN for good after one missing price;
    // the series starts again instead, as it does on the first row.
    if (i == 0 || is_missing(r.open[i - 1]) || is_missing(r.close[i - 1]))
      r.open[i] = midpoint(o[i], c[i]);
    else
      r.open[i] = midpoint(r.open[i - 1], r.close[i - 1]);
    r.high[i] = hi(hi(r.open[i], h[i]), r.close[i]);
    r.low[i] = lo(lo(r.open[i], l[i]), r.close[i]);
  }
  return r;
}

}  // namespace korv::plot
