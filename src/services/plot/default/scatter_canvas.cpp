// The canvas point layer of large scatter charts: points travel as packed
// 16-bit pixel pairs in base64, drawn and hit-tested by the page's script.
#include <algorithm>
#include <cmath>

#include "platform/text/numtext.hpp"
#include "services/plot/default/scatter.hpp"
#include "services/plot/html/hover/page.hpp"
#include "services/plot/statistical/common/frame.hpp"
#include "services/plot/statistical/common/legend.hpp"

namespace korv::plot {

namespace {

using text::append_int;
using text::put_f2;
using text::put_i;

std::int16_t sat16(double v) {
  if (std::isnan(v)) return 0;
  v = std::trunc(v);
  if (v > 32767) return 32767;
  if (v < -32768) return -32768;
  return static_cast<std::int16_t>(v);
}

void quoted(std::string& o, std::string_view s) {
  o.push_back('\'');
  push_js_escaped(o, s);
  o.push_back('\'');
}

}  // namespace

void render_scatter_canvas(std::string& out, const DefaultScatterInput& in) {
  const std::size_t n = std::min(in.x.size(), in.y.size());
  double min_x = INFINITY, max_x = -INFINITY, min_y = INFINITY, max_y = -INFINITY;
  for (double v : in.x) {
    if (v < min_x) min_x = v;
    if (v > max_x) max_x = v;
  }
  for (double v : in.y) {
    if (v < min_y) min_y = v;
    if (v > max_y) max_y = v;
  }
  const double rx = std::max(max_x - min_x, 1e-12), ry = std::max(max_y - min_y, 1e-12);
  const bool grouped = !in.groups.empty();
  const std::int32_t W = in.width, H = in.height;
  const std::int32_t pw = add32(W, grouped ? -246 : -76), ph = add32(H, -84);

  std::vector<std::string_view> names;
  std::vector<std::size_t> gi(n, 0);
  if (grouped) {
    const std::size_t m = std::min(n, in.groups.size());
    for (std::size_t i = 0; i < m; ++i) {
      const auto it = std::find(names.begin(), names.end(), std::string_view(in.groups[i]));
      gi[i] = static_cast<std::size_t>(it - names.begin());
      if (it == names.end()) names.emplace_back(in.groups[i]);
    }
  }
  const std::size_t ng = grouped ? std::max<std::size_t>(names.size(), 1) : 1;
  // Packed pairs per group, little-endian 16-bit.
  std::vector<std::vector<unsigned char>> packed(ng);
  {
    std::vector<std::size_t> counts(ng, 0);
    for (std::size_t i = 0; i < n; ++i) ++counts[gi[i]];
    for (std::size_t g = 0; g < ng; ++g) packed[g].reserve(counts[g] * 4);
  }
  const double pw_d = pw, ph_d = ph;
  for (std::size_t i = 0; i < n; ++i) {
    const double fx = std::clamp((in.x[i] - min_x) * pw_d / rx, 0.0, std::max(pw_d - 1, 0.0));
    const double fy = std::clamp(ph_d - (in.y[i] - min_y) * ph_d / ry, 0.0, std::max(ph_d - 1, 0.0));
    const std::uint16_t px = static_cast<std::uint16_t>(sat16(fx)), py = static_cast<std::uint16_t>(sat16(fy));
    std::vector<unsigned char>& p = packed[gi[i]];
    p.push_back(static_cast<unsigned char>(px & 0xff));
    p.push_back(static_cast<unsigned char>(px >> 8));
    p.push_back(static_cast<unsigned char>(py & 0xff));
    p.push_back(static_cast<unsigned char>(py >> 8));
  }
  std::optional<std::vector<std::pair<std::int32_t, std::int32_t>>> curve;
  if (in.fit) curve = regression_curve(in.x, in.y, in.fit_kind, min_x, max_x, rx, min_y, ry, pw, ph);

  const std::uint64_t id = next_chart_id();
  out.clear();
  out.reserve(std::min<std::size_t>(n * 6 + 24000, std::size_t{256} << 20));
  html::write_page_head(out, in.title, id);
  std::string& o = out;
  o.append("<div style=\"position:relative;display:inline-block\"><canvas id=\"zkcv");
  text::append_uint(o, id);
  put_i(o, "\" width=\"", W);
  put_i(o, "\" height=\"", H);
  o.append("\" style=\"display:block\"></canvas><div id=\"zktip");
  text::append_uint(o, id);
  o.append("\" style=\"position:absolute;pointer-events:none;opacity:0;transition:opacity .15s;background:#0b0e18;"
           "color:#f1f5f9;font:12px -apple-system,Arial,sans-serif;border-radius:8px;padding:6px 10px;"
           "white-space:nowrap;box-shadow:0 4px 16px rgba(0,0,0,.4);z-index:10\"></div></div><script>(function(){");
  o.append("var cv=document.getElementById('zkcv");
  text::append_uint(o, id);
  o.append("'),ctx=cv.getContext('2d');var tip=document.getElementById('zktip");
  text::append_uint(o, id);
  o.append("');");
  put_i(o, "var pL=56,pT=36,pW=", pw);
  put_i(o, ",pH=", ph);
  put_i(o, ",W=", W);
  put_i(o, ",H=", H);
  put_f2(o, ",minX=", min_x);
  put_f2(o, ",minY=", min_y);
  put_f2(o, ",rX=", rx);
  put_f2(o, ",rY=", ry);
  o.append(";var hidden={};function b64(s){var b=atob(s),n=b.length,a=new Int16Array(n/2);for(var i=0;i<n;i+=2)"
           "a[i/2]=b.charCodeAt(i)|(b.charCodeAt(i+1)<<8);return a;}var GD=[");
  for (std::size_t g = 0; g < ng; ++g) {
    if (g) o.push_back(',');
    o.push_back('\'');
    append_base64(o, packed[g]);
    o.push_back('\'');
  }
  o.append("];var GC=[");
  std::string hex;
  for (std::size_t g = 0; g < ng; ++g) {
    if (g) o.push_back(',');
    std::uint32_t c;
    if (grouped) c = series_colour(in.palette, g);
    else c = in.colour != 0 ? in.colour : series_colour(in.palette, 0);
    hex.clear();
    text::append_hex_rgb(hex, c);
    quoted(o, hex);
  }
  o.append("];var GN=[");
  if (grouped)
    for (std::size_t g = 0; g < names.size(); ++g) {
      if (g) o.push_back(',');
      quoted(o, cut_name(names[g], 22));
    }
  o.append("];var GL=");
  o.append(in.grid ? "1" : "0");
  o.append(";function draw(){ctx.fillStyle='#fff';ctx.fillRect(0,0,W,H);");
  if (in.grid)
    o.append("ctx.strokeStyle='#e2e8f0';ctx.lineWidth=0.5;for(var i=1;i<=5;i++){var gy=pT+Math.round((1-i/5)*pH);"
             "ctx.beginPath();ctx.moveTo(pL,gy);ctx.lineTo(pL+pW,gy);ctx.stroke();}");
  o.append("ctx.strokeStyle='#cbd5e1';ctx.lineWidth=1;ctx.beginPath();ctx.moveTo(pL,pT);ctx.lineTo(pL,pT+pH);"
           "ctx.stroke();ctx.beginPath();ctx.moveTo(pL,pT+pH);ctx.lineTo(pL+pW,pT+pH);ctx.stroke();"
           "function tl(v){return v>=1000?String(Math.round(v)):v.toFixed(2);}"
           "ctx.fillStyle='#6b7280';ctx.font='9px Arial';ctx.textAlign='end';for(var i=0;i<=5;i++){var f=i/5;"
           "ctx.fillText(tl(minY+f*rY),pL-4,pT+Math.round((1-f)*pH)+3);}ctx.textAlign='center';"
           "for(var i=0;i<=5;i++){var f=i/5;ctx.fillText(tl(minX+f*rX),pL+Math.round(f*pW),pT+pH+14);}");
  if (!in.y_label.empty()) {
    o.append("ctx.save();ctx.translate(14,pT+pH/2);ctx.rotate(-Math.PI/2);ctx.font='11px Arial';"
             "ctx.fillStyle='#374151';ctx.textAlign='center';ctx.fillText(");
    quoted(o, in.y_label);
    o.append(",0,0);ctx.restore();");
  }
  if (!in.x_label.empty()) {
    o.append("ctx.font='11px Arial';ctx.fillStyle='#374151';ctx.textAlign='center';ctx.fillText(");
    quoted(o, in.x_label);
    o.append(",pL+pW/2,H-4);");
  }
  if (!in.title.empty()) {
    o.append("ctx.font='700 14px -apple-system,Arial,sans-serif';ctx.fillStyle='#1a202c';ctx.textAlign='center';"
             "ctx.fillText(");
    quoted(o, in.title);
    o.append(",W/2,22);");
  }
  o.append("for(var gi=0;gi<GD.length;gi++){if(hidden[gi])continue;var a=b64(GD[gi]);ctx.fillStyle=GC[gi]||GC[0];"
           "for(var j=0;j<a.length;j+=2)ctx.fillRect(pL+a[j],pT+a[j+1],2,2);}");
  if (curve) {
    o.append("ctx.strokeStyle='#ef4444';ctx.lineWidth=2;ctx.setLineDash([8,4]);ctx.beginPath();");
    for (std::size_t k = 0; k < curve->size(); ++k) {
      o.append(k == 0 ? "ctx.moveTo(" : "ctx.lineTo(");
      append_int(o, (*curve)[k].first);
      o.push_back(',');
      append_int(o, (*curve)[k].second);
      o.append(");");
    }
    o.append("ctx.stroke();ctx.setLineDash([]);");
  }
  o.append("ctx.fillStyle='#6b7280';ctx.font='10px Arial';ctx.textAlign='left';ctx.fillText('n=");
  text::append_uint(o, n);
  o.append("',pL+4,pT+pH-8);");
  if (grouped) {
    o.append("ctx.textAlign='left';ctx.font='11px Arial';");
    for (std::size_t g = 0; g < names.size(); ++g) {
      const std::int64_t gg = static_cast<std::int64_t>(g);
      hex.clear();
      text::append_hex_rgb(hex, series_colour(in.palette, g));
      put_i(o, "if(!hidden[", gg);
      o.append("]){ctx.globalAlpha=1;}else{ctx.globalAlpha=0.28;}ctx.fillStyle=");
      quoted(o, hex);
      put_i(o, ";ctx.beginPath();ctx.arc(", static_cast<std::int64_t>(pw) + 74);
      put_i(o, ",", 50 + 22 * gg);
      put_i(o, ",6,0,2*Math.PI);ctx.fill();ctx.globalAlpha=1;ctx.fillStyle='#374151';ctx.fillText(GN[", gg);
      put_i(o, "]||'',", static_cast<std::int64_t>(pw) + 85);
      put_i(o, ",", 55 + 22 * gg);
      o.append(");");
    }
    o.append("ctx.globalAlpha=1;");
  }
  o.append("}draw();");
  if (grouped) {
    o.append("cv.addEventListener('click',function(e){var r=cv.getBoundingClientRect(),mx=e.clientX-r.left,"
             "my=e.clientY-r.top;");
    put_i(o, "var lx=", static_cast<std::int64_t>(pw) + 68);
    put_i(o, ",lt=44,ng=", static_cast<std::int64_t>(names.size()));
    o.append(";for(var gi=0;gi<ng;gi++){var ly=lt+gi*22;if(mx>=lx&&mx<=lx+150&&my>=ly&&my<=ly+18){"
             "hidden[gi]=!hidden[gi];draw();return;}}});");
  }
  o.append("var _htimer=0;var allPts=[];for(var gi=0;gi<GD.length;gi++){if(!GD[gi])continue;var a=b64(GD[gi]);"
           "for(var j=0;j<a.length;j+=2)allPts.push([gi,pL+a[j],pT+a[j+1]]);}"
           "function esc(s){return String(s).replace(/&/g,'&amp;').replace(/</g,'&lt;').replace(/>/g,'&gt;')"
           ".replace(/\"/g,'&quot;');}"
           "cv.addEventListener('mousemove',function(e){var r=cv.getBoundingClientRect(),mx=e.clientX-r.left,"
           "my=e.clientY-r.top;if(mx<pL||mx>pL+pW||my<pT||my>pT+pH){tip.style.opacity=0;return;}"
           "clearTimeout(_htimer);_htimer=setTimeout(function(){var best=null,bd=1e9;"
           "for(var k=0;k<allPts.length;k++){var p=allPts[k];if(hidden[p[0]])continue;var dx=p[1]-mx,dy=p[2]-my,"
           "d=dx*dx+dy*dy;if(d<bd){bd=d;best=p;}}if(!best||bd>400){tip.style.opacity=0;return;}"
           "var xv=(best[1]-pL)/pW*rX+minX,yv=(1-(best[2]-pT)/pH)*rY+minY;"
           "var h='<b>x:</b> '+xv.toFixed(2)+'&nbsp;&nbsp;<b>y:</b> '+yv.toFixed(2);var nm=GN[best[0]];"
           "if(nm)h+='<br><span style=\"color:#94a3b8\">'+esc(nm)+'</span>';tip.innerHTML=h;"
           "var tx=best[1]+12,ty=best[2]-28;if(tx+160>W)tx=best[1]-170;if(ty<0)ty=best[2]+8;"
           "tip.style.left=tx+'px';tip.style.top=ty+'px';tip.style.opacity=1;},60);});"
           "cv.addEventListener('mouseleave',function(){tip.style.opacity=0;});})();</script>");
  html::write_page_tail(o, id, "[]");
}

}  // namespace korv::plot
