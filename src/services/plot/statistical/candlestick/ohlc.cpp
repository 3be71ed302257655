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
  // ticks of 2 px at least, no longer than half a slot where slots are under a pixel
  const double half = f->slots.at(f->candle_width / 2);
  const double tick = f->slots.whole() ? std::max(half, 2.0) : half;
  auto line = [&](double x1, std::int32_t y1, double x2, std::int32_t y2, std::uint32_t col) {
    f->slots.put(out, " x1=\"", x1);
    put_i(out, "\" y1=\"", y1);
    f->slots.put(out, "\" x2=\"", x2);
    put_i(out, "\" y2=\"", y2);
    put_hex(out, "\" stroke=\"", col);
    out.append("\" stroke-width=\"1.6\"/>");
  };
  for (std::size_t i = 0; i < f->candle_count; ++i) {
    if (!candle_present(*f, i)) continue;
    const double cx = candle_centre_x(*f, i);
    const std::int32_t yo = price_y(*f, f->open[i]), yc = price_y(*f, f->close[i]);
    const std::uint32_t col = candle_falls(f->open[i], f->close[i]) ? f->down_color : f->up_color;
    out.append("<line");
    write_ohlc_attrs(out, *f, i);
    line(cx, price_y(*f, f->high[i]), cx, price_y(*f, f->low[i]), col);
    out.append("<line");
    line(cx - tick, yo, cx, yo, col);
    out.append("<line");
    line(cx, yc, cx + tick, yc, col);
  }
  close_candle_page(out, spec, *f);
}

}  // namespace korv::plot
