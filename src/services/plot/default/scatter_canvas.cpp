// The canvas point layer of large scatter charts: points travel as packed
// 16-bit pixel pairs in base64, drawn and hit-tested by the page's script.
#include <algorithm>
#include <cmath>

#include "platform/text/numtext.hpp"
#include "services/plot/default/canvas_layer.hpp"
#include "services/plot/default/scatter.hpp"
#include "services/plot/html/hover/page.hpp"
#include "services/plot/statistical/common/first_seen.hpp"
#include "services/plot/statistical/common/frame.hpp"
#include "services/plot/statistical/common/legend.hpp"
#include "services/plot/statistical/common/missing.hpp"
#include "services/plot/statistical/common/reserve.hpp"
#include "services/plot/statistical/common/value_span.hpp"

namespace korv::plot {

using text::append_int;
using text::put_i;

// Points are gathered into one packed list per group first and the page is written afterwards, so
// its size can be estimated before the buffer is made. render_scatter comes here above 3000 points
// and has already returned when there are none.
void render_scatter_canvas(std::string& out, const DefaultScatterInput& in) {
  const std::size_t n = std::min(in.x.size(), in.y.size());
  const CanvasRange range = canvas_range(in.x, in.y);
  const double min_x = range.min_x, min_y = range.min_y, rx = range.rx, ry = range.ry;
  const bool grouped = !in.groups.empty();
  const std::int32_t W = in.width, H = in.height;
  // The margins are 56 left and 20 right, plus 170 for the legend when there are groups: 900 by
  // 540 gives a plot of 654 by 456 with groups and 824 by 456 without.
  const std::int32_t pw = add32(W, grouped ? -246 : -76), ph = add32(H, -84);

  std::vector<std::size_t> gi(n, 0);
  const std::vector<std::string_view> names = first_seen_names(in.groups, std::min(n, in.groups.size()), gi);
  const std::size_t ng = grouped ? std::max<std::size_t>(names.size(), 1) : 1;
  // Packed pairs and card texts per group.
  CanvasGroups packed(ng);
  {
    std::vector<std::size_t> counts(ng, 0);
    // Points missing a coordinate are counted too, so a group may reserve more than it fills but
    // not less.
    for (std::size_t i = 0; i < n; ++i) ++counts[gi[i]];
    for (std::size_t g = 0; g < ng; ++g) packed.reserve(g, counts[g]);
  }
  const double pw_d = pw, ph_d = ph;
  for (std::size_t i = 0; i < n; ++i) {
    if (is_missing(in.x[i]) || is_missing(in.y[i])) continue;  // not drawn
    // The last pixel is pw - 1, so an offset of 824 on a plot 824 wide becomes 823. The inner max
    // keeps the upper bound from falling below 0 on a tiny plot, which std::clamp does not allow.
    const double fx = std::clamp(canvas_offset(in.x[i], min_x, range.max_x, rx, pw_d), 0.0, std::max(pw_d - 1, 0.0));
    // Canvas y grows downward, so the offset is taken off the plot height.
    const double fy =
        std::clamp(ph_d - canvas_offset(in.y[i], min_y, range.max_y, ry, ph_d), 0.0, std::max(ph_d - 1, 0.0));
    packed.add(gi[i], static_cast<std::uint16_t>(saturate16(fx)), static_cast<std::uint16_t>(saturate16(fy)), in.x[i],
               in.y[i]);
  }
  std::optional<std::vector<std::pair<std::int32_t, std::int32_t>>> curve;
  if (in.fit) curve = regression_curve(in.x, in.y, in.fit_kind, min_x, range.max_x, rx, min_y, ry, pw, ph);

  // The points go out in base64, under 6 bytes each, beside their texts; a
  // group adds its packed list's frame and its legend entry with its name
  // escaped. The head and tail are reserved too, so that the page never moves.
  std::size_t name_bytes = 0;
  for (std::string_view g : names) name_bytes += g.size();
  const std::size_t body =
      capped_reserve(32768 + 12 * name_bytes + 400 * names.size() + packed.text_bytes(), 6, n);
  const std::uint64_t id = next_chart_id();
  out = html::chart_page_buffer(in.title, id, html::page_frame_size(in.title) + body + html::page_tail_size(2));
  std::string& o = out;
  // The opener has to end inside a quoted string, since the text appended next begins by closing
  // that quote and its call.
  open_canvas_layer(o, id, W, H);
  o.append("'),ctx=cv.getContext('2d');var tip=document.getElementById('zktip");
  text::append_uint(o, id);
  o.append("');");
  put_canvas_geometry(o, pw, ph, W, H, range);
  o.push_back(';');
  o.append(CANVAS_DECODER);
  o.append("var GD=[");
  put_packed_groups(o, packed);
  o.append("];var GC=[");
  std::vector<std::uint32_t> colours(ng);
  std::string hex;
  // GD, GC and GN share the group index. Without groups there is one list, in in.colour unless
  // that is 0, and GN stays empty.
  for (std::size_t g = 0; g < ng; ++g) {
    if (g) o.push_back(',');
    if (grouped) colours[g] = series_colour(in.palette, g);
    else colours[g] = in.colour != 0 ? in.colour : series_colour(in.palette, 0);
    hex.clear();
    text::append_hex_rgb(hex, colours[g]);
    put_js_quoted(o, hex);
  }
  o.append("];var GN=[");
  if (grouped)
    for (std::size_t g = 0; g < names.size(); ++g) {
      if (g) o.push_back(',');
      put_js_quoted(o, marked_name(names[g], 22));
    }
  o.append("];var GL=");
  o.append(in.grid ? "1" : "0");
  // draw() stays open until the brace before its first call, so what is appended in between runs
  // at every redraw, in this order: fill, grid, axes and points, curve, count, legend.
  o.append(";function draw(){ctx.fillStyle='#fff';ctx.fillRect(0,0,W,H);");
  if (in.grid)
    o.append("ctx.strokeStyle='#e2e8f0';ctx.lineWidth=0.5;for(var i=1;i<=5;i++){var gy=pT+Math.round((1-i/5)*pH);"
             "ctx.beginPath();ctx.moveTo(pL,gy);ctx.lineTo(pL+pW,gy);ctx.stroke();}");
  write_canvas_axes_and_points(o, in.title, in.x_label, in.y_label);
  if (curve) {
    o.append("ctx.strokeStyle='#ef4444';ctx.lineWidth=2;ctx.setLineDash([8,4]);ctx.beginPath();");
    for (std::size_t k = 0; k < curve->size(); ++k) {
      o.append(k == 0 ? "ctx.moveTo(" : "ctx.lineTo(");
      append_int(o, (*curve)[k].first);
      o.push_back(',');
      append_int(o, (*curve)[k].second);
      o.append(");");
    }
    // The context keeps its dash pattern between draws; without this reset the lines of the next
    // redraw would be dashed too.
    o.append("ctx.stroke();ctx.setLineDash([]);");
  }
  o.append("ctx.fillStyle='#6b7280';ctx.font='10px Arial';ctx.textAlign='left';ctx.fillText('n=");
  text::append_uint(o, n);
  o.append("',pL+4,pT+pH-8);");
  // colours has at least one entry even when names is empty, hence the cut to the number of names.
  if (grouped) write_canvas_legend(o, std::span(colours).first(names.size()), static_cast<std::int64_t>(pw) + 74);
  o.append("}draw();");
  if (grouped) {
    o.append(CANVAS_CLICK_OPEN);
    write_canvas_legend_toggle(o, static_cast<std::int64_t>(pw) + 68, names.size());
  }
  write_canvas_hover(o, true, packed);
  html::write_page_tail(o, id, "[]");
}

}  // namespace korv::plot
