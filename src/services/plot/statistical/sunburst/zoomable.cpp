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
#include "services/plot/statistical/common/view_box.hpp"
#include "services/plot/statistical/sunburst/common/sunburst_layout.hpp"

namespace korv::plot {
namespace {

constexpr std::array<double, 5> kShade{1.0, 1.0, 0.78, 0.62, 0.5};

// IDX, VAL and PCT give every drawn path the hover attributes of its node,
// so the page's tooltips follow the segments. A label's ink is one soft
// white, or where that does not read on some arc as the page shows it, INK
// gives each label its own.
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
function display(i,s){var sp=s.a1-s.a0;if(sp<1e-9)return null;
  var t0=clamp01((X0[i]-s.a0)/sp),t1=clamp01((X1[i]-s.a0)/sp),ny=Math.max(0,Y[i]-s.vd);
  return {x0:HPI+t0*PI2,x1:HPI+t1*PI2,r0:HOLE+ny*RW,r1:HOLE+(ny+1)*RW-1};}
function arcPath(x0,x1,r0,r1){if(x1-x0<5e-4||r1<=HOLE)return '';
  var lg=(x1-x0>Math.PI)?1:0,f=function(v){return v.toFixed(2);};
  if(x1-x0>=PI2-1e-9){var xm=x0+Math.PI;
    return 'M '+f(r0*Math.cos(x0))+' '+f(r0*Math.sin(x0))+' A '+r0+' '+r0+' 0 0 1 '+f(r0*Math.cos(xm))+' '+f(r0*Math.sin(xm))+
      ' A '+r0+' '+r0+' 0 0 1 '+f(r0*Math.cos(x0))+' '+f(r0*Math.sin(x0))+' L '+f(r1*Math.cos(x0))+' '+f(r1*Math.sin(x0))+
      ' A '+r1+' '+r1+' 0 0 0 '+f(r1*Math.cos(xm))+' '+f(r1*Math.sin(xm))+' A '+r1+' '+r1+' 0 0 0 '+f(r1*Math.cos(x0))+' '+f(r1*Math.sin(x0))+' Z';}
  return 'M '+f(r0*Math.cos(x0))+' '+f(r0*Math.sin(x0))+' A '+r0+' '+r0+' 0 '+lg+' 1 '+f(r0*Math.cos(x1))+' '+f(r0*Math.sin(x1))+
    ' L '+f(r1*Math.cos(x1))+' '+f(r1*Math.sin(x1))+' A '+r1+' '+r1+' 0 '+lg+' 0 '+f(r1*Math.cos(x0))+' '+f(r1*Math.sin(x0))+' Z';}
function lblTx(d){var mx=(d.x0+d.x1)/2,my=(d.r0+d.r1)/2;
  return 'rotate('+(mx*180/Math.PI)+') translate('+my+',0) rotate('+(mx>Math.PI/2?180:0)+')';}
function lblFs(d){return Math.max(7,Math.min(11,(d.r1-d.r0)*0.38)).toFixed(1);}
function isVis(d){return !!d&&d.x1-d.x0>5e-4&&d.r1>HOLE;}
function isLbl(d){return isVis(d)&&d.r1-d.r0>=12&&(d.r0+d.r1)/2*(d.x1-d.x0)>=40;}
var g=mk('g',{transform:'translate('+CX+','+CY+')'});root.appendChild(g);
g.appendChild(mk('circle',{r:HOLE-1,fill:'#ffffff','pointer-events':'none'}));
var paths=[],texts=[];
for(var i=0;i<N;i++){(function(i){
  var p=mk('path',{fill:COL[i],'fill-opacity':'0.88',stroke:'rgba(255,255,255,0.5)','stroke-width':'0.8',
    cursor:HC[i]?'pointer':'default','data-idx':IDX[i],'data-y':VAL[i],'data-kv-pct':PCT[i],'data-lbl':LAB[i]});
  p.addEventListener('mouseenter',function(){doHover(i);});
  p.addEventListener('mouseleave',clearHover);
  if(HC[i])p.addEventListener('click',function(){doZoom(i);});
  var t=mk('text',{'text-anchor':'middle',dy:'0.35em','font-family':'-apple-system,Arial,sans-serif','font-size':'10',
    fill:__INK__,'pointer-events':'none'});
  t.textContent=LAB[i];g.appendChild(p);g.appendChild(t);paths.push(p);texts.push(t);})(i);}
var up=mk('circle',{r:HOLE-2,fill:'rgba(0,0,0,0.04)','pointer-events':'all',cursor:'pointer','class':'zk-sb-up'});
up.addEventListener('click',doUp);g.appendChild(up);
var upT=mk('text',{'text-anchor':'middle',dy:'0.35em','font-size':'18',fill:'rgba(80,80,80,0.5)','pointer-events':'none'});
g.appendChild(upT);
var state={a0:HPI,a1:HPI+PI2,vd:0},hist=[],from_s=null,to_s=null,raf=0,t0=0;
function drawS(s){for(var i=0;i<N;i++){var d=display(i,s),p=paths[i],t=texts[i];
  if(isVis(d)){p.setAttribute('d',arcPath(d.x0,d.x1,d.r0,d.r1));p.setAttribute('fill-opacity','0.88');p.style.pointerEvents='auto';}
  else{p.setAttribute('d','');p.setAttribute('fill-opacity','0');p.style.pointerEvents='none';}
  if(isLbl(d)){t.setAttribute('transform',lblTx(d));t.setAttribute('font-size',lblFs(d));t.setAttribute('fill',__INK__);}
  else t.setAttribute('fill','rgba(0,0,0,0)');}}
function startAnim(a,b){if(raf)cancelAnimationFrame(raf);from_s=a;to_s=b;t0=0;
  var step=function(now){if(!t0)t0=now;var p=ease(Math.min((now-t0)/DUR,1));
    drawS({a0:lerp(from_s.a0,to_s.a0,p),a1:lerp(from_s.a1,to_s.a1,p),vd:lerp(from_s.vd,to_s.vd,p)});
    if(p>=1){state=to_s;raf=0;return;}raf=requestAnimationFrame(step);};
  raf=requestAnimationFrame(step);}
function doZoom(i){hist.push({a0:state.a0,a1:state.a1,vd:state.vd});startAnim(state,{a0:X0[i],a1:X1[i],vd:Y[i]});upT.textContent='\u2b06';}
function doUp(){if(!hist.length)return;var s=hist.pop();startAnim(state,s);upT.textContent=hist.length?'\u2b06':'';}
function doHover(i){for(var j=0;j<N;j++){if(paths[j].style.pointerEvents==='none')continue;
  var anc=X0[j]<=X0[i]+1e-6&&X1[j]>=X1[i]-1e-6&&Y[j]<Y[i],des=X0[j]>=X0[i]-1e-6&&X1[j]<=X1[i]+1e-6&&Y[j]>Y[i];
  paths[j].setAttribute('fill-opacity',(j===i||anc||des)?'1':'0.18');}}
function clearHover(){drawS(state);}
drawS(state);
})();)KJS";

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
      s.append(static_cast<unsigned char>(v[i + 2]) == 0xA8 ? "\\u2028" : "\\u2029");
      i += 2;
    } else {
      s.push_back(static_cast<char>(c));
    }
  }
  s.push_back('"');
}

struct Arrays {
  std::string x0 = "[", x1 = "[", y = "[", col = "[", lab = "[", hc = "[", idx = "[", val = "[", pct = "[";
  void sep() {
    for (std::string* s : {&x0, &x1, &y, &col, &lab, &hc, &idx, &val, &pct}) s->push_back(',');
  }
  void close() {
    for (std::string* s : {&x0, &x1, &y, &col, &lab, &hc, &idx, &val, &pct}) s->push_back(']');
  }
};

std::uint32_t shade(std::uint32_t rgb, double f) {
  auto ch = [&](int shift) {
    const double v = std::clamp(double((rgb >> shift) & 0xff) * f, 0.0, 255.0);
    return static_cast<std::uint32_t>(v) << shift;
  };
  return ch(16) | ch(8) | ch(0);
}

struct Fill {
  std::string_view key;
  std::string_view value;
};

// One pass over the template, so a value that looks like a placeholder is
// never replaced again.
void fill_template(std::string& out, std::string_view tpl, std::span<const Fill> fills) {
  std::size_t i = 0;
  while (i < tpl.size()) {
    const std::size_t at = tpl.find("__", i);
    if (at == std::string_view::npos) break;
    bool hit = false;
    for (const Fill& f : fills)
      if (tpl.substr(at, f.key.size()) == f.key) {
        out.append(tpl.substr(i, at - i)).append(f.value);
        i = at + f.key.size();
        hit = true;
        break;
      }
    if (!hit) {
      out.append(tpl.substr(i, at + 2 - i));
      i = at + 2;
    }
  }
  out.append(tpl.substr(i));
}

}  // namespace

void render_zoomable_sunburst(std::string& out, const SunburstSpec& spec) {
  out.clear();
  const auto layout = sunburst_partition(spec, 0.09);
  if (!layout) return;
  const SunburstLayout& L = *layout;

  // Clickable means some drawn segment hangs below: a zoom into a node with
  // no children would only empty the rings.
  std::vector<char> drawn(L.node_count, 0);
  for (const std::size_t i : L.order) drawn[i] = (L.angles[i].end - L.angles[i].start >= 1e-6) ? 1 : 0;

  Arrays a;
  constexpr std::string_view kSoftWhite = "rgba(255,255,255,0.92)";
  std::string inks = "var INK=[";
  bool one_ink = true;
  const std::size_t cap = std::min<std::uint64_t>(L.order.size(), 1u << 16);
  a.lab.reserve(cap * 16);
  a.col.reserve(cap * 10);
  bool first = true;
  for (const std::size_t i : L.order) {
    if (!drawn[i]) continue;
    if (!first) a.sep();
    first = false;
    bool hc = false;
    for (std::size_t c = L.child_begin[i]; c < L.child_begin[i + 1] && !hc; ++c) hc = drawn[L.child_list[c]] != 0;
    text::append_fixed(a.x0, L.angles[i].start, 5);
    text::append_fixed(a.x1, L.angles[i].end, 5);
    text::append_uint(a.y, L.depth[i]);
    const std::uint32_t base = L.palette[L.colour_group[i] % L.palette.size()];
    a.col.push_back('"');
    const std::uint32_t fill = shade(base, kShade[std::min<std::uint64_t>(L.depth[i], 4)]);
    text::append_hex_rgb(a.col, fill);
    // the arcs are drawn at 0.88 on the svg's background, the page's colour
    const std::string_view ink = soft_white_ink(seen_mark(fill, 0.88));
    one_ink = one_ink && ink == kSoftWhite;
    if (inks.back() != '[') inks.push_back(',');
    inks.append("'").append(ink).push_back('\'');
    a.col.push_back('"');
    push_js_string(a.lab, L.labels[i]);
    a.hc.push_back(hc ? '1' : '0');
    text::append_uint(a.idx, i);
    a.val.push_back('"');
    text::append_derived(a.val, L.value_of(L.values[i]));
    a.val.push_back('"');
    a.pct.push_back('"');
    text::append_two_decimals(a.pct, L.values[i] / L.total * 100.0);
    a.pct.append("%\"");
  }
  a.close();
  inks.append("];");
  std::string one;
  if (one_ink) one.append("'").append(kSoftWhite).push_back('\'');

  const std::string hole = text::int_text(L.hole), rw = text::int_text(L.ring), cx = text::int_text(L.cx),
                    cy = text::int_text(L.cy), rmax = text::int_text(L.outer);
  const Fill fills[] = {{"__HOLE__", hole}, {"__RW__", rw},   {"__CX__", cx},   {"__CY__", cy},
                        {"__RMAX__", rmax}, {"__X0__", a.x0}, {"__X1__", a.x1}, {"__Y__", a.y},
                        {"__COL__", a.col}, {"__LAB__", a.lab}, {"__HC__", a.hc}, {"__IDX__", a.idx},
                        {"__VAL__", a.val}, {"__PCT__", a.pct}, {"__INKS__", one_ink ? std::string_view() : inks},
                        {"__INK__", one_ink ? std::string_view(one) : std::string_view("INK[i]")}};
  // The script with its data is the page's body: written in the page itself.
  PlotFrame page = open_svg_in_page(
      spec.title, 512 + kZoomScript.size() + a.x0.size() * 2 + a.lab.size() + a.col.size() + a.val.size() * 3 +
                      a.x1.size() + a.y.size() + a.hc.size() + a.idx.size() + a.pct.size() + inks.size(),
      html::hover_data_json(spec.hover));
  std::string& body = page.out;
  body.append("<svg id=\"zk-z\" xmlns=\"").append(SVG_NS);
  text::put_i(body, "\" width=\"", spec.width);
  text::put_i(body, "\" height=\"", spec.height);
  body.push_back('"');
  append_view_box(body, spec.width, spec.height);
  body.append(" style=\"display:block;overflow:visible\"><rect class=\"zk-bg\" width=\"100%\" height=\"100%\"/></svg><script>");
  fill_template(body, kZoomScript, fills);
  body.append("</script>");
  out = close_body_in_page(std::move(page));
}

}  // namespace korv::plot
