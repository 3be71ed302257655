// Reference lines computed in the browser from the marks: mean, median,
// least-squares trend, solid value lines, free lines and threshold
// crossings. The server writes only the settings.
#include <cmath>

#include "services/plot/edits/browser/browser_edits.hpp"
#include "services/plot/edits/browser/script_form.hpp"
#include "services/plot/edits/mark_script.hpp"
#include "platform/text/numtext.hpp"

namespace korv::methods {
namespace {

using browser::push_real;
using browser::push_text;

// Elements must be created in the SVG namespace, or the browser would add them without drawing
// them. These pieces are macros so that neighbouring literals join at compile time.
#define ZK_NS "var NS='http://www.w3.org/2000/svg';function el(t,a){var e=document.createElementNS(NS,t);for(var k in a)e.setAttribute(k,a[k]);return e;}"
// The y tick scale: [min, max] of the numeric zk-yt texts, null under two.
#define ZK_TICKS "function ticks(){return tickSpan()}"

// Mean and median differ in the statistic, dash and prefix only.
#define ZK_STAT_HEAD(G)                                                                                    \
  "(function(){var cfg=window." G ";if(!cfg)return;var svg=document.querySelector('svg');if(!svg)return;" \
  ZK_NS ZK_TICKS

// Marks without a number are left out here, whereas ZK_BARS counts them as 0. After this step vs
// holds at least one value, so the mean never divides by zero.
constexpr std::string_view kStatBody =
    "var ms=dataMarks('[data-idx][data-v],[data-idx][data-y]');if(!ms.length)return;"
    "var vs=[];ms.forEach(function(m){var v=zkv(m);if(!isNaN(v))vs.push(v);});if(!vs.length)return;";

// Uses the page's own value mapping LY when there is one, else a linear scale from the ticks, or
// from 0 to the largest value without ticks. With pT 36, pH 360 and ticks 0 to 100, a statistic of
// 25 lands at 396 - 0.25 * 360 = 306. On the linear scale, a line more than 2 pixels outside the
// plot is not drawn.
constexpr std::string_view kStatTail =
    "var t=ticks(),mn=t?t[0]:0,mx=t?t[1]:Math.max.apply(null,vs);if(!LY&&!(mx>mn))return;"
    "var y=LY?LY(s):pT+pH-(s-mn)/(mx-mn)*pH;if(!(y>=pT-2&&y<=pT+pH+2)&&!LY)return;"
    "svg.appendChild(el('line',{x1:LX0,y1:y,x2:LX1,y2:y,stroke:cfg.c,'stroke-width':1.5,'stroke-dasharray':DASH}));"
    "var tx=el('text',{x:LX1-4,y:y-5,'text-anchor':'end','font-size':10.5,fill:cfg.c});"
    "tx.textContent=PFX+s.toFixed(2);svg.appendChild(tx);})()";

// Joins the pieces into one function body, so their order matters: L, T, W and H copy the
// rectangle set just before them, and stat must leave its result in s for the tail. dash and pfx
// arrive as quoted script literals, and each placeholder must occur in kStatTail, because replace
// throws when find returns npos.
std::string stat_script(std::string_view head, std::string_view stat, std::string_view dash, std::string_view pfx) {
  std::string s(head);
  s.append(browser::kPlotRect).append(browser::kMarkValue).append("var L=pL,T=pT,W=pW,H=pH;");
  s.append(overlay::kLineReader).append(overlay::kWholeValues).append(kStatBody).append(stat);
  std::string tail(kStatTail);
  tail.replace(tail.find("DASH"), 4, dash);
  tail.replace(tail.find("PFX"), 3, pfx);
  return s.append(tail);
}

// A page drawn thinner than its data reads its whole values' statistic.
#define ZK_WHOLE(F) "var WH=whole(),s;if(WH)s=WH." F ";else{"

// Built once on first use and then shared by reference. ZK_WHOLE opens an else block, which the
// closing brace at the end of the statistic text has to match.
const std::string& mean_script() {
  static const std::string s =
      stat_script(ZK_STAT_HEAD("__zk_mean__"), ZK_WHOLE("mean") "s=0;vs.forEach(function(v){s+=v;});s/=vs.length;}",
                  "'6,4'", "'\\u03bc '");
  return s;
}

// An even count takes the mean of the two middle values: 1, 3, 5, 9 gives h = 2 and (3 + 5) / 2 =
// 4. The numeric comparator is needed because the default script sort compares as text and would
// put 10 before 9.
const std::string& median_script() {
  static const std::string s = stat_script(
      ZK_STAT_HEAD("__zk_median__"),
      ZK_WHOLE("median") "var o=vs.slice().sort(function(a,b){return a-b;}),h=o.length>>1;s=o.length%2?o[h]:(o[h-1]+o[h])/2;}",
      "'4,3'", "'Med '");
  return s;
}

// Bars in document order with their centres and values (non-number 0).
#define ZK_BARS                                                                                       \
  "var bs=[];svg.querySelectorAll('rect[data-idx][data-v],rect[data-idx][data-y]').forEach(function(r){" \
  "var v=zkv(r);bs.push({x:(parseFloat(r.getAttribute('x'))||0)+(parseFloat(r.getAttribute('width'))||0)/2," \
  "v:isNaN(v)?0:v,e:r});});"

// Fits the values against bar number 0 to n-1, not against pixels, and draws from the first bar's
// centre to the last one's. Values 2, 4, 9 give k = (3*22 - 3*15) / 6 = 3.5 and c = 1.5, so the
// line runs from 1.5 to 8.5. When the page carries whole-data results with q set, their end values
// replace the fitted ones.
const std::string& trend_script() {
  static const std::string s =
      std::string("(function(){var cfg=window.__zk_trendline__;if(!cfg)return;var svg=document.querySelector('svg');"
                  "if(!svg)return;" ZK_NS) +
      std::string(browser::kPlotRect) + std::string(browser::kMarkValue) +
      ZK_BARS
      ZK_VALUE_SCALE
      "var n=bs.length;if(n<2)return;var Y=barY(bs.map(function(b){return b.v}),pT,pH);if(!Y)return;"
      "var sx=0,sy=0,sxy=0,sxx=0;"
      "bs.forEach(function(b,i){sx+=i;sy+=b.v;sxy+=i*b.v;sxx+=i*i;});var d=n*sxx-sx*sx;if(d===0)d=1;"
      "var k=(n*sxy-sx*sy)/d,c=(sy-k*sx)/n,f0=c,f1=c+k*(n-1);" ZK_WHOLE_VALUES
      "var WH=whole();if(WH&&WH.q){f0=WH.f0;f1=WH.f1}"
      "svg.appendChild(el('line',{x1:bs[0].x,y1:Y(f0),x2:bs[n-1].x,y2:Y(f1),stroke:cfg.c,"
      "'stroke-width':cfg.w,'stroke-linecap':'round'}));})()";
  return s;
}

// The line goes in before the first bar so that the bars cover it, while the label is appended
// last and stays on top. The range test is written as a negation so that a NaN position is skipped
// too, along with values more than 2 pixels outside the plot.
const std::string& grid_at_script() {
  static const std::string s =
      std::string("(function(){var cfg=window.__zk_grid_at__;if(!cfg)return;var svg=document.querySelector('svg');"
                  "if(!svg)return;" ZK_NS) +
      std::string(browser::kPlotRect) + std::string(browser::kMarkValue) +
      ZK_BARS
      ZK_VALUE_SCALE
      "if(!bs.length)return;var Y=barY(bs.map(function(b){return b.v}),pT,pH);if(!Y)return;"
      "var c=cfg.c||'#64748b',first=svg.querySelector('rect[data-idx]');"
      "cfg.vs.forEach(function(v,i){var y=Y(v);if(!(y>=pT-2&&y<=pT+pH+2))return;"
      "var l=el('line',{x1:pL,y1:y,x2:pL+pW,y2:y,stroke:c,'stroke-width':1,'stroke-opacity':0.75});"
      "if(first&&first.parentNode)first.parentNode.insertBefore(l,first);else svg.appendChild(l);"
      "var lb=cfg.ls[i];if(lb!=null){var t=el('text',{x:pL+pW-4,y:y-4,'text-anchor':'end','font-size':10,fill:c});"
      "t.textContent=lb;svg.appendChild(t);}});})()";
  return s;
}

// Compares neighbours in data-idx order, using bars when there are at least two and points
// otherwise. The strict test on the first value counts a touch once: with t = 10, the run 8, 10,
// 12 marks only the step from 8 to 10. Markers sit midway between the two marks, not at the
// interpolated crossing. The dashed level line comes last but is inserted before the marks, and it
// is left out when the scale has no height.
const std::string& crossings_script() {
  static const std::string s =
      std::string("(function(){var cfg=window.__zk_threshold_crossings__;if(!cfg)return;"
                  "var svg=document.querySelector('svg');if(!svg)return;" ZK_NS ZK_TICKS ZK_TICK_SPAN) +
      std::string(browser::kPlotRect) + std::string(browser::kMarkValue) +
      "function num(e,a){var v=parseFloat(e.getAttribute(a));return isNaN(v)?0:v;}"
      "function byIdx(a,b){return parseInt(a.getAttribute('data-idx'),10)-parseInt(b.getAttribute('data-idx'),10);}"
      "var ps=[],bars=Array.prototype.slice.call(svg.querySelectorAll('rect[data-idx][data-v],rect[data-idx][data-y]'));"
      "if(bars.length>=2){bars.sort(byIdx).forEach(function(r){var v=zkv(r);"
      "ps.push({v:isNaN(v)?0:v,x:num(r,'x')+num(r,'width')/2,y:num(r,'y')});});}"
      "else{var pts=Array.prototype.slice.call(svg.querySelectorAll('[data-idx][data-x][data-y]'));"
      "if(pts.length>=2)pts.sort(byIdx).forEach(function(m){var v=parseFloat(m.getAttribute('data-y'));"
      "ps.push({v:isNaN(v)?0:v,x:num(m,'cx'),y:num(m,'cy')});});}"
      "if(ps.length<2)return;var t=cfg.t;"
      "for(var i=1;i<ps.length;i++){var a=ps[i-1],b=ps[i],up=a.v<t&&b.v>=t,dn=a.v>t&&b.v<=t;if(!up&&!dn)continue;"
      "var c=up?cfg.up:cfg.dn,mx=(a.x+b.x)/2,my=(a.y+b.y)/2;"
      "svg.appendChild(el('circle',{cx:mx,cy:my,r:5,fill:c,stroke:'#fff','stroke-width':1.2}));"
      "var tx=el('text',{x:mx,y:my-9,'text-anchor':'middle','font-size':11,'font-weight':800,fill:c});"
      "tx.textContent=up?'\\u2191':'\\u2193';svg.appendChild(tx);}"
      "var tk=ticks(),lo,hi;if(tk){lo=tk[0];hi=tk[1];}else{lo=Infinity;hi=-Infinity;"
      "ps.forEach(function(p){if(p.v<lo)lo=p.v;if(p.v>hi)hi=p.v;});}if(!(hi>lo))return;"
      "var y=pT+pH-(t-lo)/(hi-lo)*pH,l=el('line',{x1:pL,y1:y,x2:pL+pW,y2:y,stroke:'#94a3b8','stroke-width':1,"
      "'stroke-dasharray':'3,3'}),f=svg.querySelector('[data-idx]');"
      "if(f&&f.parentNode)f.parentNode.insertBefore(l,f);else svg.appendChild(l);})()";
  return s;
}

// The free line reads its own rectangle: left and top fall back to 0, the
// size to the svg's own size.
#define ZK_TRACE_HEAD                                                                                 \
  "(function(){var svg=document.querySelector('svg');if(!svg)return;" ZK_NS                           \
  "var zk=(svg.getAttribute('data-zk')||'').split(',').map(Number);var pL=zk[0]||0,pT=zk[1]||0,"      \
  "pW=zk[2]||parseFloat(svg.getAttribute('width'))||900,pH=zk[3]||parseFloat(svg.getAttribute('height'))||500;"

// Spreads the values evenly over the plot width, so three of them fall at 0, one half and the full
// width. It divides by n-1 and therefore relies on edit_trace to reject lists shorter than two. It
// expects vals, c, lw, da and ticks to be declared ahead of it.
constexpr std::string_view kPolyline =
    "var tk=ticks(),mn=tk?tk[0]:Math.min.apply(null,vals),mx=tk?tk[1]:Math.max.apply(null,vals);if(!(mx>mn))return;"
    "var n=vals.length,pts=vals.map(function(v,i){return (pL+i/(n-1)*pW)+','+(pT+pH-(v-mn)/(mx-mn)*pH);}).join(' ');"
    "var p=el('polyline',{points:pts,fill:'none',stroke:c,'stroke-width':lw,'stroke-linecap':'round',"
    "'stroke-linejoin':'round','pointer-events':'none'});if(da!=null)p.setAttribute('stroke-dasharray',da);"
    "svg.appendChild(p);})()";

// Coordinates are fractions of the plot with y counted upwards, so 0 is the bottom edge and 1 the
// top. With pT 36 and pH 360, a y1 of 0.25 lands at 36 + 0.75 * 360 = 306.
constexpr std::string_view kSegment =
    "var l=el('line',{x1:pL+x1*pW,y1:pT+(1-y1)*pH,x2:pL+x2*pW,y2:pT+(1-y2)*pH,stroke:c,'stroke-width':lw,"
    "'stroke-linecap':'round','pointer-events':'none'});if(da!=null)l.setAttribute('stroke-dasharray',da);"
    "svg.appendChild(l);})()";

// Guards each number before it is written into a script, since push_real leaves that check to its
// caller.
bool finite(double v) { return std::isfinite(v); }

}  // namespace

// The setting precedes the script in the same element because the script reads it as soon as it
// runs, and would stop without it.
std::string edit_mean(std::string page, const Arg* a) {
  std::string s = "window.__zk_mean__={c:";
  push_text(s, a[0].present ? a[0].text : "#ef4444");
  s.append("};").append(mean_script());
  return browser::body_script(std::move(page), s);
}

std::string edit_median(std::string page, const Arg* a) {
  std::string s = "window.__zk_median__={c:";
  push_text(s, a[0].present ? a[0].text : "#6366f1");
  s.append("};").append(median_script());
  return browser::body_script(std::move(page), s);
}

// A width that is not finite returns the page unchanged rather than writing a broken setting.
std::string edit_trendline(std::string page, const Arg* a) {
  if (!finite(a[1].num)) return page;
  std::string s = "window.__zk_trendline__={\"c\":";
  push_text(s, a[0].text);
  s.append(",\"w\":");
  push_real(s, a[1].num);
  s.append("};").append(trend_script());
  return browser::body_script(std::move(page), s);
}

// The browser side takes lists of values and labels matched by index; a single pair is written
// here. An empty colour counts as false in the script, which then uses #64748b.
std::string edit_grid_at(std::string page, const Arg* a) {
  if (!finite(a[0].num)) return page;
  std::string s = "window.__zk_grid_at__={vs:[";
  push_real(s, a[0].num);
  s.append("],c:");
  push_text(s, a[1].text);
  s.append(",ls:[");
  // The script skips the label only for null, so an absent argument must be written as null and
  // not as an empty text.
  if (a[2].present) push_text(s, a[2].text);
  else s.append("null");
  s.append("]};").append(grid_at_script());
  return browser::body_script(std::move(page), s);
}

// Only the threshold is checked, because the two colours go through push_text as quoted strings.
std::string edit_threshold_crossings(std::string page, const Arg* a) {
  if (!finite(a[0].num)) return page;
  std::string s = "window.__zk_threshold_crossings__={\"t\":";
  push_real(s, a[0].num);
  s.append(",\"up\":");
  push_text(s, a[1].text);
  s.append(",\"dn\":");
  push_text(s, a[2].text);
  s.append("};").append(crossings_script());
  return browser::body_script(std::move(page), s);
}

// trace(x1, y1, x2, y2, color, dash, width, vertical, values)
std::string edit_trace(std::string page, const Arg* a) {
  const Arg& values = a[8];
  const bool poly = values.present;
  // A single value cannot form a line and would make the polyline divide by n-1 = 0.
  if (poly && values.nums.size() < 2) return page;
  const double width = a[6].present ? a[6].num : 2.0;
  if (!finite(width)) return page;
  // Only the numbers of the chosen form are checked: with a value list the four coordinates are
  // ignored, and without one all four must be finite, even x2 of a vertical line.
  if (poly) {
    for (double v : values.nums)
      if (!finite(v)) return page;
  } else {
    for (int i = 0; i < 4; ++i)
      if (!finite(a[i].num)) return page;
  }
  // The settings become local variables inside the opened function instead of a window entry, so
  // several traces on one page cannot overwrite each other. kPolyline or kSegment closes the
  // function.
  std::string s = ZK_TRACE_HEAD;
  s.append("var c=");
  push_text(s, a[4].present ? a[4].text : "#ef4444");
  s.append(";var lw=");
  push_real(s, width);
  s.append(";var da=");
  const std::string_view dash = a[5].present ? a[5].text : "";
  // Any other dash name yields null, for which the script sets no dash attribute and draws a solid
  // line.
  s.append(dash == "dashed" ? "\"6,4\"" : dash == "dotted" ? "\"2,4\"" : "null");
  s += ';';
  if (poly) {
    // Tick reading is added for value lists only; a segment is placed by fractions and needs no
    // value scale.
    s.append(ZK_TICKS ZK_TICK_SPAN "var vals=[");
    for (std::size_t i = 0; i < values.nums.size(); ++i) {
      if (i) s += ',';
      push_real(s, values.nums[i]);
    }
    s.append("];").append(kPolyline);
  } else {
    const bool vertical = a[7].present && a[7].flag;
    // A vertical line reuses x1 at both ends, whatever x2 was given.
    const double x1 = a[0].num, y1 = a[1].num, y2 = a[3].num, x2 = vertical ? x1 : a[2].num;
    s.append("var x1=");
    text::append_fixed(s, x1, 4);
    s.append(",y1=");
    text::append_fixed(s, y1, 4);
    s.append(",x2=");
    text::append_fixed(s, x2, 4);
    s.append(",y2=");
    text::append_fixed(s, y2, 4);
    s.append(";").append(kSegment);
  }
  return browser::body_script(std::move(page), s);
}

}  // namespace korv::methods
