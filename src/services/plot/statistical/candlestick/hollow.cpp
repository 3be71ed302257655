// Hollow candles: a rising body is white with a coloured outline, a falling
// one is filled.
#include "platform/text/numtext.hpp"
#include "services/plot/statistical/candlestick/candlestick_record.hpp"
#include "services/plot/statistical/common/missing.hpp"

namespace korv::plot {

using text::put_hex;

// Draws one wick and body per row that passes candle_present, and writes nothing to out when
// build_price_frame yields no frame.
void render_candles_hollow(std::string& out, const CandlestickSpec& spec) {
  auto f = build_price_frame(spec);
  if (!f) return;
  begin_candle_page(out, spec, *f, 240);
  for (std::size_t i = 0; i < f->candle_count; ++i) {
    if (!candle_present(*f, i)) continue;
    const std::int32_t yo = price_y(*f, f->open[i]), yc = price_y(*f, f->close[i]);
    const bool falls = candle_falls(f->open[i], f->close[i]);
    const std::uint32_t col = falls ? f->down_color : f->up_color;
    write_candle_wick_body(out, *f, i, price_y(*f, f->high[i]), price_y(*f, f->low[i]), yo, yc, col, "1.4");
    // Each branch starts with the quote that ends the attribute value write_candle_wick_body left
    // open, and leaves its own last value open in turn: the fill colour when falling, the stroke
    // width when rising.
    if (falls) {
      put_hex(out, "\" fill=\"", f->down_color);
    } else {
      put_hex(out, "\" fill=\"#ffffff\" stroke=\"", f->up_color);
      out.append("\" stroke-width=\"1.5");
    }
    // Ends whichever value the branch left open.
    out.append("\"/>");
  }
  close_candle_page(out, spec, *f);
}

}  // namespace korv::plot
