// The closing prices as one line with a small open circle on every close.
#include "platform/text/numtext.hpp"
#include "services/plot/statistical/candlestick/candlestick_record.hpp"
#include "services/plot/statistical/common/missing.hpp"

namespace korv::plot {

using text::put_hex;
using text::put_i;

void render_candles_line(std::string& out, const CandlestickSpec& spec) {
  auto f = build_price_frame(spec);
  if (!f) return;
  begin_candle_page(out, spec, *f, 80);
  // The close line breaks at a missing close.
  for_each_present_run(f->close, [&](std::size_t a, std::size_t e) {
    put_hex(out, "<polyline fill=\"none\" stroke=\"", f->up_color);
    out.append("\" stroke-width=\"2.2\" stroke-linejoin=\"round\" stroke-linecap=\"round\" points=\"");
    write_close_points(out, *f, a, e);
    out.append("\"/>");
  });
  // a dot no wider than its slot where slots are under a pixel
  const double half = f->slots.at(f->candle_width / 2);
  const double r = !f->slots.whole() ? half : half >= 3 ? half : 2;
  for (std::size_t i = 0; i < f->candle_count; ++i) {
    if (is_missing(f->close[i])) continue;
    out.append("<circle");
    write_ohlc_attrs(out, *f, i);
    f->slots.put(out, " cx=\"", candle_centre_x(*f, i));
    put_i(out, "\" cy=\"", price_y(*f, f->close[i]));
    f->slots.put(out, "\" r=\"", r);
    put_hex(out, "\" fill=\"#fff\" stroke=\"", f->up_color);
    out.append("\" stroke-width=\"1.6\"/>");
  }
  close_candle_page(out, spec, *f);
}

}  // namespace korv::plot
