// Open-high-low-close bars: a vertical range line with the open tick to the
// left and the close tick to the right.
#include "platform/text/numtext.hpp"
#include "services/plot/statistical/candlestick/candlestick_record.hpp"
#include "services/plot/statistical/common/missing.hpp"

namespace korv::plot {

using text::put_hex;
using text::put_i;

void render_candles_ohlc(std::string& out, const CandlestickSpec& spec) {
  auto f = build_price_frame(spec);
  if (!f) return;
  begin_candle_page(out, spec, *f, 240);
  const std::int32_t tick = std::max(f->candle_width / 2, 2);
  auto line = [&](std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2, std::uint32_t col) {
    put_i(out, " x1=\"", x1);
    put_i(out, "\" y1=\"", y1);
    put_i(out, "\" x2=\"", x2);
    put_i(out, "\" y2=\"", y2);
    put_hex(out, "\" stroke=\"", col);
    out.append("\" stroke-width=\"1.6\"/>");
  };
  for (std::size_t i = 0; i < f->candle_count; ++i) {
    if (!candle_present(*f, i)) continue;
    const std::int32_t cx = candle_centre_x(*f, i);
    const std::int32_t yo = price_y(*f, f->open[i]), yc = price_y(*f, f->close[i]);
    const std::uint32_t col = candle_falls(f->open[i], f->close[i]) ? f->down_color : f->up_color;
    out.append("<line");
    write_ohlc_attrs(out, *f, i);
    line(cx, price_y(*f, f->high[i]), cx, price_y(*f, f->low[i]), col);
    out.append("<line");
    line(sub32(cx, tick), yo, cx, yo, col);
    out.append("<line");
    line(cx, yc, add32(cx, tick), yc, col);
  }
  close_candle_page(out, spec, *f);
}

}  // namespace korv::plot
