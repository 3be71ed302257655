/*
 * Renders paired x and y values as an HTML page with an interactive canvas chart. Points are
 * scaled here to whole plot pixels, packed as 16-bit pairs and embedded as base64, with the data
 * ranges written beside them as script variables. The script unpacks the pairs, draws them and
 * uses the ranges to turn pixels back into data values for ticks and tooltips, so a tooltip shows
 * a value at pixel resolution rather than the exact input. Pan and zoom happen in the browser and
 * leave the embedded points unchanged.
 */
#include "services/plot/canvas_points.hpp"

#include <algorithm>
#include <cmath>

#include "platform/text/numtext.hpp"
#include "services/plot/default/scatter.hpp"
#include "services/plot/html/hover/escape.hpp"
#include "services/plot/html/hover/page.hpp"
#include "services/plot/statistical/common/frame.hpp"

namespace korv::plot {
namespace {

// Clamping comes before the cast because converting an out-of-range double to an integer is
// undefined; the same holds for NaN, which is mapped to 0 first.
std::int16_t sat16(double v) {
  if (std::isnan(v)) return 0;
  return static_cast<std::int16_t>(std::trunc(std::clamp(v, -32768.0, 32767.0)));
}

// Writes s as a single-quoted JavaScript literal. The escaping has to cover the quote character
// used here, or a label containing an apostrophe would end the literal early.
void quoted(std::string& o, std::string_view s) {
  o.push_back('\'');
  push_js_escaped(o, s);
  o.push_back('\'');
}

// Relies on the variables that render_canvas_points emits before it (cv, tip, ctx, PTS, the sizes
// and ranges). A stored x appears at pL + offX + x * scale, and y likewise from pT; visRange,
// nearest and zoomAt invert that mapping. zoomAt recomputes the offsets to hold the point under
// the cursor still: 100 pixels into the plot, going from scale 1 to 2 moves offX from 0 to -100.
// Dot radius and line width are divided by scale to offset the canvas transform, down to a
// minimum. Listeners that call preventDefault on wheel and touch moves are registered as
// non-passive, since passive ones cannot cancel scrolling.
constexpr std::string_view kDrawer =
    "function b64(s){var b=atob(s),n=b.length,a=new Int16Array(n/2);for(var i=0;i<n;i+=2)"
    "a[i/2]=b.charCodeAt(i)|(b.charCodeAt(i+1)<<8);return a;}"
    "var scale=1,offX=0,offY=0,maxScale=200,dragging=false,lastX=0,lastY=0,tDist=0,tLastTap=0,tMoved=false;"
    "function fmt(v){return Math.abs(v)>=1000?Math.round(v).toLocaleString():String(Math.round(v*100)/100);}"
    "function visRange(){var lx0=Math.max(0,-offX/scale),lx1=Math.min(pW,(pW-offX)/scale),"
    "ly0=Math.max(0,-offY/scale),ly1=Math.min(pH,(pH-offY)/scale);"
    "return[minX+lx0/pW*rX,minX+lx1/pW*rX,maxY-ly1/pH*rY,maxY-ly0/pH*rY];}"
    "function draw(){ctx.setTransform(1,0,0,1,0,0);ctx.clearRect(0,0,W,H);ctx.fillStyle='#ffffff';"
    "ctx.fillRect(0,0,W,H);if(TITLE){ctx.font='700 15px -apple-system,Arial,sans-serif';ctx.fillStyle='#1a202c';"
    "ctx.textAlign='center';ctx.fillText(TITLE,W/2,22);}var r=visRange();ctx.strokeStyle='#e2e8f0';"
    "ctx.fillStyle='#6b7280';ctx.font='9px Arial,sans-serif';ctx.lineWidth=1;ctx.textAlign='center';"
    "for(var i=0;i<=5;i++){var f=i/5,dx=r[0]+f*(r[1]-r[0]),sx=pL+offX+(dx-minX)/rX*pW*scale;"
    "if(sx<pL-1||sx>pL+pW+1)continue;if(GL){ctx.beginPath();ctx.moveTo(sx,pT);ctx.lineTo(sx,pT+pH);ctx.stroke();}"
    "ctx.fillText(fmt(dx),sx,pT+pH+14);}ctx.textAlign='right';"
    "for(var i=0;i<=5;i++){var f=i/5,dy=r[2]+f*(r[3]-r[2]),sy=pT+offY+(pH-(dy-minY)/rY*pH)*scale;"
    "if(sy<pT-1||sy>pT+pH+1)continue;if(GL){ctx.beginPath();ctx.moveTo(pL,sy);ctx.lineTo(pL+pW,sy);ctx.stroke();}"
    "ctx.fillText(fmt(dy),pL-6,sy+3);}ctx.strokeStyle='#64748b';ctx.beginPath();ctx.moveTo(pL,pT);"
    "ctx.lineTo(pL,pT+pH);ctx.lineTo(pL+pW,pT+pH);ctx.stroke();ctx.fillStyle='#374151';ctx.textAlign='center';"
    "if(XL)ctx.fillText(XL,pL+pW/2,H-6);if(YL){ctx.save();ctx.translate(14,pT+pH/2);ctx.rotate(-Math.PI/2);"
    "ctx.fillText(YL,0,0);ctx.restore();}ctx.save();ctx.beginPath();ctx.rect(pL,pT,pW,pH);ctx.clip();"
    "ctx.translate(pL+offX,pT+offY);ctx.scale(scale,scale);"
    "if(MODE===1){ctx.beginPath();for(var i=0;i<N;i++){var x=PTS[2*i],y=PTS[2*i+1];"
    "if(i)ctx.lineTo(x,y);else ctx.moveTo(x,y);}ctx.strokeStyle=COLOR;ctx.lineWidth=Math.max(0.6,1.6/scale);"
    "ctx.stroke();}else{ctx.fillStyle=COLOR;var rad=Math.max(0.8,2.2/scale);for(var i=0;i<N;i++){"
    "ctx.beginPath();ctx.arc(PTS[2*i],PTS[2*i+1],rad,0,6.2832);ctx.fill();}}ctx.restore();"
    "ctx.setTransform(1,0,0,1,0,0);}"
    "function nearest(mx,my){var lx=(mx-pL-offX)/scale,ly=(my-pT-offY)/scale,bi=-1,bd=1e18;"
    "for(var i=0;i<N;i++){var dx=PTS[2*i]-lx,dy=PTS[2*i+1]-ly,d=dx*dx+dy*dy;if(d<bd){bd=d;bi=i;}}return bi;}"
    "function hideTip(){tip.style.opacity=0;}"
    "function showTip(mx,my){if(mx<pL||mx>pL+pW||my<pT||my>pT+pH){hideTip();return;}var bi=nearest(mx,my);"
    "if(bi<0){hideTip();return;}var dx=minX+PTS[2*bi]/pW*rX,dy=maxY-PTS[2*bi+1]/pH*rY;"
    "tip.innerHTML='<b>'+fmt(dx)+'</b>, '+fmt(dy);tip.style.left=(mx+12)+'px';tip.style.top=(my-8)+'px';"
    "tip.style.opacity=1;}"
    "function zoomAt(mx,my,f){var lx=(mx-pL-offX)/scale,ly=(my-pT-offY)/scale;"
    "scale=Math.min(maxScale,Math.max(1,scale*f));offX=mx-pL-lx*scale;offY=my-pT-ly*scale;draw();}"
    "function pos(e){var b=cv.getBoundingClientRect();return[e.clientX-b.left,e.clientY-b.top];}"
    "cv.addEventListener('wheel',function(e){e.preventDefault();var p=pos(e);zoomAt(p[0],p[1],e.deltaY<0?1.18:1/1.18);},"
    "{passive:false});"
    "cv.addEventListener('mousedown',function(e){dragging=true;lastX=e.clientX;lastY=e.clientY;cv.style.cursor='grabbing';});"
    "window.addEventListener('mouseup',function(){dragging=false;cv.style.cursor='grab';});"
    "cv.addEventListener('mousemove',function(e){if(dragging){offX+=e.clientX-lastX;offY+=e.clientY-lastY;"
    "lastX=e.clientX;lastY=e.clientY;draw();hideTip();return;}var p=pos(e);showTip(p[0],p[1]);});"
    "cv.addEventListener('mouseleave',hideTip);"
    "cv.addEventListener('dblclick',function(){scale=1;offX=0;offY=0;draw();});"
    "function tdist(t){var dx=t[0].clientX-t[1].clientX,dy=t[0].clientY-t[1].clientY;return Math.sqrt(dx*dx+dy*dy);}"
    "cv.addEventListener('touchstart',function(e){e.preventDefault();tMoved=false;if(e.touches.length===1){"
    "dragging=true;lastX=e.touches[0].clientX;lastY=e.touches[0].clientY;}else if(e.touches.length===2){"
    "dragging=false;tDist=tdist(e.touches);}},{passive:false});"
    "cv.addEventListener('touchmove',function(e){e.preventDefault();tMoved=true;if(e.touches.length===1&&dragging){"
    "var t=e.touches[0];offX+=t.clientX-lastX;offY+=t.clientY-lastY;lastX=t.clientX;lastY=t.clientY;draw();hideTip();}"
    "else if(e.touches.length===2){var nd=tdist(e.touches);if(tDist>0){var b=cv.getBoundingClientRect();"
    "zoomAt((e.touches[0].clientX+e.touches[1].clientX)/2-b.left,(e.touches[0].clientY+e.touches[1].clientY)/2-b.top,"
    "nd/tDist);}tDist=nd;}},{passive:false});"
    "cv.addEventListener('touchend',function(e){dragging=false;tDist=0;if(!tMoved&&e.changedTouches.length===1){"
    "var now=Date.now();if(now-tLastTap<320){e.preventDefault();scale=1;offX=0;offY=0;draw();tLastTap=0;return;}"
    "tLastTap=now;var p=pos(e.changedTouches[0]);showTip(p[0],p[1]);setTimeout(hideTip,2200);}});"
    "draw();";

}  // namespace

std::string render_canvas_points(const CanvasPointsSpec& spec, const std::vector<double>& xs,
                                 const std::vector<double>& ys) {
  // Surplus values in the longer vector have no partner and are not plotted.
  const std::size_t n = std::min(xs.size(), ys.size());
  double min_x = INFINITY, max_x = -INFINITY, min_y = INFINITY, max_y = -INFINITY;
  for (double v : xs) {
    // NaN fails both comparisons, so it never affects the range.
    if (v < min_x) min_x = v;
    if (v > max_x) max_x = v;
  }
  for (double v : ys) {
    if (v < min_y) min_y = v;
    if (v > max_y) max_y = v;
  }
  const double dx = max_x - min_x, dy = max_y - min_y;
  // The floor avoids dividing by zero when all values are equal. Such a series has offset 0
  // throughout: equal xs land on the left edge and equal ys on the bottom pixel row.
  const double rx = dx > 1e-9 ? dx : 1e-9, ry = dy > 1e-9 ? dy : 1e-9;
  const std::int32_t W = spec.width, H = spec.height;
  // The margins are 56 left plus 20 right, and 36 top plus 48 bottom. The 56 and 36 must agree
  // with pL and pT written into the script below. A width of 600 leaves 524 plot pixels; the
  // minimum of 10 keeps the plot area positive on tiny canvases.
  const std::int32_t pw = std::max(add32(W, -76), 10), ph = std::max(add32(H, -84), 10);
  const double fx = pw / rx, fy = ph / ry;
  std::vector<unsigned char> bytes;
  // Only the up-front reservation is capped, at 2^28 points or 1 GiB; beyond that the vector grows
  // as it fills.
  bytes.reserve(std::min<std::size_t>(n, std::size_t{1} << 28) * 4);
  for (std::size_t i = 0; i < n; ++i) {
    // With x running from 10 to 30 over 524 pixels, fx is 26.2, so 20 maps to 262 while 30 maps to
    // 524 and is clamped to 523.
    const double px = std::clamp((xs[i] - min_x) * fx, 0.0, pw - 1.0);
    // Canvas y grows downwards, so the offset is subtracted from ph: the largest value sits at 0
    // and the smallest at ph - 1.
    const double py = std::clamp(ph - (ys[i] - min_y) * fy, 0.0, ph - 1.0);
    const auto a = static_cast<std::uint16_t>(sat16(px)), b = static_cast<std::uint16_t>(sat16(py));
    // The low byte goes first and x precedes y. The script's b64 rebuilds numbers in that byte
    // order and reads x at index 2*i and y at 2*i+1, so both sides must change together.
    bytes.push_back(static_cast<unsigned char>(a & 0xff));
    bytes.push_back(static_cast<unsigned char>(a >> 8));
    bytes.push_back(static_cast<unsigned char>(b & 0xff));
    bytes.push_back(static_cast<unsigned char>(b >> 8));
  }
  std::string b64;
  // Base64 turns each started group of 3 bytes into 4 characters, so 8 bytes take 12.
  b64.reserve((bytes.size() + 2) / 3 * 4);
  append_base64(b64, bytes.data(), bytes.size());
  // The one id is used in the canvas and tooltip element ids and in the script's lookups, which
  // ties this script to its own elements.
  const std::uint64_t id = next_chart_id();
  std::string o;
  o.reserve(b64.size() + 8192 + kDrawer.size());
  html::write_page_head(o, spec.title, id);
  o.append("<div style=\"position:relative;display:inline-block\"><canvas id=\"zkcv");
  text::append_uint(o, id);
  o.append("\" role=\"img\" aria-label=\"");
  // An untitled chart still gets an accessible label. The title is escaped for markup here and
  // separately as a script literal for TITLE, because the two contexts have different special
  // characters.
  if (spec.title.empty()) o.append("2D chart");
  else html::push_xml_escaped(o, spec.title);
  text::put_i(o, "\" width=\"", W);
  text::put_i(o, "\" height=\"", H);
  o.append("\" style=\"display:block;cursor:grab;touch-action:none\"></canvas><div id=\"zktip");
  text::append_uint(o, id);
  o.append("\" style=\"position:absolute;pointer-events:none;opacity:0;transition:opacity .12s;background:#0b0e18;"
           "color:#f1f5f9;font:12px -apple-system,Arial,sans-serif;border-radius:8px;padding:6px 10px;"
           "white-space:nowrap;box-shadow:0 4px 16px rgba(0,0,0,.4);z-index:10\"></div></div><script>(function(){");
  o.append("var cv=document.getElementById('zkcv");
  text::append_uint(o, id);
  o.append("'),tip=document.getElementById('zktip");
  text::append_uint(o, id);
  o.append("'),ctx=cv.getContext('2d');");
  // These names form the interface to kDrawer, which reads them directly. They are declared inside
  // the function opened above, so charts sharing a page do not overwrite each other's variables.
  text::put_i(o, "var pL=56,pT=36,pW=", pw);
  text::put_i(o, ",pH=", ph);
  text::put_i(o, ",W=", W);
  text::put_i(o, ",H=", H);
  text::put_f2(o, ",minX=", min_x);
  text::put_f2(o, ",maxX=", max_x);
  text::put_f2(o, ",rX=", rx);
  text::put_f2(o, ",minY=", min_y);
  text::put_f2(o, ",maxY=", max_y);
  text::put_f2(o, ",rY=", ry);
  o.append(",N=");
  text::append_uint(o, n);
  // The script joins the points into a line in input order when MODE is 1 and draws dots for every
  // other value.
  text::put_i(o, ",MODE=", spec.mode);
  o.append(spec.gridlines ? ",GL=1,COLOR='" : ",GL=0,COLOR='");
  // The mask drops anything above the low 24 bits, such as an alpha byte: 0xFF336699 becomes
  // 0x336699.
  text::append_hex_rgb(o, spec.color & 0xffffff);
  o.append("',XL=");
  quoted(o, spec.x_label);
  o.append(",YL=");
  quoted(o, spec.y_label);
  o.append(",TITLE=");
  quoted(o, spec.title);
  o.append(";var PTS=b64('");
  // The base64 alphabet has no quote or backslash, so the text needs no escaping inside the
  // literal.
  o.append(b64);
  o.append("');");
  // Has to come after PTS and the other variables, because its last statement draws at once.
  o.append(kDrawer);
  o.append("})();</script>");
  html::write_page_tail(o, id, "[]");
  return o;
}

}  // namespace korv::plot
