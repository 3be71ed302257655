// Dot bullet: the value as a dot on a thin track, a dashed target line
// behind it; the dot is the row's data mark.
#include <algorithm>

#include "platform/text/numtext.hpp"
#include "platform/text/escape.hpp"
#include "services/plot/statistical/bullet/bullet_inline.hpp"
#include "services/plot/statistical/bullet/common/bullet_pieces.hpp"
#include "services/plot/statistical/common/missing.hpp"

namespace korv::plot {
namespace {

using I = std::int64_t;
using text::put_i;

void dot_row(std::string& svg, const BulletRows& rows, std::size_t i, double m, bool show_text) {
  const std::int32_t rh = rows.row_height;
  const std::int32_t r = text::to_px(std::max(rh * 0.22, 7.0));
  const std::int32_t rc = bullet_add(bullet_row_top(rows, i), rh / 2);
  // A negative value moves the track's start below 0 (with the same headroom
  // as the top), so its dot stays on the track.
  const double v = rows.values[i];
  const double lo = v < 0.0 ? 1.2 * v : 0.0;
  const auto px = [&](double x) {
    if (lo == 0.0) return bullet_px(rows.plot_width, x, m);
    return text::to_px(static_cast<double>(rows.plot_width) * std::min((x - lo) / (m - lo), 1.0));
  };
  const std::int32_t cx = bullet_add(rows.left, px(v));

  bullet_rect(svg, rows.left, bullet_add(rc, -3), rows.plot_width, 6, "\" fill=\"#e5e7eb\" rx=\"3\"/>");
  if (rows.targets[i] > 0.0) {
    const std::int32_t xt = bullet_add(rows.left, px(rows.targets[i]));
    bullet_vline(svg, xt, bullet_sat(I{rc} - r - 2), bullet_sat(I{rc} + r + 2),
                 "\" stroke=\"#0f172a\" stroke-width=\"2.2\" stroke-dasharray=\"3 2\"/>");
  }
  if (is_present(rows.values[i])) {
    put_i(svg, "<circle data-idx=\"", static_cast<I>(i));
    text::put_v(svg, "\" data-y=\"", rows.values[i]);
    svg.append("\" data-lbl=\"");
    text::push_xml_escaped(svg, rows.labels[i]);
    put_i(svg, "\" cx=\"", cx);
    put_i(svg, "\" cy=\"", rc);
    put_i(svg, "\" r=\"", r);
    svg.append("\" fill=\"#636efa\" stroke=\"#fff\" stroke-width=\"2\"/>");
  }
  push_bullet_label(svg, rows, i, bullet_add(rc, -6), 12);
  if (show_text)
    push_bullet_value(svg, rows, rows.values[i], bullet_sat(I{cx} + r + 5), bullet_add(rc, 4), 0, 0, 1.0, true);
}

}  // namespace

const BulletInlineVariant BULLET_DOT_ROWS{580, &dot_row};

}  // namespace korv::plot
