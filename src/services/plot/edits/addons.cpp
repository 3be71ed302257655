/*
 * Adds controls and overlays to a finished chart page by giving it one more script. Each inject
 * function picks a JavaScript body, script() wraps it with shared helpers and any configuration,
 * and add_body_script places the result in the page. Data reaches the browser as window globals
 * that are set just before the function reading them runs. Apart from the PNG button, the scripts
 * find the drawn marks by their data-idx attribute, so they depend on the attributes the chart
 * wrote and not on its input. The interactive ones set a flag on window, so a second copy on the
 * same page returns at once.
 */
#include "services/plot/edits/addons.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "services/plot/edits/page_primitives.hpp"
#include "platform/text/numtext.hpp"

namespace korv::methods {
namespace {

// Marks in data-idx order and the plot rectangle with its fallbacks.
constexpr std::string_view kPrelude =
    R"JS(var NS='http://www.w3.org/2000/svg';function srt(l){return Array.prototype.slice.call(l).sort(function(a,b){return (parseInt(a.getAttribute('data-idx'),10)||0)-(parseInt(b.getAttribute('data-idx'),10)||0)})}function pr(s){var p=(s.getAttribute('data-zk')||'').split(',').map(Number),d=[50,36,700,360];return d.map(function(v,i){return p[i]||v})})JS";

// The click handler serialises the first svg of the page, loads it as an image and paints that
// onto a canvas. The xmlns is added when absent because an svg loaded as an image needs it. The
// canvas is enlarged by the device pixel ratio, so a 900 by 540 chart at ratio 2 saves as 1800 by
// 1080, and it is filled white first because a PNG would otherwise keep transparent areas. The
// object URL is released on load and on error alike.
constexpr std::string_view kPng =
    R"JS(if(window.__zkpng__)return;window.__zkpng__=1;var c=document.querySelector('.chart-container')||document.body;if(getComputedStyle(c).position==='static')c.style.position='relative';var b=document.createElement('button');b.textContent='\uD83D\uDCF7';b.title='Download PNG';b.style.cssText='position:absolute;bottom:8px;right:8px;z-index:300;background:#0ea5e9;color:#fff;border:none;border-radius:6px;width:32px;height:32px;font-size:14px;cursor:pointer;opacity:0.65;transition:opacity .2s;display:flex;align-items:center;justify-content:center';b.addEventListener('mouseenter',function(){b.style.opacity='1'});b.addEventListener('mouseleave',function(){b.style.opacity='0.65'});b.addEventListener('click',function(e){e.preventDefault();e.stopPropagation();var s=document.querySelector('svg');if(!s)return;var r=s.getBoundingClientRect(),w=Math.round(r.width)||800,h=Math.round(r.height)||600;var t=new XMLSerializer().serializeToString(s);if(t.indexOf('xmlns=')<0)t=t.replace('<svg','<svg xmlns="http://www.w3.org/2000/svg"');var u=URL.createObjectURL(new Blob([t],{type:'image/svg+xml;charset=utf-8'})),im=new Image();im.onload=function(){var k=window.devicePixelRatio||1,cv=document.createElement('canvas');cv.width=w*k;cv.height=h*k;var x=cv.getContext('2d');x.scale(k,k);x.fillStyle='#ffffff';x.fillRect(0,0,w,h);x.drawImage(im,0,0,w,h);URL.revokeObjectURL(u);var a=document.createElement('a');a.style.display='none';a.download='chart.png';a.href=cv.toDataURL('image/png');document.body.appendChild(a);a.click();setTimeout(function(){try{document.body.removeChild(a)}catch(_){}},150)};im.onerror=function(){URL.revokeObjectURL(u)};im.src=u});c.appendChild(b);)JS";

// A Shift-press stops at the svg, so the page's own drag box does not start
// under the selection box.
constexpr std::string_view kLasso =
    R"JS(if(window.__zklasso__)return;window.__zklasso__=1;var s=document.querySelector('svg');if(!s)return;var p=Array.prototype.slice.call(s.querySelectorAll('circle[data-idx]'));if(p.length<2)return;var r=document.createElementNS(NS,'rect');r.setAttribute('fill','rgba(99,102,241,0.08)');r.setAttribute('stroke','#6366f1');r.setAttribute('stroke-width','1.5');r.setAttribute('stroke-dasharray','5,3');r.setAttribute('pointer-events','none');r.style.display='none';s.appendChild(r);function pt(e){var b=s.getBoundingClientRect(),v=(s.getAttribute('viewBox')||'').split(' ').map(Number),vx=v[0]||0,vy=v[1]||0,vw=v[2]||b.width,vh=v[3]||b.height;return{x:(e.clientX-b.left)/b.width*vw+vx,y:(e.clientY-b.top)/b.height*vh+vy}}var st=null;function box(a,b){r.setAttribute('x',Math.min(a.x,b.x));r.setAttribute('y',Math.min(a.y,b.y));r.setAttribute('width',Math.abs(a.x-b.x));r.setAttribute('height',Math.abs(a.y-b.y))}s.addEventListener('mousedown',function(e){if(!e.shiftKey)return;e.preventDefault();e.stopPropagation();st=pt(e);box(st,st);r.style.display=''});s.addEventListener('mousemove',function(e){if(st)box(st,pt(e))});function end(){if(!st)return;st=null;r.style.display='none';var x=+r.getAttribute('x'),y=+r.getAttribute('y'),w=+r.getAttribute('width'),h=+r.getAttribute('height');if(w<5&&h<5){p.forEach(function(o){o.style.opacity='1';o.style.removeProperty('stroke-width')});return}var n=0,inside=p.map(function(o){var cx=parseFloat(o.getAttribute('cx')),cy=parseFloat(o.getAttribute('cy')),k=cx>=x&&cx<=x+w&&cy>=y&&cy<=y+h;if(k)n++;return k});p.forEach(function(o,i){o.style.opacity=n&&!inside[i]?'0.12':'1';o.style.transition='opacity .15s'})}s.addEventListener('mouseup',end);window.addEventListener('mouseup',end);)JS";

// Opacities of the marks and x tick labels for an index window.
constexpr std::string_view kWindow =
    R"JS(var xt=s.querySelectorAll('.zk-xt');function win(lo,hi){m.forEach(function(e,i){e.style.opacity=i>=lo&&i<=hi?'1':'0.06';e.style.transition='opacity .12s'});for(var k=0;k<xt.length;k++){xt[k].style.opacity=k>=lo&&k<=hi?'1':'0.12';xt[k].style.transition='opacity .12s'}})JS";

// Two range inputs choose the first and last mark shown, with fewer than three marks adding
// nothing. The thumbs may cross, since up() takes the smaller as the start: 7 and 2 show marks 2
// to 7. This text calls win() without defining it; inject_range_slider inserts that helper at the
// first "var bar=", so that marker must stay after s and m are set and before up() runs.
constexpr std::string_view kSlider =
    R"JS(if(window.__zkrs__)return;window.__zkrs__=1;var s=document.querySelector('svg');if(!s)return;var m=srt(s.querySelectorAll('[data-idx][data-v],[data-idx][data-x]'));if(m.length<3)return;var n=m.length,L=pr(s)[0];)JS"
    R"JS(var bar=document.createElement('div');bar.style.cssText='display:flex;align-items:center;gap:8px;padding:4px '+L+'px 4px '+L+'px;font-family:system-ui,sans-serif;font-size:11px;color:#64748b;box-sizing:border-box;width:100%';function inp(v){var i=document.createElement('input');i.type='range';i.min=0;i.max=n-1;i.step=1;i.value=v;i.style.cssText='flex:1;accent-color:#6366f1;cursor:pointer;height:4px';return i}var a=inp(0),b=inp(n-1),lb=document.createElement('span');lb.style.cssText='min-width:48px;text-align:center;font-weight:700;color:#6366f1;font-size:11px;white-space:nowrap';bar.append('\u25C4',a,lb,b,'\u25BA');(s.parentElement||document.body).appendChild(bar);function up(){var x=parseInt(a.value,10),y=parseInt(b.value,10),lo=Math.min(x,y),hi=Math.max(x,y);lb.textContent=lo+'\u2013'+hi;win(lo,hi)}a.addEventListener('input',up);b.addEventListener('input',up);up();)JS";

// Buttons show the marks from a computed start to the last one. When every mark has a label that
// parses as a date and the first is earlier than the last, the start is the first mark on or after
// the cutoff, counted back from the last mark's date and not from today. Otherwise the whole
// series stands for 365 days: with 101 marks, 1M goes back round(100 * 30 / 365) = 8 and starts at
// index 92. The last line presses All, so the page opens with everything shown.
constexpr std::string_view kButtons =
    R"JS(if(window.__zkrb__)return;window.__zkrb__=1;var s=document.querySelector('svg');if(!s)return;var m=srt(s.querySelectorAll('[data-idx]'));if(m.length<3)return;var n=m.length,L=pr(s)[0];)JS"
    R"JS(var ds=m.map(function(e){var l=e.getAttribute('data-lbl');if(!l)return null;var t=Date.parse(l);return isNaN(t)?null:t});var dated=ds.every(function(d){return d!==null})&&ds[0]<ds[n-1],ref=ds[n-1];function from(t){for(var i=0;i<n;i++)if(ds[i]>=t)return i;return n-1}function days(D){return dated?from(ref-D*864e5):Math.max(0,n-1-Math.round((n-1)*D/365))}function ytd(){return dated?from(Date.UTC(new Date(ref).getUTCFullYear(),0,1)):days(365)}var defs=[['1M',function(){return days(30)}],['6M',function(){return days(182)}],['YTD',ytd],['1Y',function(){return days(365)}],['All',function(){return 0}]];var bar=document.createElement('div');bar.style.cssText='display:flex;gap:6px;padding:4px '+L+'px;font-family:system-ui,sans-serif;font-size:11px;flex-wrap:wrap';var bs=defs.map(function(d){var b=document.createElement('button');b.type='button';b.textContent=d[0];b.style.cssText='padding:3px 10px;border:1px solid #cbd5e1;border-radius:5px;background:#fff;color:#475569;cursor:pointer;font-size:11px;font-weight:600;transition:background .12s,color .12s';b.addEventListener('mouseenter',function(){if(b.dataset.act!=='1')b.style.background='#f1f5f9'});b.addEventListener('mouseleave',function(){if(b.dataset.act!=='1')b.style.background='#fff'});b.addEventListener('click',function(){act(b,d)});bar.appendChild(b);return b});function act(b,d){bs.forEach(function(o){o.dataset.act='0';o.style.background='#fff';o.style.color='#475569'});b.dataset.act='1';b.style.background='#6366f1';b.style.color='#fff';win(d[1](),n-1)}(s.parentElement||document.body).appendChild(bar);act(bs[4],defs[4]);)JS";

// Plays a list of value frames on the existing bars. All frames share one maximum G, so heights
// compare across frames: with G = 200 and a plot 360 high, a value of 50 is 90 high. The value
// tick texts are rewritten to run from 0 to G. Each move animates for 42% of the period, 252 ms at
// 600, so it ends before the next one starts. Stepping or dragging pauses the timer first. Fewer
// than two frames, or no value above 0, leave the page unchanged.
constexpr std::string_view kFrames =
    R"JS(var c=window.__zk_frames__;if(!c)return;if(window.__zkfr__)return;window.__zkfr__=1;var F=c.f||[],P=c.s||600,lab=c.l||[],N=F.length;if(N<2)return;var s=document.querySelector('svg');if(!s)return;var m=srt(s.querySelectorAll('[data-idx][data-v]'));if(!m.length)return;var r=pr(s),L=r[0],T=r[1],H=r[3],G=0;F.forEach(function(f){f.forEach(function(v){if(v>G)G=v})});if(!(G>0))return;var yt=s.querySelectorAll('.zk-yt'),cur=0,timer=null;)JS"
    R"JS(function name(k){return lab[k]!=null?lab[k]:'Frame '+(k+1)+'/'+N}function btn(t,ti,bg,fg,x){var b=document.createElement('button');b.type='button';b.textContent=t;b.title=ti;b.style.cssText='width:28px;height:28px;border:1px solid #e2e8f0;border-radius:6px;cursor:pointer;font-size:13px;display:flex;align-items:center;justify-content:center;padding:0;flex-shrink:0;background:'+bg+';color:'+fg+(x||'');return b}var bar=document.createElement('div');bar.style.cssText='display:flex;align-items:center;gap:6px;padding:4px '+L+'px;font-family:system-ui,sans-serif;font-size:12px;';var pv=btn('\u23EE','Previous frame','#fff','#374151'),pl=btn('\u25B6','Play / Pause','#6366f1','#fff',';border:none'),nx=btn('\u23ED','Next frame','#fff','#374151'),sl=document.createElement('input');sl.type='range';sl.min=0;sl.max=N-1;sl.step=1;sl.value=0;sl.style.cssText='flex:1;accent-color:#6366f1;cursor:pointer;height:4px';var lb=document.createElement('span');lb.style.cssText='min-width:88px;color:#6366f1;font-weight:700;font-size:11px;text-align:center';lb.textContent=name(0);bar.append(pv,pl,nx,sl,lb);)JS"
    R"JS(function show(k){var d=Math.round(P*0.42),f=F[k];for(var i=0;i<m.length&&i<f.length;i++){var v=f[i],h=Math.max(1,v/G*H),e=m[i];e.style.transition='y '+d+'ms ease-out,height '+d+'ms ease-out';e.setAttribute('y',T+H-h);e.setAttribute('height',h);e.setAttribute('data-v',v)}var q=yt.length;for(var j=0;j<q;j++){var t=q>1?j/(q-1)*G:0;yt[j].textContent=Math.abs(t)>=1000?String(Math.round(t)):t.toFixed(1)}lb.textContent=name(k);sl.value=k;cur=k}function pause(){if(timer){clearInterval(timer);timer=null}pl.textContent='\u25B6'}function play(){timer=setInterval(function(){show((cur+1)%N)},P);pl.textContent='\u23F8'}pl.addEventListener('click',function(){if(timer)pause();else play()});pv.addEventListener('click',function(){pause();show((cur-1+N)%N)});nx.addEventListener('click',function(){pause();show((cur+1)%N)});sl.addEventListener('input',function(){pause();show(parseInt(sl.value,10))});var par=s.parentElement||document.body;if(s.parentElement&&s.nextSibling)par.insertBefore(bar,s.nextSibling);else par.appendChild(bar);)JS";

// Non-finite values are left out of the axis range and the line.
constexpr std::string_view kSecondary =
    R"JS(var c=window.__zk_sec_y__;if(!c)return;var s=document.querySelector('svg');if(!s)return;var r=pr(s),L=r[0],T=r[1],W=r[2],H=r[3],v=c.v||[];if(!v.length)return;var fin=v.filter(isFinite);if(!fin.length)return;var lo=Math.min.apply(null,fin),hi=Math.max.apply(null,fin);if(lo===hi)hi=lo===0?1:lo+Math.abs(lo);function el(t,a){var e=document.createElementNS(NS,t);for(var k in a)e.setAttribute(k,a[k]);s.appendChild(e);return e}el('line',{x1:L+W,y1:T,x2:L+W,y2:T+H,stroke:c.c,'stroke-width':'1.5',opacity:'0.8'});)JS"
    R"JS(for(var i=0;i<=5;i++){var f=i/5,val=lo+f*(hi-lo),y=T+H-f*H;el('line',{x1:L+W,y1:y,x2:L+W+5,y2:y,stroke:c.c,'stroke-width':'1'});el('text',{x:L+W+8,y:y+4,'font-size':'10',fill:c.c,'text-anchor':'start'}).textContent=Math.abs(val)>=1000?Math.round(val).toLocaleString():val.toFixed(1)}var m=srt(s.querySelectorAll('[data-idx]')),pts=[];for(var j=0;j<v.length&&j<m.length;j++){if(!isFinite(v[j]))continue;var e=m[j],tg=e.tagName.toLowerCase(),x=tg==='rect'?parseFloat(e.getAttribute('x'))+parseFloat(e.getAttribute('width'))/2:tg==='circle'?parseFloat(e.getAttribute('cx')):L+(j+0.5)*W/v.length;pts.push([x,T+H-(v[j]-lo)/(hi-lo)*H])}if(!pts.length)return;var ps=pts.map(function(p){return p[0]+','+p[1]}).join(' ');el('polyline',{points:ps,fill:'none',stroke:'#fff','stroke-width':'4.5','stroke-linecap':'round','stroke-linejoin':'round',opacity:'0.85'});el('polyline',{points:ps,fill:'none',stroke:c.c,'stroke-width':'2','stroke-linecap':'round','stroke-linejoin':'round'});pts.forEach(function(p){el('circle',{cx:p[0],cy:p[1],r:'3.5',fill:c.c,stroke:'#fff','stroke-width':'1.5'})});)JS"
    R"JS(if(c.l!=null){var vb=(s.getAttribute('viewBox')||'').trim().split(/\s+/).map(Number);if(vb.length===4&&vb.every(isFinite)&&L+W+60>vb[2]){s.setAttribute('viewBox','0 0 '+(L+W+60)+' '+vb[3]);s.setAttribute('width',L+W+60)}var lx=L+W+42,ly=T+H/2;el('text',{x:lx,y:ly,'text-anchor':'middle','font-size':'11',fill:c.c,transform:'rotate(-90,'+lx+','+ly+')'}).textContent=c.l})JS";

// Resizes bars with their bottom edge fixed: a bar at y 200 and 100 high with factor 0.5 becomes
// 50 high at y 250, still ending at 300. The height stays at least 1, and a factor within 0.001 of
// 1 changes nothing. Only the drawing changes; data-v keeps its value.
constexpr std::string_view kBarScale =
    R"JS(var f=window.__zk_bar_scale__;if(!f||!f.length)return;var s=document.querySelector('svg');if(!s)return;var b=srt(s.querySelectorAll('rect[data-idx][data-v]'));for(var i=0;i<b.length&&i<f.length;i++){var k=f[i];if(!isFinite(k)||Math.abs(k-1)<0.001)continue;var oh=parseFloat(b[i].getAttribute('height'))||1,oy=parseFloat(b[i].getAttribute('y'))||0,nh=Math.max(1,oh*k);b[i].setAttribute('height',nh);b[i].setAttribute('y',oy+oh-nh)})JS";

// The body runs inside a function so that its early returns are legal and its variables stay off
// the page's globals. The config goes before that function and must end in a semicolon, or the
// bracket that follows would be read as a call on its value. The wrapper text takes 33 bytes,
// which the spare 40 covers.
std::string script(std::string_view config, std::string_view body) {
  std::string sc;
  sc.reserve(config.size() + body.size() + kPrelude.size() + 40);
  sc.append("<script>").append(config).append("(function(){").append(kPrelude).append(body).append(
      "})()</script>");
  return sc;
}

// Writes a JavaScript array literal. Every value keeps its position, because the scripts match
// values to marks by index; an empty vector gives [].
void push_numbers(std::string& out, const std::vector<double>& v) {
  out += '[';
  for (std::size_t i = 0; i < v.size(); ++i) {
    if (i) out += ',';
    push_script_number(out, v[i]);
  }
  out += ']';
}

}  // namespace

std::string inject_png_button(std::string page) { return add_body_script(std::move(page), script("", kPng)); }
// Dragging with Shift held draws a box and dims the circles whose centres lie outside it. Mouse
// positions are converted to viewBox units, so a chart shown at half size still selects correctly:
// 100 screen pixels count as 200. A box under 5 both ways acts as a click and restores every
// point, and a box holding no centre dims none. The release is also heard on window, so a drag
// that ends outside the svg still finishes.
std::string inject_lasso(std::string page) { return add_body_script(std::move(page), script("", kLasso)); }

std::string inject_range_slider(std::string page) {
  // The window helper needs the marks, so it follows the slider's head.
  std::string s(kSlider);
  // The helper reads s and m and sets xt, so it has to land after the early returns and before the
  // first win() call. If the marker text were renamed, find would return npos and insert would
  // throw std::out_of_range.
  const std::size_t cut = s.find("var bar=");
  s.insert(cut, kWindow);
  return add_body_script(std::move(page), script("", s));
}

std::string inject_range_buttons(std::string page) {
  std::string s(kButtons);
  // The same helper goes in ahead of the date parsing, well before the closing act() call that
  // first uses win().
  const std::size_t cut = s.find("var ds=");
  s.insert(cut, kWindow);
  return add_body_script(std::move(page), script("", s));
}

std::string inject_frames(std::string page, const std::vector<std::vector<double>>& frames, std::int64_t speed_ms,
                          const std::vector<std::string_view>* labels) {
  std::string cfg = "window.__zk_frames__={f:[";
  std::size_t n = 0;
  for (const auto& f : frames) n += f.size();
  // Only an estimate, at 8 bytes a number and capped at 1048576 numbers, about 8 MiB; longer data
  // still fits, as the string grows when needed.
  cfg.reserve(std::min<std::size_t>(n, std::size_t(1) << 20) * 8 + 64);
  for (std::size_t i = 0; i < frames.size(); ++i) {
    if (i) cfg += ',';
    push_numbers(cfg, frames[i]);
  }
  cfg.append("],s:");
  // The period has a floor of 50 ms, so a zero or negative speed cannot make the timer run flat
  // out.
  text::append_int(cfg, std::max<std::int64_t>(speed_ms, 50));
  cfg.append(",l:[");
  // Without labels, or past the end of a short list, the script names frames by position, such as
  // "Frame 3/12".
  if (labels) {
    for (std::size_t i = 0; i < labels->size(); ++i) {
      if (i) cfg += ',';
      push_script_string(cfg, (*labels)[i]);
    }
  }
  cfg.append("]};");
  return add_body_script(std::move(page), script(cfg, kFrames));
}

// Draws a second value axis on the right edge of the plot and a line over the marks, scaled to the
// values' own range. A constant series gets an artificial top so that the scale does not divide by
// zero: 5 runs from 5 to 10, and 0 from 0 to 1. Points sit at the centre of a rect or circle mark,
// and in equal slots for other marks. Values beyond the number of marks are not drawn.
std::string inject_secondary_y(std::string page, const std::vector<double>& values,
                               std::optional<std::string_view> color, std::optional<std::string_view> label) {
  std::string cfg = "window.__zk_sec_y__={v:";
  cfg.reserve(values.size() * 8 + 64);
  push_numbers(cfg, values);
  cfg.append(",c:");
  push_script_string(cfg, color ? *color : std::string_view("#f59e0b"));
  cfg.append(",l:");
  // null tells the script that there is no label. With one, it may also widen the svg to 60 past
  // the plot's right edge, to 810 for a plot at 50 that is 700 wide.
  if (label) push_script_string(cfg, *label);
  else cfg.append("null");
  cfg.append("};");
  return add_body_script(std::move(page), script(cfg, kSecondary));
}

std::string inject_bar_scale(std::string page, const std::vector<double>& factors) {
  std::string cfg = "window.__zk_bar_scale__=[";
  cfg.reserve(factors.size() * 8 + 40);
  for (std::size_t i = 0; i < factors.size(); ++i) {
    if (i) cfg += ',';
    // Four decimals are finer than the 0.001 below which the script ignores a change. A non-finite
    // factor is still written, so that later factors stay with their own bars.
    if (std::isfinite(factors[i])) text::append_fixed(cfg, factors[i], 4);
    else push_script_number(cfg, factors[i]);
  }
  cfg.append("];");
  return add_body_script(std::move(page), script(cfg, kBarScale));
}

}  // namespace korv::methods
