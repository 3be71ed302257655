// The rounded funnel: trapezoid stages with corners of a fixed 10 px radius.
#include <algorithm>

#include "platform/text/numtext.hpp"
#include "platform/text/escape.hpp"
#include "services/plot/statistical/common/frame.hpp"
#include "services/plot/statistical/common/legend.hpp"
#include "services/plot/statistical/common/missing.hpp"
#include "services/plot/statistical/common/titled_frame.hpp"
#include "services/plot/statistical/common/ink.hpp"
#include "services/plot/statistical/funnel/funnel_record.hpp"

namespace korv::plot {

namespace {

// Writes " x y" at p and returns the position just past it, so that calls chain. The caller must
// already hold room for the text.
char* pt(char* p, std::int32_t x, std::int32_t y) noexcept {
  *p++ = ' ';
  p = text::write_int(p, x);
  *p++ = ' ';
  return text::write_int(p, y);
}

// A stage's path without its label: 16 points and the literals around them,
// and its value.
constexpr std::size_t kStageMost = 560 + 10 + text::kValueMax;

}  // namespace

// A stage's top edge takes the width of the last drawn stage and its bottom edge its own, so that
// neighbouring edges match. Without a layout, out is left untouched.
void render_funnel_rounded(std::string& out, const FunnelRender& f) {
  const auto layout = funnel_stage_layout(f);
  if (!layout) return;
  const FunnelLayout& L = *layout;
  // Made before the page is opened, because its size is passed to open_svg_page; the text itself
  // goes in at the close.
  const std::string hover = html::hover_data_json(funnel_stage_hover(f, L));
  // The cap on the count keeps the size asked for bounded, however many stages there are.
  PlotFrame page = open_svg_page(f.title, 1024 + 680 * std::min<std::size_t>(L.count, 1u << 20), hover.size());
  std::string& svg = page.out;
  write_svg_open_titled(svg, f, 26);
  const std::int32_t x_left = sub32w(L.margin_left, 8);
  const std::int32_t x_right = add32w(sub32w(f.width, L.margin_right), 8);
  const std::int32_t pitch = add32w(L.stage_height, L.stage_gap);
  const std::int32_t half = L.stage_height / 2;
  const std::int32_t c = L.center_x;
  // No stage comes before the first drawn one, so its top spans the full plot width.
  double r_prev = 1.0;
  for (std::size_t i = 0; i < L.count; ++i) {
    const double r = stage_ratio(L, i);
    if (is_missing(r)) continue;  // the row stays empty
    // With plot_width 600, c 500, r_prev 1.0 and r 0.5, wt is 600 and wb 300: the top runs from
    // 200 to 800, the bottom from 350 to 650.
    const std::int32_t wt = text::to_px(r_prev * static_cast<double>(L.plot_width));
    const std::int32_t wb = text::to_px(r * static_cast<double>(L.plot_width));
    const std::int32_t xlt = sub32w(c, wt / 2), xrt = add32w(c, wt / 2);
    const std::int32_t xlb = sub32w(c, wb / 2), xrb = add32w(c, wb / 2);
    const std::int32_t yt = add32w(L.margin_top, mul32w(count32(i), pitch));
    const std::int32_t yb = add32w(yt, L.stage_height);
    {
      // Escaping can turn one label byte into six, as a quote into &quot;. The block ends this
      // Room before the label code opens another on the same string.
      text::Room w(svg, kStageMost + 6 * L.labels[i].size());
      char* p = text::write_lit(w.p, "<path data-idx=\"");
      p = text::write_int(p, static_cast<std::int64_t>(i));
      p = text::write_lit(p, "\" data-lbl=\"");
      p = text::write_xml_escaped(p, L.labels[i]);
      p = text::write_lit(p, "\" data-v=\"");
      p = text::write_value(p, L.values[i]);
      p = text::write_lit(p, "\" d=\"M");
      // Starts 10 px inside the top left corner, exactly where the last curve ends, so Z closes
      // without a visible edge.
      p = pt(p, add32w(xlt, 10), yt);
      // Each side, then its rounded corner: L to where the curve starts, Q
      // through the corner to where it ends.
      const auto side_and_corner = [](char* q, std::int32_t lx, std::int32_t ly, std::int32_t cx, std::int32_t cy,
                                      std::int32_t ex, std::int32_t ey) noexcept {
        q = text::write_lit(q, " L");
        q = pt(q, lx, ly);
        q = text::write_lit(q, " Q");
        q = pt(q, cx, cy);
        return pt(q, ex, ey);
      };
      p = side_and_corner(p, sub32w(xrt, 10), yt, xrt, yt, xrt, add32w(yt, 10));
      p = side_and_corner(p, xrb, sub32w(yb, 10), xrb, yb, sub32w(xrb, 10), yb);
      p = side_and_corner(p, add32w(xlb, 10), yb, xlb, yb, xlb, sub32w(yb, 10));
      p = side_and_corner(p, xlt, add32w(yt, 10), xlt, yt, add32w(xlt, 10), yt);
      p = text::write_lit(p, " Z\" fill=\"");
      p = text::write_hex_rgb(p, stage_colour(f, L, i));
      w.p = text::write_lit(p, "\" opacity=\"0.92\"/>");
    }
    // Counted by row and not by drawn stage, so a missing stage on a named row passes its label to
    // no other.
    if (f.show_text && i % L.label_every == 0) {
      const std::int32_t ym = add32w(yt, half);
      text::Room w(svg, kStageLabelsMost);
      const double room = width_at_middle(wt, wb, L.stage_height, 11.0) - 8.0;
      char* p = raw_stage_name_label(w.p, c, ym, L.labels[i], room, ink_on_mark(stage_colour(f, L, i), 1.0, "#ffffff", theme::MarkKind::Shape, 0.92),
                                     L.stage_height);
      p = raw_stage_percent_label(p, x_left, ym, L.values[i], L.max_value);
      w.p = raw_stage_value_label(p, x_right, ym, L.values[i], sub32w(f.width, x_right));
    }
    // Skipped for a missing stage, so the next one drawn joins on to the last present width.
    r_prev = r;
  }
  out = close_svg_with_tail(std::move(page), hover);
}

}  // namespace korv::plot
