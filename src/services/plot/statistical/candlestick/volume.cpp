// Candles over a volume panel: one bar per row in the candle's colour, its
// height proportional to the traded volume.
#include <algorithm>
#include <cmath>

#include "platform/text/numtext.hpp"
#include "platform/text/escape.hpp"
#include "services/plot/statistical/candlestick/candlestick_record.hpp"
#include "services/plot/statistical/common/missing.hpp"

namespace korv::plot {

using text::put_hex;
using text::put_i;
using text::to_px;

// Splits the plot's height between candles and a volume panel when the frame has volumes, and
// gives it all to the candles otherwise. The frame carries the split: its plot height is cut
// before the page opens, and the later drawing calls work from that same frame. Candles are
// written first, then a separator line and the bars, which share the candles' centres and width.
void render_volume_candlesticks(std::string& out, const CandlestickSpec& spec) {
  auto f = build_price_frame(spec);
  if (!f) return;
  const std::size_t n = f->candle_count;
  const bool panel = !f->volume.empty();
  const std::int32_t full_h = f->plot_h;
  const std::int32_t volume_h = panel ? to_px(full_h * 0.22) : 0;
  // The 10 is the gap between the two parts: a height of 300 gives 66 to the volumes and 224 to
  // the prices.
  std::int32_t price_h = panel ? add32(sub32(full_h, volume_h), -10) : full_h;
  if (price_h < 10) price_h = 10;
  f->plot_h = price_h;
  // The period names go below the volume bars, not over them.
  if (panel) f->below_plot = add32(volume_h, 10);
  begin_candle_page(out, spec, *f, 300);
  const double half = f->slots.at(f->candle_width / 2);
  for (std::size_t i = 0; i < n; ++i) {
    if (!candle_present(*f, i)) continue;
    const std::int32_t yo = price_y(*f, f->open[i]), yc = price_y(*f, f->close[i]);
    const std::uint32_t col = candle_falls(f->open[i], f->close[i]) ? f->down_color : f->up_color;
    write_candle_wick_body(out, *f, i, price_y(*f, f->high[i]), price_y(*f, f->low[i]), yo, yc, col, "1.4");
    put_hex(out, "\" rx=\"1\" fill=\"", col);
    out.append("\"/>");
  }
  if (panel) {
    // The volume of display position i is that of the rows drawn there.
    auto volume_at = [&](std::size_t i) {
      // Missing, zero and negative volumes all count as 0, so they cannot raise the maximum.
      const double v = f->volume[i];
      return v > 0.0 && is_present(v) ? v : 0.0;
    };
    double vmax = 0.0;
    for (std::size_t i = 0; i < n; ++i) vmax = std::max(vmax, volume_at(i));
    if (!(vmax > 0.0)) vmax = 1.0;  // volumes of any size fill the panel
    const std::int32_t sep = add32(add32(f->top, price_h), 10);
    // With the top at 40 and the 300 split above, the separator lies at 274 and the bars stand on
    // 340, the full plot's bottom edge.
    const std::int32_t base = add32(sep, volume_h);
    put_i(out, "<line x1=\"", f->left);
    put_i(out, "\" y1=\"", sep);
    put_i(out, "\" x2=\"", add32(f->left, f->plot_w));
    put_i(out, "\" y2=\"", sep);
    out.append("\" stroke=\"#e5e7eb\" stroke-width=\"0.6\"/>");
    for (std::size_t i = 0; i < n; ++i) {
      // Only the volume is tested here, so a row without a candle can still have a bar.
      if (is_missing(f->volume[i])) continue;  // no bar
      const double v = volume_at(i);
      // Half the largest volume in a 66 px panel gives 33 px; a volume of 0 still gets 1 px.
      const std::int32_t h = to_px(std::max(v / vmax * volume_h, 1.0));
      const std::uint32_t col = candle_falls(f->open[i], f->close[i]) ? f->down_color : f->up_color;
      put_i(out, "<rect data-idx=\"", static_cast<std::int64_t>(i));
      out.append("\" data-lbl=\"");
      text::push_xml_escaped(out, f->labels[i]);
      text::put_v(out, "\" data-kv-Volume=\"", v);
      f->slots.put(out, "\" x=\"", candle_centre_x(*f, i) - half);
      put_i(out, "\" y=\"", sub32(base, h));
      f->slots.put(out, "\" width=\"", f->candle_width);
      put_i(out, "\" height=\"", h);
      put_hex(out, "\" fill=\"", col);
      out.append("\" fill-opacity=\"0.55\"/>");
    }
  }
  close_candle_page(out, spec, *f, panel);
}

}  // namespace korv::plot
