// The closing prices as a mountain: a gradient area down to the plot's base,
// the close line over it and a dot on every close.
#include "platform/text/numtext.hpp"
#include "services/plot/statistical/candlestick/candlestick_record.hpp"
#include "services/plot/statistical/common/missing.hpp"

namespace korv::plot {

using text::put_hex;
using text::put_i;

void render_candles_mountain(std::string& out, const CandlestickSpec& spec) {
  auto f = build_price_frame(spec);
  if (!f) return;
  begin_candle_page(out, spec, *f, 90);
  const std::int32_t base = add32(f->top, f->plot_h);
  const std::size_t n = f->candle_count;
  // The gradient id carries the chart id: pages put side by side in one
  // document must not paint with each other's gradient.
  text::put_i(out, "<defs><linearGradient id=\"zk-cm-grad-", static_cast<std::int64_t>(f->chart_id));
  put_hex(out, "\" x1=\"0\" y1=\"0\" x2=\"0\" y2=\"1\"><stop offset=\"0%\" stop-color=\"", f->up_color);
  put_hex(out, "\" stop-opacity=\"0.55\"/><stop offset=\"100%\" stop-color=\"", f->up_color);
  out.append("\" stop-opacity=\"0.05\"/></linearGradient></defs>");
  // Area and line break at a missing close: one piece per run of closes.
  for_each_present_run(std::span<const double>(f->close).first(n), [&](std::size_t a, std::size_t e) {
    text::put_i(out, "<polygon fill=\"url(#zk-cm-grad-", static_cast<std::int64_t>(f->chart_id));
    f->slots.put(out, ")\" stroke=\"none\" points=\"", candle_centre_x(*f, a));
    put_i(out, ",", base);
    for (std::size_t i = a; i < e; ++i) {
      f->slots.put(out, " ", candle_centre_x(*f, i));
      put_i(out, ",", price_y(*f, f->close[i]));
    }
    f->slots.put(out, " ", candle_centre_x(*f, e - 1));
    put_i(out, ",", base);
    put_hex(out, "\"/><polyline fill=\"none\" stroke=\"", f->up_color);
    out.append("\" stroke-width=\"2\" stroke-linejoin=\"round\" stroke-linecap=\"round\" points=\"");
    write_close_points(out, *f, a, e);
    out.append("\"/>");
  });
  for (std::size_t i = 0; i < n; ++i) {
    if (is_missing(f->close[i])) continue;
    out.append("<circle");
    write_ohlc_attrs(out, *f, i);
    f->slots.put(out, " cx=\"", candle_centre_x(*f, i));
    put_i(out, "\" cy=\"", price_y(*f, f->close[i]));
    put_hex(out, "\" r=\"2\" fill=\"", f->up_color);
    out.append("\"/>");
  }
  close_candle_page(out, spec, *f);
}

}  // namespace korv::plot
