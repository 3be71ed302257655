// Trend overlays drawn in the browser on their own value scale, and the
// logarithmic re-plot of the bars.
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <span>
#include <string>
#include <vector>

#include "services/plot/edits/mark_edits.hpp"
#include "services/plot/edits/mark_script.hpp"
#include "services/plot/edits/marks.hpp"
#include "services/plot/edits/page_primitives.hpp"
#include "platform/diag.hpp"
#include "platform/text/numtext.hpp"
#include "services/plot/edits/overlays.hpp"
#include "services/plot/html/hover/transform.hpp"
#include "services/plot/html/tick_script.hpp"
#include "services/plot/statistical/common/negative_sizes.hpp"
#include "services/registry/build_facts.hpp"

namespace korv::methods {
namespace {

using overlay::add_overlay;

constexpr std::string_view kPolyline =
    "function line(pts,a){a.points=pts.join(' ');a.fill='none';svg.appendChild(mk('polyline',a))}";

// With no positive value there is no scale to draw on, as for the sister
// overlays.
constexpr std::string_view kMovingAverage =
    "var b=byIdx(bars());if(b.length<2)b=lineMarks();if(b.length<2)return;var w=Math.max(1,g.w),v=b.map(val),"
    "M=maxOf(b);if(!LY&&!(M>0))return;"
    "var pts=[];for(var i=0;i<b.length;i++){var a=Math.max(0,i-w+1),s=0;for(var j=a;j<=i;j++)s+=v[j];"
    "pts.push(mid(b[i])+','+Yv(s/(i-a+1),M))}"
    "line(pts,{stroke:'#fff','stroke-width':'5.5','stroke-linecap':'round','stroke-linejoin':'round',"
    "opacity:'0.85'});line(pts,{stroke:g.c,'stroke-width':'2.2','stroke-linecap':'round','stroke-linejoin':'round',"
    "'stroke-dasharray':'0'})";

// On a thinned page the running total through each drawn bar is the whole's.
constexpr std::string_view kCumulative = ZK_WHOLE_VALUES
    "var b=byIdx(bars());if(!b.length)return;var tot=0,WH=whole(),R=WH&&WH.run&&WH.run.length===b.length?WH.run:null;"
    "b.forEach(function(e){tot+=val(e)});if(R)tot=WH.sum;if(!(tot>0))return;"
    "var r=0,pts=[],xy=[];b.forEach(function(e,k){r=R?R[k]:r+val(e);var x=mid(e),y=T+H-r/tot*H;pts.push(x+','+y);"
    "xy.push([x,y])});line(pts,{stroke:'#fff','stroke-width':'5','stroke-linecap':'round','stroke-linejoin':"
    "'round',opacity:'0.85'});line(pts,{stroke:g.c,'stroke-width':'2','stroke-linecap':'round','stroke-linejoin':"
    "'round'});xy.forEach(function(p){svg.appendChild(mk('circle',{cx:p[0],cy:p[1],r:'3.5',fill:'#fff'}));"
    "svg.appendChild(mk('circle',{cx:p[0],cy:p[1],r:'3',fill:g.c}))})";

constexpr std::string_view kTickText =
    "function tick(v){return Math.abs(v)>=1000?String(Math.round(v)):v.toFixed(2)}";

// A forecast past the axis widens it: bars of positive values from 0, and
// on a signed axis (a bar below 0) both ends, the bars, their ticks and the
// zero line moving with it. On a line it runs from the line's last point on
// the line's own scale. Points past the svg's edges widen the svg.
constexpr std::string_view kForecast =
    "var m=byIdx(bars()),ln=0;if(m.length<2){m=lineMarks();ln=1}if(m.length<2)return;"
    "var n=m.length,v=m.map(val),mx=(n-1)/2,my=0,i;"
    "for(i=0;i<n;i++)my+=v[i];my/=n;var sn=0,sd=0;for(i=0;i<n;i++){sn+=(i-mx)*(v[i]-my);sd+=(i-mx)*(i-mx)}"
    "var sl=sd>0?sn/sd:0,ic=my-sl*mx,WH=whole();if(WH&&WH.q){sl=WH.slope;ic=WH.f1-sl*(n-1)}"
    "var M=maxOf(m),S=ln?null:signedBarY(T,H);if(!ln&&!S&&!(M>0))return;"
    "var f=[],fm=-Infinity,fn=Infinity;"
    "for(var p=1;p<=g.n;p++){var fp=sl*(n-1+p)+ic;f.push(fp);if(fp>fm)fm=fp;if(fp<fn)fn=fp}var Y;"
    "if(ln)Y=LY;else if(S){var a=S(0),k=a-S(1),lo=(a-T-H)/k,hi=(a-T)/k,lo2=fn<lo?fn-(hi-fn)*0.08:lo,"
    "hi2=fm>hi?fm+(fm-lo)*0.08:hi;"
    "Y=function(x){return T+H-(x-lo2)/(hi2-lo2)*H};if(lo2<lo||hi2>hi){m.forEach(function(e,j){if(e.tagName!=='rect')return;"
    "var t=Y(Math.max(v[j],0)),b=Y(Math.min(v[j],0));e.setAttribute('y',t);e.setAttribute('height',b-t)});"
    "all('.zk-yt').forEach(function(t){var fr=(tickVal(t.textContent)-lo)/(hi-lo);if(isFinite(fr)){"
    "t.textContent=tick(lo2+fr*(hi2-lo2))}});"
    "all('.zk-zero').forEach(function(z){z.setAttribute('y1',Y(0));z.setAttribute('y2',Y(0))})}}"
    "else{if(fm>M){M=fm*1.08;m.forEach(function(e,k){var h=v[k]/M*H;e.setAttribute('height',h);"
    "e.setAttribute('y',T+H-h)});var tk=all('.zk-yt');tk.forEach(function(t,j){var fr=tk.length>1?"
    "j/(tk.length-1):0;t.setAttribute('y',T+H-fr*H+4);t.textContent=tick(fr*M)})}Y=function(x){return T+H-x/M*H}}"
    "var x0=mid(m[n-1]),st=x0-mid(m[n-2]),pts=[x0+','+Y(v[n-1])],xy=[];"
    "f.forEach(function(fp,k){var x=x0+(k+1)*st,y=Y(fp);pts.push(x+','+y);xy.push([x,y])});"
    "line(pts,{stroke:g.c,'stroke-width':'2','stroke-dasharray':'6,4','stroke-linecap':'round'});"
    "xy.forEach(function(p){svg.appendChild(mk('circle',{cx:p[0],cy:p[1],r:'3',fill:g.c,opacity:'0.7'}))});"
    "var x1=-Infinity,y0=Infinity,y1=-Infinity;xy.forEach(function(p){x1=Math.max(x1,p[0]+6);"
    "y0=Math.min(y0,p[1]-6);y1=Math.max(y1,p[1]+6)});"
    "var vb=(svg.getAttribute('viewBox')||'').split(' ').map(Number);"
    "function grow(a,r){var s=svg.getAttribute(a);if(s&&/^[0-9.]+$/.test(s))svg.setAttribute(a,+s*r)}"
    "if(vb.length===4&&vb[2]>0&&vb[3]>0&&ok(x1,y0,y1)){var r=Math.max(x1,vb[0]+vb[2]),t0=Math.min(y0,vb[1]),"
    "b1=Math.max(y1,vb[1]+vb[3]);if(r>vb[0]+vb[2]||t0<vb[1]||b1>vb[1]+vb[3]){grow('width',(r-vb[0])/vb[2]);"
    "grow('height',(b1-t0)/vb[3]);svg.setAttribute('viewBox',[vb[0],t0,r-vb[0],b1-t0].join(' '))}}";

// The axis scale comes from two reference points per axis: the first and
// the last, or the first and the second when those share the coordinate.
// On a thinned page of points, the line is fitted to the whole's pairs (the
// sample keeps each axis's ends, so it spans the whole's x).
constexpr std::string_view kScatterRegression = ZK_WHOLE_PAIRS
    "var p=all('circle[data-idx][data-x][data-y]');if(p.length<2)return;var n=p.length,"
    "X=p.map(function(e){return num(e,'data-x')}),Y=p.map(function(e){return num(e,'data-y')}),"
    "PX=p.map(function(e){return num(e,'cx')}),PY=p.map(function(e){return num(e,'cy')}),mx=0,my=0,i;"
    "for(i=0;i<n;i++){mx+=X[i];my+=Y[i]}mx/=n;my/=n;var sn=0,sd=0;for(i=0;i<n;i++){sn+=(X[i]-mx)*(Y[i]-my);"
    "sd+=(X[i]-mx)*(X[i]-mx)}var P=pairs();if(P){sn=P.sxy;sd=P.sxx;mx=P.mx;my=P.my}var sl=sd>0?sn/sd:0,ic=my-sl*mx;"
    "function ax(D,P){var k=D[n-1]===D[0]?1:n-1,d=D[k]-D[0];if(d===0)d=1;var a=(P[k]-P[0])/d;return [a,P[0]-a*D[0]]}"
    "var sx=ax(X,PX),sy=ax(Y,PY),lo=Math.min.apply(null,X),hi=Math.max.apply(null,X);"
    "var a={x1:sx[0]*lo+sx[1],y1:sy[0]*(sl*lo+ic)+sy[1],x2:sx[0]*hi+sx[1],y2:sy[0]*(sl*hi+ic)+sy[1]};"
    "if(!ok(a.x1,a.y1,a.x2,a.y2))return;var h=mk('line',a);h.setAttribute('stroke','#fff');"
    "h.setAttribute('stroke-width',g.w+3);h.setAttribute('opacity','0.85');svg.appendChild(h);var l=mk('line',a);"
    "l.setAttribute('stroke',g.c);l.setAttribute('stroke-width',g.w);l.setAttribute('stroke-linecap','round');"
    "svg.appendChild(l)";

constexpr std::string_view kLogScale =
    "(function(){if(window.__zklg__)return;window.__zklg__=1;var svg=document.querySelector('svg');if(!svg)return;";
// The axis starts at the power of ten below the smallest bar, so that bar
// keeps a height; no zero line stands on a log axis. The ticks take more
// digits where two would read the same, and the compact form ("1.32B")
// where a text would pass the page's left edge.
constexpr std::string_view kLogScaleBody =
    "var b=bars();if(!b.length)return;var v=b.map(val),lo=Infinity,hi=0;v.forEach(function(x){if(x>0&&x<lo)lo=x;"
    "if(x>hi)hi=x});if(!(lo<Infinity)||!(hi>0)||lo>=hi)return;var l0=Math.floor(Math.log10(lo));"
    "if(l0===Math.log10(lo))l0-=1;var lr=Math.log10(hi)-l0;all('.zk-zero').forEach(function(z){"
    "z.style.display='none'});b.forEach(function(e,k){var lv=v[k]>0?Math.log10(v[k]):l0,h=Math.max(1,(lv-l0)/lr*H);"
    "e.setAttribute('y',T+H-h);e.setAttribute('height',h)});var tk=all('.zk-yt'),n=tk.length,"
    "fs=tk.map(function(t,j){return n>1?j/(n-1):0}),xs=fs.map(function(f){return Math.pow(10,l0+f*lr)});"
    "function up(a){for(var i=1;i<a.length;i++)if(!(tickNum(a[i])>tickNum(a[i-1])))return false;return true}"
    "var s=xs.map(function(x){return x>=100?String(Math.round(x)):x.toPrecision(2)});"
    "for(var p=3;!up(s)&&p<=17;p++)s=xs.map(function(x){return x.toPrecision(p)});"
    "var c=s.map(function(u,j){return tickText(xs[j],u,tk[j])});if(!up(c))c=s;"
    "tk.forEach(function(t,j){t.setAttribute('y',T+H-fs[j]*H+4);t.textContent=c[j]})})()";

std::string with(std::string_view a, std::string_view b) {
  std::string s;
  s.reserve(a.size() + b.size());
  s.append(a).append(b);
  return s;
}

std::string count_colour(std::string_view key, std::uint64_t n, std::string_view color) {
  std::string c = "{\"";
  c.append(key).append("\":");
  text::append_uint(c, n);
  c.append(",\"c\":");
  push_script_string(c, color);
  c.append("}");
  return c;
}

}  // namespace

std::string inject_moving_average(std::string page, std::uint64_t window, std::string_view color) {
  return add_overlay(std::move(page), "__zk_moving_avg__", count_colour("w", window == 0 ? 1 : window, color),
                     with(kPolyline, with(overlay::kLineHelpers, kMovingAverage)), false);
}

std::string inject_cumulative_line(std::string page, std::string_view color) {
  std::string c = "{\"c\":";
  push_script_string(c, color);
  c.append("}");
  return add_overlay(std::move(page), "__zk_cumulative_line__", c, with(kPolyline, kCumulative), false);
}

std::string inject_forecast_line(std::string page, std::uint64_t periods, std::string_view color) {
  const std::uint64_t n = periods == 0 ? 1 : periods > kMaxForecastPeriods ? kMaxForecastPeriods : periods;
  if (n != periods && periods != 0) {
    std::string line = "korvanth: forecast_line: ";
    text::append_uint(line, periods);
    line += " periods asked, ";
    text::append_uint(line, n);
    line += " drawn: a forecast draws at most ";
    text::append_uint(line, kMaxForecastPeriods);
    line += " periods\n";
    diag::write_line(line);
  }
  std::string body;
  body.append(kPolyline).append(kTickText).append(overlay::kLineHelpers).append(overlay::kWholeValues);
  body.append(kForecast);
  return add_overlay(std::move(page), "__zk_forecast_line__", count_colour("n", n, color), body, false);
}

std::string inject_scatter_regression(std::string page, std::string_view color, double width) {
  // A width below 0.5, NaN or infinite would draw nothing sensible.
  const double w = (width >= 0.5 && std::isfinite(width)) ? width : 0.5;
  std::string c = "{\"c\":";
  push_script_string(c, color);
  c.append(",\"w\":");
  text::append_shortest(c, w);
  c.append("}");
  return add_overlay(std::move(page), "__zk_scatter_regression__", c, kScatterRegression, false);
}

namespace {

// The bars the log axis re-plots, as its script reads them: the rects of the
// page with data-idx and data-v (else data-y), a value that does not read as
// a number counting as 0. The pages of the page's frames are left to their
// own scripts.
struct PageBars {
  std::vector<std::string> labels;  // data-lbl, else "#" and data-idx
  std::vector<double> values;
};

PageBars page_bars(std::string_view page) {
  PageBars b;
  for (std::size_t at = page.find("<rect "); at != std::string_view::npos; at = page.find("<rect ", at + 6)) {
    const std::size_t end = page.find('>', at);
    const std::string_view tag = page.substr(at, end == std::string_view::npos ? page.size() - at : end - at);
    const auto idx = tag_attr_value(tag, "data-idx");
    auto v = tag_attr_value(tag, "data-v");
    if (!v || v->empty()) v = tag_attr_value(tag, "data-y");
    if (!idx || !v) continue;
    double x = 0;
    const char* p = v->data();
    if (!v->empty() && *p == '+') ++p;
    if (std::from_chars(p, v->data() + v->size(), x).ec != std::errc() || !std::isfinite(x)) x = 0;
    const auto lbl = tag_attr_value(tag, "data-lbl");
    b.labels.push_back(lbl ? plot::html::decode_entities(*lbl) : "#" + std::string(*idx));
    b.values.push_back(x);
  }
  return b;
}

}  // namespace

std::string inject_log_scale(std::string page) {
  // The axis runs from the smallest bar above 0 to the largest: bars of 0
  // or less stand at its foot, and the negative ones are named. Without two
  // values above 0 there is no axis, and the page stays as it is (the
  // earlier build adds the script without a word, as for a page without
  // bars). A second axis script does nothing, so it says nothing either.
  const PageBars bars = plot::html::find_text(page, "window.__zklg__") == std::string::npos ? page_bars(page)
                                                                                             : PageBars{};
  if (!bars.values.empty()) {
    double lo = std::numeric_limits<double>::infinity(), hi = 0;
    for (const double v : bars.values) {
      if (v > 0 && v < lo) lo = v;
      if (v > hi) hi = v;
    }
    if (!(lo < hi) && !build::is_earlier()) {
      diag::write_line(
          "korvanth: log_scale: a logarithmic axis needs bars of two different values above 0, and this page has "
          "none; the chart is unchanged\n");
      return page;
    }
    if (lo < hi)
      plot::name_negatives("log_scale", "a logarithmic axis holds values above 0, so their bars stand at its foot",
                           std::span<const std::string>(bars.labels), std::span<const double>(bars.values));
  }
  std::string sc;
  sc.reserve(overlay::kHelpers.size() + kLogScale.size() + plot::html::kTickJs.size() + kLogScaleBody.size() + 20);
  sc.append("<script>").append(kLogScale).append(overlay::kHelpers).append(plot::html::kTickJs);
  sc.append(kLogScaleBody).append("</script>");
  return add_body_script(std::move(page), sc);
}

std::string edit_moving_average(std::string page, const Arg* a) {
  return inject_moving_average(std::move(page), a[0].count, a[1].text);
}
std::string edit_cumulative_line(std::string page, const Arg* a) {
  return inject_cumulative_line(std::move(page), a[0].text);
}
std::string edit_forecast_line(std::string page, const Arg* a) {
  return inject_forecast_line(std::move(page), a[0].count, a[1].text);
}
std::string edit_scatter_regression(std::string page, const Arg* a) {
  return inject_scatter_regression(std::move(page), a[0].text, a[1].num);
}
std::string edit_log_scale(std::string page, const Arg*) { return inject_log_scale(std::move(page)); }

}  // namespace korv::methods
