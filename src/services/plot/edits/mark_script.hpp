#pragma once
// Pieces shared by the overlay injectors (lines, bands, labels, trends,
// markers, glyphs): the script element around a configuration global and
// the small browser helpers their page scripts open with.
#include <string>
#include <string_view>

namespace korv::methods::overlay {

// Definition of the stacked-label helpers, exactly as the labelling scripts
// share them across one page. __zkStackClaim(i, h) claims h px over mark i
// and gives what was claimed before. __zkSpot(e, h) claims h px for a text
// or badge of bar e and gives [the slot's bottom y, 1 when inside]: over the
// bar while the slot stays inside the svg and clear of the title above it,
// else down from the bar's top inside it while the bar has room, else over
// it, held at the svg's top.
// __zkInk(e) is the ink that reads on e's fill (relative luminance).
inline constexpr std::string_view kStackHelper =
    "window.__zkStackTop=window.__zkStackTop||{};window.__zkStackClaim=window.__zkStackClaim||function(i,h){var "
    "t=window.__zkStackTop,c=t[i]||0;t[i]=c+h;return c;};"
    "window.__zkStackIn=window.__zkStackIn||{};window.__zkSpot=window.__zkSpot||function(e,h){"
    "var i=e.getAttribute('data-idx'),y=parseFloat(e.getAttribute('y'))||0,bh=parseFloat(e.getAttribute('height'))||0,"
    "x=parseFloat(e.getAttribute('x'))||0,bw=parseFloat(e.getAttribute('width'))||0,up=window.__zkStackTop,"
    "dn=window.__zkStackIn,c=up[i]||0,d=dn[i]||0,top=0,tt=e.ownerSVGElement&&e.ownerSVGElement.querySelector('.zk-ttl');"
    "if(tt&&tt.textContent){try{var tb=tt.getBBox();if(tb.x<x+bw+30&&tb.x+tb.width>x-30)top=tb.y+tb.height+2}"
    "catch(err){}}if(y-c-h>=top){up[i]=c+h;return [y-c,0]}"
    "if(d+h<=bh-2){dn[i]=d+h;return [y+d+h,1]}up[i]=c+h;return [Math.max(h,y-c),0]};"
    "window.__zkInk=window.__zkInk||function(e){var m=/rgba?\\(([^)]*)\\)/.exec(getComputedStyle(e).fill||''),"
    "c=m?m[1].split(',').map(parseFloat):[0,0,0];function L(v){v/=255;return v<=0.03928?v/12.92:"
    "Math.pow((v+0.055)/1.055,2.4)}return 0.2126*L(c[0])+0.7152*L(c[1])+0.0722*L(c[2])>0.179?'#1a202c':'#ffffff'};";

#define ZK_ALL "function all(s){return Array.prototype.slice.call(svg.querySelectorAll(s))}"
// The bars' value-to-y map on a plot of top t and height h: 0 up to the
// largest value, as bars of positive values are laid out; with a negative
// value the axis spans below 0, and its tick labels give the span (read with
// the K/M/B/T suffixes the axis writes), else the values with 0. Null with
// no span. signedBarY is that map for a page whose upright bars hold a
// negative value (bars of one height and many lengths lie on their side).
// tickSpan is [min, max] of the y tick labels, null under two.
#define ZK_TICK_SPAN                                                                                      \
  "function tickVal(s){var v=parseFloat(s),c=String(s).trim().slice(-1);"                                 \
  "return v*({k:1e3,K:1e3,M:1e6,B:1e9,T:1e12}[c]||1)}"                                                     \
  "function tickSpan(){var a=[];svg.querySelectorAll('.zk-yt').forEach(function(t){var n=tickVal(t.textContent);" \
  "if(isFinite(n))a.push(n)});return a.length>=2?[Math.min.apply(null,a),Math.max.apply(null,a)]:null}"
#define ZK_VALUE_SCALE ZK_TICK_SPAN                                                                       \
  "function barY(vs,t,h){var lo=0,hi=0;vs.forEach(function(v){if(v<lo)lo=v;if(v>hi)hi=v});"                \
  "if(!(lo<0))return hi>0?function(v){return t+h-v/hi*h}:null;var k=tickSpan(),e=(hi-lo)*0.01;"          \
  "if(k&&k[0]<=lo+e&&k[1]>=hi-e&&k[1]>k[0]){lo=k[0];hi=k[1]}return function(v){return t+h-(v-lo)/(hi-lo)*h}}" \
  "function signedBarY(t,h){var vs=[],neg=0,w=[],g=[];"                                                   \
  "svg.querySelectorAll('rect[data-idx][data-v],rect[data-idx][data-y]').forEach(function(e){"             \
  "var s=e.getAttribute('data-v');if(s===null||s==='')s=e.getAttribute('data-y');var v=parseFloat(s);"    \
  "if(isFinite(v)){vs.push(v);if(v<0)neg=1}w.push(+e.getAttribute('width'));g.push(+e.getAttribute('height'))});" \
  "function sp(a){return Math.max.apply(null,a)-Math.min.apply(null,a)}"                                  \
  "return neg&&!(sp(g)<=0.5&&sp(w)>0.5)?barY(vs,t,h):null}"
#define ZK_OK "function ok(){for(var i=0;i<arguments.length;i++)if(!isFinite(arguments[i]))return false;return true}"

// Opens every page script after its global and svg checks: element maker,
// value readers (val: 0 when unreadable; raw: NaN), bar centre, data-idx
// order (unreadable indices last, ties in document order), the plot
// rectangle with its fallbacks, and insertion under the first matching mark
// through that mark's own parent so the browser keeps the new element.
inline constexpr std::string_view kHelpers =
    "var NS='http://www.w3.org/2000/svg';"
    "function mk(t,a){var e=document.createElementNS(NS,t);for(var k in a)e.setAttribute(k,a[k]);return e}"
    "function raw(e){var s=e.getAttribute('data-v');if(s===null||s==='')s=e.getAttribute('data-y');"
    "return parseFloat(s)}"
    "function val(e){var v=raw(e);return isNaN(v)?0:v}"
    "function num(e,a){var v=parseFloat(e.getAttribute(a));return isNaN(v)?0:v}"
    "function mid(e){return num(e,'x')+num(e,'width')/2}"
    "function ix(e){var i=parseInt(e.getAttribute('data-idx'),10);return isNaN(i)?Infinity:i}"
    "function byIdx(a){return a.slice().sort(function(p,q){var x=ix(p),y=ix(q);return x<y?-1:x>y?1:0})}"
    ZK_ALL
    "function bars(){return all('rect[data-idx][data-v],rect[data-idx][data-y]')}"
    "function marks(){return all('[data-idx][data-v],[data-idx][data-y]')}"
    "var z=(svg.getAttribute('data-zk')||'').split(',');"
    "function zk(i,f){var v=Number(z[i]);return v&&isFinite(v)?v:f}"
    "var L=zk(0,50),T=zk(1,36),W=zk(2,700),H=zk(3,360);"
    "function under(el,s){var f=svg.querySelector(s);if(f&&f.parentNode)f.parentNode.insertBefore(el,f);"
    "else svg.appendChild(el)}"
    "function maxOf(M){var m=0;M.forEach(function(e){var v=val(e);if(v>m)m=v});return m}"
    ZK_OK ZK_VALUE_SCALE;

// For the scripts that also draw on a line: lineMarks() gives the points of
// the page's polylines with data-pts as marks the value readers take (data-v,
// data-idx, x, width 0, y), and sets LY to the line's value-to-y map (fitted
// over its points, so any value axis works) and LX0, LX1 to its x extent;
// Yv(v, M) is the y of value v on the line's scale, else on the marks' 0..M
// scale. No line, or a line without two distinct values, gives no marks.
// LY starts as the bars' signed map when a bar holds a negative value.
#define ZK_LINE_HELPERS \
    "var LY=signedBarY(T,H),LX0=L,LX1=L+W;function Yv(v,M){return LY?LY(v):T+H-v/M*H}" \
    "function lineMarks(){var o=[],n=0,sv=0,sy=0,svv=0,svy=0,x0=Infinity,x1=-Infinity;" \
    "all('polyline[data-pts]').forEach(function(p){var v=(p.getAttribute('data-pts')||'').split(',')," \
    "q=(p.getAttribute('points')||'').trim().split(/\\s+/);for(var i=0;i<v.length&&i<q.length;i++){" \
    "var c=q[i].split(','),a=parseFloat(v[i]),x=parseFloat(c[0]),y=parseFloat(c[1]);if(!ok(a,x,y))continue;" \
    "o.push(lp({'data-v':a,'data-idx':o.length,x:x,width:0,y:y}));n++;sv+=a;sy+=y;svv+=a*a;svy+=a*y;" \
    "if(x<x0)x0=x;if(x>x1)x1=x}});var d=n*svv-sv*sv;if(n<2||!(Math.abs(d)>1e-12))return [];" \
    "var b=(n*svy-sv*sy)/d,c0=(sy-b*sv)/n;LY=function(v){return c0+b*v};LX0=x0;LX1=x1;return o}" \
    "function lp(a){return {getAttribute:function(k){return k in a?String(a[k]):null}}}"
inline constexpr std::string_view kLineHelpers = ZK_LINE_HELPERS;

// A page drawn thinner than its data (past its size budget) carries its
// whole values' statistics on its svg: whole() gives them, null on a page
// drawn whole, where the scripts read the marks. Its fields: n, mean,
// median, sum, sd, min, max, the least-squares line over the items' indices
// (slope, its values at the first and last item: f0, f1) and q(p), the
// quantile at p in 0..1 from the quantiles at every whole percent, and run,
// the running total through each drawn item in the order drawn, and prev,
// the whole's item before each (0 where none or missing), and cut, at each
// whole percent p the drawn place (in run's order) nearest the item where
// the whole's share sorted greatest first reaches p (all none where the
// family keeps none); a page that carries n, mean and median alone
// gives those.
#define ZK_WHOLE_VALUES                                                                                       \
  "function whole(){var w=(svg.getAttribute('data-zk-whole')||'').split(',').map(Number);"                     \
  "if(!(w.length===3||w.length>=111)||!w.every(isFinite))return null;var o={n:w[0],mean:w[1],median:w[2]};"    \
  "if(w.length<111)return o;var t=w.slice(10,111),m=w.length>111?(w.length-212)/2:0;if(m%1||m<0)return null;" \
  "o.run=w.slice(111,111+m);o.prev=w.slice(111+m,111+2*m);o.cut=w.slice(111+2*m);o.sum=w[3];o.sd=w[4];o.min=w[5];o.max=w[6];o.slope=w[7];"   \
  "o.f0=w[8];o.f1=w[9];o.q=function(p){var r=Math.min(1,Math.max(0,p))*100,i=Math.round(r);"                 \
  "if(Math.abs(r-i)<1e-9)return t[i];var lo=Math.floor(r);return t[lo]+(t[lo+1]-t[lo])*(r-lo)};return o}"
inline constexpr std::string_view kWholeValues = ZK_WHOLE_VALUES;

// pairs(): on a thinned page of points, the whole's pairs (n, their means
// mx and my, and the sums of squared and crossed deviations sxx, syy, sxy),
// or null where the page carries none.
#define ZK_WHOLE_PAIRS                                                                                       \
  "function pairs(){var w=(svg.getAttribute('data-zk-pairs')||'').split(',').map(Number);"                   \
  "if(w.length!==6||!w.every(isFinite)||!(w[0]>1))return null;"                                              \
  "return {n:w[0],mx:w[1],my:w[2],sxx:w[3],syy:w[4],sxy:w[5]}}"

// The marks of selector s, but a line's points on a page with a line and no
// bars: a line's markers thin its points, so its statistics read data-pts.
#define ZK_DATA_MARKS                                                                              \
  "function dataMarks(s){var m=svg.querySelector('rect[data-idx][data-v],rect[data-idx][data-y]')?[]:" \
  "lineMarks();return m.length?m:all(s)}"
inline constexpr std::string_view kDataMarks = ZK_DATA_MARKS;

// The same readers for scripts that open with their own helpers: they bring
// all() and ok() and need svg and the plot rectangle L, T, W, H in scope.
inline constexpr std::string_view kLineReader = ZK_ALL ZK_OK ZK_VALUE_SCALE ZK_LINE_HELPERS ZK_DATA_MARKS;

// "<script>" [stack helper] "window.<global>=" config ";(function(){var
// g=window.<global>;if(!g)return;var svg=...;if(!svg)return;" helpers body
// "})()</script>", inserted before </body> of the page and its srcdoc pages.
std::string add_overlay(std::string page, std::string_view global, std::string_view config, std::string_view body,
                        bool stack);

// Opacity into 0..1; NaN as 0.
double clamp01(double v);

}  // namespace korv::methods::overlay
