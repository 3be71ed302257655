// Desaturating, dimming by index or by label, hover highlighting of
// hierarchies and networks, slice focus, and recolouring marks by value.
#include <cmath>

#include "services/plot/edits/overlays.hpp"
#include "services/plot/edits/page_primitives.hpp"
#include "platform/text/numtext.hpp"

namespace korv::methods {
namespace {

// A null i means every mark, while a list limits the filter to the indices in it; an empty list
// therefore changes nothing. data-idx is parsed to a number first because indexOf compares
// strictly and the list holds numbers.
constexpr std::string_view kDesat =
    "(function(){var c=window.__zk_desat__;if(!c)return;var svg=document.querySelector('svg');if(!svg)return;"
    "svg.querySelectorAll('[data-idx]').forEach(function(e){var i=parseInt(e.getAttribute('data-idx'));"
    "if(c.i&&c.i.indexOf(i)<0)return;e.style.filter='saturate('+c.f+')';e.style.transition='filter .2s';});})();";

// data-lbl decides the group and data-group is read only when data-lbl is absent; an empty
// data-lbl counts as a label. Names must match exactly. Marks in a listed group are not touched,
// so they keep the opacity they had, and an empty list dims every labelled mark.
constexpr std::string_view kGroup =
    "(function(){var c=window.__zk_hl_grp__;if(!c)return;var svg=document.querySelector('svg');if(!svg)return;"
    "var es=svg.querySelectorAll('[data-lbl],[data-group]');if(!es.length)return;es.forEach(function(e){"
    "var l=e.getAttribute('data-lbl');if(l==null)l=e.getAttribute('data-group');if(l==null)l='';"
    "if(c.g.indexOf(l)<0){e.style.opacity=String(c.d);e.style.transition='opacity .18s';}});})();";

// The window flag lets the listeners be attached once even if the script is in the page twice.
// Hovering a path keeps those that are a prefix of it or extend it: on x/y, x and x/y/z stay and
// x/w fades. Hovering a node keeps its whole connected component, followed through links in both
// directions: with links 1-2, 2-3 and 4-5, node 1 keeps 1, 2 and 3. The seen set ends the walk on
// cycles. Hovering a link keeps just that link and its end nodes.
constexpr std::string_view kFamily =
    "(function(){if(window.__zk_hf__)return;window.__zk_hf__=1;var svg=document.querySelector('svg');if(!svg)return;"
    "var paths=svg.querySelectorAll('[data-path]'),links=svg.querySelectorAll('[data-src][data-tgt]'),"
    "all=svg.querySelectorAll('[data-idx],[data-src][data-tgt]');if(!paths.length&&!links.length)return;"
    "function reset(){all.forEach(function(e){e.style.opacity='';e.style.transition='opacity .18s';});}"
    "function keep(s){all.forEach(function(e){e.style.opacity=s.has(e)?'1':'0.1';e.style.transition='opacity .18s';});}"
    "paths.forEach(function(p){p.addEventListener('mouseenter',function(){var hp=p.getAttribute('data-path'),s=new Set();"
    "paths.forEach(function(q){var t=q.getAttribute('data-path');if(t===hp||t.indexOf(hp)===0||hp.indexOf(t)===0)"
    "s.add(q);});keep(s);});p.addEventListener('mouseleave',reset);});"
    "if(!links.length)return;var nodes=Array.prototype.filter.call(svg.querySelectorAll('[data-idx]'),"
    "function(e){return !e.hasAttribute('data-src');});"
    "function comp(start){var seen=new Set([start]),q=[start];while(q.length){var c=q.shift();"
    "links.forEach(function(l){var a=l.getAttribute('data-src'),b=l.getAttribute('data-tgt');"
    "if(a===c&&!seen.has(b)){seen.add(b);q.push(b);}if(b===c&&!seen.has(a)){seen.add(a);q.push(a);}});}return seen;}"
    "nodes.forEach(function(n){n.addEventListener('mouseenter',function(){var c=comp(n.getAttribute('data-idx')),"
    "s=new Set();links.forEach(function(l){if(c.has(l.getAttribute('data-src'))&&c.has(l.getAttribute('data-tgt')))"
    "s.add(l);});nodes.forEach(function(m){if(c.has(m.getAttribute('data-idx')))s.add(m);});keep(s);});"
    "n.addEventListener('mouseleave',reset);});"
    "links.forEach(function(l){l.addEventListener('mouseenter',function(){var s=new Set([l]),a=l.getAttribute('data-src'),"
    "b=l.getAttribute('data-tgt');nodes.forEach(function(m){var i=m.getAttribute('data-idx');if(i===a||i===b)s.add(m);});"
    "keep(s);});l.addEventListener('mouseleave',reset);});})();";

// Works on Plotly slices, which may not exist yet when the script runs, hence the 700 ms delay and
// a new setup 200 ms after each plotly_afterplot. Slices nest, so the ancestors of the hovered one
// are kept too; otherwise a faded parent would fade it as well. The :scope selector reaches a
// slice's own text and not that of slices inside it. Fewer than three slices get no focus effect.
constexpr std::string_view kFocus =
    "(function(){if(window.__zk_fm__)return;window.__zk_fm__=1;function setup(){"
    "var gd=document.querySelector('.plotly-graph-div');if(!gd)return;var sl=gd.querySelectorAll('g.slice');"
    "if(sl.length<3)return;function txt(s){return s.querySelectorAll(':scope > g.slicetext > text');}"
    "sl.forEach(function(s){s.addEventListener('mouseenter',function(ev){ev.stopPropagation();var keep=new Set([s]);"
    "var p=s.parentElement;while(p){if(p.classList&&p.classList.contains('slice'))keep.add(p);p=p.parentElement;}"
    "sl.forEach(function(o){var k=keep.has(o);o.style.opacity=k?'1':'0.07';o.style.transition='opacity .25s';"
    "txt(o).forEach(function(t){t.style.opacity=k?'1':'0';});});},true);"
    "s.addEventListener('mouseleave',function(){sl.forEach(function(o){o.style.opacity='1';"
    "txt(o).forEach(function(t){t.style.opacity='1';});});},true);});}"
    "setTimeout(setup,700);var gd=document.querySelector('.plotly-graph-div');"
    "if(gd&&typeof gd.on==='function')gd.on('plotly_afterplot',function(){setTimeout(setup,200);});})();";

// Each mark's value is placed between the smallest and largest and blended between the two nearest
// stops. With values from 0 to 8 on the density scale, 3 gives s=1.5, halfway between the second
// and third stops: rgb(20,190,153). At the maximum j stays on the last stop, so the lookup never
// runs past the table. Equal values all take the first stop. data-v is preferred to data-y, and an
// unreadable value counts as 0 and widens the range accordingly. An unknown scale name falls back
// to density.
constexpr std::string_view kGradient =
    "(function(){var g=window.__zk_gradient__||{};var svg=document.querySelector('svg');if(!svg)return;"
    "var ms=svg.querySelectorAll('[data-idx][data-v],[data-idx][data-y]');if(ms.length<2)return;"
    "var S={density:[[99,102,241],[6,182,212],[34,197,94],[251,191,36],[239,68,68]],"
    "viridis:[[68,1,84],[59,82,139],[33,144,140],[93,200,99],[253,231,37]],"
    "plasma:[[13,8,135],[106,0,168],[177,42,144],[225,100,98],[252,166,54],[240,249,33]],"
    "inferno:[[0,0,4],[66,10,104],[147,38,103],[221,81,58],[252,165,10],[252,255,164]],"
    "magma:[[0,0,4],[59,15,112],[140,41,129],[222,73,104],[254,159,109],[252,253,191]],"
    "cividis:[[0,34,78],[53,68,107],[102,105,112],[149,143,120],[202,185,105],[254,232,56]],"
    "turbo:[[48,18,59],[65,69,171],[70,117,237],[57,162,252],[27,207,212],[36,236,159],[97,252,108],[164,252,61],"
    "[209,232,52],[243,198,58],[254,155,45],[243,99,21],[201,41,3],[122,4,3]],"
    "rdbu:[[5,48,97],[33,102,172],[67,147,195],[146,197,222],[209,229,240],[247,247,247],[253,219,199],"
    "[244,165,130],[214,96,77],[178,24,43],[103,0,31]],"
    "blues:[[247,251,255],[222,235,247],[198,219,239],[158,202,225],[107,174,214],[66,146,198],[33,113,181],"
    "[8,81,156],[8,48,107]],"
    "reds:[[255,245,240],[254,224,210],[252,187,161],[252,146,114],[251,106,74],[239,59,44],[203,24,29],"
    "[165,15,21],[103,0,13]],"
    "greens:[[247,252,245],[229,245,224],[199,233,192],[161,217,155],[116,196,118],[65,171,93],[35,139,69],"
    "[0,109,44],[0,68,27]]};"
    "var st=Object.prototype.hasOwnProperty.call(S,g.scale)?S[g.scale]:S.density;"
    "var vs=Array.prototype.map.call(ms,function(e){var s=e.getAttribute('data-v');if(s==null||s==='')"
    "s=e.getAttribute('data-y');var v=parseFloat(s);return isNaN(v)?0:v;});var lo=Infinity,hi=-Infinity;"
    "vs.forEach(function(v){if(v<lo)lo=v;if(v>hi)hi=v;});var rng=hi-lo||1;"
    "ms.forEach(function(e,k){var t=Math.min(1,Math.max(0,(vs[k]-lo)/rng)),s=t*(st.length-1),i=Math.floor(s),"
    "j=Math.min(i+1,st.length-1),f=s-i,c=[0,1,2].map(function(n){return Math.round(st[i][n]+(st[j][n]-st[i][n])*f);});"
    "e.style.setProperty('fill','rgb('+c[0]+','+c[1]+','+c[2]+')','important');});})();";

// NaN fails both comparisons and comes back unchanged, so callers test for it before calling;
// infinities end up at 0 or 1.
double clamp01(double v) { return v < 0 ? 0 : (v > 1 ? 1 : v); }

// Writes a JavaScript array literal: 3 and 7 become [3,7], and an empty vector becomes [], which
// the scripts treat as a list that matches nothing.
void push_indices(std::string& out, const std::vector<std::uint64_t>& v) {
  out += '[';
  for (std::size_t i = 0; i < v.size(); ++i) {
    if (i) out += ',';
    text::append_uint(out, v[i]);
  }
  out += ']';
}

// pre comes before body in the same element because the body runs at once and reads the global
// that pre assigns. Bodies that need no settings are passed with an empty pre.
std::string script(std::string page, std::string_view pre, std::string_view body) {
  std::string s;
  s.reserve(pre.size() + body.size() + 20);
  s.append("<script>").append(pre).append(body).append("</script>");
  return add_body_script(std::move(page), s);
}

}  // namespace

// Returns the bare script without its tags, as a view of a constant that stays valid for the whole
// run. A caller that wants a scale other than density has to set window.__zk_gradient__ before
// this code runs.
std::string_view gradient_recolour_script() { return kGradient; }

// A factor that is not a number takes the default, so the script never
// receives NaN.
std::string edit_desaturate(std::string page, const Arg* a) {
  std::string c = "window.__zk_desat__={i:";
  // An absent argument and an empty list differ: null desaturates every mark, [] none.
  if (a[0].present) push_indices(c, a[0].counts);
  else c.append("null");
  c.append(",f:");
  // Factors outside 0..1 are pulled in, so 1.7 acts as 1 and cannot oversaturate.
  text::append_fixed(c, std::isnan(a[1].num) ? 0.15 : clamp01(a[1].num), 2);
  c.append("};");
  return script(std::move(page), c, kDesat);
}

// Unlike the group script, this one sets the opacity of every mark, writing 1 on the kept ones, so
// it overrides any dimming applied before it. The indices and the opacity are written straight
// into the function, so no window global is involved.
std::string edit_dim_others(std::string page, const Arg* a) {
  // The present test comes first, so a missing argument takes 0.2 whatever its num holds; NaN
  // takes the same default.
  double dim = a[1].present && !std::isnan(a[1].num) ? clamp01(a[1].num) : 0.2;
  std::string s = "(function(){var svg=document.querySelector('svg');if(!svg)return;var keep=";
  push_indices(s, a[0].counts);
  s.append(";var dim=");
  text::append_shortest(s, dim);
  s.append(
      ";svg.querySelectorAll('[data-idx]').forEach(function(e){var bright=keep.indexOf(parseInt(e.getAttribute("
      "'data-idx')))>=0;e.style.opacity=bright?'1':String(dim);e.style.transition='opacity .2s';});})();");
  return script(std::move(page), "", s);
}

// The names go through push_script_string one by one and form the g array that kGroup searches; d
// is the opacity for everything outside it, 0.15 when the argument is NaN.
std::string edit_highlight_group(std::string page, const Arg* a) {
  std::string c = "window.__zk_hl_grp__={g:[";
  for (std::size_t i = 0; i < a[0].texts.size(); ++i) {
    if (i) c += ',';
    push_script_string(c, a[0].texts[i]);
  }
  c.append("],d:");
  text::append_fixed(c, std::isnan(a[1].num) ? 0.15 : clamp01(a[1].num), 2);
  c.append("};");
  return script(std::move(page), c, kGroup);
}

std::string edit_hover_family(std::string page, const Arg*) { return script(std::move(page), "", kFamily); }
std::string edit_focus_mode(std::string page, const Arg*) { return script(std::move(page), "", kFocus); }
// Sets no scale itself, so the density colours apply unless something earlier in the page has
// assigned window.__zk_gradient__.
std::string edit_color_density(std::string page, const Arg*) { return script(std::move(page), "", kGradient); }

}  // namespace korv::methods
