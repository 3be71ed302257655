/*
 * Turns two coordinate lists into an HTML page whose script paints them on one canvas.
 * render_canvas_points finds the axis ranges, maps the points to whole pixels, and packs pixels
 * and tooltip texts in the same loop, so that one index serves both in the script. It then joins
 * the string pieces below into the body of one JavaScript function. Some pieces open a block that
 * a later piece closes, so their order is fixed. The two gap pieces go in when the loop met a
 * missing point of a line.
 */
#include "services/plot/canvas_points/canvas_points.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "platform/text/numtext.hpp"
#include "platform/text/escape.hpp"
#include "services/plot/html/hover/page.hpp"
#include "services/plot/html/tick_script.hpp"
#include "services/plot/statistical/common/frame.hpp"
#include "services/plot/statistical/common/missing.hpp"
#include "services/plot/statistical/common/reserve.hpp"

namespace korv::plot {
namespace {

using text::append_int;
using text::append_two_decimals;
using text::put_f2;
using text::put_i;

// Truncates toward zero and saturates at both ends: 411.9 gives 411 and 40000 gives 32767. Casting
// a NaN or an out-of-range double to an integer is undefined behaviour, and a NaN fails both
// comparisons, so it needs its own test before the cast.
std::int16_t to_i16(double v) noexcept {
  if (std::isnan(v)) return 0;
  if (v <= -32768.0) return -32768;
  if (v >= 32767.0) return 32767;
  return static_cast<std::int16_t>(v);
}

// Everything after the declarations: decoding, view state, drawing, events.
// Pages whose line has gaps take the gap-aware pieces: a pair of -1 marks a
// missing point, where the line lifts and which no tooltip finds.
constexpr std::string_view kDrawerHead =
    "function b64(s){var b=atob(s),n=b.length>>1,a=new Int16Array(n);for(var k=0;k<n;k++){"
    "a[k]=(b.charCodeAt(2*k)|(b.charCodeAt(2*k+1)<<8))<<16>>16;}return a;}"
    "var scale=1,offX=0,offY=0,maxScale=200,dragging=false,lastX=0,lastY=0,tDist=0,tLastTap=0,tMoved=false;"
    "function fmt(v){if(Math.abs(v)>=1000)return Math.round(v).toLocaleString();return String(Math.round(v*100)/100);}"
    // a tick of a view zoomed below whole steps keeps the decimals that tell it apart
    "function tkText(v,st){if(Math.abs(v)>=1000&&st>0&&st<1){var d=Math.min(Math.ceil(-Math.log10(st)),6);"
    "return v.toLocaleString(undefined,{minimumFractionDigits:d,maximumFractionDigits:d});}return fmt(v);}"
    "function visRange(){var lx0=Math.max(0,-offX/scale),lx1=Math.min(pW,(pW-offX)/scale),"
    "ly0=Math.max(0,-offY/scale),ly1=Math.min(pH,(pH-offY)/scale);"
    "return[minX+lx0/pW*rX,minX+lx1/pW*rX,maxY-ly1/pH*rY,maxY-ly0/pH*rY];}"
    "function draw(){ctx.setTransform(1,0,0,1,0,0);ctx.clearRect(0,0,W,H);ctx.fillStyle='#ffffff';"
    "ctx.fillRect(0,0,W,H);"
    "if(TITLE){ctx.font='700 15px -apple-system,Arial,sans-serif';ctx.fillStyle='#1a202c';"
    "ctx.textAlign='center';ctx.fillText(TITLE,W/2,22);}"
    "var r=visRange(),i,f;ctx.strokeStyle='#e2e8f0';ctx.fillStyle='#6b7280';ctx.font='9px Arial,sans-serif';"
    "ctx.lineWidth=1;ctx.textAlign='center';"
    "for(i=0;i<=5;i++){f=i/5;var dx=r[0]+f*(r[1]-r[0]);var sx=pL+offX+(dx-minX)/rX*pW*scale;"
    "if(sx<pL-1||sx>pL+pW+1)continue;if(GL){ctx.beginPath();ctx.moveTo(sx,pT);ctx.lineTo(sx,pT+pH);ctx.stroke();}"
    "tkPut(dx,(r[1]-r[0])/5,tkText(dx,(r[1]-r[0])/5),sx,pT+pH+14,0);}"
    "ctx.textAlign='right';"
    "for(i=0;i<=5;i++){f=i/5;var dy=r[2]+f*(r[3]-r[2]);var sy=pT+offY+(pH-(dy-minY)/rY*pH)*scale;"
    "if(sy<pT-1||sy>pT+pH+1)continue;if(GL){ctx.beginPath();ctx.moveTo(pL,sy);ctx.lineTo(pL+pW,sy);ctx.stroke();}"
    "tkPut(dy,(r[3]-r[2])/5,tkText(dy,(r[3]-r[2])/5),pL-6,sy+3,1);}"
    "ctx.strokeStyle='#64748b';ctx.beginPath();ctx.moveTo(pL,pT);ctx.lineTo(pL,pT+pH);ctx.lineTo(pL+pW,pT+pH);"
    "ctx.stroke();ctx.fillStyle='#374151';ctx.textAlign='center';"
    "if(XL)ctx.fillText(XL,pL+pW/2,H-6);"
    "if(YL){ctx.save();ctx.translate(14,pT+pH/2);ctx.rotate(-Math.PI/2);ctx.fillText(YL,0,0);ctx.restore();}"
    "ctx.save();ctx.beginPath();ctx.rect(pL,pT,pW,pH);ctx.clip();ctx.translate(pL+offX,pT+offY);"
    "ctx.scale(scale,scale);"
    "if(MODE===1){ctx.beginPath();";
// A stroke through every point costs seconds at 100,000 points, and a pixel
// column shows no more than its first, lowest, highest and last point: each
// run of points that falls in one screen column of the current view is
// drawn through those four, in input order. Points beside the view share
// the columns just outside it, so the line still enters and leaves it where
// it should.
constexpr std::string_view kColumnRuns =
    "var pen=0,cc=NaN,f=-1,lo=0,hi=0,la=0,pt=function(k){var x=PTS[2*k],y=PTS[2*k+1];"
    "if(pen)ctx.lineTo(x,y);else{ctx.moveTo(x,y);pen=1;}},run=function(){if(f<0)return;"
    "var a=lo<hi?lo:hi,b=lo<hi?hi:lo;pt(f);if(a!==f)pt(a);if(b!==a)pt(b);if(la!==b)pt(la);f=-1;};"
    "for(i=0;i<N;i++){";
// Draws the run collected so far, then lifts the pen so that the next point moves instead of
// drawing a line. NaN equals no column, so the point after the gap starts a new run even in the
// column where the last run ended. The sign test is enough because the packed pixels of real
// points are clamped to 0 or more.
constexpr std::string_view kColumnGap = "if(PTS[2*i]<0){run();pen=0;cc=NaN;continue;}";
// Column c follows the current zoom and pan and is held to -1..pW. A change of column draws the
// finished run and starts one at point i. If points 10 to 14 share a column with y 5, 1, 9, 3, 4,
// then f=10, lo=11, hi=12 and la=14, so point 13 is left out. The run() after the loop draws the
// last column, which no change of column would flush.
constexpr std::string_view kColumnStep =
    "var c=Math.floor(PTS[2*i]*scale+offX);c=c<-1?-1:c>pW?pW:c;if(c!==cc){run();cc=c;f=lo=hi=la=i;continue;}"
    "var y=PTS[2*i+1];la=i;if(y<PTS[2*lo+1])lo=i;if(y>PTS[2*hi+1])hi=i;}run();";
// Strokes the path that kDrawerHead began and closes its MODE block. The context is still scaled
// here, so widths are divided by scale: at zoom 2 a line width of 0.8 shows as 1.6 pixels. The
// floor of 0.6 takes over near zoom 2.7, and from there the line thickens with the zoom. VS puts
// the y texts at 0 and the x texts at 1, the list numbers showTip passes to pv.
constexpr std::string_view kDrawerMid =
    "ctx.strokeStyle=COLOR;ctx.lineWidth=Math.max(0.6,1.6/scale);ctx.stroke();}"
    "else{ctx.fillStyle=COLOR;var rr=Math.max(0.8,2.2/scale);for(i=0;i<N;i++){ctx.beginPath();"
    "ctx.arc(PTS[2*i],PTS[2*i+1],rr,0,6.2832);ctx.fill();}}"
    "ctx.restore();ctx.setTransform(1,0,0,1,0,0);}"
    "var VS=[VY,VX],VA=[];";
// Undoes pan and zoom on the mouse position so that it can be compared with the stored pixels, and
// scans the points in turn. It returns -1 when nothing is found, which showTip takes as a reason
// to hide the tooltip. The loop stays open here, and kDrawerTail supplies its body and end.
constexpr std::string_view kDrawerNearest =
    "function nearest(mx,my){if(N===0)return -1;var lx=(mx-pL-offX)/scale,ly=(my-pT-offY)/scale,best=1e18,bi=-1;"
    "for(var i=0;i<N;i++){";
// Without this skip a pointer near the top left corner could find the gap mark at (-1,-1) and show
// a tooltip with an empty text.
constexpr std::string_view kGapSkip = "if(PTS[2*i]<0)continue;";
// zoomAt keeps the point under the pointer in place: 100 pixels into an unzoomed plot, a factor of
// 1.18 gives offX = 100 - 118 = -18, and 100 * 1.18 - 18 is 100 again. Wheel and touch listeners
// are registered with passive:false because preventDefault has no effect in a passive one. tMoved
// keeps a drag from counting as a tap, and two taps within 320 ms reset the view. The first draw()
// comes last, once the variables it reads have been assigned.
constexpr std::string_view kDrawerTail =
    "var ex=PTS[2*i]-lx,ey=PTS[2*i+1]-ly,d=ex*ex+ey*ey;if(d<best){best=d;bi=i;}}return bi;}"
    "function hideTip(){tip.style.opacity='0';}"
    "function showTip(mx,my){if(mx<pL||mx>pL+pW||my<pT||my>pT+pH){hideTip();return;}var bi=nearest(mx,my);"
    "if(bi<0){hideTip();return;}"
    "tip.innerHTML='<b>'+(VX===null?String(bi):pv(1,bi))+'</b>, '+pv(0,bi);"
    "tip.style.left=(mx+12)+'px';tip.style.top=(my-8)+'px';"
    "tip.style.opacity='1';}"
    "function zoomAt(mx,my,f){var lx=(mx-pL-offX)/scale,ly=(my-pT-offY)/scale;"
    "scale=Math.min(maxScale,Math.max(1,scale*f));offX=mx-pL-lx*scale;offY=my-pT-ly*scale;draw();}"
    "function pos(e){var b=cv.getBoundingClientRect();return[e.clientX-b.left,e.clientY-b.top];}"
    "function reset(){scale=1;offX=0;offY=0;draw();}"
    "cv.addEventListener('wheel',function(e){e.preventDefault();var "
    "p=pos(e);zoomAt(p[0],p[1],e.deltaY<0?1.18:1/1.18);},"
    "{passive:false});"
    "cv.addEventListener('mousedown',function(e){dragging=true;lastX=e.clientX;lastY=e.clientY;cv.style.cursor='"
    "grabbing';});"
    "window.addEventListener('mouseup',function(){dragging=false;cv.style.cursor='grab';});"
    "cv.addEventListener('mousemove',function(e){if(dragging){offX+=e.clientX-lastX;offY+=e.clientY-lastY;"
    "lastX=e.clientX;lastY=e.clientY;draw();hideTip();}else{var p=pos(e);showTip(p[0],p[1]);}});"
    "cv.addEventListener('mouseleave',hideTip);"
    "cv.addEventListener('dblclick',reset);"
    "function tdist(t){var ex=t[0].clientX-t[1].clientX,ey=t[0].clientY-t[1].clientY;return Math.sqrt(ex*ex+ey*ey);}"
    "cv.addEventListener('touchstart',function(e){e.preventDefault();tMoved=false;if(e.touches.length===1){"
    "dragging=true;lastX=e.touches[0].clientX;lastY=e.touches[0].clientY;}else if(e.touches.length===2){"
    "dragging=false;tDist=tdist(e.touches);}},{passive:false});"
    "cv.addEventListener('touchmove',function(e){e.preventDefault();tMoved=true;if(e.touches.length===1&&dragging){"
    "var t=e.touches[0];offX+=t.clientX-lastX;offY+=t.clientY-lastY;lastX=t.clientX;lastY=t.clientY;draw();hideTip();}"
    "else if(e.touches.length===2){var nd=tdist(e.touches);if(tDist>0){var b=cv.getBoundingClientRect();"
    "zoomAt((e.touches[0].clientX+e.touches[1].clientX)/2-b.left,(e.touches[0].clientY+e.touches[1].clientY)/2-b.top,"
    "nd/tDist);}tDist=nd;}},{passive:false});"
    "cv.addEventListener('touchend',function(e){dragging=false;tDist=0;if(!tMoved&&e.changedTouches.length===1){"
    "var now=Date.now();if(now-tLastTap<320){e.preventDefault();tLastTap=0;reset();return;}tLastTap=now;"
    "var p=pos(e.changedTouches[0]);showTip(p[0],p[1]);setTimeout(hideTip,2200);}});"
    "draw();";

// The width is measured with the font currently set on ctx, so the caller must set the font first.
// A right-aligned label has x pixels of room to the left edge, a centred one twice the distance to
// the nearer edge. The fine form also needs a step above a millionth of the value. Values below
// 1000 are not compacted, only shifted to fit.
constexpr std::string_view kCanvasTick =
    "function tkPut(v,st,s,x,y,right){if(st>0&&st<0.01&&st>Math.abs(v)*1e-6)s=tickFine(v,st);"
    "var w=ctx.measureText(s).width,room=right?x:2*Math.min(x,W-x),a=Math.abs(v);"
    "if((w+1>room||a>=1e9)&&a>=1000){s=tickCompact(v);w=ctx.measureText(s).width;}"
    "x=right?Math.max(x,w+1):Math.min(Math.max(x,w/2+1),W-w/2-1);ctx.fillText(s,x,y);}";

// The absolute position is relative to the wrapper div around the canvas, which is why showTip can
// use canvas coordinates. With pointer-events off, the tooltip does not take mouse events from the
// canvas beneath it.
constexpr std::string_view kTipStyle =
    "position:absolute;pointer-events:none;opacity:0;transition:opacity .12s;background:#0b0e18;color:#f1f5f9;"
    "font:12px -apple-system,Arial,sans-serif;border-radius:8px;padding:6px 10px;white-space:nowrap;"
    "box-shadow:0 4px 16px rgba(0,0,0,.4);z-index:10";

}  // namespace

// The caller passes first because an empty list does not prove it: a leading gap adds an empty
// text and no comma, so the next point must still write one to keep its index.
void append_card_text(std::string& list, bool first, double v) {
  if (!first) list.push_back(',');
  text::append_value(list, v);
}

// The error allowed is measured against the span, not the value, because the scripts divide
// differences by the span. With a span of 1, 0.25 survives rounding to two decimals unchanged and
// takes the short form. With a span of 0.1, 0.123 would be off by 0.003, far above the limit of
// 1e-10, and is written in full.
void put_range_number(std::string& out, std::string_view lit, double v, double span) {
  const double a = std::fabs(v);
  // (|v| past 1.8e17 saturates the two-decimal writer; an infinity is the
  // empty list's fold start, and a span of 0 the floor of equal values,
  // which the scripts read as they always did)
  if (!std::isfinite(v) || span == 0.0 ||
      (a < 1e17 && std::fabs(std::floor(a * 100.0 + 0.5) / 100.0 - a) <= 1e-9 * std::fabs(span))) {
    put_f2(out, lit, v);
    return;
  }
  out.append(lit);
  text::append_debug_float(out, v);
}

void append_canvas_tick_script(std::string& out) {
  out.append(html::kTickJs).append(html::kTickFineJs).append(kCanvasTick);
}

// Works byte by byte, so multi-byte UTF-8 passes through unchanged. The script reads the escapes
// back as the original characters: <b> is written as \x3Cb\x3E and painted as <b>.
void push_js_escaped(std::string& out, std::string_view s) {
  for (char c : s) {
    switch (c) {
      case '\\': out.append("\\\\"); break;
      case '\'': out.append("\\'"); break;
      case '\n': out.append("\\n"); break;
      case '\r': out.append("\\r"); break;
      case '<': out.append("\\x3C"); break;
      case '>': out.append("\\x3E"); break;
      case '&': out.append("\\x26"); break;
      default: out.push_back(c);
    }
  }
}

// Three bytes make a 24-bit number that is cut into four 6-bit indexes into A. The top index needs
// no mask, since nothing lies above bit 23. The bytes 9C 01 29 01 give "nAEp" for the first three
// and "AQ==" for the one left over. Empty input appends nothing.
void append_base64(std::string& out, std::span<const unsigned char> b) {
  static constexpr char A[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  const std::size_t n = b.size();
  std::size_t i = 0;
  for (; i + 3 <= n; i += 3) {
    const unsigned v = (unsigned(b[i]) << 16) | (unsigned(b[i + 1]) << 8) | unsigned(b[i + 2]);
    const char q[4] = {A[v >> 18], A[(v >> 12) & 63], A[(v >> 6) & 63], A[v & 63]};
    out.append(q, 4);
  }
  if (n - i == 1) {
    const unsigned v = unsigned(b[i]) << 16;
    const char q[4] = {A[v >> 18], A[(v >> 12) & 63], '=', '='};
    out.append(q, 4);
  } else if (n - i == 2) {
    const unsigned v = (unsigned(b[i]) << 16) | (unsigned(b[i + 1]) << 8);
    const char q[4] = {A[v >> 18], A[(v >> 12) & 63], A[(v >> 6) & 63], '='};
    out.append(q, 4);
  }
}

std::string render_canvas_points(const CanvasPointsSpec& spec, std::span<const double> xs,
                                  std::span<const double> ys) {
  constexpr double inf = std::numeric_limits<double>::infinity();
  // Dots need both coordinates; a line keeps its x axis over every position.
  const bool dots = spec.mode != 1;
  // For dots, a coordinate whose partner is missing must not widen its axis, because that point is
  // not drawn.
  auto gone = [&](std::span<const double> other, std::size_t i) {
    return dots && i < other.size() && is_missing(other[i]);
  };
  // The folds start at opposite infinities so that the first present value replaces both ends.
  double minX = inf, maxX = -inf, minY = inf, maxY = -inf;
  for (std::size_t i = 0; i < xs.size(); ++i)
    if (is_present(xs[i]) && !gone(ys, i)) {
      minX = std::min(minX, xs[i]);
      maxX = std::max(maxX, xs[i]);
    }
  for (std::size_t i = 0; i < ys.size(); ++i)
    if (is_present(ys[i]) && !gone(xs, i)) {
      minY = std::min(minY, ys[i]);
      maxY = std::max(maxY, ys[i]);
    }
  // Written "maxX - minX > 1e-9" so that an empty list (inf - inf = NaN) and
  // a degenerate one both take the floor.
  const double rX = maxX - minX > 1e-9 ? maxX - minX : 1e-9;
  const double rY = maxY - minY > 1e-9 ? maxY - minY : 1e-9;
  const std::int32_t pL = 56, pT = 36;
  // The margins are the left 56 plus 20 on the right, and the top 36 plus 48 below, so 900 by 480
  // leaves a plot of 824 by 396. The floor of 10 keeps the plot size positive for tiny or negative
  // sizes.
  const std::int32_t pW = std::max(add32(spec.width, -76), 10);
  const std::int32_t pH = std::max(add32(spec.height, -84), 10);
  const std::size_t n = std::min(xs.size(), ys.size());

  std::vector<unsigned char> bytes;
  bytes.reserve(capped_reserve(0, 4, n));
  // The cards' texts, comma-separated and paired with the packed points (a
  // gap's text is empty).
  const bool x_texts = !spec.index_x;
  std::string vy, vx;
  vy.reserve(capped_reserve(0, 12, n));
  if (x_texts) vx.reserve(capped_reserve(0, 12, n));
  // Pixels per data unit. The floors on rX and rY keep both divisions away from zero.
  const double fx = pW / rX, fy = pH / rY;
  bool gaps = false;
  std::size_t drawn = 0;
  for (std::size_t i = 0; i < n; ++i) {
    // Bytes, texts and the count drawn must advance together: a kept point or a gap adds four
    // bytes and one list entry, a skipped dot adds nothing.
    if (is_missing(xs[i]) || is_missing(ys[i])) {
      if (dots) continue;  // a missing dot is left out
      gaps = true;         // a missing point of the line is a gap
      // Four 0xff bytes decode to -1 in both 16-bit halves.
      for (int k = 0; k < 4; ++k) bytes.push_back(0xff);
      // A gap between two points leaves two commas in a row, which split turns into an empty
      // entry, so later texts keep their index.
      if (drawn) {
        vy.push_back(',');
        if (x_texts) vx.push_back(',');
      }
      ++drawn;
      continue;
    }
    append_card_text(vy, drawn == 0, ys[i]);
    if (x_texts) append_card_text(vx, drawn == 0, xs[i]);
    ++drawn;
    double px = (xs[i] - minX) * fx;
    // Canvas y grows downward, so the largest value lands at 0. With y from 0 to 10 on 396 pixels,
    // 2.5 gives 396 - 99 = 297.
    double py = pH - (ys[i] - minY) * fy;
    // The upper limit is the last pixel inside the plot: the largest x of an 824 wide plot is
    // stored as 823.
    px = std::clamp(px, 0.0, static_cast<double>(pW - 1));  // NaN passes through, then 0
    py = std::clamp(py, 0.0, static_cast<double>(pH - 1));
    const auto qx = static_cast<std::uint16_t>(to_i16(px));
    const auto qy = static_cast<std::uint16_t>(to_i16(py));
    // Low byte first, as b64 in the script puts the pairs back together. The pixel pair 412, 297
    // becomes 9C 01 29 01.
    bytes.push_back(static_cast<unsigned char>(qx & 0xff));
    bytes.push_back(static_cast<unsigned char>(qx >> 8));
    bytes.push_back(static_cast<unsigned char>(qy & 0xff));
    bytes.push_back(static_cast<unsigned char>(qy >> 8));
  }
  const std::size_t nb = bytes.size();

  const std::uint64_t id = next_chart_id();
  // Counts the gap pieces even when they are left out, which at worst reserves a little too much.
  const std::size_t drawer_size =
      html::kTickJs.size() + html::kTickFineJs.size() + kCanvasTick.size() + kDrawerHead.size() + kColumnRuns.size() + kColumnGap.size() + kColumnStep.size() + kDrawerMid.size() +
      CARD_TEXTS_SPLIT.size() + kDrawerNearest.size() + kGapSkip.size() + kDrawerTail.size();
  // The head, the canvas with its texts escaped, the points in base64 and
  // the tail: all of it reserved, so that the page never moves.
  const std::size_t texts = spec.title.size() + spec.x_label.size() + spec.y_label.size();
  const std::size_t body =
      capped_reserve(8192 + drawer_size + 12 * texts + vy.size() + vx.size(), 1, (nb + 2) / 3 * 4);
  std::string o = html::chart_page_buffer(spec.title, id, html::page_frame_size(spec.title) + body + html::page_tail_size(2));
  o.append("<div style=\"position:relative;display:inline-block\">");
  // The same id goes into the canvas, the tooltip and the script's lookups, and these must agree
  // for the script to find its elements.
  put_i(o, "<canvas id=\"zkcv", static_cast<std::int64_t>(id));
  o.append("\" role=\"img\" aria-label=\"");
  if (spec.title.empty()) o.append("2D chart");
  else text::push_xml_escaped(o, spec.title);
  put_i(o, "\" width=\"", spec.width);
  put_i(o, "\" height=\"", spec.height);
  o.append("\" style=\"display:block;cursor:grab;touch-action:none\"></canvas>");
  put_i(o, "<div id=\"zktip", static_cast<std::int64_t>(id));
  o.append("\" style=\"");
  o.append(kTipStyle);
  o.append("\"></div></div><script>(function(){");
  put_i(o, "var cv=document.getElementById('zkcv", static_cast<std::int64_t>(id));
  put_i(o, "'),tip=document.getElementById('zktip", static_cast<std::int64_t>(id));
  o.append("'),ctx=cv.getContext('2d');");
  put_i(o, "var pL=", pL);
  put_i(o, ",pT=", pT);
  put_i(o, ",pW=", pW);
  put_i(o, ",pH=", pH);
  put_i(o, ",W=", spec.width);
  put_i(o, ",H=", spec.height);
  put_range_number(o, ",minX=", minX, rX);
  put_range_number(o, ",maxX=", maxX, rX);
  put_range_number(o, ",rX=", rX, maxX - minX > 1e-9 ? rX : 0.0);
  put_range_number(o, ",minY=", minY, rY);
  put_range_number(o, ",maxY=", maxY, rY);
  put_range_number(o, ",rY=", rY, maxY - minY > 1e-9 ? rY : 0.0);
  put_i(o, ",N=", static_cast<std::int64_t>(std::min<std::size_t>(drawn, INT64_MAX)));
  put_i(o, ",MODE=", spec.mode);
  o.append(spec.gridlines ? ",GL=1" : ",GL=0");
  o.append(",COLOR='");
  text::append_hex_rgb(o, spec.color);
  o.append("',XL='");
  push_js_escaped(o, spec.x_label);
  o.append("',YL='");
  push_js_escaped(o, spec.y_label);
  o.append("',TITLE='");
  push_js_escaped(o, spec.title);
  // b64 is called before its text appears. This works because function declarations are hoisted to
  // the top of the enclosing function.
  o.append("';var PTS=b64('");
  append_base64(o, std::span<const unsigned char>(bytes.data(), nb));
  // With index_x the x list is null, and showTip then shows the point's index instead of calling
  // pv for it.
  o.append("'),VY='").append(vy).append(x_texts ? "',VX='" : "',VX=null");
  if (x_texts) o.append(vx).append("'");
  o.append(";");
  append_canvas_tick_script(o);
  o.append(kDrawerHead);
  o.append(kColumnRuns);
  if (gaps) o.append(kColumnGap);
  o.append(kColumnStep);
  o.append(kDrawerMid);
  o.append(CARD_TEXTS_SPLIT);
  o.append(kDrawerNearest);
  if (gaps) o.append(kGapSkip);
  o.append(kDrawerTail);
  o.append("})();</script>");
  html::write_page_tail(o, id, "[]");
  return o;
}

}  // namespace korv::plot
