// Statistical glyphs: error-bar whiskers, an inset box plot of the chart's
// own values, z-score colouring and density clustering of the marks.
#include <cmath>

#include "services/plot/edits/mark_edits.hpp"
#include "services/plot/edits/mark_script.hpp"
#include "services/plot/edits/marks.hpp"
#include "services/plot/edits/page_primitives.hpp"
#include "platform/text/numtext.hpp"

namespace korv::methods {
namespace {

using overlay::add_overlay;

// A bar below 0 takes its whisker under its end, as one above 0 over it.
constexpr std::string_view kErrorBars =
    "var b=bars();if(!b.length)return;var Y=barY(b.map(val),T,H);if(!Y)return;var mp=Y(0)-Y(g.m);"
    "function seg(x1,y1,x2,y2){svg.appendChild(mk('line',{x1:x1,y1:y1,x2:x2,y2:y2,stroke:g.c,"
    "'stroke-width':'1.6'}))}b.forEach(function(e){var pr=window.__zkStackClaim(e.getAttribute('data-idx'),"
    "2*mp+6),x=mid(e),ry=num(e,'y'),y1,y0;if(val(e)<0){ry+=num(e,'height');y1=Math.max(ry,ry+pr+3);"
    "y0=Math.min(T+H,y1+2*mp);if(y0<=y1)y0=Math.min(T+H,y1+4)}else{y1=Math.min(ry,ry-pr-3);y0=Math.max(T,y1-2*mp);"
    "if(y0>=y1)y0=Math.max(T,y1-4)}"
    "seg(x,y0,x,y1);seg(x-5,y0,x+5,y0);seg(x-5,y1,x+5,y1)})";

// The box summarises the bars drawn 24 px right of the plot area. Quartiles interpolate between
// sorted neighbours: for 10, 20, 30, 40 and p=0.25, r is 0.75, so q gives 17.5. Quartiles from
// whole() take precedence when it has them, while the whisker ends stay the least and greatest
// drawn bar. The box is at least 1 px high, so equal quartiles still show. If the glyph would pass
// the right edge of a four-number viewBox, both viewBox and width grow to bx+34; otherwise they
// are left alone.
constexpr std::string_view kBoxAnnotate = ZK_WHOLE_VALUES
    "var b=bars();if(!b.length)return;var s=b.map(val).sort(function(x,y){return x-y}),n=s.length,Y=barY(s,T,H);"
    "if(!Y)return;function q(p){var r=p*(n-1),lo=Math.floor(r),hi=Math.ceil(r);return lo===hi?s[lo]:"
    "s[lo]+(s[hi]-s[lo])*(r-lo)}var WH=whole(),Q=WH&&WH.q?WH.q:q,mn=s[0],q1=Q(0.25),md=Q(0.5),q3=Q(0.75),"
    "mx=s[n-1],bx=L+W+24,gr=mk('g',{});function seg(x1,y1,x2,y2,w){gr.appendChild(mk('line',{x1:x1,y1:y1,x2:x2,"
    "y2:y2,stroke:g.c,'stroke-width':w}))}seg(bx,Y(mn),bx,Y(q1),'1.5');seg(bx,Y(q3),bx,Y(mx),'1.5');"
    "gr.appendChild(mk('rect',{x:bx-9,y:Y(q3),width:18,height:Math.max(1,Y(q1)-Y(q3)),fill:g.c,opacity:'0.18',"
    "stroke:g.c,'stroke-width':'1.5'}));seg(bx-9,Y(md),bx+9,Y(md),'2');seg(bx-6,Y(mn),bx+6,Y(mn),'1.5');"
    "seg(bx-6,Y(mx),bx+6,Y(mx),'1.5');svg.appendChild(gr);var vb=(svg.getAttribute('viewBox')||'').split(' ')"
    ".map(Number);if(vb.length===4&&bx+30>vb[2]){svg.setAttribute('viewBox','0 0 '+(bx+34)+' '+vb[3]);"
    "svg.setAttribute('width',bx+34)}";

// Leaves its function open for kZscoreBody to close, so the helpers appended between them stay
// local to that function. The strict test for true means the flag has to be set earlier in the
// same script.
constexpr std::string_view kZscoreHead =
    "(function(){if(window.__zk_zscore_heat__!==true)return;var svg=document.querySelector('svg');if(!svg)return;";
// The z-score is held to -2..2 and halved, giving white at the mean, full red at +2 and full blue
// at -2. With mean 10, sd 4 and value 14, t is 0.5, k is 128 and the fill is rgb(255,127,127). The
// deviation divides by n, and a deviation of 0 becomes 1, so equal bars turn white instead of
// dividing by zero. Mean and deviation from whole() replace the drawn bars' own when it carries
// quantiles.
constexpr std::string_view kZscoreBody = ZK_WHOLE_VALUES
    "var b=bars();if(b.length<2)return;var v=b.map(val),n=v.length,s=0,q=0;v.forEach(function(x){s+=x});"
    "var mean=s/n;v.forEach(function(x){q+=(x-mean)*(x-mean)});var sd=Math.sqrt(q/n)||1,WH=whole();"
    "if(WH&&WH.q){mean=WH.mean;sd=WH.sd||1}b.forEach(function(e,i){"
    "var t=Math.max(-2,Math.min(2,(v[i]-mean)/sd))/2,k,c;if(t>=0){k=Math.round(t*255);c='rgb(255,'+(255-k)+','+"
    "(255-k)+')'}else{k=Math.round(-t*255);c='rgb('+(255-k)+','+(255-k)+',255)'}"
    "e.style.setProperty('fill',c,'important')})})()";

// Every pair of points is compared: the work grows with the square of the
// number of marks.
constexpr std::string_view kCluster =
    "var P=all('[data-idx][data-x][data-y]').map(function(e){return [e,num(e,'data-x'),num(e,'data-y')]});"
    "if(P.length<2)P=marks().map(function(e){return [e,val(e),0]});var n=P.length;if(n<2)return;"
    "function nb(i){var r=[];for(var j=0;j<n;j++){var dx=P[i][1]-P[j][1],dy=P[i][2]-P[j][2];"
    "if(Math.sqrt(dx*dx+dy*dy)<=g.eps)r.push(j)}return r}var vis=new Array(n).fill(false),"
    "lab=new Array(n).fill(undefined),c=0;for(var i=0;i<n;i++){if(vis[i])continue;vis[i]=true;var N=nb(i);"
    "if(N.length<g.m){lab[i]=-1;continue}lab[i]=c;var qu=N.slice();for(var h=0;h<qu.length;h++){var j=qu[h];"
    "if(!vis[j]){vis[j]=true;var N2=nb(j);if(N2.length>=g.m)for(var k=0;k<N2.length;k++)qu.push(N2[k])}"
    "if(lab[j]===undefined||lab[j]===-1)lab[j]=c}c++}var pal=['#6366f1','#22c55e','#f59e0b','#ef4444','#06b6d4','#ec4899','#84cc16','#8b5cf6'];"
    "P.forEach(function(p,i){var col=lab[i]>=0?pal[lab[i]%8]:'#94a3b8';p[0].style.setProperty('fill',col,"
    "'important');p[0].style.setProperty('stroke',col,'important')})";

}  // namespace

// The sign of the margin is dropped. The script turns it into pixels on the bars' own scale and
// draws a whisker twice that long, 3 px clear of the bar end: a margin worth 10 px claims 26 px of
// the shared stack and draws 20. A margin of 0 still gives a 4 px whisker where the plot area has
// room.
std::string inject_error_bars(std::string page, double margin, std::string_view color) {
  // A margin that is not finite has no whisker length.
  const double m = std::isfinite(margin) ? std::fabs(margin) : 0.0;
  std::string c = "{\"m\":";
  text::append_shortest(c, m);
  c.append(",\"c\":");
  push_script_string(c, color);
  c.append("}");
  // The last argument is true for the overlays whose script calls the shared stack functions on
  // window, here __zkStackClaim; the box and cluster scripts call none and pass false.
  return add_overlay(std::move(page), "__zk_error_bars__", c, kErrorBars, true);
}

std::string inject_box_annotate(std::string page, std::string_view color) {
  std::string c = "{\"c\":";
  push_script_string(c, color);
  c.append("}");
  return add_overlay(std::move(page), "__zk_box_annotate__", c, kBoxAnnotate, false);
}

// Builds its own script element instead of using add_overlay, since this effect has a plain flag
// and no settings object. The order is fixed: flag, head that tests it, helpers, then the body
// that uses them.
std::string inject_zscore_heat(std::string page) {
  std::string sc;
  // The 60 spare bytes cover the script tags and the flag assignment, which take 48.
  sc.reserve(overlay::kHelpers.size() + kZscoreHead.size() + kZscoreBody.size() + 60);
  sc.append("<script>window.__zk_zscore_heat__=true;").append(kZscoreHead).append(overlay::kHelpers);
  sc.append(kZscoreBody).append("</script>");
  return add_body_script(std::move(page), sc);
}

// Density clustering with eps as the largest distance between neighbours, in data units. A point
// counts as its own neighbour, so min_samples of 1 leaves no point as noise, while 3 asks for two
// others within eps. Noise is painted grey, and clusters take eight colours in turn, so the ninth
// repeats the first.
std::string inject_cluster(std::string page, double eps, std::uint64_t min_samples) {
  const double e = eps > 0.001 ? eps : 0.001;  // NaN too
  std::string c = "{\"eps\":";
  push_script_number(c, e);
  c.append(",\"m\":");
  text::append_uint(c, min_samples == 0 ? 1 : min_samples);
  c.append("}");
  return add_overlay(std::move(page), "__zk_cluster__", c, kCluster, false);
}

// The edit_ functions read their arguments by position, so slot order and the member read from
// each slot (num, text or count) must match how the edit's arguments are declared.
std::string edit_error_bars(std::string page, const Arg* a) {
  return inject_error_bars(std::move(page), a[0].num, a[1].text);
}
std::string edit_box_annotate(std::string page, const Arg* a) { return inject_box_annotate(std::move(page), a[0].text); }
std::string edit_zscore_heat(std::string page, const Arg*) { return inject_zscore_heat(std::move(page)); }
std::string edit_cluster(std::string page, const Arg* a) {
  return inject_cluster(std::move(page), a[0].num, a[1].count);
}

}  // namespace korv::methods
