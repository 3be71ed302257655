// High-low range bars: one translucent rounded bar per row in the rising colour.
#include "platform/text/numtext.hpp"
#include "services/plot/statistical/candlestick/candlestick_record.hpp"
#include "services/plot/statistical/common/missing.hpp"

namespace korv::plot {

using text::put_hex;
using text::put_i;

// Draws a bar from high to low for each row that has both prices; a missing open or close does not
// drop the row, and the colour never depends on them.
void render_candles_range(std::string& out, const CandlestickSpec& spec) {
  auto f = build_price_frame(spec);
  if (!f) return;
  begin_candle_page(out, spec, *f, 160);
  const double half = f->slots.at(f->candle_width / 2);
  for (std::size_t i = 0; i < f->candle_count; ++i) {
    if (is_missing(f->high[i]) || is_missing(f->low[i])) continue;
    const std::int32_t oh = price_offset(*f, f->high[i]);
    const std::int32_t ol = price_offset(*f, f->low[i]);
    // Offsets grow downwards from the plot's top, so low minus high is the height; 64 bits keep
    // the subtraction from overflowing.
    const std::int64_t diff = std::int64_t{ol} - oh;
    out.append("<rect");
    write_ohlc_attrs(out, *f, i);
    f->slots.put(out, " x=\"", candle_centre_x(*f, i) - half);
    put_i(out, "\" y=\"", add32(f->top, oh));
    f->slots.put(out, "\" width=\"", f->candle_width);
    // Offsets 40 and 47 give a height of 7; a difference below 3, even 0, gives 2, so a flat row
    // stays visible.
    put_i(out, "\" height=\"", diff >= 3 ? diff : 2);
    put_hex(out, "\" rx=\"3\" fill=\"", f->up_color);
    out.append("\" fill-opacity=\"0.65\"/>");
  }
  close_candle_page(out, spec, *f);
}

}  // namespace korv::plot
