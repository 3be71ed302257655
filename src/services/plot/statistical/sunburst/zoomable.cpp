// The drill-down sunburst: the layout goes into the page as parallel arrays
// and the page script draws the rings, zooming on click.
#include <algorithm>
#include <array>
#include <span>
#include <vector>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/text/numtext.hpp"
#include "services/plot/html/hover/page.hpp"
#include "services/plot/statistical/common/frame.hpp"
#include "services/plot/statistical/common/ink.hpp"
#include "services/plot/statistical/common/small_marks.hpp"
#include "services/plot/statistical/common/view_box.hpp"
#include "services/plot/statistical/sunburst/common/sunburst_layout.hpp"

namespace korv::plot {
namespace {

// Indexed by depth, with everything from depth 4 down sharing the last factor: depths 0 and 1 keep
// the full colour, depth 2 is drawn at 0.78 of it, depth 3 at 0.62 and a ring at depth 7 at 0.5.
constexpr std::array<double, 5> kShade{1.0, 1.0, 0.78, 0.62, 0.5};

// IDX, VAL and PCT give every drawn path the hover attributes of its node,
// so the page's tooltips follow the segments. A label's ink is one soft
// white, or where that does not read on some arc as the page shows it, INK
// gives each label its own.
// A frame touches only the rings it shows: every ring has its path from the
// start, so the tooltips find each one, but waits in a group that is not
// drawn (the browser lays none of them out) and takes its colour and hover
// attributes when first drawn or focused; the rings under a pixel at their
// rim are drawn as one band a run of them, and the labels are made as rings
// first take them; hover and its end walk the shown rings alone. What every
// ring shares is written once, on their group.
constexpr std::string_view kZoomScript = R"KJS((function(){
var HOLE=__HOLE__,RW=__RW__,CX=__CX__,CY=__CY__,RMAX=__RMAX__;
var X0=__X0__,X1=__X1__,Y=__Y__,COL=__COL__,LAB=__LAB__,HC=__HC__;
var IDX=__IDX__,VAL=__VAL__,PCT=__PCT__;__INKS__
var N=X0.length,HPI=-Math.PI/2,PI2=2*Math.PI,DUR=680,NS='http://www.w3.org/2000/svg';
var me=document.currentScript,root=me&&me.previousElementSibling;
if(!root||root.tagName.toLowerCase()!=='svg')root=document.getElementById('zk-z');
function mk(t,a){var e=document.createElementNS(NS,t);for(var k in a)e.setAttribute(k,a[k]);return e;}
function lerp(a,b,t){return a+(b-a)*t;}
function ease(t){return t<0.5?2*t*t:(4-2*t)*t-1;}
function clamp01(v){return v<0?0:(v>1?1:v);}
function arcPath(x0,x1,r0,r1){if(x1-x0<5e-4||r1<=HOLE)return '';
  var lg=(x1-x0>Math.PI)?1:0,f=function(v){return v.toFixed(2);};
  if(x1-x0>=PI2-1e-9){var xm=x0+Math.PI;
    return 'M '+f(r0*Math.cos(x0))+' '+f(r0*Math.sin(x0))+' A '+r0+' '+r0+' 0 0 1 '+f(r0*Math.cos(xm))+' '+f(r0*Math.sin(xm))+
      ' A '+r0+' '+r0+' 0 0 1 '+f(r0*Math.cos(x0))+' '+f(r0*Math.sin(x0))+' L '+f(r1*Math.cos(x0))+' '+f(r1*Math.sin(x0))+
      ' A '+r1+' '+r1+' 0 0 0 '+f(r1*Math.cos(xm))+' '+f(r1*Math.sin(xm))+' A '+r1+' '+r1+' 0 0 0 '+f(r1*Math.cos(x0))+' '+f(r1*Math.sin(x0))+' Z';}
  return 'M '+f(r0*Math.cos(x0))+' '+f(r0*Math.sin(x0))+' A '+r0+' '+r0+' 0 '+lg+' 1 '+f(r0*Math.cos(x1))+' '+f(r0*Math.sin(x1))+
    ' L '+f(r1*Math.cos(x1))+' '+f(r1*Math.sin(x1))+' A '+r1+' '+r1+' 0 '+lg+' 0 '+f(r1*Math.cos(x0))+' '+f(r1*Math.sin(x0))+' Z';}
function lblTx(x0,x1,r0,r1){var mx=(x0+x1)/2,my=(r0+r1)/2;
  return 'rotate('+(mx*180/Math.PI)+') translate('+my+',0) rotate('+(mx>Math.PI/2?180:0)+')';}
function lblFs(r0,r1){return Math.max(7,Math.min(11,(r1-r0)*0.38)).toFixed(1);}
var g=mk('g',{transform:'translate('+CX+','+CY+')'});root.appendChild(g);
g.appendChild(mk('circle',{r:HOLE-1,fill:'#ffffff','pointer-events':'none'}));
var bands=mk('g',{'fill-opacity':'0.88'}),rings=mk('g',{'fill-opacity':'0.88',stroke:'rgba(255,255,255,0.5)','stroke-width':'0.8'}),words=mk('g',{'pointer-events':'none'}),store=mk('g',{display:'none'});
bands.setAttribute('cursor','pointer');
g.appendChild(bands);g.appendChild(rings);g.appendChild(words);g.appendChild(store);
var paths=new Array(N),texts={},shown=[],named=[],runs=[];
for(var i=0;i<N;i++){var p=mk('path',{'data-idx':IDX[i]});p.__zi=i;store.appendChild(p);paths[i]=p;}
function dress(p,i){if(p.__w)return;p.__w=1;
  var a={fill:COL[i],cursor:HC[i]?'pointer':'default','data-y':VAL[i],'data-kv-pct':PCT[i],'data-lbl':LAB[i]};
  for(var k in a)p.setAttribute(k,a[k]);}
function ringOf(e){var t=e.target;return t&&t.__zi!==undefined?t.__zi:-1;}
rings.addEventListener('focus',function(e){var i=ringOf(e);if(i>=0)dress(paths[i],i);},true);
rings.addEventListener('mouseover',function(e){var i=ringOf(e);if(i>=0)doHover(i);});
rings.addEventListener('mouseout',function(e){if(ringOf(e)>=0)clearHover();});
rings.addEventListener('click',function(e){var i=ringOf(e);if(i>=0&&HC[i])doZoom(i);});
var up=mk('circle',{r:HOLE-2,fill:'rgba(0,0,0,0.04)','pointer-events':'all',cursor:'pointer','class':'zk-sb-up'});
up.addEventListener('click',doUp);g.appendChild(up);
var upT=mk('text',{'text-anchor':'middle',dy:'0.35em','font-size':'18',fill:'rgba(80,80,80,0.5)','pointer-events':'none'});
g.appendChild(upT);
var state={a0:HPI,a1:HPI+PI2,vd:0},hist=[],from_s=null,to_s=null,raf=0,t0=0;
function label(i,x0,x1,r0,r1){var t=texts[i];
  if(!t){t=texts[i]=mk('text',{'text-anchor':'middle',dy:'0.35em','font-family':'-apple-system,Arial,sans-serif',
    'font-size':'10',fill:__INK__});t.textContent=LAB[i];words.appendChild(t);}
  t.setAttribute('transform',lblTx(x0,x1,r0,r1));t.setAttribute('font-size',lblFs(r0,r1));t.style.display='';t.__f=frame;named.push(i);}
// A run of rings under a pixel, side by side in one ring and under one ring
// drawn whole (or none), is one band: in their colour, or the grey of a
// merged slice where their colours differ, with no outline (the outlines of
// rings under a pixel would be all it showed). A click on it zooms into the
// rings it holds.
var run=null,nb=0;
function endRun(){if(!run)return;var d=arcPath(run.x0,run.x1,run.r0,run.r1);
  if(d){var b=runs[nb];if(!b){b=runs[nb]=mk('path',{'class':'zk-sb-band'});bands.appendChild(b);}
    b.setAttribute('d',d);b.setAttribute('fill',run.c);
    b.__a=run.a;b.__b=run.b;b.__y=run.y;b.__n=run.n;nb++;}
  run=null;}
// A click on a band zooms into the part of it around the pointer where its
// rings, in the innermost ring, are some 4 px wide each.
bands.addEventListener('click',function(e){var b=e.target;if(b.__y===undefined)return;
  var a=b.__a,z=b.__b,sp=state.a1-state.a0,m=root.getScreenCTM();
  var w=Math.min(z-a,(z-a)/b.__n*PI2*(HOLE+RW-1)/4);
  if(m&&w<z-a){var q=new DOMPoint(e.clientX,e.clientY).matrixTransform(m.inverse());
    var t=Math.atan2(q.y-CY,q.x-CX)-HPI;t=t<0?t+PI2:t;
    var at=state.a0+t/PI2*sp;a=Math.max(a,Math.min(at-w/2,z-w));z=a+w;}
  zoomTo(a,z,b.__y);});
var frame=0;
function drawS(s){var sp=s.a1-s.a0;if(sp<1e-9)return;
  var was=shown,wasNamed=named,i,k;shown=[];named=[];nb=0;run=null;frame++;
  // the ends of the rings drawn whole one depth in, and those of this depth
  var depth=-1,inner=[],outer=[],e=0;
  for(i=0;i<N;i++){
    if(Y[i]!==depth){endRun();depth=Y[i];inner=outer;outer=[];e=0;}
    var ny=Math.max(0,Y[i]-s.vd),r0=HOLE+ny*RW,r1=HOLE+(ny+1)*RW-1;
    var x0=HPI+clamp01((X0[i]-s.a0)/sp)*PI2,x1=HPI+clamp01((X1[i]-s.a0)/sp)*PI2;
    if(!(x1>x0)||r1<=HOLE)continue;
    var e0=e;while(e<inner.length&&inner[e]<=x0+1e-9)e++;
    if((x1-x0)*r1<1){
      if(run&&e===e0&&x0-run.x1<1e-9){run.x1=x1;run.b=X1[i];run.n++;if(run.c!==COL[i])run.c=__GREY__;}
      else{endRun();run={x0:x0,x1:x1,r0:r0,r1:r1,y:Y[i],c:COL[i],a:X0[i],b:X1[i],n:1};}
      continue;}
    endRun();outer.push(x0,x1);
    var p=paths[i];dress(p,i);p.setAttribute('d',arcPath(x0,x1,r0,r1));if(p.parentNode!==rings)rings.appendChild(p);p.__f=frame;shown.push(i);
    if(r1-r0>=12&&(r0+r1)/2*(x1-x0)>=40)label(i,x0,x1,r0,r1);}
  endRun();
  for(k=0;k<was.length;k++){var w=paths[was[k]];if(w.__f!==frame){w.removeAttribute('d');lit(w,'');store.appendChild(w);}}
  for(k=0;k<wasNamed.length;k++){var t=texts[wasNamed[k]];if(t.__f!==frame)t.style.display='none';}
  for(k=nb;k<runs.length;k++){runs[k].removeAttribute('d');lit(runs[k],'');}}
function startAnim(a,b){if(raf)cancelAnimationFrame(raf);from_s=a;to_s=b;t0=0;
  var step=function(now){if(!t0)t0=now;var p=ease(Math.min((now-t0)/DUR,1));
    drawS({a0:lerp(from_s.a0,to_s.a0,p),a1:lerp(from_s.a1,to_s.a1,p),vd:lerp(from_s.vd,to_s.vd,p)});
    if(p>=1){state=to_s;raf=0;return;}raf=requestAnimationFrame(step);};
  raf=requestAnimationFrame(step);}
function zoomTo(a,b,y){hist.push({a0:state.a0,a1:state.a1,vd:state.vd});startAnim(state,{a0:a,a1:b,vd:y});upT.textContent='\u2b06';}
function doZoom(i){zoomTo(X0[i],X1[i],Y[i]);}
function doUp(){if(!hist.length)return;var s=hist.pop();startAnim(state,s);upT.textContent=hist.length?'\u2b06':'';}
function kin(a,b,y,i){return (a<=X0[i]+1e-6&&b>=X1[i]-1e-6&&y<Y[i])||(a>=X0[i]-1e-6&&b<=X1[i]+1e-6&&y>Y[i]);}
// A mark's own opacity while a ring is hovered; '' gives it its group's.
function lit(e,o){if(e.__o===o)return;e.__o=o;if(o)e.setAttribute('fill-opacity',o);else e.removeAttribute('fill-opacity');}
function doHover(i){for(var k=0;k<shown.length;k++){var j=shown[k];lit(paths[j],(j===i||kin(X0[j],X1[j],Y[j],i))?'1':'0.18');}
  for(k=0;k<nb;k++){var b=runs[k];lit(b,kin(b.__a,b.__b,b.__y,i)?'1':'0.18');}}
function clearHover(){for(var k=0;k<shown.length;k++)lit(paths[shown[k]],'');for(k=0;k<nb;k++)lit(runs[k],'');}
drawS(state);
})();)KJS";

// Appends v as a double-quoted script literal that can stand inside an inline script element. '<'
// is escaped because the HTML parser ends the element at a closing script tag, even one inside a
// string. Bytes from 0x80 up pass through unchanged, so UTF-8 labels keep their text, apart from
// the two line separators handled below.
void push_js_string(std::string& s, std::string_view v) {
  s.push_back('"');
  for (std::size_t i = 0; i < v.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(v[i]);
    if (c == '\\') s.append("\\\\");
    else if (c == '"') s.append("\\\"");
    else if (c == '<') s.append("\\u003c");
    else if (c == '\r') s.append("\\u000d");
    else if (c == '\n') s.append("\\u000a");
    else if (c < 0x20) {
      static constexpr char kHex[] = "0123456789abcdef";
      s.append("\\u00");
      s.push_back(kHex[c >> 4]);
      s.push_back(kHex[c & 15]);
    } else if (c == 0xE2 && i + 2 < v.size() && static_cast<unsigned char>(v[i + 1]) == 0x80 &&
               (static_cast<unsigned char>(v[i + 2]) == 0xA8 || static_cast<unsigned char>(v[i + 2]) == 0xA9)) {
      // U+2028 and U+2029 are E2 80 A8 and E2 80 A9 in UTF-8. Script engines from before ES2019
      // take them for line ends, which a string literal may not hold.
      s.append(static_cast<unsigned char>(v[i + 2]) == 0xA8 ? "\\u2028" : "\\u2029");
      // The loop's own step skips the first of the three bytes, this the other two.
      i += 2;
    } else {
      s.push_back(static_cast<char>(c));
    }
  }
  s.push_back('"');
}

// Script array literals under construction. They run in parallel: entry k of each belongs to the
// same ring, so a ring has to append one entry to every string between two calls of sep. The
// brackets are opened here and shut by close, so a layout with no drawn ring still gives valid
// empty arrays.
struct Arrays {
  std::string x0 = "[", x1 = "[", y = "[", col = "[", lab = "[", hc = "[", idx = "[", val = "[", pct = "[";
  // Goes before every ring but the first. A string left out of this list would run two entries
  // together and shift all later rings against the other arrays.
  void sep() {
    for (std::string* s : {&x0, &x1, &y, &col, &lab, &hc, &idx, &val, &pct}) s->push_back(',');
  }
  // Called once, after the last ring. The strings are pasted into the script as they stand, so
  // nothing may be appended afterwards.
  void close() {
    for (std::string* s : {&x0, &x1, &y, &col, &lab, &hc, &idx, &val, &pct}) s->push_back(']');
  }
};

// Scales the three channels by f and drops the fraction: white at 0.5 is 127.5 a channel and comes
// out as 0x7f7f7f. The clamp keeps a factor above 1 from spilling into the neighbouring channel,
// and bits above the low 24 are lost.
std::uint32_t shade(std::uint32_t rgb, double f) {
  auto ch = [&](int shift) {
    const double v = std::clamp(double((rgb >> shift) & 0xff) * f, 0.0, 255.0);
    return static_cast<std::uint32_t>(v) << shift;
  };
  return ch(16) | ch(8) | ch(0);
}

// A placeholder, underscores included, and its text. Both are views, so the strings behind them
// must live until fill_template returns.
struct Fill {
  std::string_view key;
  std::string_view value;
};

// One pass over the template, so a value that looks like a placeholder is
// never replaced again.
void fill_template(std::string& out, std::string_view tpl, std::span<const Fill> fills) {
  // i marks the start of the text not yet copied. Each round finds the next "__", copies what lies
  // before it and puts in the value of the key that starts there. No key here is the beginning of
  // another, so the order of the fills does not change the result.
  std::size_t i = 0;
  while (i < tpl.size()) {
    const std::size_t at = tpl.find("__", i);
    if (at == std::string_view::npos) break;
    bool hit = false;
    for (const Fill& f : fills)
      if (tpl.substr(at, f.key.size()) == f.key) {
        out.append(tpl.substr(i, at - i)).append(f.value);
        // Goes on behind the key in the template, not in the output, which is why inserted text is
        // not scanned.
        i = at + f.key.size();
        hit = true;
        break;
      }
    // A double underscore that starts no key, such as the one in p.__zi, is the script's own. It
    // is copied with the text before it, and moving past it keeps the loop going forward.
    if (!hit) {
      out.append(tpl.substr(i, at + 2 - i));
      i = at + 2;
    }
  }
  // The tail behind the last "__", or the whole template if it has none.
  out.append(tpl.substr(i));
}

}  // namespace

// Writes the whole page to out. The layout is turned into script arrays, one entry a drawn node,
// and these are filled into kZoomScript behind an SVG that holds just its background; the script
// makes the ring paths when the page loads.
void render_zoomable_sunburst(std::string& out, const SunburstSpec& spec) {
  out.clear();
  const auto layout = sunburst_partition(spec, 0.09);
  // Without a layout the caller gets an empty string, as out was cleared first.
  if (!layout) return;
  const SunburstLayout& L = *layout;

  // Clickable means some drawn segment hangs below: a zoom into a node with
  // no children would only empty the rings.
  std::vector<char> drawn(L.node_count, 0);
  // Needs a pass of its own, since the loop below asks about a node's children before it reaches
  // them. Nodes that are not in the order keep their 0 and count as not drawn.
  for (const std::size_t i : L.order) drawn[i] = (L.angles[i].end - L.angles[i].start >= 1e-6) ? 1 : 0;

  Arrays a;
  // Compared by its text with what soft_white_ink returns, so the two spellings must stay alike
  // for the single ink to be used.
  constexpr std::string_view kSoftWhite = "rgba(255,255,255,0.92)";
  std::string inks = "var INK=[";
  bool one_ink = true;
  // Bounds the memory reserved up front, not the number of rings: past 65536 the strings simply
  // grow.
  const std::size_t cap = std::min<std::uint64_t>(L.order.size(), 1u << 16);
  a.lab.reserve(cap * 16);
  a.col.reserve(cap * 10);
  std::size_t rings = 0;
  // The script relies on this order. drawS starts a new level whenever Y changes and steps through
  // the ends of the level above in one direction, so rings have to come depth by depth, and by
  // rising angle within a depth.
  for (const std::size_t i : L.order) {
    if (!drawn[i]) continue;
    // The count is still 0 at the first ring, so that one gets no comma. The total is later given
    // to the page as its number of script-drawn marks.
    if (rings++) a.sep();
    bool hc = false;
    // The children of i are the entries of child_list from child_begin[i] up to, but not
    // including, child_begin[i + 1]. The search ends at the first one drawn.
    for (std::size_t c = L.child_begin[i]; c < L.child_begin[i + 1] && !hc; ++c) hc = drawn[L.child_list[c]] != 0;
    // Equal angles round to equal text, so a child that starts where its parent does still lines
    // up in the script. An arc narrower than the five decimals can come out with both ends the
    // same; drawS skips it, though its path exists.
    text::append_fixed(a.x0, L.angles[i].start, 5);
    text::append_fixed(a.x1, L.angles[i].end, 5);
    text::append_uint(a.y, L.depth[i]);
    const std::uint32_t base = L.colour(i);
    a.col.push_back('"');
    // The ink below is chosen from this shaded fill, not from the base colour. The 0.88 used there
    // is also the fill-opacity the script sets on its ring and band groups, so the two have to
    // change together.
    const std::uint32_t fill = shade(base, kShade[std::min<std::uint64_t>(L.depth[i], 4)]);
    text::append_hex_rgb(a.col, fill);
    // the arcs are drawn at 0.88 on the svg's background, the page's colour
    const std::string_view ink = soft_white_ink(seen_mark(fill, 0.88));
    // One ring with another ink is enough to make the page carry the whole INK array.
    one_ink = one_ink && ink == kSoftWhite;
    // The list is kept apart from Arrays, so it sets its own commas: an entry ends in a quote, and
    // the bracket is last just before the first one.
    if (inks.back() != '[') inks.push_back(',');
    inks.append("'").append(ink).push_back('\'');
    a.col.push_back('"');
    // Labels are free text and need the escaping; the other entries are numbers and colours made
    // here.
    push_js_string(a.lab, L.labels[i]);
    a.hc.push_back(hc ? '1' : '0');
    // The node's own number, not its place among the rings. If node 3 is not drawn, the ring after
    // node 2 carries 4, and the hover data is still looked up by node.
    text::append_uint(a.idx, i);
    a.val.push_back('"');
    text::append_derived(a.val, L.value_of(L.values[i]));
    a.val.push_back('"');
    a.pct.push_back('"');
    // Share of the whole chart, not of the parent or the zoomed view: 3 out of a total of 8 is
    // 37.5 percent at every zoom level.
    text::append_two_decimals(a.pct, L.values[i] / L.total * 100.0);
    a.pct.append("%\"");
  }
  a.close();
  inks.append("];");
  std::string one;
  // Quoted here because it replaces __INK__ in an expression. Otherwise that place gets INK[i],
  // which reads the i of the script's label function.
  if (one_ink) one.append("'").append(kSoftWhite).push_back('\'');

  // Named strings rather than temporaries, because the fills below hold views of them.
  const std::string hole = text::int_text(L.hole), rw = text::int_text(L.ring), cx = text::int_text(L.cx),
                    cy = text::int_text(L.cy), rmax = text::int_text(L.outer);
  std::string grey = "'";
  text::append_hex_rgb(grey, kMergedMarkColour);
  grey.push_back('\'');
  // With a single ink the __INKS__ slot becomes empty. The statement before it already ends in a
  // semicolon, so the script stays whole.
  const Fill fills[] = {{"__HOLE__", hole}, {"__RW__", rw},   {"__CX__", cx},   {"__CY__", cy},
                        {"__RMAX__", rmax}, {"__X0__", a.x0}, {"__X1__", a.x1}, {"__Y__", a.y},
                        {"__COL__", a.col}, {"__LAB__", a.lab}, {"__HC__", a.hc}, {"__IDX__", a.idx},
                        {"__VAL__", a.val}, {"__PCT__", a.pct}, {"__INKS__", one_ink ? std::string_view() : inks},
                        {"__INK__", one_ink ? std::string_view(one) : std::string_view("INK[i]")},
                        {"__GREY__", grey}};
  // The script with its data is the page's body: written in the page itself.
  PlotFrame page = open_svg_in_page(
      spec.title, 512 + kZoomScript.size() + a.x0.size() * 2 + a.lab.size() + a.col.size() + a.val.size() * 3 +
                      a.x1.size() + a.y.size() + a.hc.size() + a.idx.size() + a.pct.size() + inks.size(),
      html::hover_data_json(L.slots(spec)));
  // each ring a path of the script's: a page of many draws still
  page.script_marks = rings;
  // A reference into page, so the body must be complete before page is moved from at the end.
  std::string& body = page.out;
  // The script looks up this id when the element before it is not an SVG.
  body.append("<svg id=\"zk-z\" xmlns=\"").append(SVG_NS);
  text::put_i(body, "\" width=\"", spec.width);
  text::put_i(body, "\" height=\"", spec.height);
  body.push_back('"');
  append_view_box(body, spec.width, spec.height);
  // The script element follows the SVG directly, because the script takes its previous sibling as
  // the drawing to fill. Markup put between them would send it to the lookup by id.
  body.append(" style=\"display:block;overflow:visible\"><rect class=\"zk-bg\" width=\"100%\" height=\"100%\"/></svg><script>");
  fill_template(body, kZoomScript, fills);
  body.append("</script>");
  out = close_body_in_page(std::move(page));
}

}  // namespace korv::plot
