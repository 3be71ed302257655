// Heikin-Ashi candles: the smoothed series drawn as filled candles; the
// tooltips keep the input prices.
#include "platform/text/numtext.hpp"
#include "services/plot/statistical/candlestick/candlestick_record.hpp"
#include "services/plot/statistical/common/missing.hpp"

namespace korv::plot {

using text::put_hex;

void render_candles_heikin(std::string& out, const CandlestickSpec& spec) {
  auto f = build_price_frame(spec);
  if (!f) return;
  begin_candle_page(out, spec, *f, 220);
  const HeikinAshi ha = heikin_ashi_series(f->open, f->high, f->low, f->close);
  for (std::size_t i = 0; i < f->candle_count; ++i) {
    // A row with a missing price has no smoothed close: no candle.
    if (is_missing(ha.open[i]) || is_missing(ha.close[i])) continue;
    const std::int32_t yo = price_y(*f, ha.open[i]), yc = price_y(*f, ha.close[i]);
    const std::uint32_t col = candle_falls(ha.open[i], ha.close[i]) ? f->down_color : f->up_color;
    write_candle_wick_body(out, *f, i, price_y(*f, ha.high[i]), price_y(*f, ha.low[i]), yo, yc, col, "1.2");
    put_hex(out, "\" rx=\"2\" fill=\"", col);
    put_hex(out, "\" stroke=\"", col);
    out.append("\" stroke-width=\"1\"/>");
  }
  close_candle_page(out, spec, *f);
}

}  // namespace korv::plot
