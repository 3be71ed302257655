// Basic bullet: track, qualitative range band, measure bar, target marker.
#include "platform/text/numtext.hpp"
#include "services/plot/statistical/bullet/bullet_inline.hpp"
#include "services/plot/statistical/bullet/common/bullet_pieces.hpp"

namespace korv::plot {
namespace {

using I = std::int64_t;

// Paints one row from back to front: a full-width track, the range band, the measure bar, then the
// target line and the texts. Track and bar are centred separately in the row, and the values share
// the scale maximum `m`, so their lengths can be compared.
void basic_row(std::string& svg, const BulletRows& rows, std::size_t i, double m, bool show_text) {
  const std::int32_t rh = rows.row_height;
  const std::int32_t th = text::to_px(rh * 0.6);
  const std::int32_t bh = text::to_px(rh * 0.38);
  const std::int32_t rt = bullet_row_top(rows, i);
  const std::int32_t ty = bullet_add(rt, (I{rh} - th) / 2);
  const std::int32_t by = bullet_add(rt, (I{rh} - bh) / 2);
  const double range = rows.ranges[i];
  // With a maximum of 120, a range of 30 fills a quarter of the track and one of 150 is capped at
  // its full width. A range that is not above 0, NaN included, fills three quarters.
  const double f = range > 0.0 ? std::min(range / m, 1.0) : 0.75;
  const std::int32_t rw = text::to_px(rows.plot_width * f);
  const std::int32_t bar = bullet_px(rows.plot_width, rows.values[i], m);

  bullet_rect(svg, rows.left, ty, rows.plot_width, th, "\" fill=\"#e5e7eb\" rx=\"3\"/>");
  bullet_rect(svg, rows.left, ty, rw, th, "\" fill=\"#c7d2fe\" rx=\"3\"/>");
  push_bullet_bar(svg, rows, i, rows.left, by, bar, bh, 0x636EFA, 2, 0.9f);
  // The marker spans just the track's height, and needs a target above 0.
  if (rows.targets[i] > 0.0) {
    const std::int32_t xt = bullet_add(rows.left, bullet_px(rows.plot_width, rows.targets[i], m));
    bullet_vline(svg, xt, ty, bullet_add(ty, th), "\" stroke=\"#1a202c\" stroke-width=\"2.5\"/>");
  }
  push_bullet_label(svg, rows, i, by, bh);
  if (show_text)
    push_bullet_value(svg, rows, rows.values[i], bullet_add(I{rows.left} + bar, 5), bullet_add(I{by} + bh / 2, 4),
                      bar, 0x636EFA, 0.9);
}

}  // namespace

const BulletInlineVariant BULLET_BASIC_ROWS{640, &basic_row};

}  // namespace korv::plot
