/*
 * Appends the parts of a bullet chart to one growing string: the root with its title, rects,
 * lines, labels, value texts and data bars. Markup is built from fragments, where each one closes
 * the attribute quote left open by the number before it, so a tail handed in by a caller has to
 * begin with that quote. The root opened here stays open, and closing it is left to the code that
 * owns the page frame.
 */
#include "services/plot/statistical/common/legend.hpp"
#include "services/plot/statistical/bullet/common/bullet_pieces.hpp"

#include <algorithm>
#include <cmath>

#include "platform/text/numtext.hpp"
#include "platform/text/escape.hpp"
#include "services/plot/statistical/common/axes.hpp"
#include "services/plot/statistical/common/frame.hpp"
#include "services/plot/statistical/common/ink.hpp"
#include "services/plot/statistical/common/missing.hpp"
#include "services/registry/build_facts.hpp"

namespace korv::plot {

using text::put_f2;
using text::put_v;
using text::put_hex;
using text::put_i;
using I64 = std::int64_t;

std::int32_t bullet_px(std::int32_t plot_width, double x, double m) noexcept {
  // A measure below 0 has no length: what marks its end (the value text,
  // the dot) stays at the track's start, not left of the page.
  const double f = x / m;
  // On a 400 px plot with scale 120, a value of 60 gives 200 px, 150 stops at 400 and -5 gives 0.
  // The division needs m above 0, which bullet_scale_max ensures.
  return text::to_px(static_cast<double>(plot_width) * (f < 0.0 ? 0.0 : std::min(f, 1.0)));
}

void bullet_rect(std::string& svg, std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h,
                 std::string_view tail) {
  put_i(svg, "<rect x=\"", x);
  put_i(svg, "\" y=\"", y);
  put_i(svg, "\" width=\"", bullet_size(w));
  put_i(svg, "\" height=\"", bullet_size(h));
  svg.append(tail);
}

void bullet_vline(std::string& svg, std::int32_t x, std::int32_t y1, std::int32_t y2, std::string_view tail) {
  put_i(svg, "<line x1=\"", x);
  put_i(svg, "\" y1=\"", y1);
  put_i(svg, "\" x2=\"", x);
  put_i(svg, "\" y2=\"", y2);
  svg.append(tail);
}


void open_bullet_svg_sized(std::string& svg, std::string_view title, std::int32_t width, std::int32_t height) {
  write_svg_open(svg, bullet_size(width), bullet_size(height));
  // Without a title the rows also start higher, at 20 instead of 46, so no gap is left for it.
  if (title.empty()) return;
  write_title_text(svg, title, width / 2, 26);
}

void open_bullet_svg(std::string& svg, const BulletSpec& spec, std::int32_t height) {
  open_bullet_svg_sized(svg, spec.title, spec.width, height);
}

void push_bullet_label(std::string& svg, const BulletRows& rows, std::size_t i, std::int32_t y, std::int32_t h) {
  put_i(svg, "<text x=\"", static_cast<std::int64_t>(rows.left) - 6);
  // SVG places text by its baseline, so 4 px below the box's middle bring the letters about level
  // with it: a box at 100 of height 20 gives 114.
  put_i(svg, "\" y=\"", bullet_add(static_cast<std::int64_t>(y) + h / 2, 4));
  svg.append("\" text-anchor=\"end\" font-family=\"Arial,sans-serif\" font-size=\"11\" fill=\"#374151\">");
  push_marked_name(svg, rows.labels[i], 16);
  svg.append("</text>");
}

void push_bullet_value(std::string& svg, const BulletRows& rows, double value, std::int32_t x, std::int32_t y,
                       std::int32_t bar, std::uint32_t fill, double opacity, bool across_track) {
  if (is_missing(value)) return;
  char num[text::kValueMax];
  // The label is a view into num and must not outlive this call.
  const std::string_view label(num, static_cast<std::size_t>(text::write_compact_label(num, value) - num));
  // The rows' plot ends 30 px short of the svg's right edge.
  const double right = static_cast<double>(rows.left) + rows.plot_width + 30.0;
  // The earlier build's value texts carry no class and keep their 9 px:
  // beside the bar where that holds them, else inside its end where that
  // does, else (past the svg's edge they would be cut) left to the card.
  const bool earlier = build::is_earlier();
  // With the plot from 130, 400 px wide, and a bar of 380, x is 515: 45 px remain beside the bar
  // and 370 inside it. The default bar of 0 gives -10, so there is no room inside.
  const double beside = right - static_cast<double>(x), inside = bar - 10.0;
  const double wide = number_text_width(label, 9.0) + 2.0;
  // In the earlier build the place beside the bar wins whenever it holds the text, and a size of 0
  // means neither place does, which ends the call below.
  const EndTextPlace at = !earlier ? place_end_text(label, beside, inside)
                          : EndTextPlace{wide <= beside, wide <= beside || wide <= inside ? kValueShownPx : 0.0};
  if (at.px <= 0.0) return;
  // Picked on the first call and kept, so it relies on is_earlier giving one answer for the whole
  // process.
  static const std::string_view open = earlier ? "<text x=\"" : "<text class=\"zk-val\" x=\"";
  // Inside the bar x is not used: the text is anchored by its end, 5 px before the bar's end, and
  // runs back over the bar.
  put_i(svg, open, at.outside ? x : bullet_add(I64{rows.left} + bar, -5));
  put_i(svg, "\" y=\"", y);
  svg.append(at.outside ? "\"" : "\" text-anchor=\"end\"");
  svg.append(" font-family=\"Arial,sans-serif\"");
  if (earlier) svg.append(" font-size=\"9\"");
  else append_value_font(svg, at.px);
  svg.append(" fill=\"");
  // Ink inside the bar is chosen against fill at opacity, so callers have to pass the colour and
  // opacity the bar was drawn with.
  svg.append(!at.outside ? ink_on_bar(fill, opacity, "#ffffff")
             : across_track ? ink_on_page("#374151")
                            : std::string_view("#374151"));
  svg.push_back('"');
  if (at.outside && across_track) append_page_halo(svg);
  svg.push_back('>');
  svg.append(label);
  svg.append("</text>");
}

void push_bullet_bar(std::string& svg, const BulletRows& rows, std::size_t i, std::int32_t x, std::int32_t y,
                     std::int32_t width, std::int32_t height, std::uint32_t colour, std::int32_t rx, float opacity) {
  if (is_missing(rows.values[i])) return;  // no measure; the track, target and label stay
  // This index counts rows in drawing order, after build_bullet_rows has sorted them, not entries
  // of the spec.
  put_i(svg, "<rect data-idx=\"", static_cast<std::int64_t>(i));
  put_v(svg, "\" data-y=\"", rows.values[i]);
  svg.append("\" data-lbl=\"");
  text::push_xml_escaped(svg, rows.labels[i]);
  put_i(svg, "\" x=\"", x);
  put_i(svg, "\" y=\"", y);
  // A value of 0 or below still gets a 2 px mark, which keeps its data attributes on the page;
  // data-y holds the unclamped value.
  put_i(svg, "\" width=\"", std::max(width, 2));
  put_i(svg, "\" height=\"", bullet_size(height));
  put_hex(svg, "\" fill=\"", colour);
  put_i(svg, "\" rx=\"", rx);
  put_f2(svg, "\" opacity=\"", static_cast<double>(opacity));
  svg.append("\"/>");
}

}  // namespace korv::plot
