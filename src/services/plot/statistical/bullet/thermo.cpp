// Thermometer bullet: one vertical tube per row, side by side, filled from
// the foot, on a canvas sized by the row count.
#include <algorithm>

#include "platform/text/numtext.hpp"
#include "platform/text/escape.hpp"
#include "services/plot/statistical/common/legend.hpp"
#include "services/plot/statistical/bullet/bullet_record.hpp"
#include "services/plot/statistical/bullet/common/bullet_pieces.hpp"
#include "services/plot/statistical/common/frame.hpp"
#include "services/plot/statistical/common/ink.hpp"
#include "services/plot/statistical/common/missing.hpp"
#include "services/plot/statistical/common/reserve.hpp"

namespace korv::plot {

using I = std::int64_t;
using text::put_f2;
using text::put_v;
using text::put_i;

// Takes only the lists and the count from the built rows. Their pixel layout is for rows stacked
// down the page, so the positions of these side by side tubes are worked out here.
void render_bullet_thermo(std::string& page, const BulletSpec& spec) {
  std::optional<BulletRows> rows = build_bullet_rows(spec);
  if (!rows) {
    page.clear();
    return;
  }
  const std::size_t n = rows->count;
  // Under 500 bytes a tube besides its label, written whole and cut.
  PlotFrame frame = open_svg_in_page(
      spec.title, capped_reserve(1024 + 6 * spec.title.size() + 2 * text_bytes(rows->labels), 500, n),
      html::hover_data_json(spec.hover));
  std::string& svg = frame.out;

  const I n64 = static_cast<I>(std::min<std::size_t>(n, INT32_MAX));
  // The spec's width is a minimum: four tubes ask for 420 px, so 600 stays and each column gets
  // 135 px, while ten tubes widen the canvas to 960 px at 90 px each.
  const std::int32_t wc = bullet_sat(std::max<I>(90 * n64 + 60, spec.width));
  const std::int32_t h = spec.height;
  const std::int32_t top = spec.title.empty() ? 26 : 50;
  const std::int32_t cw = bullet_sat((I{wc} - 60) / n64);
  const std::int32_t tw = text::to_px(cw * 0.34);
  const std::int32_t half = tw / 2;
  // The foot of the fill lies 2 px below the bulb's top whatever the tube's width, so the two
  // join: with h 400 and half 17 the foot is at 333, and the bulb, centred at 354 with radius 23,
  // begins at 331.
  const std::int32_t yb = bullet_sat(I{h} - half - 50);
  const std::int32_t th = bullet_sat(I{yb} - top);
  const std::int32_t r = bullet_add(half, 6);
  const std::int32_t bulb_y = bullet_add(h, -46);
  const std::int32_t label_y = bullet_add(h, -26);

  open_bullet_svg_sized(svg, spec.title, wc, h);
  SeenAtPoints seen;
  for (std::size_t i = 0; i < n; ++i) {
    const double m = bullet_scale_max(*rows, i);
    const double frac = std::max(std::min(rows->values[i] / m, 1.0), 0.0);
    // On a canvas too short for the tube th is negative, and the fill height is then held at 0.
    const std::int32_t fh = bullet_size(text::to_px(frac * th));
    const std::int32_t cx = bullet_sat(36 + static_cast<I>(i) * cw + cw / 2);
    const std::int32_t x = bullet_add(cx, -I{half});

    bullet_rect(svg, x, top, tw, th, "\" fill=\"#e5e7eb\" rx=\"");
    put_i(svg, "", half);
    svg.append("\"/>");
    // A missing value leaves the tube empty.
    if (is_present(rows->values[i])) {
      put_i(svg, "<rect data-idx=\"", static_cast<I>(i));
      put_v(svg, "\" data-y=\"", rows->values[i]);
      svg.append("\" data-lbl=\"");
      text::push_xml_escaped(svg, rows->labels[i]);
      put_i(svg, "\" x=\"", x);
      // SVG's y grows downward, so the fill starts its own height above the foot; a full tube
      // starts at top.
      put_i(svg, "\" y=\"", bullet_add(yb, -I{fh}));
      put_i(svg, "\" width=\"", bullet_size(tw));
      put_i(svg, "\" height=\"", fh);
      put_i(svg, "\" fill=\"#636efa\" rx=\"", half);
      svg.append("\"/>");
    }
    // The bulb is drawn after the fill to cover its foot, and also for a row without a value.
    put_i(svg, "<circle cx=\"", cx);
    put_i(svg, "\" cy=\"", bulb_y);
    put_i(svg, "\" r=\"", bullet_size(r));
    svg.append("\" fill=\"#636efa\"/>");
    if (rows->targets[i] > 0.0) {
      // Mapped like the fill, so a target equal to the value lies level with the fill's top, and
      // one past the scale stays at the tube's top.
      const std::int32_t ty = text::to_px(std::min(rows->targets[i] / m, 1.0) * th);
      const std::int32_t y = bullet_add(yb, -I{ty});
      put_i(svg, "<line x1=\"", bullet_add(cx, -I{tw}));
      put_i(svg, "\" y1=\"", y);
      put_i(svg, "\" x2=\"", bullet_add(cx, tw));
      put_i(svg, "\" y2=\"", y);
      svg.append("\" stroke=\"#1a202c\" stroke-width=\"2.2\"/>");
    }
    // A wide tube's bulb reaches down over the name.
    seen.clear();
    // The point is raised from the baseline to about the middle of the 11 px letters, so the ink
    // suits what lies behind them. It is the only point since the clear, hence index 0 below.
    seen.add(cx, label_y - 0.35 * 11.0);
    seen.cover_circle(cx, bulb_y, bullet_size(r), 0x636efa, 1.0, theme::MarkKind::Plain);
    put_i(svg, "<text x=\"", cx);
    put_i(svg, "\" y=\"", label_y);
    svg.append("\" text-anchor=\"middle\" font-family=\"Arial,sans-serif\" font-size=\"11\" fill=\"");
    svg.append(seen.ink(0, "#374151")).append("\">");
    push_marked_name(svg, rows->labels[i], 12);
    svg.append("</text>");
  }
  page = close_svg_in_page(std::move(frame));
}

}  // namespace korv::plot
