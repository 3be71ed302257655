/*
 * Paints one banded row from back to front: the bands, the measure bar, the target line, then the
 * label and value text. SVG paints in document order, so the order of the calls decides what
 * covers what. Band ends are fractions of the plot width, while the bar and the target are placed
 * by the row's scale m.
 */
#include "services/plot/statistical/bullet/common/bullet_bands.hpp"

#include "platform/text/numtext.hpp"
#include "services/plot/statistical/bullet/common/bullet_pieces.hpp"

namespace korv::plot {

using I = std::int64_t;

void bullet_banded_row(const BulletBandStyle& s, std::string& svg, const BulletRows& rows, std::size_t i,
                       double m, bool show_text) {
  const std::int32_t rh = rows.row_height;
  const std::int32_t bh = text::to_px(rh * s.band_height);
  const std::int32_t mh = text::to_px(rh * s.measure_height);
  const std::int32_t rt = bullet_row_top(rows, i);
  const std::int32_t bt = bullet_add(rt, (I{rh} - bh) / 2);
  const std::int32_t mt = bullet_add(rt, (I{rh} - mh) / 2);

  I start = 0;
  for (const BulletBand& b : s.bands) {
    const I end = text::to_px(b.end * rows.plot_width);
    if (s.gapped) {
      // On a 400 px plot, ends of 0.4 and 0.75 give a band from 1 of 158 px and one from 161 of
      // 138 px, 2 px apart. A band too narrow for its gap still draws 1 px.
      const I w = end - start - 2;
      bullet_rect(svg, bullet_sat(I{rows.left} + 1 + start), bt, w < 2 ? 1 : bullet_sat(w), bh, b.tail);
    } else {
      bullet_rect(svg, bullet_sat(I{rows.left} + start), bt, bullet_sat(end - start), bh, b.tail);
    }
    start = end;
  }
  const std::int32_t bar = bullet_px(rows.plot_width, rows.values[i], m);
  push_bullet_bar(svg, rows, i, rows.left, mt, bar, mh, s.measure_colour, 2, 0.92f);
  if (rows.targets[i] > 0.0) {
    const std::int32_t xt = bullet_add(rows.left, bullet_px(rows.plot_width, rows.targets[i], m));
    bullet_vline(svg, xt, bullet_add(bt, -s.overhang), bullet_sat(I{bt} + bh + s.overhang), s.target_tail);
  }
  push_bullet_label(svg, rows, i, mt, mh);
  if (show_text)
    push_bullet_value(svg, rows, rows.values[i], bullet_add(I{rows.left} + bar, 5), bullet_add(I{mt} + mh / 2, 4),
                      bar, s.measure_colour, 0.92);
}

}  // namespace korv::plot
