/*
 * Writes the pieces of an HTML canvas scatter layer: the markup, the script that draws axes,
 * points and legend, and the hover card. The pieces share one script scope, which
 * open_canvas_layer opens and write_canvas_hover closes, so those two come first and last. Points
 * travel as packed 16-bit pixel offsets from the plot's corner, grouped by series, with their x
 * and y card texts in parallel lists. The caller's own script must supply names the pieces use,
 * such as ctx, hidden, GD, GC, GN and tip.
 */
#include "services/plot/default/canvas_layer.hpp"

#include <algorithm>
#include <cmath>

#include "platform/text/numtext.hpp"
#include "services/plot/canvas_points/canvas_points.hpp"
#include "services/plot/statistical/common/missing.hpp"
#include "services/plot/statistical/common/reserve.hpp"
#include "services/plot/statistical/common/value_span.hpp"

namespace korv::plot {

using text::put_i;

// Drops the fraction, then clamps: -3.9 gives -3 and 40000.7 gives 32767. NaN is handled first
// because clamp would let it through, and converting it to an integer is undefined.
std::int16_t saturate16(double v) noexcept {
  if (std::isnan(v)) return 0;
  v = std::trunc(v);
  return static_cast<std::int16_t>(std::clamp(v, -32768.0, 32767.0));
}

void put_js_quoted(std::string& out, std::string_view s) {
  out.push_back('\'');
  push_js_escaped(out, s);
  out.push_back('\'');
}

// With no complete point the minima stay +infinity, the maxima -infinity, and both spans take the
// 1e-12 floor.
CanvasRange canvas_range(std::span<const double> x, std::span<const double> y) noexcept {
  // A point missing either coordinate shapes neither range.
  CanvasRange r{INFINITY, -INFINITY, INFINITY, -INFINITY, 0, 0};
  for (std::size_t i = 0; i < x.size(); ++i) {
    const double v = x[i];
    // The lists may differ in length; a value past the end of the other list has no partner to
    // check and still counts.
    if (is_missing(v) || (i < y.size() && is_missing(y[i]))) continue;
    if (v < r.min_x) r.min_x = v;
    if (v > r.max_x) r.max_x = v;
  }
  for (std::size_t i = 0; i < y.size(); ++i) {
    const double v = y[i];
    if (is_missing(v) || (i < x.size() && is_missing(x[i]))) continue;
    if (v < r.min_y) r.min_y = v;
    if (v > r.max_y) r.max_y = v;
  }
  // The data's own span, however small; only a constant column (or none)
  // takes the floor. A span past the largest double is written as that
  // double, which the page's ticks step through.
  const auto own = [](double lo, double hi) { return hi - lo > 0.0 ? std::min(hi - lo, kLargestValue) : 1e-12; };
  r.rx = own(r.min_x, r.max_x);
  r.ry = own(r.min_y, r.max_y);
  return r;
}

// Pixel offset of v along an axis of the given length. With v 3, lo 1, span 4 and length 800, d is
// 1600 and the offset 400. Where the difference or the product overflows, the share of the span is
// taken first and scaled afterwards. span must not be 0, which the floor in canvas_range ensures.
double canvas_offset(double v, double lo, double hi, double span, double length) noexcept {
  const double d = (v - lo) * length;
  return std::isfinite(d) ? d / span : span_part(v, lo, hi) * length;
}

void open_canvas_layer(std::string& o, std::uint64_t id, std::int32_t width, std::int32_t height) {
  o.append("<div style=\"position:relative;display:inline-block\"><canvas id=\"zkcv");
  text::append_uint(o, id);
  put_i(o, "\" width=\"", width);
  put_i(o, "\" height=\"", height);
  o.append("\" style=\"display:block\"></canvas><div id=\"zktip");
  text::append_uint(o, id);
  o.append("\" style=\"position:absolute;pointer-events:none;opacity:0;transition:opacity .15s;background:#0b0e18;"
           "color:#f1f5f9;font:12px -apple-system,Arial,sans-serif;border-radius:8px;padding:6px 10px;"
           "white-space:nowrap;box-shadow:0 4px 16px rgba(0,0,0,.4);z-index:10\"></div></div><script>(function(){");
  // Ends inside the quoted element id, so the caller's next text must begin by closing the quote
  // and the call.
  o.append("var cv=document.getElementById('zkcv");
  text::append_uint(o, id);
}

void put_canvas_geometry(std::string& o, std::int32_t pw, std::int32_t ph, std::int32_t width,
                         std::int32_t height, const CanvasRange& r) {
  // pL and pT are fixed here, so the caller's plot width and height must leave 56 px at the left
  // and 36 px at the top.
  put_i(o, "var pL=56,pT=36,pW=", pw);
  put_i(o, ",pH=", ph);
  put_i(o, ",W=", width);
  put_i(o, ",H=", height);
  put_range_number(o, ",minX=", r.min_x, r.rx);
  put_range_number(o, ",minY=", r.min_y, r.ry);
  // A constant column passes 0 as the last argument, because its r.rx is only the floor and not a
  // span of the data.
  put_range_number(o, ",rX=", r.rx, r.max_x - r.min_x > 0.0 ? r.rx : 0.0);
  put_range_number(o, ",rY=", r.ry, r.max_y - r.min_y > 0.0 ? r.ry : 0.0);
}

void CanvasGroups::reserve(std::size_t g, std::size_t points) {
  // Four bytes is the exact size of a packed point; twelve per card text is an estimate. Group g
  // must already exist in all three lists.
  packed[g].reserve(capped_reserve(0, 4, points));
  xs[g].reserve(capped_reserve(0, 12, points));
  ys[g].reserve(capped_reserve(0, 12, points));
}

void CanvasGroups::add(std::size_t g, std::uint16_t px, std::uint16_t py, double x, double y) {
  // Taken before the pushes below, after which packed[g] is no longer empty.
  const bool first = packed[g].empty();
  std::vector<unsigned char>& p = packed[g];
  // Low byte first, x before y: px 300 becomes the bytes 44 and 1. The page reads the values back
  // in pairs, so this order must match its decoder.
  p.push_back(static_cast<unsigned char>(px & 0xff));
  p.push_back(static_cast<unsigned char>(px >> 8));
  p.push_back(static_cast<unsigned char>(py & 0xff));
  p.push_back(static_cast<unsigned char>(py >> 8));
  append_card_text(xs[g], first, x);
  append_card_text(ys[g], first, y);
}

std::size_t CanvasGroups::text_bytes() const noexcept {
  std::size_t b = 0;
  // The 6 covers the quotes and comma around each of the group's two texts in write_canvas_hover.
  // The packed bytes are not counted.
  for (std::size_t g = 0; g < xs.size(); ++g) b += xs[g].size() + ys[g].size() + 6;
  return b;
}

void put_packed_groups(std::string& o, const CanvasGroups& groups) {
  for (std::size_t g = 0; g < groups.packed.size(); ++g) {
    // An empty group still writes its quotes, so positions in GD stay equal to group numbers.
    if (g) o.push_back(',');
    o.push_back('\'');
    append_base64(o, groups.packed[g]);
    o.push_back('\'');
  }
}

void write_canvas_axes_and_points(std::string& o, std::string_view title, std::string_view x_label,
                                  std::string_view y_label) {
  append_canvas_tick_script(o);
  // Ticks run from f = 0 at the left and bottom to 1 in fifths. tl rounds from 1000 up and
  // otherwise keeps two decimals, so 12.5 reads 12.50.
  o.append("ctx.strokeStyle='#cbd5e1';ctx.lineWidth=1;ctx.beginPath();ctx.moveTo(pL,pT);ctx.lineTo(pL,pT+pH);"
           "ctx.stroke();ctx.beginPath();ctx.moveTo(pL,pT+pH);ctx.lineTo(pL+pW,pT+pH);ctx.stroke();"
           "function tl(v){return v>=1000?String(Math.round(v)):v.toFixed(2);}"
           "ctx.fillStyle='#6b7280';ctx.font='9px Arial';ctx.textAlign='end';for(var i=0;i<=5;i++){var f=i/5;"
           "var v=minY+f*rY;tkPut(v,rY/5,tl(v),pL-4,pT+Math.round((1-f)*pH)+3,1);}ctx.textAlign='center';"
           "for(var i=0;i<=5;i++){var f=i/5,v=minX+f*rX;tkPut(v,rX/5,tl(v),pL+Math.round(f*pW),pT+pH+14,0);}");
  if (!y_label.empty()) {
    o.append("ctx.save();ctx.translate(14,pT+pH/2);ctx.rotate(-Math.PI/2);ctx.font='11px Arial';"
             "ctx.fillStyle='#374151';ctx.textAlign='center';ctx.fillText(");
    put_js_quoted(o, y_label);
    o.append(",0,0);ctx.restore();");
  }
  if (!x_label.empty()) {
    o.append("ctx.font='11px Arial';ctx.fillStyle='#374151';ctx.textAlign='center';ctx.fillText(");
    put_js_quoted(o, x_label);
    o.append(",pL+pW/2,H-4);");
  }
  if (!title.empty()) {
    o.append("ctx.font='700 14px -apple-system,Arial,sans-serif';ctx.fillStyle='#1a202c';ctx.textAlign='center';"
             "ctx.fillText(");
    put_js_quoted(o, title);
    o.append(",W/2,22);");
  }
  // a holds x and y alternately, hence the step of 2. Each point is a 2 px square, and a group
  // without its own colour takes the first.
  o.append("for(var gi=0;gi<GD.length;gi++){if(hidden[gi])continue;var a=b64(GD[gi]);ctx.fillStyle=GC[gi]||GC[0];"
           "for(var j=0;j<a.length;j+=2)ctx.fillRect(pL+a[j],pT+a[j+1],2,2);}");
}

// Row g has its dot centred at 50 + 22g with radius 6, so row 1 spans 66 to 78. The toggle's 44
// and 22 must change together with these numbers. Hidden groups stay listed but faded, so they can
// be clicked back.
void write_canvas_legend(std::string& o, std::span<const std::uint32_t> colours, std::int64_t x) {
  o.append("ctx.textAlign='left';ctx.font='11px Arial';");
  std::string hex;
  for (std::size_t g = 0; g < colours.size(); ++g) {
    const std::int64_t gg = static_cast<std::int64_t>(g);
    hex.clear();
    text::append_hex_rgb(hex, colours[g]);
    put_i(o, "if(!hidden[", gg);
    o.append("]){ctx.globalAlpha=1;}else{ctx.globalAlpha=0.28;}ctx.fillStyle=");
    put_js_quoted(o, hex);
    put_i(o, ";ctx.beginPath();ctx.arc(", x);
    put_i(o, ",", 50 + 22 * gg);
    put_i(o, ",6,0,2*Math.PI);ctx.fill();ctx.globalAlpha=1;ctx.fillStyle='#374151';ctx.fillText(GN[", gg);
    put_i(o, "]||'',", x + 11);
    put_i(o, ",", 55 + 22 * gg);
    o.append(");");
  }
  o.append("ctx.globalAlpha=1;");
}

// Continues a listener the caller has opened with mx and my set; the final braces close it. A hit
// flips the group's flag and redraws.
void write_canvas_legend_toggle(std::string& o, std::int64_t lx, std::size_t rows) {
  put_i(o, "var lx=", lx);
  put_i(o, ",lt=44,ng=", static_cast<std::int64_t>(rows));
  o.append(";for(var gi=0;gi<ng;gi++){var ly=lt+gi*22;if(mx>=lx&&mx<=lx+150&&my>=ly&&my<=ly+18){"
           "hidden[gi]=!hidden[gi];draw();return;}}});");
}

void write_canvas_hover(std::string& o, bool debounced, const CanvasGroups& groups) {
  // The cards' texts: every group's y list, then every group's x list.
  o.append("var VS=[");
  const std::size_t ng = groups.ys.size();
  for (std::size_t k = 0; k < 2 * ng; ++k) {
    if (k) o.push_back(',');
    o.push_back('\'');
    // A group's y text is at its own number and its x text ng places later, which
    // pv(GD.length+best[0],...) relies on. GD must therefore have as many entries as groups.ys.
    o.append(k < ng ? groups.ys[k] : groups.xs[k - ng]);
    o.push_back('\'');
  }
  o.append("],VA=[];");
  o.append(CARD_TEXTS_SPLIT);
  if (debounced) o.append("var _htimer=0;");
  // Points are decoded once, outside the mouse handler. j>>1 turns the position in the coordinate
  // pairs into the point's number, which picks its card text.
  o.append("var allPts=[];for(var gi=0;gi<GD.length;gi++){if(!GD[gi])continue;var a=b64(GD[gi]);"
           "for(var j=0;j<a.length;j+=2)allPts.push([gi,pL+a[j],pT+a[j+1],j>>1]);}"
           "function esc(s){return String(s).replace(/&/g,'&amp;').replace(/</g,'&lt;').replace(/>/g,'&gt;')"
           ".replace(/\"/g,'&quot;');}"
           "cv.addEventListener('mousemove',function(e){var r=cv.getBoundingClientRect(),mx=e.clientX-r.left,"
           "my=e.clientY-r.top;if(mx<pL||mx>pL+pW||my<pT||my>pT+pH){tip.style.opacity=0;return;}");
  if (debounced) o.append("clearTimeout(_htimer);_htimer=setTimeout(function(){");
  // Distances are compared squared, so the limit of 400 means a point within 20 px.
  o.append("var best=null,bd=1e9;for(var k=0;k<allPts.length;k++){var p=allPts[k];if(hidden[p[0]])continue;"
           "var dx=p[1]-mx,dy=p[2]-my,d=dx*dx+dy*dy;if(d<bd){bd=d;best=p;}}"
           "if(!best||bd>400){tip.style.opacity=0;return;}"
           "var h='<b>x:</b> '+pv(GD.length+best[0],best[3])+'&nbsp;&nbsp;<b>y:</b> '+pv(best[0],best[3]);"
           "var nm=GN[best[0]];"
           "if(nm)h+='<br><span style=\"color:#94a3b8\">'+esc(nm)+'</span>';tip.innerHTML=h;"
           // a card as wide as its texts turns left where it would pass the edge
           "var tw=tip.offsetWidth,tx=best[1]+12,ty=best[2]-28;if(tx+tw>W)tx=Math.max(0,best[1]-tw-10);"
           "if(ty<0)ty=best[2]+8;"
           "tip.style.left=tx+'px';tip.style.top=ty+'px';tip.style.opacity=1;");
  // The debounced form also closes the timer's function, so this choice must match the one that
  // opened it.
  o.append(debounced ? "},60);});" : "});");
  o.append("cv.addEventListener('mouseleave',function(){tip.style.opacity=0;});})();</script>");
}

}  // namespace korv::plot
