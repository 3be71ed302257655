// Filled candles: wick and body in the rising or falling colour.
#include <cstdlib>

#include "platform/text/numtext.hpp"
#include "services/plot/statistical/candlestick/candlestick_record.hpp"

namespace korv::plot {

using text::put_hex;
using text::put_i;

void render_candles_basic(std::string& out, const CandlestickSpec& spec) {
  auto f = build_price_frame(spec);
  if (!f) return;
  // Must precede the marks: it assigns a fresh page to out, which would discard earlier output,
  // and sets the chart id that close_candle_page writes into the tail. The 220 only sizes the
  // reservation per candle.
  begin_candle_page(out, spec, *f, 220);
  const std::int32_t half = f->candle_width / 2;
  for (std::size_t i = 0; i < f->candle_count; ++i) {
    const std::int32_t cx = candle_centre_x(*f, i);
    const std::int32_t yo = price_y(*f, f->open[i]), yc = price_y(*f, f->close[i]);
    // An equal open and close takes the rising colour, since candle_falls is !(close >= open).
    const std::uint32_t col = candle_falls(f->open[i], f->close[i]) ? f->down_color : f->up_color;
    out.append("<line");
    write_ohlc_attrs(out, *f, i);
    put_i(out, " x1=\"", cx);
    put_i(out, "\" y1=\"", price_y(*f, f->high[i]));
    put_i(out, "\" x2=\"", cx);
    put_i(out, "\" y2=\"", price_y(*f, f->low[i]));
    put_hex(out, "\" stroke=\"", col);
    out.append("\" stroke-width=\"1.4\"/><rect");
    write_ohlc_attrs(out, *f, i);
    put_i(out, " x=\"", add32(cx, -half));
    // SVG y grows downward, so the smaller y is the body's top edge whichever way the candle went:
    // yo 120 and yc 90 give y 90, height 30.
    put_i(out, "\" y=\"", std::min(yo, yc));
    put_i(out, "\" width=\"", f->candle_width);
    // Never below 1, so a candle that closes at its open still shows a body.
    put_i(out, "\" height=\"", body_height(yo, yc));
    put_hex(out, "\" rx=\"1\" fill=\"", col);
    out.append("\"/>");
  }
  close_candle_page(out, spec, *f);
}

}  // namespace korv::plot
