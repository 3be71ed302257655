// Opacity edits that steer the eye: dimming on one side of a threshold,
// dimming other groups on hover, and Shift-click picking with a ranked
// comparison badge.
#include <cmath>

#include "services/plot/edits/browser/browser_edits.hpp"
#include "services/plot/edits/browser/script_form.hpp"

namespace korv::methods {
namespace {

// Builds the script shared by both threshold edits. The caller passes the JavaScript condition for
// marks that stay fully opaque, written in terms of v and thr. An empty result means that an
// argument was unusable and the page must stay unchanged.
std::string dim_script(const Arg* a, std::string_view bright) {
  const double thr = a[0].num;
  const double dim = browser::clamp01(a[1].present ? a[1].num : 0.2);
  if (!std::isfinite(thr) || std::isnan(dim)) return {};
  std::string s = "(function(){var svg=document.querySelector('svg');if(!svg)return;var thr=";
  browser::push_real(s, thr);
  s.append(";var dim=");
  browser::push_real(s, dim);
  // The value comes from data-v, or from data-y if data-v is missing or empty. A mark whose value
  // is not a number is dimmed whatever the threshold.
  s.append(
      ";svg.querySelectorAll('[data-idx][data-v],[data-idx][data-y]').forEach(function(m){"
      "var a=m.getAttribute('data-v');if(a==null||a==='')a=m.getAttribute('data-y');var v=parseFloat(a);"
      "m.style.opacity=!isNaN(v)&&");
  // The condition lands between && and ?, so it must bind more tightly than both, as a plain
  // comparison does.
  s.append(bright).append("?'1':String(dim);m.style.transition='opacity .2s';});})()");
  return s;
}

// Marks belong together if they share data-group or, where that is missing, data-lbl. Entering one
// dims the marks with another key, and leaving clears the inline opacity on all of them. The flag
// set at the start keeps a second copy of the script from adding its listeners again, and the
// opacity is read once, so the first copy's value stays in force.
constexpr std::string_view kGroupHover =
    "(function(){if(window.__zkgh__)return;window.__zkgh__=1;var d=window.__zk_group_dim__||0.15;"
    "var svg=document.querySelector('svg');if(!svg)return;var ms=svg.querySelectorAll('[data-group],[data-lbl]');"
    "if(!ms.length)return;function key(e){var g=e.getAttribute('data-group');if(g==null)g=e.getAttribute('data-lbl');"
    "return g==null?'':g;}ms.forEach(function(m){m.addEventListener('mouseenter',function(){var k=key(m);"
    "ms.forEach(function(o){if(key(o)!==k){o.style.opacity=String(d);o.style.transition='opacity .18s';}});});"
    "m.addEventListener('mouseleave',function(){ms.forEach(function(o){o.style.opacity='';});});});})()";

// Keeps the picked marks in a map keyed by data-idx, so a second Shift-click on the same index
// removes it. One pick just dims the others; the badge needs two. Values are ranked downwards,
// ties by index, and the arrows measure each drop against the largest value, not the neighbour:
// 100, 55 and 50 give >>> for 0.45 and > for 0.05. A mark is named after the nearest text in the
// lower half of the plot within 60 units sideways, or else by its index. The badge's own text is
// left out of that search.
constexpr std::string_view kPick =
    "(function(){if(window.__zk_pick__)return;window.__zk_pick__=1;var svg=document.querySelector('svg');if(!svg)return;"
    "var ms=svg.querySelectorAll('[data-idx]');if(ms.length<2)return;"
    "var zk=(svg.getAttribute('data-zk')||'').split(',').map(Number);"
    "var pL=zk[0]||50,pT=zk[1]||36,pW=zk[2]||700,pH=zk[3]||360;var NS='http://www.w3.org/2000/svg';"
    "var g=document.createElementNS(NS,'g');g.setAttribute('id','zk-pick-g');svg.appendChild(g);var sel={};"
    "function num(e,a){return parseFloat(e.getAttribute(a));}"
    "function cx(m){if(m.tagName.toLowerCase()==='rect')return (num(m,'x')||0)+(num(m,'width')||0)/2;"
    "var c=num(m,'cx');return isNaN(c)?(num(m,'x')||0):c;}"
    "function val(m){var a=m.getAttribute('data-v');if(a==null||a==='')a=m.getAttribute('data-y');"
    "var v=parseFloat(a);return isNaN(v)?0:v;}"
    "function label(m){var x=cx(m),best=null,bd=60;svg.querySelectorAll('text').forEach(function(t){"
    "if(g.contains(t))return;var ty=num(t,'y'),tx=num(t,'x');if(!(ty>pT+pH/2)||isNaN(tx))return;"
    "var d=Math.abs(tx-x);if(d<bd){bd=d;best=t;}});return best?best.textContent.trim():'#'+m.getAttribute('data-idx');}"
    "function render(){var keys=Object.keys(sel),any=keys.length>0;ms.forEach(function(m){"
    "m.style.opacity=any&&!sel.hasOwnProperty(m.getAttribute('data-idx'))?'0.18':'';m.style.transition='opacity .15s';});"
    "while(g.firstChild)g.removeChild(g.firstChild);if(keys.length<2)return;"
    "var it=keys.map(function(k){var m=sel[k];return {i:parseInt(k,10),v:val(m),l:label(m)};});"
    "it.sort(function(a,b){return b.v-a.v||a.i-b.i;});var top=Math.abs(it[0].v),parts=[];"
    "it.forEach(function(o,n){parts.push(o.l+' ('+o.v.toFixed(2)+')');if(n+1<it.length){"
    "var d=top<=1e-9?0:(o.v-it[n+1].v)/top;parts.push(d>0.4?'>>>':d>0.15?'>>':'>');}});"
    "var txt=parts.join(' '),tw=Math.min(0.92*pW,Math.max(110,txt.length*7+28)),bx=pL+pW/2,by=pT-8;"
    "var r=document.createElementNS(NS,'rect');[['x',bx-tw/2],['y',by-20],['width',tw],['height',24],['rx',12],"
    "['fill','rgba(15,23,42,.92)'],['stroke','#818cf8'],['stroke-width',1.5]].forEach(function(p){r.setAttribute(p[0],p[1]);});"
    "var t=document.createElementNS(NS,'text');[['x',bx],['y',by],['text-anchor','middle'],['font-size',11],"
    "['font-weight',600],['fill','#f1f5f9'],['font-family','system-ui,sans-serif']].forEach(function(p){"
    "t.setAttribute(p[0],p[1]);});t.textContent=txt;g.appendChild(r);g.appendChild(t);}"
    "ms.forEach(function(m){m.style.cursor='pointer';m.addEventListener('click',function(e){if(!e.shiftKey)return;"
    "e.preventDefault();e.stopPropagation();var k=m.getAttribute('data-idx');if(sel.hasOwnProperty(k))delete sel[k];"
    "else sel[k]=m;render();});});})()";

}  // namespace

std::string edit_dim_above(std::string page, const Arg* a) {
  // The condition names the marks that stay bright, so it is the reverse of the edit's name. With
  // a threshold of 50 and the default opacity, 30 and 50 stay at 1 and 80 drops to 0.2.
  std::string s = dim_script(a, "v<=thr");
  if (s.empty()) return page;
  return browser::body_script(std::move(page), s);
}

std::string edit_dim_below(std::string page, const Arg* a) {
  // A mark exactly on the threshold stays bright here too, so neither edit dims it.
  std::string s = dim_script(a, "v>=thr");
  if (s.empty()) return page;
  return browser::body_script(std::move(page), s);
}

std::string edit_group_hover_opacity(std::string page, const Arg* a) {
  const double d = browser::clamp01(a[0].num);
  // NaN would be no usable number in the script, so the page is returned before anything is
  // written.
  if (std::isnan(d)) return page;
  std::string s = "window.__zk_group_dim__=";
  browser::push_real(s, d);
  s.append(";").append(kGroupHover);
  return browser::body_script(std::move(page), s);
}

// No configuration is written first: the script takes its plot geometry from the chart's data-zk
// attribute, with built-in fallbacks. Its flag makes a repeated insertion do nothing.
std::string edit_pick(std::string page, const Arg*) { return browser::body_script(std::move(page), kPick); }

}  // namespace korv::methods
