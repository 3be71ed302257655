// Statistical aids computed in the browser from the values the marks carry:
// sigma band, summary badge, gap bracket, change markers, reference band,
// rolling median and turning points. Bands go in through the parent of the
// first mark, so they stay behind the marks also when marks sit in groups.
#include <algorithm>
#include <cmath>

#include "services/plot/edits/mark_script.hpp"
#include "services/plot/edits/overlays.hpp"
#include "services/plot/edits/page_primitives.hpp"
#include "platform/text/numtext.hpp"

namespace korv::methods {
namespace {

// Helpers every overlay script opens with.
constexpr std::string_view kPrelude =
    "var NS='http://www.w3.org/2000/svg';function el(n,a){var e=document.createElementNS(NS,n);"
    "for(var k in a)e.setAttribute(k,a[k]);return e;}"
    "function val(e){var s=e.getAttribute('data-v');if(s==null||s==='')s=e.getAttribute('data-y');return parseFloat(s);}"
    "function num(v){return isNaN(v)?0:v;}"
    "var z=(svg.getAttribute('data-zk')||'').split(',').map(Number),L=z[0]||50,T=z[1]||36,W=z[2]||700,H=z[3]||360;"
    "function behind(e,sel){var m=svg.querySelector(sel);if(m&&m.parentNode)m.parentNode.insertBefore(e,m);"
    "else svg.appendChild(e);}"
    "function idx(e){return parseInt(e.getAttribute('data-idx'))||0;}"
    "function sorted(l){return Array.prototype.slice.call(l).sort(function(a,b){return idx(a)-idx(b);});}"
    "var BARS='rect[data-idx][data-v],rect[data-idx][data-y]',MARKS='[data-idx][data-v],[data-idx][data-y]';"
    "function mn(a){var m=Infinity;for(var i=0;i<a.length;i++)if(a[i]<m)m=a[i];return m;}"
    "function mx(a){var m=-Infinity;for(var i=0;i<a.length;i++)if(a[i]>m)m=a[i];return m;}";

// The mean and the standard deviation come from the drawn values, divided by n and not n-1: 2, 4
// and 6 give mean 4 and deviation 1.63, so a cfg.n of 1 spans 2.37 to 5.63. When whole() has
// statistics they replace both, while the drawn marks or ticks still set the scale. That scale is
// LY if there is one, else the tick span, else the smallest and largest value; without LY an empty
// range ends the script, because Y would divide by zero. The band goes behind the marks and the
// mean line on top.
constexpr std::string_view kSigma = ZK_WHOLE_VALUES
    "if(typeof cfg.n!=='number')return;var vs=[];dataMarks(MARKS).forEach(function(e){var v=val(e);"
    "if(!isNaN(v))vs.push(v);});if(!vs.length)return;var n=vs.length,s=0,q=0,i;for(i=0;i<n;i++)s+=vs[i];"
    "var mean=s/n;for(i=0;i<n;i++)q+=(vs[i]-mean)*(vs[i]-mean);var sd=Math.sqrt(q/n),tk=tickSpan(),WH=whole();"
    "if(WH&&WH.q){mean=WH.mean;sd=WH.sd}"
    "var lo=tk?tk[0]:mn(vs),hi=tk?tk[1]:mx(vs);if(!LY&&!(hi>lo))return;"
    "function Y(v){return LY?LY(v):T+H-(v-lo)/(hi-lo)*H;}var y1=Y(mean-cfg.n*sd),y2=Y(mean+cfg.n*sd);"
    "var r=el('rect',{x:LX0,y:Math.min(y1,y2),width:LX1-LX0,height:Math.abs(y1-y2),fill:cfg.c,'class':'zk-sigma-band'});"
    "if(typeof cfg.op==='number')r.setAttribute('opacity',cfg.op);behind(r,'[data-idx]');var ym=Y(mean);"
    "svg.appendChild(el('line',{x1:LX0,y1:ym,x2:LX1,y2:ym,stroke:cfg.c,'stroke-width':'1.5','stroke-dasharray':'5,4',"
    "'class':'zk-sigma-mean'}));";

// The median is read from a sorted copy and averages the two middle values when n is even: 1, 2, 3
// and 10 give 2.50. Statistics from whole() replace all six figures together, so the rows never
// mix the drawn marks with the whole. The box is 118 by 100 and sits 6 inside the plot's top right
// corner. Rows are 15 apart from 16 down, so the sixth has its baseline at 91; a seventh would
// need a taller box.
constexpr std::string_view kBadge = ZK_WHOLE_VALUES
    "var vs=[];dataMarks(MARKS).forEach(function(e){var v=val(e);if(!isNaN(v))vs.push(v);});"
    "if(!vs.length)return;var n=vs.length,s=0,q=0,i;for(i=0;i<n;i++)s+=vs[i];var mean=s/n;"
    "for(i=0;i<n;i++)q+=(vs[i]-mean)*(vs[i]-mean);var o=vs.slice().sort(function(a,b){return a-b;});"
    "var med=n%2?o[(n-1)/2]:(o[n/2-1]+o[n/2])/2,sd=Math.sqrt(q/n),lo=o[0],hi=o[n-1],WH=whole();"
    "if(WH&&WH.q){n=WH.n;mean=WH.mean;med=WH.median;sd=WH.sd;lo=WH.min;hi=WH.max}"
    "var rows=[['n',String(n)],['mean',mean.toFixed(2)],['median',med.toFixed(2)],['std',sd.toFixed(2)],"
    "['min',lo.toFixed(2)],['max',hi.toFixed(2)]];var bx=L+W-118-6,by=T+6;"
    "var g=el('g',{'class':'zk-stats-badge'});g.appendChild(el('rect',{x:bx,y:by,width:118,height:100,rx:'7',"
    "fill:'#0f172a',opacity:'0.92',stroke:cfg.c,'stroke-width':'1.2'}));"
    "rows.forEach(function(r,k){var y=by+16+15*k;var a=el('text',{x:bx+8,y:y,'font-size':'10.5','font-weight':'600',"
    "fill:'#94a3b8'});a.textContent=r[0];g.appendChild(a);var b=el('text',{x:bx+118-8,y:y,'text-anchor':'end',"
    "'font-size':'10.5','font-weight':'800',fill:cfg.c});b.textContent=r[1];g.appendChild(b);});svg.appendChild(g);";

// pt() looks for a bar first and then for a point with data-x and data-y; if either end is found
// in neither form, nothing is drawn. The bracket runs 18 above the higher end but no higher than
// T+16, which leaves room for the text above it. From 80 to 100 the text is "+20.00 (+25.0%)". The
// percentage divides by the absolute start value, so its sign follows the difference also from a
// negative start, and a start of 0 reads as 0%.
constexpr std::string_view kGap =
    "function pt(i){var r=svg.querySelector('rect[data-idx=\"'+i+'\"][data-v]');"
    "if(r)return{x:num(parseFloat(r.getAttribute('x')))+num(parseFloat(r.getAttribute('width')))/2,"
    "y:num(parseFloat(r.getAttribute('y'))),v:parseFloat(r.getAttribute('data-v'))};"
    "var e=svg.querySelector('[data-idx=\"'+i+'\"][data-x][data-y]');if(!e)return null;"
    "return{x:num(parseFloat(e.getAttribute('cx'))),y:num(parseFloat(e.getAttribute('cy'))),"
    "v:parseFloat(e.getAttribute('data-y'))};}"
    "var a=pt(cfg.i1),b=pt(cfg.i2);if(!a||!b)return;var top=Math.max(T+16,Math.min(a.y,b.y)-18);"
    "var g=el('g',{'class':'zk-gap'}),st={stroke:cfg.c,'stroke-width':'1.3'};"
    "[[a.x,top,a.x,a.y],[b.x,top,b.x,b.y],[a.x,top,b.x,top]].forEach(function(p){var l=el('line',st);"
    "l.setAttribute('x1',p[0]);l.setAttribute('y1',p[1]);l.setAttribute('x2',p[2]);l.setAttribute('y2',p[3]);"
    "g.appendChild(l);});var d=b.v-a.v,pc=a.v===0?0:d/Math.abs(a.v)*100;"
    "var t=el('text',{x:(a.x+b.x)/2,y:top-6,'text-anchor':'middle','font-size':'11','font-weight':'800',fill:cfg.c});"
    "t.textContent=(d>=0?'+':'')+d.toFixed(2)+' ('+(pc>=0?'+':'')+pc.toFixed(1)+'%)';g.appendChild(t);"
    "svg.appendChild(g);";

// What is tested is the step between neighbouring bars, not the value. For 10, 11, 12, 13 and 30
// the steps are 1, 1, 1 and 17, with mean 5 and deviation 6.93; at cfg.t 1.5 the limit is 10.39,
// and only the last step, 12 off the mean, marks its bar. The triangle's direction follows the
// step's own sign, so an unusually small rise still points up. Equal steps have deviation 0, which
// is taken as 1 so that the limit stays above 0.
constexpr std::string_view kChange =
    "if(typeof cfg.t!=='number')return;var bs=sorted(dataMarks(BARS));if(bs.length<3)return;"
    "var v=bs.map(function(e){return num(val(e));}),d=[],i,s=0,q=0;for(i=1;i<v.length;i++)d.push(v[i]-v[i-1]);"
    "for(i=0;i<d.length;i++)s+=d[i];var m=s/d.length;for(i=0;i<d.length;i++)q+=(d[i]-m)*(d[i]-m);"
    "var sd=Math.sqrt(q/d.length)||1;for(i=1;i<bs.length;i++){var dj=d[i-1];if(Math.abs(dj-m)>=cfg.t*sd){"
    "var e=bs[i],x=num(parseFloat(e.getAttribute('x')))+num(parseFloat(e.getAttribute('width')))/2,"
    "y=num(parseFloat(e.getAttribute('y')))-10;var t=el('text',{x:x,y:y,'text-anchor':'middle','font-size':'13',"
    "fill:cfg.c,'class':'zk-change'});t.textContent=dj>=0?'\\u25B2':'\\u25BC';svg.appendChild(t);}}";

// Only bars give the scale here: barY builds it from their values, and when it returns none the
// band is left out. The two limits may come in either order, because the rectangle takes the
// smaller y and the absolute height. It goes in before the first bar so that the bars cover it.
constexpr std::string_view kRefBand = ZK_VALUE_SCALE
    "if(typeof cfg.lo!=='number'||typeof cfg.hi!=='number')return;var bs=svg.querySelectorAll(BARS);"
    "if(!bs.length)return;var vs=[];bs.forEach(function(e){vs.push(num(val(e)));});var Y=barY(vs,T,H);if(!Y)return;"
    "var y1=Y(cfg.lo),y2=Y(cfg.hi);var r=el('rect',{x:L,y:Math.min(y1,y2),width:W,"
    "height:Math.abs(y1-y2),fill:cfg.c,'class':'zk-ref-band'});if(typeof cfg.op==='number')"
    "r.setAttribute('opacity',cfg.op);behind(r,'rect[data-idx]');";

// The window trails: it holds the bar itself and up to w-1 before it, so the first bars use
// shorter ones. With w 3, the values 5, 1, 9 and 3 give 5, 3, 5 and 3. slice() copies the window
// before the sort, which would otherwise reorder v for the bars that follow. Without LY the
// largest value M sets the scale and must be above 0. The wide white line goes in first, as a halo
// under the dashed one.
constexpr std::string_view kRollMed =
    "var bs=sorted(dataMarks(BARS));if(bs.length<2)return;var w=Math.max(1,cfg.w),M=0;"
    "var v=bs.map(function(e){var x=num(val(e));if(x>M)M=x;return x;});if(!LY&&!(M>0))return;var pts=[];"
    "for(var i=0;i<bs.length;i++){var win=v.slice(Math.max(0,i-w+1),i+1).sort(function(a,b){return a-b;}),"
    "k=win.length,md=k%2?win[(k-1)/2]:(win[k/2-1]+win[k/2])/2,e=bs[i];"
    "pts.push((num(parseFloat(e.getAttribute('x')))+num(parseFloat(e.getAttribute('width')))/2)+','+Yv(md,M));}"
    "var p=pts.join(' ');svg.appendChild(el('polyline',{points:p,fill:'none','stroke-linecap':'round',"
    "'stroke-linejoin':'round',stroke:'#fff','stroke-width':'5.5',opacity:'0.85'}));"
    "svg.appendChild(el('polyline',{points:p,fill:'none','stroke-linecap':'round','stroke-linejoin':'round',"
    "stroke:cfg.c,'stroke-width':'2.2','stroke-dasharray':'4,3','class':'zk-rolling-median'}));";

// Three or more bars are used if there are that many, else three or more points, placed by cx or,
// without it, by data-x. Both comparisons are strict, so a plateau such as 3, 5, 5, 2 gets no
// mark, and the first and last mark never get one for want of a second neighbour. A peak at y 100
// gets an upward triangle from 95 to 85; a trough gets the mirrored one below it.
constexpr std::string_view kTurning =
    "var P=[],bs=dataMarks(BARS);if(bs.length>=3){sorted(bs).forEach(function(e){P.push({v:num(val(e)),"
    "x:num(parseFloat(e.getAttribute('x')))+num(parseFloat(e.getAttribute('width')))/2,"
    "y:num(parseFloat(e.getAttribute('y')))});});}else{var ps=svg.querySelectorAll('[data-idx][data-x][data-y]');"
    "if(ps.length>=3)sorted(ps).forEach(function(e){var x=parseFloat(e.getAttribute('cx'));"
    "if(isNaN(x))x=parseFloat(e.getAttribute('data-x'));P.push({v:num(parseFloat(e.getAttribute('data-y'))),"
    "x:num(x),y:num(parseFloat(e.getAttribute('cy')))});});}if(P.length<3)return;"
    "for(var i=1;i+1<P.length;i++){var p=P[i],up=p.v>P[i-1].v&&p.v>P[i+1].v,dn=p.v<P[i-1].v&&p.v<P[i+1].v;"
    "if(!up&&!dn)continue;var cx=p.x,cy=up?p.y-10:p.y+10;var pts=up?[cx-5,cy+5,cx+5,cy+5,cx,cy-5]:"
    "[cx-5,cy-5,cx+5,cy-5,cx,cy+5];svg.appendChild(el('polygon',{points:pts[0]+','+pts[1]+' '+pts[2]+','+pts[3]+"
    "' '+pts[4]+','+pts[5],fill:up?cfg.pc:cfg.tc,stroke:'#fff','stroke-width':'0.75',"
    "'class':up?'zk-peak':'zk-trough'}));}";

// "<script>window.__zk_<name>__=" + cfg + ";(function(){...})();</script>"
// Scripts that read lines take the line reader after the prelude.
std::string stat_overlay(std::string page, std::string_view name, std::string_view cfg, std::string_view body,
                    bool reads_lines = false) {
  std::string s;
  s.reserve(kPrelude.size() + overlay::kLineReader.size() + body.size() + cfg.size() + 160);
  s.append("<script>window.__zk_").append(name).append("__=").append(cfg).append(";(function(){var cfg=window.__zk_");
  // svg and cfg must be declared before the prelude, which reads the svg's data-zk as soon as it
  // runs. A page without an svg ends the script here.
  s.append(name).append("__;if(!cfg)return;var svg=document.querySelector('svg');if(!svg)return;");
  s.append(kPrelude);
  // Bodies that call dataMarks, LY or Yv need this reader; without it they stop at the first
  // undefined name.
  if (reads_lines) s.append(overlay::kLineReader);
  s.append(body).append("})();</script>");
  return add_body_script(std::move(page), s);
}

// NaN fails both comparisons and is returned as it came.
double clamp01(double v) { return v < 0 ? 0 : (v > 1 ? 1 : v); }

// The comma depends on the length alone, so the string must hold just the opening brace before the
// first key, and each value must be written before the next key. The key itself is not escaped.
void key(std::string& c, std::string_view k) {
  c.append(c.size() > 1 ? ",\"" : "\"").append(k).append("\":");
}

}  // namespace

std::string edit_sigma_bands(std::string page, const Arg* a) {
  std::string c = "{";
  key(c, "n");
  push_config_number(c, a[0].num);
  key(c, "c");
  push_script_string(c, a[1].text);
  key(c, "op");
  push_config_number(c, clamp01(a[2].num));
  c += '}';
  return stat_overlay(std::move(page), "sigma_bands", c, kSigma, true);
}

std::string edit_stats_badge(std::string page, const Arg* a) {
  std::string c = "{";
  key(c, "c");
  push_script_string(c, a[0].text);
  c += '}';
  return stat_overlay(std::move(page), "stats_badge", c, kBadge, true);
}

// Both indices are matched against data-idx, not against a mark's position in the page. They are
// written as unsigned digits, which the script joins into its selectors.
std::string edit_annotate_gap(std::string page, const Arg* a) {
  std::string c = "{";
  key(c, "i1");
  text::append_uint(c, a[0].count);
  key(c, "i2");
  text::append_uint(c, a[1].count);
  key(c, "c");
  push_script_string(c, a[2].text);
  c += '}';
  // No line reader is asked for, since pt() finds its marks through the svg alone.
  return stat_overlay(std::move(page), "annotate_gap", c, kGap);
}

std::string edit_change_points(std::string page, const Arg* a) {
  double t = a[0].num;
  // The negated test also catches NaN. A limit of 0 would mark every bar whose steps are all
  // equal, because a distance of 0 would reach it.
  if (!(t >= 0.1)) t = 0.1;
  std::string c = "{";
  key(c, "t");
  push_config_number(c, t);
  key(c, "c");
  push_script_string(c, a[1].text);
  c += '}';
  return stat_overlay(std::move(page), "change_points", c, kChange, true);
}

std::string edit_reference_band(std::string page, const Arg* a) {
  std::string c = "{";
  key(c, "lo");
  push_config_number(c, a[0].num);
  key(c, "hi");
  push_config_number(c, a[1].num);
  key(c, "c");
  push_script_string(c, a[2].text);
  key(c, "op");
  push_config_number(c, clamp01(a[3].num));
  c += '}';
  // The scale comes from barY inside the body, so the line reader is not needed.
  return stat_overlay(std::move(page), "ref_band", c, kRefBand);
}

std::string edit_rolling_median(std::string page, const Arg* a) {
  std::string c = "{";
  key(c, "w");
  // A window of 0 becomes 1, where each median is the bar's own value and the line follows the
  // bars.
  text::append_uint(c, a[0].count == 0 ? 1 : a[0].count);
  key(c, "c");
  push_script_string(c, a[1].text);
  c += '}';
  return stat_overlay(std::move(page), "rolling_median", c, kRollMed, true);
}

// The first colour fills the peaks, the second the troughs.
std::string edit_turning_points(std::string page, const Arg* a) {
  std::string c = "{";
  key(c, "pc");
  push_script_string(c, a[0].text);
  key(c, "tc");
  push_script_string(c, a[1].text);
  c += '}';
  return stat_overlay(std::move(page), "turning_points", c, kTurning, true);
}

}  // namespace korv::methods
