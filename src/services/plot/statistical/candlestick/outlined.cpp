// Outlined candles: a thin wick and a strongly outlined, faintly tinted body.
#include "platform/text/numtext.hpp"
#include "services/plot/statistical/candlestick/candlestick_record.hpp"
#include "services/plot/statistical/common/missing.hpp"

namespace korv::plot {

using text::put_hex;

// Draws each row that passes candle_present as a wick and body in a single colour, chosen by
// candle_falls from the row's open and close; without a price frame out stays as it was.
void render_candles_outlined(std::string& out, const CandlestickSpec& spec) {
  auto f = build_price_frame(spec);
  if (!f) return;
  begin_candle_page(out, spec, *f, 230);
  for (std::size_t i = 0; i < f->candle_count; ++i) {
    if (!candle_present(*f, i)) continue;
    const std::int32_t yo = price_y(*f, f->open[i]), yc = price_y(*f, f->close[i]);
    const std::uint32_t col = candle_falls(f->open[i], f->close[i]) ? f->down_color : f->up_color;
    write_candle_wick_body(out, *f, i, price_y(*f, f->high[i]), price_y(*f, f->low[i]), yo, yc, col, "1.2", false);
    put_hex(out, "\" rx=\"2\" fill=\"", col);
    // The opacity applies to the fill alone, so the same colour gives a faint body inside a
    // full-strength outline.
    put_hex(out, "\" fill-opacity=\"0.18\" stroke=\"", col);
    out.append("\" stroke-width=\"1.6\"/>");
  }
  close_candle_page(out, spec, *f);
}

}  // namespace korv::plot
