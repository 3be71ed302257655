// Compare bullet: a grey comparison band (or the range standing in for it)
// under the measure bar.
#include "platform/text/numtext.hpp"
#include "services/plot/statistical/bullet/bullet_inline.hpp"
#include "services/plot/statistical/bullet/common/bullet_pieces.hpp"

namespace korv::plot {
namespace {

using I = std::int64_t;

// Paints back to front: the track, the grey band, the measure bar, the target line, then the
// texts. Moving a call changes what covers what.
void compare_row(std::string& svg, const BulletRows& rows, std::size_t i, double m, bool show_text) {
  const std::int32_t rh = rows.row_height;
  const std::int32_t th = text::to_px(rh * 0.5);
  const std::int32_t mh = text::to_px(rh * 0.32);
  const std::int32_t rt = bullet_row_top(rows, i);
  // Track and bar share the row's middle: a 50 px row puts a 25 px track 12 px below its top and a
  // 16 px bar 17 px below it.
  const std::int32_t ty = bullet_add(rt, (I{rh} - th) / 2);
  const std::int32_t mt = bullet_add(rt, (I{rh} - mh) / 2);

  bullet_rect(svg, rows.left, ty, rows.plot_width, th, "\" fill=\"#e5e7eb\" rx=\"3\"/>");
  // The range is read only where no comparison is above 0; with neither, the plain track shows.
  const double c = rows.comparisons[i] > 0.0 ? rows.comparisons[i] : rows.ranges[i];
  if (c > 0.0)
    bullet_rect(svg, rows.left, ty, bullet_px(rows.plot_width, c, m), th, "\" fill=\"#cbd5e1\" rx=\"3\"/>");
  const std::int32_t bar = bullet_px(rows.plot_width, rows.values[i], m);
  push_bullet_bar(svg, rows, i, rows.left, mt, bar, mh, 0x636EFA, 2, 0.95f);
  if (rows.targets[i] > 0.0) {
    const std::int32_t xt = bullet_add(rows.left, bullet_px(rows.plot_width, rows.targets[i], m));
    bullet_vline(svg, xt, bullet_add(ty, -2), bullet_sat(I{ty} + th + 2),
                 "\" stroke=\"#dc2626\" stroke-width=\"2.4\"/>");
  }
  push_bullet_label(svg, rows, i, mt, mh);
  if (show_text)
    push_bullet_value(svg, rows, rows.values[i], bullet_add(I{rows.left} + bar, 5), bullet_add(I{mt} + mh / 2, 4),
                      bar, 0x636EFA, 0.95);
}

}  // namespace

// The 640 is the bytes per row that render_inline reserves, so a row that writes more markup needs
// it raised.
const BulletInlineVariant BULLET_COMPARE_ROWS{640, &compare_row};

}  // namespace korv::plot
