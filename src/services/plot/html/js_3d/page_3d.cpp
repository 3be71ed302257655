#include "services/plot/html/js_3d/page_3d.hpp"

#include <algorithm>
#include <cmath>

#include "platform/text/numtext.hpp"
#include "services/plot/html/hover/escape.hpp"

namespace korv::plot::html {
namespace {

constexpr std::string_view kPalette[] = {"#636efa", "#ef553b", "#00cc96", "#ab63fa", "#ffa15a",
                                         "#19d3f3", "#ff6692", "#b6e880", "#ff97ff", "#fecb52"};

// A number as JavaScript reads it; non-finite values are written so that the
// script still parses.
void append_js_number(std::string& out, double v) {
  if (std::isnan(v)) out += "NaN";
  else if (std::isinf(v)) out += v > 0 ? "Infinity" : "-Infinity";
  else text::append_shortest(out, v);
}

void append_numbers(std::string& out, std::string_view name, std::span<const double> v, std::size_t n) {
  out += "var ";
  out += name;
  out += "=[";
  for (std::size_t i = 0; i < n; ++i) {
    if (i) out += ',';
    append_js_number(out, v[i]);
  }
  out += "];\n";
}

void append_string_var(std::string& out, std::string_view name, std::string_view s) {
  out += "var ";
  out += name;
  out += '=';
  out += json_quote(s);
  out += ";\n";
}

bool lower_eq(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const char c = (a[i] >= 'A' && a[i] <= 'Z') ? static_cast<char>(a[i] + 32) : a[i];
    if (c != b[i]) return false;
  }
  return true;
}

// The globe: orthographic sphere turned by dragging; land from MAP, a
// graticule, and one pin per point whose height follows Z.
constexpr std::string_view kGlobeEngine = R"JS((function(){
var cv=document.getElementById('zk3d-cv'),g=cv.getContext('2d'),tip=document.getElementById('zk3d-tip');
var W=cv.width,H=cv.height,R=0.35*Math.min(W,H),cx=W/2,cy=H/2,D=Math.PI/180;
var n=Math.min(X.length,Y.length,Z.length),zmin=Infinity,zmax=-Infinity,i,j;
for(i=0;i<n;i++){if(isFinite(Z[i])){zmin=Math.min(zmin,Z[i]);zmax=Math.max(zmax,Z[i]);}}
var LAND={'default':['#2f6f4f','#3f8f63'],terrain:['#6b5a3a','#8a7650'],tower:['#3a4a6b','#52658f'],radial:['#5a3a6b','#7a528f'],podium:['#6b3a3a','#8f5252']}[SCENE]||['#2f6f4f','#3f8f63'];
var land=[];
if(typeof MAP!=='undefined'){for(i=0;i<MAP.length;i++){var a=MAP[i],p=[];for(j=0;j+1<a.length;j+=2)p.push([-169.11+a[j]*359.6/10000,83.6-a[j+1]*142.11/10000]);land.push(p);}}
var st={yaw:-10*D,pitch:20*D};
function pr(lon,lat,h){var l=lon*D+st.yaw,q=lat*D,r=R*(1+(h||0));var x=Math.cos(q)*Math.sin(l),y=Math.sin(q),z=Math.cos(q)*Math.cos(l);
var cp=Math.cos(st.pitch),sp=Math.sin(st.pitch),y2=y*cp-z*sp,z2=y*sp+z*cp;return [cx+r*x,cy-r*y2,z2];}
function limb(p){var dx=p[0]-cx,dy=p[1]-cy,d=Math.sqrt(dx*dx+dy*dy)||1;return [cx+dx*R/d,cy+dy*R/d];}
function norm(v){return zmax>zmin?(v-zmin)/(zmax-zmin):1;}
var pins=[];
function draw(){
g.clearRect(0,0,W,H);
if(BG!=='transparent'){g.fillStyle=BG;g.fillRect(0,0,W,H);}
var halo=g.createRadialGradient(cx,cy,R*0.95,cx,cy,R*1.15);halo.addColorStop(0,'rgba(120,180,255,0.45)');halo.addColorStop(1,'rgba(120,180,255,0)');
g.fillStyle=halo;g.beginPath();g.arc(cx,cy,R*1.15,0,2*Math.PI);g.fill();
var oc=g.createRadialGradient(cx-R*0.3,cy-R*0.3,R*0.1,cx,cy,R);oc.addColorStop(0,'#1e4f8a');oc.addColorStop(1,'#0b2345');
g.fillStyle=oc;g.beginPath();g.arc(cx,cy,R,0,2*Math.PI);g.fill();
g.lineWidth=0.5;g.strokeStyle=LAND[1];
for(i=0;i<land.length;i++){var P=land[i],any=false,pts=[];for(j=0;j<P.length;j++){var s=pr(P[j][0],P[j][1]);if(s[2]>0)any=true;pts.push(s[2]>0?s:limb(s));}
if(!any||pts.length<3)continue;g.fillStyle=LAND[0];g.beginPath();g.moveTo(pts[0][0],pts[0][1]);for(j=1;j<pts.length;j++)g.lineTo(pts[j][0],pts[j][1]);g.closePath();g.fill();g.stroke();}
g.strokeStyle='rgba(255,255,255,0.18)';g.lineWidth=0.6;
function line(f,a0,a1){var on=false;g.beginPath();for(var t=a0;t<=a1;t+=3){var s=f(t);if(s[2]>0){if(on)g.lineTo(s[0],s[1]);else g.moveTo(s[0],s[1]);on=true;}else on=false;}g.stroke();}
for(var lo=-180;lo<180;lo+=30)line(function(t){return pr(lo,t);},-90,90);
for(var la=-60;la<=60;la+=30)line(function(t){return pr(t,la);},-180,180);
pins=[];
for(i=0;i<n;i++){if(!isFinite(X[i])||!isFinite(Y[i]))continue;var h=0.04+0.3*(isFinite(Z[i])?norm(Z[i]):0),b=pr(X[i],Y[i]),t=pr(X[i],Y[i],h);if(b[2]<=0)continue;
var col=PAL[((C[i]%PAL.length)+PAL.length)%PAL.length]||PAL[0];g.strokeStyle=col;g.lineWidth=2;g.beginPath();g.moveTo(b[0],b[1]);g.lineTo(t[0],t[1]);g.stroke();
g.fillStyle=col;g.beginPath();g.arc(t[0],t[1],4,0,2*Math.PI);g.fill();pins.push([t[0],t[1],i]);}
if(ttl){g.fillStyle=BG==='transparent'?'#1a202c':'#e5e7eb';g.font='bold 15px -apple-system,Arial,sans-serif';g.textAlign='center';g.fillText(ttl,W/2,24);}
}
var drag=null;
cv.addEventListener('pointerdown',function(e){drag=[e.clientX,e.clientY];if(cv.setPointerCapture)cv.setPointerCapture(e.pointerId);});
cv.addEventListener('pointerup',function(){drag=null;});
cv.addEventListener('pointermove',function(e){
if(drag){st.yaw+=(e.clientX-drag[0])*0.01;st.pitch=Math.max(-1.4,Math.min(1.4,st.pitch+(e.clientY-drag[1])*0.01));drag=[e.clientX,e.clientY];draw();tip.style.display='none';return;}
var r=cv.getBoundingClientRect(),mx=(e.clientX-r.left)*W/r.width,my=(e.clientY-r.top)*H/r.height,best=-1,bd=81;
for(var k=0;k<pins.length;k++){var dx=pins[k][0]-mx,dy=pins[k][1]-my,d=dx*dx+dy*dy;if(d<bd){bd=d;best=pins[k][2];}}
if(best<0){tip.style.display='none';return;}
tip.textContent=(CL[best]!==undefined?CL[best]:('Point '+(best+1)))+': '+Z[best];tip.style.left=(e.clientX-r.left+12)+'px';tip.style.top=(e.clientY-r.top+12)+'px';tip.style.display='block';});
cv.addEventListener('pointerleave',function(){tip.style.display='none';});
window.__zk_globe__={state:st,draw:draw,pins:function(){return pins;}};
draw();
})();
)JS";

}  // namespace

int parse_bar3d_style(std::string_view w) {
  for (std::string_view p : {"en_", "fr_", "en-", "fr-"})
    if (w.size() >= p.size() && lower_eq(w.substr(0, p.size()), p)) {
      w.remove_prefix(p.size());
      break;
    }
  for (std::string_view s : {"terrain", "mountain", "dense"})
    if (w == s) return 1;
  for (std::string_view s : {"tower", "cylinder", "skyline"})
    if (w == s) return 2;
  for (std::string_view s : {"radial", "circular", "polar"})
    if (w == s) return 3;
  for (std::string_view s : {"podium", "stepped", "amphitheater"})
    if (w == s) return 4;
  return 0;
}

std::string_view bar3d_style_name(int style) {
  static constexpr std::string_view names[] = {"default", "terrain", "tower", "radial", "podium"};
  return style >= 0 && style < 5 ? names[style] : names[0];
}

void build_3d_page(std::string& out, const Page3D& pg) {
  const std::size_t n = std::min({pg.x.size(), pg.y.size(), pg.z.size()});
  if (n == 0) return;
  out.reserve(out.size() + pg.extra_script.size() + kGlobeEngine.size() + n * 64 + 4096);
  out += "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>";
  push_xml_escaped(out, pg.title.empty() ? std::string_view("Korvanth Chart") : pg.title);
  out += "</title><style>body{margin:0;font-family:-apple-system,Arial,sans-serif}"
         "#zk3d{position:relative;display:inline-block}#zk3d-cv{display:block;touch-action:none;cursor:grab}"
         "#zk3d-tip{position:absolute;display:none;pointer-events:none;background:rgba(17,24,39,.92);color:#fff;"
         "padding:4px 8px;border-radius:4px;font-size:12px;white-space:nowrap}</style></head><body>"
         "<div id=\"zk3d\"><canvas id=\"zk3d-cv\" role=\"img\" aria-label=\"";
  push_xml_escaped(out, pg.title.empty() ? std::string_view("3D chart") : pg.title);
  text::put_i(out, "\" width=\"", pg.width);
  text::put_i(out, "\" height=\"", pg.height);
  out += "\"></canvas><div id=\"zk3d-tip\" class=\"zk-tip\"></div></div>\n<script>\n";
  append_numbers(out, "X", pg.x, n);
  append_numbers(out, "Y", pg.y, n);
  append_numbers(out, "Z", pg.z, n);
  append_numbers(out, "C", pg.colours, pg.colours.size());
  out += "var CL=[";
  for (std::size_t i = 0; i < pg.labels.size(); ++i) {
    if (i) out += ',';
    out += json_quote(pg.labels[i]);
  }
  out += "];\n";
  append_string_var(out, "xl", pg.x_title);
  append_string_var(out, "yl", pg.y_title);
  append_string_var(out, "zl", pg.z_title);
  append_string_var(out, "ttl", pg.title);
  out += "var PAL=[";
  for (std::size_t i = 0; i < std::size(kPalette); ++i) {
    if (i) out += ',';
    out += '"';
    out += kPalette[i];
    out += '"';
  }
  out += "];\n";
  text::put_i(out, "var M=", pg.scene_kind);
  out += ";\n";
  append_string_var(out, "SCENE", pg.style);
  const bool none = !pg.background || pg.background->empty() || *pg.background == "none" ||
                    *pg.background == "transparent";
  append_string_var(out, "BG", none ? std::string_view("transparent") : *pg.background);
  out += pg.extra_script;
  if (pg.scene_kind == kSceneGlobe) out += kGlobeEngine;
  out += "</script></body></html>";
}

}  // namespace korv::plot::html
