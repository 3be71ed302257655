// Minimal bullet: a hairline baseline, a thin pill bar and a long target line.
#include <algorithm>

#include "platform/text/numtext.hpp"
#include "services/plot/statistical/bullet/bullet_inline.hpp"
#include "services/plot/statistical/bullet/common/bullet_pieces.hpp"

namespace korv::plot {
namespace {

using I = std::int64_t;
using text::put_i;

// The baseline goes in first so that the bar covers it, and the target line comes after the bar to
// stay visible across it.
void minimal_row(std::string& svg, const BulletRows& rows, std::size_t i, double m, bool show_text) {
  const std::int32_t rh = rows.row_height;
  // A 50 px row gives a 9 px bar; rows below about 22 px stop at 4 px.
  const std::int32_t bh = text::to_px(std::max(rh * 0.18, 4.0));
  const std::int32_t bt = bullet_add(bullet_row_top(rows, i), (I{rh} - bh) / 2);
  const std::int32_t ly = bullet_add(bt, bh / 2);

  put_i(svg, "<line x1=\"", rows.left);
  put_i(svg, "\" y1=\"", ly);
  put_i(svg, "\" x2=\"", bullet_add(rows.left, rows.plot_width));
  put_i(svg, "\" y2=\"", ly);
  svg.append("\" stroke=\"#e2e8f0\" stroke-width=\"1\"/>");
  const std::int32_t bar = bullet_px(rows.plot_width, rows.values[i], m);
  // A corner radius of half the height rounds the bar's ends fully.
  push_bullet_bar(svg, rows, i, rows.left, bt, bar, bh, 0x636EFA, bh / 2, 1.0f);
  if (rows.targets[i] > 0.0) {
    const std::int32_t xt = bullet_add(rows.left, bullet_px(rows.plot_width, rows.targets[i], m));
    // The line passes the bar by 6 px at both ends, so a 9 px bar gets one of 21 px.
    bullet_vline(svg, xt, bullet_add(bt, -6), bullet_sat(I{bt} + bh + 6),
                 "\" stroke=\"#0f172a\" stroke-width=\"2\"/>");
  }
  push_bullet_label(svg, rows, i, bt, bh);
  if (show_text) push_bullet_value(svg, rows, rows.values[i], bullet_add(I{rows.left} + bar, 5), bullet_add(ly, 4),
                      bar, 0x636EFA, 1.0);
}

}  // namespace

// The 570 is this row's share of the reserve made in render_inline.
const BulletInlineVariant BULLET_MINIMAL_ROWS{570, &minimal_row};

}  // namespace korv::plot
