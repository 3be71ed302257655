// The series filter overlay (over the chart's own wrapper when the page has
// no chart-container, c3w or zk-wrap element), the download button, the comparison ticker
// across notebook frames, rounded x ticks, rank numbers and event lines.
#include <cmath>

#include "services/plot/edits/overlays.hpp"
#include "services/plot/edits/page_primitives.hpp"
#include "services/plot/settings/color_bindings.hpp"
#include "platform/text/numtext.hpp"
#include "services/plot/html/hover/transform.hpp"

namespace korv::methods {
namespace {

using plot::html::find_text;
constexpr std::size_t npos = std::string_view::npos;

// The class attribute must hold c3w and nothing else for the page to count as 3D.
bool is_3d_page(std::string_view page) { return find_text(page, "class=\"c3w\"") != npos; }

// A single-quoted script string: quote and backslash escaped; line breaks
// and "</" written as escapes so that no label ends the string or the script.
void push_single_quoted(std::string& out, std::string_view s) {
  out += '\'';
  for (std::size_t i = 0; i < s.size(); ++i) {
    const char c = s[i];
    // The backslash needs escaping as much as the quote: a label ending in one would otherwise
    // escape the closing quote.
    if (c == '\'' || c == '\\') {
      out += '\\';
      out += c;
    } else if (c == '\n') {
      out.append("\\n");
    } else if (c == '\r') {
      out.append("\\r");
    } else if (c == '<' && i + 1 < s.size() && s[i + 1] == '/') {
      // A script reads the escaped slash as a plain one, so the label keeps its text, while the
      // HTML parser no longer sees the start of a closing tag. The slash has been written here, so
      // the index steps over it.
      out.append("<\\/");
      ++i;
    } else if (static_cast<unsigned char>(c) == 0xE2 && i + 2 < s.size() &&
               static_cast<unsigned char>(s[i + 1]) == 0x80 &&
               (static_cast<unsigned char>(s[i + 2]) == 0xA8 || static_cast<unsigned char>(s[i + 2]) == 0xA9)) {
      // The three bytes E2 80 A8 and E2 80 A9 are the UTF-8 forms of U+2028 and U+2029, which
      // older JavaScript takes as line ends inside a string. The index moves by 2 here and by 1 in
      // the loop, past all three.
      out.append(static_cast<unsigned char>(s[i + 2]) == 0xA8 ? "\\u2028" : "\\u2029");
      i += 2;
    } else {
      out += c;
    }
  }
  out += '\'';
}

// Functions that collect the filter's entries as objects with label lb, colour co and series se.
// legendItems reads legend groups; catItems takes the first mark of each distinct data-lbl and
// keeps its data-idx; items3d has no marks to read, so it searches the page's script text for the
// name arrays and hands out palette colours in turn. The hasOwnProperty tests let a label such as
// constructor count as new. marks finds what an entry controls, by series first, then by index; an
// entry with neither controls nothing.
constexpr std::string_view kLabelsFns =
    "function legendItems(svg){var r=[];svg.querySelectorAll('[data-legend]').forEach(function(g){"
    "var t=g.querySelector('text'),l=t?t.textContent:'';if(!l)return;var rc=g.querySelector('rect');"
    "r.push({lb:l,co:rc?(rc.getAttribute('fill')||''):'',se:g.getAttribute('data-series')});});return r;}"
    "function catItems(svg){var r=[],seen={};svg.querySelectorAll('[data-idx][data-lbl]').forEach(function(e){"
    "var l=e.getAttribute('data-lbl');if(Object.prototype.hasOwnProperty.call(seen,l))return;seen[l]=1;"
    "r.push({lb:l,co:e.getAttribute('fill')||'',se:null,idx:e.getAttribute('data-idx')});});return r;}"
    "function texts3d(t){var ls=[];if(t!=null){try{ls=JSON.parse('['+t+']');}catch(e){ls=[];"
    "var re=/'((?:[^'\\\\]|\\\\.)*)'/g,x;while((x=re.exec(t)))ls.push(x[1].replace(/\\\\(.)/g,'$1'));}}return ls;}"
    "function nums3d(m){try{return m?JSON.parse('['+m[1]+']'):[];}catch(e){return[];}}"
    "function items3d(){var src='';document.querySelectorAll('script').forEach(function(s){src+=s.textContent+'\\n';});"
    "var m=/var CL=\\[([\\s\\S]*?)\\];/.exec(src),ls=texts3d(m?m[1]:null);"
    // Grid cells carry their row and column names once each: cell i is
    // named from its Y and X, as the page names it.
    "var g=/var CR=\\[([\\s\\S]*?)\\];var CC=\\[([\\s\\S]*?)\\];var xl=/.exec(src);if(g){var rn=texts3d(g[1]),"
    "cn=texts3d(g[2]),xs=nums3d(/var X=\\[([^\\]]*)\\]/.exec(src)),ys=nums3d(/\\],Y=\\[([^\\]]*)\\]/.exec(src));"
    "ls=[];for(var i=0;i<xs.length&&i<ys.length;i++)ls.push(rn[ys[i]]+'/'+cn[xs[i]]);}"
    "var p=/var PAL=\\[([\\s\\S]*?)\\];/.exec(src),pal=[];if(p){try{pal=JSON.parse('['+p[1]+']');}catch(e){pal=[];}}"
    "var r=[],seen={};ls.forEach(function(l){l=String(l);if(Object.prototype.hasOwnProperty.call(seen,l))return;"
    "seen[l]=1;var k=r.length;r.push({lb:l,co:pal.length?String(pal[k%pal.length]):'',se:null});});return r;}"
    "function chartColors(svg){var r=[],seen={};svg.querySelectorAll('rect[fill],path[fill],circle[fill]')"
    ".forEach(function(e){var f=e.getAttribute('fill');if(f==='none'||f==='#fff'||f==='#ffffff'||"
    "Object.prototype.hasOwnProperty.call(seen,f))return;seen[f]=1;r.push(f);});return r;}"
    "function marks(svg,it){if(!svg)return[];if(it.se!=null)return svg.querySelectorAll('[data-series=\"'+"
    "String(it.se).replace(/[\"\\\\]/g,'\\\\$&')+'\"]:not([data-legend])');if(it.idx!=null)return "
    "svg.querySelectorAll('[data-idx=\"'+String(it.idx).replace(/[\"\\\\]/g,'\\\\$&')+'\"]');return[];}";

// Builds the pills from the functions above, and needs POS and FRC declared before it. Given
// labels in FRC win; otherwise the legend is used, and with fewer than two legend entries the
// categories, if there are at least two. The box is made relative when static, because the overlay
// is placed absolutely in it. A click hides a pill and its marks and records both in hidden, which
// the reset button walks to show them again. The 10 ms wait lets the pill be displayed before its
// opacity changes, so that it fades in.
constexpr std::string_view kLabelsBuild =
    "function build(){var s0=document.querySelector('svg');var box=document.querySelector('.chart-container')||"
    "document.querySelector('.c3w')||document.querySelector('.zk-wrap')||(s0&&s0.parentElement);if(!box)return;if(getComputedStyle(box).position==='static')box.style.position='relative';"
    "var svg=box.querySelector('svg'),items=[];if(FRC){var cc=svg?chartColors(svg):[];FRC.forEach(function(f,i){"
    "items.push({lb:f.l,co:f.c||(cc.length?cc[i%cc.length]:''),se:f.s});});}else if(svg){items=legendItems(svg);"
    "if(items.length<2){var ci=catItems(svg);if(ci.length>=2)items=ci;}}else items=items3d();if(!items.length)return;"
    "var ov=document.createElement('div');ov.className='zk-sl';var st='position:absolute;z-index:200;display:flex;"
    "gap:6px;padding:6px 10px;pointer-events:auto;align-items:center;';if(POS==='top'||POS==='bottom')"
    "st+='flex-direction:row;flex-wrap:wrap;justify-content:center;';else st+='flex-direction:column;';"
    "ov.style.cssText=st;if(POS==='top'){ov.style.top='4px';ov.style.left='50%';ov.style.transform='translateX(-50%)';}"
    "else if(POS==='bottom'){ov.style.bottom='4px';ov.style.left='50%';ov.style.transform='translateX(-50%)';}"
    "else if(POS==='left'){ov.style.left='4px';ov.style.top='50%';ov.style.transform='translateY(-50%)';}"
    "else{ov.style.right='4px';ov.style.top='50%';ov.style.transform='translateY(-50%)';}var hidden=[];"
    "var rb=document.createElement('span');rb.className='zk-sl-reset';rb.textContent='\\u21BA';rb.title='Show all';"
    "rb.style.cssText='display:none;width:22px;height:22px;border-radius:50%;background:rgba(0,0,0,.6);"
    "color:#f1f5f9;font-size:13px;cursor:pointer;border:1px solid rgba(255,255,255,.2);align-items:center;"
    "justify-content:center;flex-shrink:0;-webkit-backdrop-filter:blur(4px);backdrop-filter:blur(4px);';"
    "rb.addEventListener('click',function(){hidden.forEach(function(h){h.p.style.display='inline-flex';"
    "setTimeout(function(){h.p.style.opacity='1';},10);Array.prototype.forEach.call(marks(svg,h.it),"
    "function(e){e.style.display='';});});hidden=[];rb.style.display='none';});"
    "items.forEach(function(it){var p=document.createElement('span');p.className='zk-sl-pill';"
    "p.style.cssText='display:inline-flex;align-items:center;gap:5px;padding:3px 10px;border-radius:999px;"
    "font-size:11px;font-weight:600;cursor:pointer;user-select:none;transition:opacity .2s;"
    "background:rgba(0,0,0,.55);color:#f1f5f9;border:1px solid rgba(255,255,255,.15);"
    "-webkit-backdrop-filter:blur(4px);backdrop-filter:blur(4px);white-space:nowrap;';"
    "if(it.co){var d=document.createElement('span');d.style.cssText='width:8px;height:8px;border-radius:50%;"
    "flex-shrink:0;';d.style.background=it.co;p.appendChild(d);}p.appendChild(document.createTextNode(it.lb));"
    "p.addEventListener('click',function(){p.style.opacity='0';setTimeout(function(){p.style.display='none';},200);"
    "hidden.push({p:p,it:it});rb.style.display='inline-flex';Array.prototype.forEach.call(marks(svg,it),"
    "function(e){e.style.display='none';});});ov.appendChild(p);});ov.appendChild(rb);box.appendChild(ov);}"
    "if(document.readyState==='loading')document.addEventListener('DOMContentLoaded',build);else build();";

// Adds a button that saves the page as it stands at the click, including what scripts have changed
// since loading. The doctype is put in front because outerHTML leaves it out. The object URL is
// released 100 ms after the click so that the download can start first; if the download route
// throws, the page is written into a new window instead. The flag on window keeps a second copy of
// the script from adding another button.
constexpr std::string_view kExport =
    "<script>(function(){if(window.__zke__)return;window.__zke__=1;var host=document.querySelector('.chart-container')"
    "||document.querySelector('.c3w')||document.body;if(getComputedStyle(host).position==='static')"
    "host.style.position='relative';var b=document.createElement('button');b.className='zk-export-btn';"
    "b.textContent='\\u2B07';b.title='Download chart';b.style.cssText='position:absolute;top:8px;right:8px;"
    "z-index:300;background:#6366f1;color:#fff;border:none;border-radius:6px;width:32px;height:32px;font-size:16px;"
    "cursor:pointer;opacity:0.6;transition:opacity .2s';b.addEventListener('mouseenter',function(){b.style.opacity='1';});"
    "b.addEventListener('mouseleave',function(){b.style.opacity='0.6';});b.addEventListener('click',function(ev){"
    "ev.preventDefault();ev.stopPropagation();var html='<!DOCTYPE html>\\n'+document.documentElement.outerHTML;"
    "try{var u=URL.createObjectURL(new Blob([html],{type:'text/html;charset=utf-8'}));var a=document.createElement('a');"
    "a.href=u;a.download='chart.html';a.rel='noopener';a.style.display='none';document.body.appendChild(a);a.click();"
    "setTimeout(function(){a.remove();URL.revokeObjectURL(u);},100);}catch(e){try{var w=window.open('','_blank');"
    "if(w){w.document.write(html);w.document.close();}}catch(e2){}}});host.appendChild(b);})()</script>";

// Runs only in a frame whose parent page it may reach; elsewhere frameElement is null or throws
// and the script stops. Each chart stores its score, the sum of its mark values, and its title on
// its own frame element, and the first one installs the style, ticker and update function in the
// parent. Shift and click toggles a chart. With two or more chosen they are sorted by falling
// score, and each gap is divided by the size of the top score: 100, 40, 30 give 0.6 and 0.1, shown
// as three arrows and one.
constexpr std::string_view kTicker =
    "<script>(function(){if(window.__zkcm__)return;window.__zkcm__=1;var fe;try{fe=window.frameElement;}catch(e){}"
    "if(!fe)return;var P=window.parent,PD=P.document,svg=document.querySelector('svg'),score=0;if(svg)"
    "svg.querySelectorAll('[data-idx][data-v],[data-idx][data-y]').forEach(function(e){var s=e.getAttribute('data-v');"
    "if(s==null||s==='')s=e.getAttribute('data-y');var v=parseFloat(s);if(!isNaN(v))score+=v;});"
    "var tt=document.querySelector('.zk-ttl');fe.setAttribute('data-zk-cmp-score',String(score));"
    "fe.setAttribute('data-zk-cmp-title',tt?tt.textContent:'Chart');if(!P.__zkCmpInit){P.__zkCmpInit=1;"
    "var st=PD.createElement('style');st.textContent='#zk-cmp-ticker{position:fixed;top:14px;left:50%;"
    "transform:translateX(-50%);background:rgba(15,23,42,.95);color:#f1f5f9;padding:10px 24px;border-radius:40px;"
    "font:600 14px/1 system-ui,sans-serif;z-index:99999;display:none;box-shadow:0 4px 24px rgba(0,0,0,.4);"
    "white-space:nowrap}.zk-cmp-sel{outline:3px solid #818cf8!important;outline-offset:2px!important}';"
    "PD.head.appendChild(st);var tk=PD.createElement('div');tk.id='zk-cmp-ticker';PD.body.appendChild(tk);"
    "P.__zkCmpUpdate=function(){var t=PD.getElementById('zk-cmp-ticker');if(!t)return;"
    "var fs=Array.prototype.slice.call(PD.querySelectorAll('iframe[data-zk-cmp-sel]'));if(fs.length<2){"
    "t.style.display='none';return;}fs.sort(function(a,b){return (parseFloat(b.getAttribute('data-zk-cmp-score'))||0)-"
    "(parseFloat(a.getAttribute('data-zk-cmp-score'))||0);});var sc=fs.map(function(f){return "
    "parseFloat(f.getAttribute('data-zk-cmp-score'))||0;}),s0=Math.abs(sc[0]);t.textContent='';"
    "fs.forEach(function(f,i){var s=PD.createElement('span');s.style.color='#a5b4fc';"
    "s.textContent=f.getAttribute('data-zk-cmp-title')||('C'+(i+1));t.appendChild(s);if(i+1<fs.length){"
    "var d=s0>1e-9?Math.abs(sc[i]-sc[i+1])/s0:0,a=PD.createElement('span');a.style.color='#64748b';"
    "a.textContent=' '+(d>0.5?'>>>':d>0.2?'>>':'>')+' ';t.appendChild(a);}});t.style.display='block';};}"
    "document.addEventListener('click',function(ev){if(!ev.shiftKey)return;ev.preventDefault();"
    "if(fe.hasAttribute('data-zk-cmp-sel')){fe.removeAttribute('data-zk-cmp-sel');fe.classList.remove('zk-cmp-sel');}"
    "else{fe.setAttribute('data-zk-cmp-sel','1');fe.classList.add('zk-cmp-sel');}P.__zkCmpUpdate();});})()</script>";

// The body of a function that must declare step first, since it uses return. With a step, tick i
// shows i times step, counted from the left. With null, a round step is derived from the last
// label: five ticks ending at 970 give 970/4 = 242.5, magnitude 100 and step 200, so 485 becomes
// 400 and 970 becomes 1000. Labels with a k are read as thousands, and from 10000 up they are
// written that way. Only the texts change; the ticks stay where they are.
constexpr std::string_view kNiceX =
    "var ts=Array.prototype.slice.call(document.querySelectorAll('.zk-xt'));if(ts.length<2)return;"
    "ts.sort(function(a,b){return (parseFloat(a.getAttribute('x'))||0)-(parseFloat(b.getAttribute('x'))||0);});"
    "function V(t){var s=t.textContent.trim(),v=parseFloat(s);return s.indexOf('k')>=0?v*1000:v;}"
    "function F(v){if(v===0)return '0';if(v>=10000)return Math.round(v/1000)+'k';return String(Math.round(v));}"
    "if(step!==null){ts.forEach(function(t,i){t.textContent=F(i*step);});return;}var mx=V(ts[ts.length-1]);"
    "if(!(mx>0))return;var raw=mx/(ts.length-1),mag=Math.pow(10,Math.floor(Math.log10(raw))),"
    "ns=Math.round(raw/mag)*mag||mag;ts.forEach(function(t){t.textContent=F(Math.round(V(t)/ns)*ns);});";

// Ranks the bars by data-v, or data-y where that is missing or empty, and counts an unreadable
// value as 0. Equal values keep their page order through the stored index i: values 5, 9, 5 in
// falling order get ranks 2, 1, 3. The number is centred over the bar, 6 units above its y, so a
// bar at x 40 with width 20 has it at 50.
constexpr std::string_view kRank =
    "(function(){var c=window.__zk_rank_labels__;if(!c)return;var svg=document.querySelector('svg');if(!svg)return;"
    "var bs=Array.prototype.slice.call(svg.querySelectorAll('rect[data-idx][data-v],rect[data-idx][data-y]'));"
    "if(!bs.length)return;function v(e){var s=e.getAttribute('data-v');if(s==null||s==='')s=e.getAttribute('data-y');"
    "var x=parseFloat(s);return isNaN(x)?0:x;}var o=bs.map(function(e,i){return{e:e,v:v(e),i:i};});"
    "o.sort(function(a,b){return (c.asc?a.v-b.v:b.v-a.v)||a.i-b.i;});o.forEach(function(r,k){var e=r.e,"
    "t=document.createElementNS('http://www.w3.org/2000/svg','text');"
    "t.setAttribute('x',(parseFloat(e.getAttribute('x'))||0)+(parseFloat(e.getAttribute('width'))||0)/2);"
    "t.setAttribute('y',(parseFloat(e.getAttribute('y'))||0)-6);t.setAttribute('text-anchor','middle');"
    "t.setAttribute('font-size','10.5');t.setAttribute('font-weight','700');t.setAttribute('fill','#475569');"
    "t.setAttribute('class','zk-rank');t.textContent='#'+(k+1);svg.appendChild(t);});})();";

// Continues the script that edit_event_markers opens: the leading semicolon ends its colour
// statement, and the last line closes its function. data-zk is read in the order of PlotArea, so
// entry 1 is the top and entry 3 the height; 36 and 360 stand in when they are missing. The line
// goes through the first mark with the wanted data-idx, at cx or at the middle of x and width. An
// index without a mark is skipped without shifting the labels of the others, because labels are
// looked up by position in the list.
constexpr std::string_view kEvents =
    ";var z=(svg.getAttribute('data-zk')||'').split(',').map(Number),T=z[1]||36,H=z[3]||360;"
    "var all=svg.querySelectorAll('[data-idx]'),NS='http://www.w3.org/2000/svg';idxs.forEach(function(ix,i){"
    "var e=null;for(var k=0;k<all.length;k++)if(parseInt(all[k].getAttribute('data-idx'))===ix){e=all[k];break;}"
    "if(!e)return;var x=e.hasAttribute('cx')?(parseFloat(e.getAttribute('cx'))||0):(parseFloat(e.getAttribute('x'))||0)+"
    "(parseFloat(e.getAttribute('width'))||0)/2;var l=document.createElementNS(NS,'line');l.setAttribute('x1',x);"
    "l.setAttribute('y1',T);l.setAttribute('x2',x);l.setAttribute('y2',T+H);l.setAttribute('stroke',color);"
    "l.setAttribute('stroke-width','1.5');l.setAttribute('stroke-dasharray','4,3');l.setAttribute('opacity','0.85');"
    "l.setAttribute('class','zk-event');svg.appendChild(l);var t=document.createElementNS(NS,'text'),tx=x+4,ty=T+12;"
    "t.setAttribute('x',tx);t.setAttribute('y',ty);t.setAttribute('font-size','10.5');t.setAttribute('font-weight','700');"
    "t.setAttribute('fill',color);t.setAttribute('transform','rotate(-90 '+tx+' '+ty+')');"
    "t.textContent=i<labels.length?labels[i]:'';svg.appendChild(t);});})();";

// Adds the series filter, or turns on the legend setting of a 3D page. The labels and colours may
// be null pointers, which means the browser collects the entries from the chart itself.
std::string show_labels(std::string page, std::string_view position, const Arg* labels, const Arg* colors) {
  if (is_3d_page(page)) {
    std::string patch = "{\"legend\":true,\"legendPos\":";
    // On a 3D page the position is passed on as given, without the check against the four names
    // below; the given labels and colours play no part there.
    push_script_string(patch, position);
    patch += '}';
    return settings::inject_3d_config(std::move(page), patch);
  }
  // A page that already has the filter keeps it, with its first position and labels. The flag
  // tested inside the script does the same job in the browser, for each page the script lands in.
  if (find_text(page, "window.__SL__") != npos) return page;
  std::string_view pos = "bottom";
  // The name is written between plain quotes without escaping, so only these four words may pass;
  // any other text becomes bottom.
  if (position == "top" || position == "left" || position == "right" || position == "bottom") pos = position;
  std::string s = "<script>(function(){if(window.__SL__)return;window.__SL__=1;";
  s.reserve(kLabelsFns.size() + kLabelsBuild.size() + 256);
  s.append(kLabelsFns).append("var POS='").append(pos).append("';var FRC=");
  if (labels && labels->present && !labels->texts.empty()) {
    s += '[';
    for (std::size_t i = 0; i < labels->texts.size(); ++i) {
      if (i) s += ',';
      s.append("{l:");
      push_single_quoted(s, labels->texts[i]);
      s.append(",c:");
      // The colour list may be shorter than the label list. A label without a colour gets an empty
      // one, and build then picks from the chart's own colours in turn.
      const bool has = colors && colors->present && i < colors->texts.size();
      push_single_quoted(s, has ? colors->texts[i] : std::string_view());
      s.append(",s:");
      // The label's position serves as its series number, so the third label gets s:2 and hides
      // the marks whose data-series is 2. The labels must therefore come in the order of the
      // series.
      text::append_uint(s, i);
      s += '}';
    }
    s += ']';
  } else {
    s.append("null");
  }
  s += ';';
  // kLabelsBuild comes last because it may call build at once, when POS and FRC must already have
  // their values.
  s.append(kLabelsBuild).append("})();</script>");
  return add_body_script(std::move(page), s);
}

}  // namespace

std::string edit_show_labels(std::string page, const Arg* a) { return show_labels(std::move(page), a[0].text, &a[1], &a[2]); }
std::string edit_label_position(std::string page, const Arg* a) {
  return show_labels(std::move(page), a[0].text, nullptr, nullptr);
}

std::string edit_export_button(std::string page, const Arg*) {
  // A 3D page gets the button through its configuration, so kExport is not inserted there.
  if (is_3d_page(page)) return settings::inject_3d_config(std::move(page), "{\"exportBtn\":true}");
  return add_body_script(std::move(page), kExport);
}

std::string edit_compare_ticker(std::string page, const Arg*) { return add_body_script(std::move(page), kTicker); }

// A step that is not a finite number counts as no step.
std::string edit_nice_x_axis(std::string page, const Arg* a) {
  std::string s = "<script>(function(){var step=";
  if (a[0].present && std::isfinite(a[0].num)) text::append_shortest(s, a[0].num);
  else s.append("null");
  s += ';';
  // kNiceX returns early in several places, so it has to stand inside the function opened above.
  s.append(kNiceX).append("})()</script>");
  return add_body_script(std::move(page), s);
}

std::string edit_rank_labels(std::string page, const Arg* a) {
  std::string s = "<script>window.__zk_rank_labels__={\"asc\":";
  // The setting is written before kRank because that script reads it as soon as it runs and stops
  // if it is absent.
  s.append(a[0].flag ? "true" : "false").append("};").append(kRank).append("</script>");
  return add_body_script(std::move(page), s);
}

std::string edit_event_markers(std::string page, const Arg* a) {
  // Without an svg element the function ends here, so kEvents can use svg without testing it.
  std::string s = "<script>(function(){var svg=document.querySelector('svg');if(!svg)return;var idxs=[";
  for (std::size_t i = 0; i < a[0].counts.size(); ++i) {
    if (i) s += ',';
    text::append_uint(s, a[0].counts[i]);
  }
  s.append("];var labels=[");
  for (std::size_t i = 0; i < a[1].texts.size(); ++i) {
    if (i) s += ',';
    // Labels belong to the indexes by position. There may be fewer of them; the markers left over
    // get their line with an empty text.
    push_script_string(s, a[1].texts[i]);
  }
  s.append("];var color=");
  push_script_string(s, a[2].text);
  s.append(kEvents).append("</script>");
  return add_body_script(std::move(page), s);
}

}  // namespace korv::methods
