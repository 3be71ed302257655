// Bars re-sorted in the browser, and a clickable legend that hides and
// shows series and lays the remaining bars out again.
#include "services/plot/html/ink_script.hpp"
#include "services/plot/edits/browser/browser_edits.hpp"
#include "services/plot/edits/browser/script_form.hpp"
#include "services/plot/edits/page_primitives.hpp"

namespace korv::methods {
namespace {

// Bars and their tooltips stay paired: only the position attribute moves,
// each bar keeps its own data-idx.
constexpr std::string_view kSort =
    "(function(){if(window.__zkso__)return;window.__zkso__=1;var o=window.__zk_sort__||'desc';if(o==='none')return;"
    "var svg=document.querySelector('svg');if(!svg)return;"
    "var bs=Array.prototype.slice.call(svg.querySelectorAll('rect[data-idx][data-v]'));if(bs.length<2)return;"
    "function num(e,a){var v=parseFloat(e.getAttribute(a));return isNaN(v)?0:v;}"
    "var it=bs.map(function(b,i){return {e:b,i:i,v:num(b,'data-v'),l:b.getAttribute('data-lbl')||'',x:num(b,'x'),"
    "y:num(b,'y'),h:num(b,'height'),w:num(b,'width')};});" KORV_JS_BARS_HORIZONTAL
    "var hz=zkHz(bs,it[0].h<it[0].w/2&&it[0].x<100),ax=hz?'y':'x';"
    "var cmp={asc:function(a,b){return a.v-b.v;},desc:function(a,b){return b.v-a.v;},"
    "alpha:function(a,b){return a.l.localeCompare(b.l);},alpha_desc:function(a,b){return b.l.localeCompare(a.l);}}[o]"
    "||function(a,b){return b.v-a.v;};"
    "var sorted=it.slice().sort(function(a,b){return cmp(a,b)||a.i-b.i;}),"
    "slots=it.map(function(t){return t[ax];}).sort(function(a,b){return a-b;});"
    "sorted.forEach(function(t,k){t.e.setAttribute(ax,slots[k]);});"
    "var names={};it.forEach(function(t){names[t.l]=1;});var ticks=[];"
    "svg.querySelectorAll(hz?'.zk-yt':'.zk-xt').forEach(function(t){if(names.hasOwnProperty(t.textContent.trim()))"
    "ticks.push(t);});if(ticks.length===bs.length)ticks.forEach(function(t,k){t.textContent=sorted[k].l;});})()";

// A series shown again within the fade keeps its marks: the delayed hide
// checks that the series is still hidden.
constexpr std::string_view kLegend =
    "(function(){if(window.__zkleg__)return;window.__zkleg__=1;var pos=window.__zk_legend_pos__||'right';"
    "var svg=document.querySelector('svg');if(!svg)return;var NS='http://www.w3.org/2000/svg';"
    "var zk=(svg.getAttribute('data-zk')||'').split(',').map(Number);"
    "var pL=zk[0]||50,pT=zk[1]||36,pW=zk[2]||700,pH=zk[3]||360;"
    "function mk(t,a){var e=document.createElementNS(NS,t);for(var k in a)e.setAttribute(k,a[k]);return e;}"
    "function num(e,a){var v=parseFloat(e.getAttribute(a));return isNaN(v)?0:v;}" KORV_JS_BARS_HORIZONTAL
    "var E='cubic-bezier(.22,1,.36,1)',st=mk('style',{});"
    "st.textContent='rect[data-idx],circle[data-idx],line[data-idx],path[data-idx]{transition:x .35s '+E+',y .35s '+E+"
    "',width .35s '+E+',height .35s '+E+',cx .35s '+E+',cy .35s '+E+',opacity .25s ease}'+"
    "'.zk-xt,.zk-yt,.zk-gl{transition:x .35s '+E+',y .35s '+E+',x1 .35s '+E+',x2 .35s '+E+',y1 .35s '+E+',y2 .35s '+E+"
    "',opacity .25s ease}g[data-leg-se]{transition:opacity .2s ease}[data-idx][style*=\"display: none\"]{opacity:0}';"
    "svg.insertBefore(st,svg.firstChild);var items=[],lg=svg.querySelectorAll('g[data-legend]');"
    "if(lg.length){lg.forEach(function(g){var t=g.querySelector('text'),r=g.querySelector('rect');"
    "items.push({l:t?t.textContent:'',c:r&&r.getAttribute('fill')||'#888',s:g.getAttribute('data-series')});"
    "g.style.display='none';});}else{var seen={};svg.querySelectorAll('[data-idx][data-lbl]').forEach(function(m){"
    "var l=m.getAttribute('data-lbl');if(!l||seen.hasOwnProperty(l))return;seen[l]=1;"
    "items.push({l:l,c:m.getAttribute('fill')||m.getAttribute('stroke')||'#888',s:l});});}if(!items.length)return;"
    "var bars=svg.querySelectorAll('rect[data-idx][data-v]'),n=bars.length,fx=0.7,fy=0.7,hz=false;"
    "if(n>0){var w0=num(bars[0],'width')||1,h0=num(bars[0],'height')||1;hz=zkHz(bars,w0>1.5*h0);"
    "if(hz)fy=Math.min(0.95,h0/(pH/n));else fx=Math.min(0.95,w0/(pW/n));}"
    "var w=parseFloat(svg.getAttribute('width'))||900,h=parseFloat(svg.getAttribute('height'))||480,"
    "IH=22,GAP=10,PAD=10,SW=10,extra=IH+2*PAD,extraW=70,side=pos==='left'||pos==='right';"
    "items.forEach(function(it){extraW=Math.max(extraW,it.l.length*8+SW+PAD+24);});"
    "var wrap=mk('g',{});Array.prototype.slice.call(svg.childNodes).forEach(function(c){if(c!==st)wrap.appendChild(c);});"
    "svg.appendChild(wrap);var nw=w,nh=h;if(side){nw=w+extraW;if(pos==='left')wrap.setAttribute('transform',"
    "'translate('+extraW+',0)');}else{nh=h+extra;if(pos==='top')wrap.setAttribute('transform','translate(0,'+extra+')');}"
    "svg.setAttribute('width',nw);svg.setAttribute('height',nh);svg.setAttribute('viewBox','0 0 '+nw+' '+nh);"
    "var grp=mk('g',{'class':'zk-leg-grp'}),x=pos==='right'?w+PAD:pos==='left'?PAD:pL,"
    "y=pos==='top'?PAD+IH/2+4:pos==='bottom'?h+extra-PAD-IH/2:pT+IH,hidden={};"
    "function marks(s){return Array.prototype.filter.call(svg.querySelectorAll('[data-lbl],[data-series]'),"
    "function(e){return !grp.contains(e)&&(e.getAttribute('data-lbl')===s||e.getAttribute('data-series')===s);});}"
    "function ticks(s){return Array.prototype.filter.call(svg.querySelectorAll('.zk-xt,.zk-yt'),"
    "function(t){return t.textContent.trim()===s;});}"
    "function hide(e,off,s){if(off){e.style.opacity='0';setTimeout(function(){if(hidden[s])e.style.display='none';},250);}"
    "else{e.style.display='';requestAnimationFrame(function(){e.style.opacity='';});}}"
    "function fmt(v){return v>=1000?String(Math.round(v)):v.toFixed(2);}"
    "function relayout(){var vb=Array.prototype.filter.call(svg.querySelectorAll('rect[data-idx][data-v]'),"
    "function(b){return b.style.display!=='none';}),nV=vb.length;if(!nV)return;var mx=0;"
    "vb.forEach(function(b){var v=num(b,'data-v');if(v>mx)mx=v;});if(mx<=0)return;"
    "function vis(t){return t.style.display!=='none';}"
    "var xt=Array.prototype.filter.call(svg.querySelectorAll('.zk-xt'),vis),"
    "yt=Array.prototype.filter.call(svg.querySelectorAll('.zk-yt'),vis),gl=svg.querySelectorAll('.zk-gl');"
    "if(!hz){var s=pW/nV,bw=Math.max(1,s*fx);vb.forEach(function(b,i){var bh=num(b,'data-v')/mx*pH;"
    "b.setAttribute('x',pL+i*s+(s-bw)/2);b.setAttribute('width',bw);b.setAttribute('height',bh);"
    "b.setAttribute('y',pT+pH-bh);});xt.forEach(function(t,i){if(i<nV)t.setAttribute('x',pL+i*s+s/2);});"
    "var all=svg.querySelectorAll('.zk-yt'),nT=all.length;all.forEach(function(t,j){var f=nT===1?0:j/(nT-1);"
    "t.setAttribute('y',pT+pH-f*pH+4);t.textContent=fmt(f*mx);});"
    "var nG=gl.length;gl.forEach(function(l,j){var f=nG===1?0:j/(nG-1),yy=pT+pH-f*pH;l.setAttribute('y1',yy);"
    "l.setAttribute('y2',yy);});}else{var s2=pH/nV,bh2=Math.max(1,s2*fy);vb.forEach(function(b,i){"
    "b.setAttribute('y',pT+i*s2+(s2-bh2)/2);b.setAttribute('height',bh2);b.setAttribute('x',pL);"
    "b.setAttribute('width',num(b,'data-v')/mx*pW);});yt.forEach(function(t,i){if(i<nV)t.setAttribute('y',"
    "pT+i*s2+s2/2+4);});var ax=svg.querySelectorAll('.zk-xt'),nX=ax.length;ax.forEach(function(t,j){"
    "var f=nX===1?0:j/(nX-1);t.setAttribute('x',pL+f*pW);t.textContent=fmt(f*mx);});}}"
    "function toggle(it,g){var s=it.s;var off=!hidden[s];hidden[s]=off;marks(s).forEach(function(e){hide(e,off,s);});"
    "ticks(s).forEach(function(e){hide(e,off,s);});g.style.opacity=off?'0.35':'';g.setAttribute('aria-pressed',off?'true':'false');"
    "if(off)setTimeout(relayout,260);else requestAnimationFrame(relayout);}"
    "items.forEach(function(it){if(it.s==null)it.s=it.l;var g=mk('g',{'data-leg-se':it.s,tabindex:0,role:'button',"
    "'aria-label':it.l,'aria-pressed':'false'});g.style.cursor='pointer';"
    "g.appendChild(mk('rect',{x:x,y:y-5,width:10,height:10,rx:2,fill:it.c,'class':'zk-leg-sw'}));"
    "var t=mk('text',{x:x+14,y:y+4,'font-family':'-apple-system,Arial,sans-serif','font-size':11,fill:zkInk(svg,'#374151'),"
    "'class':'zk-leg-tx'});t.textContent=it.l;g.appendChild(t);"
    "g.addEventListener('click',function(){toggle(it,g);});g.addEventListener('keydown',function(e){"
    "if(e.key==='Enter'||e.key===' '||e.key==='Spacebar'){e.preventDefault();toggle(it,g);}});grp.appendChild(g);"
    "if(side)y+=IH+GAP;else x+=SW+4+it.l.length*8+GAP;});svg.appendChild(grp);})()";

}  // namespace

// kSort moves bars by handing out their existing positions: it sorts the positions, sorts the
// bars, and pairs them up. Bars at x 10, 50, 90 with values 5, 9, 2 end up in "desc" order with 9
// at 10, 5 at 50 and 2 at 90. Equal bars keep their document order. Horizontal bars move along y
// instead. Tick labels are rewritten only when the ticks that match bar labels are as many as the
// bars; otherwise they stay as they are.
std::string edit_sort_by(std::string page, const Arg* a) {
  const std::string_view o = a[0].text;
  // Only the listed names reach the page; an unknown or empty one becomes "desc". "none" is passed
  // on as well, and the script then stops before touching a bar.
  const std::string_view order =
      (o == "asc" || o == "desc" || o == "none" || o == "alpha" || o == "alpha_desc") ? o : "desc";
  // The setting has to come before kSort, which reads it once while running and takes "desc" when
  // it is missing. The script also sets a flag on window, so a second copy in the same page
  // returns at once and the first order stands.
  std::string s = "window.__zk_sort__=";
  browser::push_text(s, order);
  s.append(";").append(kSort);
  return browser::body_script(std::move(page), s);
}

// kLegend takes its entries from the g[data-legend] groups, which it then hides, or else from the
// distinct data-lbl values of the marks. It moves the drawing into a wrapper group and enlarges
// the svg, so plot coordinates stay valid inside the wrapper. At a side, a longest label of 7
// characters needs 7*8 + 10 + 10 + 24 = 100 pixels, so a 900 wide chart becomes 1000; 70 is the
// least added. Top and bottom add 22 + 2*10 = 42 to the height.
std::string edit_legend(std::string page, const Arg* a) {
  const std::string_view p = a[0].text;
  // No script is needed to drop the legend. The rule carries !important so that it also wins over
  // an inline display value on the group.
  if (p == "none") return add_head_style(std::move(page), "<style>g[data-legend]{display:none!important}</style>");
  // "left" and "top" also shift the wrapper by the added space to make room, while "right" and
  // "bottom" leave the drawing in place and use the new space after it. An unknown or empty
  // position becomes "right".
  const std::string_view pos = (p == "top" || p == "left" || p == "right" || p == "bottom") ? p : "right";
  // Written first because kLegend reads the position once, when it builds the legend. Like the
  // sort, it runs a single time per page, guarded by a flag on window.
  std::string s = "window.__zk_legend_pos__=";
  browser::push_text(s, pos);
  // kInkJs goes ahead of kLegend, which calls zkInk for the colour of its label text. On a click,
  // or on Enter or Space, an entry fades its marks, removes them from display after 250 ms and
  // lays out the rest at 260 ms; that order matters because the layout counts only bars still
  // displayed. Showing a series restores display at once and lays out on the next frame.
  s.append(";").append(plot::html::kInkJs).append(kLegend);
  // After a toggle the visible bars share the whole plot and are scaled from 0 to their largest
  // value. With pW 700 and pH 360, two bars of 30 and 60 get slots of 350 and heights of 180 and
  // 360, and the value ticks are rewritten to match. Bar thickness keeps its original share of the
  // slot, capped at 0.95. When no bar is visible or the largest value is not above zero, the
  // layout stays untouched.
  return browser::body_script(std::move(page), s);
}

}  // namespace korv::methods
