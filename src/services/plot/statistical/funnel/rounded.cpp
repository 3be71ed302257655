// The rounded funnel: trapezoid stages with corners of a fixed 10 px radius.
#include <algorithm>

#include "platform/text/numtext.hpp"
#include "platform/text/escape.hpp"
#include "services/plot/statistical/common/frame.hpp"
#include "services/plot/statistical/common/legend.hpp"
#include "services/plot/statistical/common/missing.hpp"
#include "services/plot/statistical/common/titled_frame.hpp"
#include "services/plot/statistical/funnel/funnel_record.hpp"

namespace korv::plot {

namespace {

void pt(std::string& svg, std::int32_t x, std::int32_t y) {
  svg.push_back(' ');
  text::append_int(svg, x);
  svg.push_back(' ');
  text::append_int(svg, y);
}

}  // namespace

void render_funnel_rounded(std::string& out, const FunnelRender& f) {
  const auto layout = funnel_stage_layout(f);
  if (!layout) return;
  const FunnelLayout& L = *layout;
  const std::string hover = html::hover_data_json(funnel_stage_hover(f, L));
  PlotFrame page = open_svg_page(f.title, 1024 + 680 * std::min<std::size_t>(L.count, 1u << 20), hover.size());
  std::string& svg = page.out;
  write_svg_open_titled(svg, f, 26);
  const std::int32_t x_left = sub32w(L.margin_left, 8);
  const std::int32_t x_right = add32w(sub32w(f.width, L.margin_right), 8);
  const std::int32_t pitch = add32w(L.stage_height, L.stage_gap);
  const std::int32_t half = L.stage_height / 2;
  const std::int32_t c = L.center_x;
  double r_prev = 1.0;
  for (std::size_t i = 0; i < L.count; ++i) {
    const double r = L.values[i] / L.max_value;
    if (is_missing(r)) continue;  // the row stays empty
    const std::int32_t wt = text::to_px(r_prev * static_cast<double>(L.plot_width));
    const std::int32_t wb = text::to_px(r * static_cast<double>(L.plot_width));
    const std::int32_t xlt = sub32w(c, wt / 2), xrt = add32w(c, wt / 2);
    const std::int32_t xlb = sub32w(c, wb / 2), xrb = add32w(c, wb / 2);
    const std::int32_t yt = add32w(L.margin_top, mul32w(count32(i), pitch));
    const std::int32_t yb = add32w(yt, L.stage_height);
    text::put_i(svg, "<path data-idx=\"", static_cast<std::int64_t>(i));
    svg.append("\" data-lbl=\"");
    text::push_xml_escaped(svg, L.labels[i]);
    svg.append("\" d=\"M");
    pt(svg, add32w(xlt, 10), yt);
    svg.append(" L");
    pt(svg, sub32w(xrt, 10), yt);
    svg.append(" Q");
    pt(svg, xrt, yt);
    pt(svg, xrt, add32w(yt, 10));
    svg.append(" L");
    pt(svg, xrb, sub32w(yb, 10));
    svg.append(" Q");
    pt(svg, xrb, yb);
    pt(svg, sub32w(xrb, 10), yb);
    svg.append(" L");
    pt(svg, add32w(xlb, 10), yb);
    svg.append(" Q");
    pt(svg, xlb, yb);
    pt(svg, xlb, sub32w(yb, 10));
    svg.append(" L");
    pt(svg, xlt, add32w(yt, 10));
    svg.append(" Q");
    pt(svg, xlt, yt);
    pt(svg, add32w(xlt, 10), yt);
    text::put_hex(svg, " Z\" fill=\"", series_colour(f.palette, i));
    svg.append("\" opacity=\"0.92\"/>");
    if (f.show_text) {
      const std::int32_t ym = add32w(yt, half);
      write_stage_name_label(svg, c, ym, L.labels[i]);
      write_stage_percent_label(svg, x_left, ym, L.values[i], L.max_value);
      write_stage_value_label(svg, x_right, ym, L.values[i]);
    }
    r_prev = r;
  }
  out = close_svg_with_tail(std::move(page), hover);
}

}  // namespace korv::plot
