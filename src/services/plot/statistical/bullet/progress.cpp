// Progress bullet: gradient-filled pills on full-width pill tracks, with an
// optional percentage of the row's scale.
#include <algorithm>

#include "platform/text/numtext.hpp"
#include "platform/text/escape.hpp"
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

// Writes the whole page itself instead of going through render_inline, because the shared gradient
// has to be defined once, after the root opens and outside the row loop.
void render_bullet_progress(std::string& page, const BulletSpec& spec) {
  std::optional<BulletRows> rows = build_bullet_rows(spec);
  if (!rows) {
    page.clear();
    return;
  }
  const std::size_t n = rows->count;
  // Under 600 bytes a row besides its label, written whole and cut.
  PlotFrame frame = open_svg_in_page(
      spec.title, capped_reserve(1024 + 6 * spec.title.size() + 2 * text_bytes(rows->labels), 600, n),
      html::hover_data_json(spec.hover));
  std::string& svg = frame.out;
  open_bullet_svg(svg, spec, rows->height);

  const std::int32_t l = rows->left;
  const std::int32_t w = rows->plot_width;
  // One bar height serves the whole chart and does not drop below 14 px, which leaves room for the
  // 12 px percentage.
  const std::int32_t bh = text::to_px(std::max(rows->row_height * 0.5, 14.0));
  const std::int32_t rad = bh / 2;
  // The bars refer to this gradient by its id, so the two spellings must stay equal. Its
  // coordinates are relative to the shape that uses it, so a short bar runs through both colours
  // too.
  svg.append("<defs><linearGradient id=\"zk-bp-grad\" x1=\"0\" y1=\"0\" x2=\"1\" y2=\"0\"><stop offset=\"0%\" "
             "stop-color=\"#6366F1\"/><stop offset=\"100%\" stop-color=\"#22D3EE\"/></linearGradient></defs>");
  for (std::size_t i = 0; i < n; ++i) {
    const double m = bullet_scale_max(*rows, i);
    const std::int32_t y = bullet_add(bullet_row_top(*rows, i), (I{rows->row_height} - bh) / 2);
    // This share of the scale drives both the bar and the percentage: 150 on a scale of 120 counts
    // as 100 percent, and -5 as 0.
    const double f = std::max(std::min(rows->values[i] / m, 1.0), 0.0);
    const std::int32_t fill = text::to_px(w * f);

    // A missing value leaves the track empty, without a percentage.
    const bool present = is_present(rows->values[i]);
    // The tail stops inside the rx attribute because the radius is known only at run time; the
    // next two calls write the number and close the tag.
    bullet_rect(svg, l, y, w, bh, "\" fill=\"#e5e7eb\" rx=\"");
    put_i(svg, "", rad);
    svg.append("\"/>");
    if (present) {
      put_i(svg, "<rect data-idx=\"", static_cast<I>(i));
      put_v(svg, "\" data-y=\"", rows->values[i]);
      svg.append("\" data-lbl=\"");
      text::push_xml_escaped(svg, rows->labels[i]);
      put_i(svg, "\" x=\"", l);
      put_i(svg, "\" y=\"", y);
      put_i(svg, "\" width=\"", std::max(fill, 2));
      put_i(svg, "\" height=\"", bullet_size(bh));
      put_i(svg, "\" fill=\"url(#zk-bp-grad)\" rx=\"", rad);
      svg.append("\"/>");
    }
    if (spec.show_text && present) {
      // The text is centred on the track, not on the bar, so what lies behind it depends on the
      // fill: on a 400 px track a fill from 200 px up takes ink suited to the gradient, a shorter
      // one ink suited to the grey track.
      put_i(svg, "<text x=\"", bullet_add(l, w / 2));
      put_i(svg, "\" y=\"", bullet_sat(I{y} + bh / 2 + 5));
      svg.append("\" text-anchor=\"middle\" font-family=\"Arial,sans-serif\" font-size=\"12\" font-weight=\"700\" "
                 "fill=\"");
      // over the filled bar from the track's middle on, as the theme draws it
      svg.append(std::max(fill, 2) >= w / 2 ? ink_on_bar(gradient_mean(0x6366f1, 0x22d3ee), 1.0, "#0f172a")
                                            : ink_on_mark(0xe5e7eb, 1.0, "#0f172a", theme::MarkKind::Plain));
      svg.append("\">");
      text::append_two_decimals(svg, f * 100.0);
      svg.append("%</text>");
    }
    // Target and label do not depend on the value being present, so a row without a measure still
    // shows both.
    if (rows->targets[i] > 0.0) {
      const std::int32_t tx = bullet_add(l, bullet_px(w, rows->targets[i], m));
      bullet_vline(svg, tx, bullet_add(y, -3), bullet_sat(I{y} + bh + 3),
                   "\" stroke=\"#0f172a\" stroke-width=\"2.4\"/>");
    }
    push_bullet_label(svg, *rows, i, y, bh);
  }
  // svg refers into the frame that is moved here, so any further markup has to be appended before
  // this line.
  page = close_svg_in_page(std::move(frame));
}

}  // namespace korv::plot
