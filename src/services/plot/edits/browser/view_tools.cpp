// Wheel zoom with panning, a pointer crosshair, and turning vertical bars
// into horizontal ones. Zoom and crosshair are the scripts the process-wide
// settings add, so a method and a setting give the same page.
#include "services/plot/edits/browser/browser_edits.hpp"
#include "services/plot/edits/browser/script_form.hpp"
#include "services/plot/settings/wrap_scripts.hpp"

namespace korv::methods {
namespace {

// Reads the plot rectangle from data-zk and stops without it. Bars with values are laid out
// afresh: for the rectangle 50,36,700,360 and values 10 and 20, each slot is 180 high and each bar
// 126, so the bars start at y 63 and 243 and are 350 and 700 wide. The range includes 0, and one
// near zero becomes 1 so that nothing is divided by it. Value ticks are spread below the plot and
// rewritten from that range. Rects without values get x and y swapped instead. The window flag
// stops a second flip from moving everything again.
constexpr std::string_view kFlip =
    "(function(){if(window.__zkfl__)return;window.__zkfl__=1;var svg=document.querySelector('svg');if(!svg)return;"
    "var zs=svg.getAttribute('data-zk');if(!zs)return;var z=zs.split(',').map(Number);"
    "var pL=z[0],pT=z[1],pW=z[2],pH=z[3];if(!(isFinite(pL)&&isFinite(pT)&&pW>0&&pH>0))return;"
    "function num(e,a){return parseFloat(e.getAttribute(a));}function set(e,a,v){e.setAttribute(a,v);}"
    "var bars=svg.querySelectorAll('rect[data-idx][data-v]');"
    "if(!bars.length){var rs=svg.querySelectorAll('rect[data-idx]');if(!rs.length)return;var k=pH/pW;"
    "rs.forEach(function(r){var x=num(r,'x'),y=num(r,'y'),w=num(r,'width'),h=num(r,'height');"
    "if(!(isFinite(x)&&isFinite(y)&&isFinite(w)&&isFinite(h)))return;"
    "set(r,'x',pL+(y-pT));set(r,'y',pT+(x-pL)*k);set(r,'width',h);set(r,'height',w*k);});"
    "svg.querySelectorAll('text').forEach(function(t){var x=num(t,'x'),y=num(t,'y');"
    "if(x>=pL&&x<=pL+pW&&y>=pT&&y<=pT+pH){set(t,'x',pL+(y-pT));set(t,'y',pT+(x-pL)*k);}});return;}"
    "var n=bars.length,vs=[],mx=0,mn=0;bars.forEach(function(b){var v=parseFloat(b.getAttribute('data-v'));"
    "if(isNaN(v))v=0;vs.push(v);if(v>mx)mx=v;if(v<mn)mn=v;});var rg=mx-mn;if(rg<1e-12)rg=1;"
    "var sh=pH/n,bh=Math.max(2,0.7*sh);"
    "bars.forEach(function(b,i){set(b,'x',pL);set(b,'y',pT+i*sh+(sh-bh)/2);"
    "set(b,'width',Math.max(1,(vs[i]-mn)/rg*pW));set(b,'height',bh);});"
    "var xt=svg.querySelectorAll('.zk-xt');for(var i=0;i<Math.min(n,xt.length);i++){set(xt[i],'x',pL-8);"
    "set(xt[i],'y',pT+i*sh+sh/2+4);set(xt[i],'text-anchor','end');}"
    "var yt=svg.querySelectorAll('.zk-yt'),m=yt.length;yt.forEach(function(t,j){var f=m===1?0:j/(m-1),v=mn+f*rg;"
    "set(t,'x',pL+f*pW);set(t,'y',pT+pH+16);set(t,'text-anchor','middle');"
    "t.textContent=Math.abs(v)>=1000?String(Math.round(v)):v.toFixed(2);});"
    "var gl=svg.querySelectorAll('.zk-gl'),G=gl.length;gl.forEach(function(l,g){var x=pL+(g+1)/(G+1)*pW;"
    "set(l,'x1',x);set(l,'x2',x);set(l,'y1',pT);set(l,'y2',pT+pH);});})()";

}  // namespace

// Takes no arguments, so the pointer may be null and stays unnamed; the same holds for the
// crosshair and the flip.
std::string edit_zoom(std::string page, const Arg*) {
  return browser::body_script(std::move(page), settings::scripts::zoom());
}

std::string edit_crosshair(std::string page, const Arg*) {
  return browser::body_script(std::move(page), settings::scripts::crosshair());
}

// The script looks up the svg as soon as it runs, so it has to come after the chart in the page.
std::string edit_flip(std::string page, const Arg*) { return browser::body_script(std::move(page), kFlip); }

}  // namespace korv::methods
