// Colour by hue and shape by style, with the two-block key.
#include <algorithm>
#include <cmath>

#include "platform/text/numtext.hpp"
#include "platform/text/escape.hpp"
#include "services/plot/statistical/common/card_name.hpp"
#include "services/plot/statistical/common/axes.hpp"
#include "services/plot/statistical/common/legend.hpp"
#include "services/plot/statistical/common/ink.hpp"
#include "services/plot/statistical/scatter/common.hpp"

namespace korv::plot {

// The two label lists are built once and serve both marks and keys, so a category has the same
// colour or shape in each. The plot ends 170 px before the page's right edge (226 less the left
// margin of 56), and the key column starts 10 px further right.
void render_scatter_dual_style(std::string& out, const ScatterSpec& spec) {
  const std::size_t n = point_count(spec);
  if (n == 0) {
    out.clear();
    return;
  }
  const LabelList ch = hue_labels(spec, n);
  const LabelList cs = style_labels(spec, n);
  auto [f, xr, yr] = open_point_frame(spec, n, -226);
  std::string& o = f.out;
  // At least 1.2; NaN is tested first because std::max would pass it through.
  const double sw = std::isnan(spec.stroke_width) ? 1.2 : std::max(spec.stroke_width, 1.2);
  for (std::size_t i = 0; i < n; ++i) {
    if (!point_present(spec, i)) continue;
    // A point without a hue gets position 0 and so shares the first category's colour.
    const std::uint32_t c = series_colour(spec.palette, label_position(ch, spec.hue, i));
    const std::size_t s = label_position(cs, spec.style, i);
    text::put_i(o, "<g data-idx=\"", static_cast<std::int64_t>(i));
    text::put_v(o, "\" data-x=\"", spec.x[i]);
    text::put_v(o, "\" data-y=\"", spec.y[i]);
    // Closes the value of data-y here, as the card label is written between attributes, not inside
    // an open one.
    o.push_back('"');
    // the point's colour and shape categories
    append_card_label(o, i < spec.hue.size() ? std::string_view(spec.hue[i]) : std::string_view(),
                      i < spec.style.size() ? std::string_view(spec.style[i]) : std::string_view());
    o.push_back('>');
    // Shapes repeat after eight styles: position 9 is drawn as a square again.
    write_scatter_marker(o, SCATTER_SHAPES[s % SCATTER_SHAPES.size()], scale_px(f.left, xr, spec.x[i]),
                         scale_py(f.top, yr, spec.y[i]), spec.point_size, c, c, sw, 0.78);
    o.append("</g>");
  }
  const std::int32_t lx = add32(spec.width, -160), t = f.top;
  const std::string_view heading_ink = ink_on_page("#94a3b8"), key_ink = ink_on_page("#cbd5e1");
  const auto heading = [&](std::int32_t y, std::string_view word) {
    text::put_i(o, "<text x=\"", lx);
    text::put_i(o, "\" y=\"", y);
    o.append("\" font-family=\"Arial,sans-serif\" font-size=\"10\" font-weight=\"700\" fill=\"");
    o.append(heading_ink).append("\">");
    o.append(word);
    o.append("</text>");
  };
  // Both keys share the column down to the page's foot; a key longer than
  // its share ends with "+N more".
  const double room = std::floor((static_cast<double>(f.height) - 8.0 - static_cast<double>(add32(t, 50))) / 20.0);
  // With a height of 500 and t = 38, (500 - 8 - 88) / 20 gives 20 rows; a page too short gives 0,
  // not a negative cast to an unsigned count.
  const std::size_t rows = room > 0.0 ? static_cast<std::size_t>(room) : 0;
  // Styles first claim up to half the rows, hues take what they need of the rest, and styles then
  // get what hues left. With 20 rows, 4 hues and 15 styles the style share goes from 10 to 15.
  // Neither subtraction can drop below zero.
  std::size_t style_share = std::min(cs.names.size(), rows / 2);
  const std::size_t hue_share = std::min(ch.names.size(), rows - style_share);
  style_share = std::max(style_share, std::min(cs.names.size(), rows - hue_share));
  const auto fit = [](std::size_t count, std::size_t share) {
    return legend_rows_fit(count, 0.0, 1.0, static_cast<double>(share));
  };
  heading(add32(t, 4), "HUE");
  const std::size_t hue_shown = fit(ch.names.size(), hue_share);
  for (std::size_t k = 0; k < hue_shown; ++k)
    write_scatter_key_entry(o, "circle", series_colour(spec.palette, k), add32(spec.width, -138),
                            add32(add32(t, 32), text::to_px(20.0 * static_cast<double>(k))), ch.names[k], key_ink,
                            spec.width);
  write_legend_more(o, ch.names.size() - hue_shown, lx,
                    add32(add32(t, 32), text::to_px(20.0 * static_cast<double>(hue_shown))), key_ink);
  // The "+N more" line takes a row too, so the STYLE block has to move down by it.
  const std::size_t hue_lines = hue_shown + (hue_shown < ch.names.size() ? 1 : 0);
  const std::int32_t hue_rows = text::to_px(20.0 * static_cast<double>(hue_lines));
  // Four hues, all shown, take 80 px: with t = 38 this heading sits at 150 and the first style row
  // at 168.
  heading(add32(add32(t, 32), hue_rows), "STYLE");
  const std::size_t style_shown = fit(cs.names.size(), style_share);
  for (std::size_t k = 0; k < style_shown; ++k) {
    const std::int32_t ry = add32(add32(add32(t, 50), hue_rows), text::to_px(20.0 * static_cast<double>(k)));
    // Uses the same modulo as the points, in one grey, since colour stands for hue.
    write_scatter_key_entry(o, SCATTER_SHAPES[k % SCATTER_SHAPES.size()], 0x9ca3af, add32(spec.width, -138), ry,
                            cs.names[k], key_ink, spec.width);
  }
  write_legend_more(o, cs.names.size() - style_shown, add32(spec.width, -152),
                    add32(add32(add32(t, 50), hue_rows), text::to_px(20.0 * static_cast<double>(style_shown))),
                    key_ink, 11.0);
  // Must come last: o refers to the buffer inside f, which is moved away here.
  out = close_scatter_frame(std::move(f));
}

}  // namespace korv::plot
