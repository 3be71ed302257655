// The DBSCAN and k-means charts: points clustered by the shared cores and
// drawn on the grouped canvas point layer with a clickable cluster legend.
#include <algorithm>
#include <bit>
#include <cmath>
#include <string>
#include <unordered_set>

#include <tbb/blocked_range.h>
#include <tbb/parallel_reduce.h>

#include "bindings/call_registry.hpp"
#include "bindings/settings/color_bindings.hpp"
#include "platform/text/numtext.hpp"
#include "services/ml/cluster/dbscan.hpp"
#include "services/ml/cluster/kmeans.hpp"
#include "services/plot/chart_input/parse/chart_input.hpp"
#include "services/plot/default/scatter.hpp"
#include "services/plot/html/hover/background.hpp"
#include "services/plot/html/hover/page.hpp"
#include "services/plot/statistical/common/chart_command.hpp"
#include "services/plot/statistical/common/frame.hpp"
#include "services/plot/statistical/common/legend.hpp"
#include "services/plot/statistical/common/thread_defaults.hpp"
#include "services/plot/utils/chart_readers.hpp"

namespace korv::plot {
namespace {

using text::put_f2;
using text::put_i;

struct Layer {
  std::string title;  // page head and canvas title
  const std::vector<double>* x = nullptr;
  const std::vector<double>* y = nullptr;
  std::vector<std::uint32_t> group;  // per point, n entries
  std::vector<std::string> names;
  std::vector<std::uint32_t> colours;
  std::string x_label, y_label;
  std::int32_t W = 900, H = 540;
  bool grid = false;
  bool kmeans = false;
  std::vector<std::pair<double, double>> centroids;  // k-means only
  double inertia = 0;
};

std::int16_t sat16(double v) {
  if (std::isnan(v)) return 0;
  v = std::trunc(v);
  return static_cast<std::int16_t>(std::clamp(v, -32768.0, 32767.0));
}

void quoted(std::string& o, std::string_view s) {
  o.push_back('\'');
  push_js_escaped(o, s);
  o.push_back('\'');
}

std::string write_layer(const Layer& L) {
  const std::vector<double>& x = *L.x;
  const std::vector<double>& y = *L.y;
  const std::size_t n = L.group.size();
  double min_x = INFINITY, max_x = -INFINITY, min_y = INFINITY, max_y = -INFINITY;
  for (double v : x) {
    if (v < min_x) min_x = v;
    if (v > max_x) max_x = v;
  }
  for (double v : y) {
    if (v < min_y) min_y = v;
    if (v > max_y) max_y = v;
  }
  const double rx = std::max(max_x - min_x, 1e-12), ry = std::max(max_y - min_y, 1e-12);
  const std::int32_t W = L.W, H = L.H, pw = add32(W, -246), ph = add32(H, -84);
  const double pwd = pw, phd = ph, hx = std::max(pwd - 1, 0.0), hy = std::max(phd - 1, 0.0);
  const std::size_t ng = L.names.size();
  std::vector<std::vector<unsigned char>> packed(ng);
  for (auto& p : packed) p.reserve(std::min<std::size_t>(n / std::max<std::size_t>(ng, 1) + 64, n + 64) * 4);
  // Above 50,000 points a pixel already used by the same group is skipped.
  const bool dedup = n > 50000;
  std::unordered_set<std::uint64_t> seen;
  if (dedup) seen.reserve(std::min<std::size_t>(static_cast<std::size_t>(std::max(0.0, pwd * phd)), n));
  for (std::size_t i = 0; i < n; ++i) {
    const double fx = L.kmeans ? (x[i] - min_x) * pwd / rx : pwd / rx * (x[i] - min_x);
    const double fy = L.kmeans ? phd - (y[i] - min_y) * phd / ry : phd - phd / ry * (y[i] - min_y);
    const std::uint16_t px = static_cast<std::uint16_t>(sat16(std::clamp(fx, 0.0, hx)));
    const std::uint16_t py = static_cast<std::uint16_t>(sat16(std::clamp(fy, 0.0, hy)));
    const std::uint32_t g = L.group[i];
    if (dedup && !seen.insert((std::uint64_t{g} << 40) | (std::uint64_t{px} << 20) | py).second) continue;
    std::vector<unsigned char>& p = packed[g];
    p.push_back(static_cast<unsigned char>(px & 0xff));
    p.push_back(static_cast<unsigned char>(px >> 8));
    p.push_back(static_cast<unsigned char>(py & 0xff));
    p.push_back(static_cast<unsigned char>(py >> 8));
  }
  const std::uint64_t id = next_chart_id();
  std::string o;
  o.reserve(std::min<std::size_t>(n * 6 + 14000, std::size_t{256} << 20));
  html::write_page_head(o, L.title, id);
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
  o.append(L.kmeans ? "'),ctx=cv.getContext('2d'),tip=document.getElementById('zktip"
                    : "'),ctx=cv.getContext('2d');var tip=document.getElementById('zktip");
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
  if (L.kmeans) {
    o.append(L.grid ? ",GL=1;" : ",GL=0;");
  } else {
    o.append(",N=");
    text::append_uint(o, n);
    o.push_back(';');
  }
  o.append("var hidden={};function b64(s){var b=atob(s),n=b.length,a=new Int16Array(n/2);for(var i=0;i<n;i+=2)"
           "a[i/2]=b.charCodeAt(i)|(b.charCodeAt(i+1)<<8);return a;}");
  std::string hex;
  const auto arrays = [&](bool cut) {
    o.append("var GD=[");
    for (std::size_t g = 0; g < ng; ++g) {
      if (g) o.push_back(',');
      o.push_back('\'');
      append_base64(o, packed[g]);
      o.push_back('\'');
    }
    o.append(L.kmeans ? "],GC=[" : "];var GC=[");
    for (std::size_t g = 0; g < ng; ++g) {
      if (g) o.push_back(',');
      hex.clear();
      text::append_hex_rgb(hex, L.colours[g]);
      quoted(o, hex);
    }
    o.append(L.kmeans ? "],GN=[" : "];var GN=[");
    for (std::size_t g = 0; g < ng; ++g) {
      if (g) o.push_back(',');
      quoted(o, cut ? cut_name(L.names[g], 22) : std::string_view(L.names[g]));
    }
  };
  if (L.kmeans) {
    arrays(false);
    o.append("],CPX=[");
    for (std::size_t c = 0; c < L.centroids.size(); ++c) {
      if (c) o.push_back(',');
      const double f = std::clamp((L.centroids[c].first - min_x) * pwd / rx, 0.0, hx);
      text::append_int(o, add32(56, std::isnan(f) ? 0 : text::to_px(f)));
    }
    o.append("],CPY=[");
    for (std::size_t c = 0; c < L.centroids.size(); ++c) {
      if (c) o.push_back(',');
      const double f = std::clamp(phd - (L.centroids[c].second - min_y) * phd / ry, 0.0, hy);
      text::append_int(o, add32(36, std::isnan(f) ? 0 : text::to_px(f)));
    }
    o.append("];");
  } else {
    arrays(true);
    o.append(L.grid ? "];var GL=1;" : "];var GL=0;");
  }
  o.append("function draw(){ctx.fillStyle='#fff';ctx.fillRect(0,0,W,H);"
           "if(GL){ctx.strokeStyle='#e2e8f0';ctx.lineWidth=0.5;for(var i=1;i<=5;i++){var gy=pT+Math.round((1-i/5)*pH);"
           "ctx.beginPath();ctx.moveTo(pL,gy);ctx.lineTo(pL+pW,gy);ctx.stroke();}}"
           "ctx.strokeStyle='#cbd5e1';ctx.lineWidth=1;ctx.beginPath();ctx.moveTo(pL,pT);ctx.lineTo(pL,pT+pH);"
           "ctx.stroke();ctx.beginPath();ctx.moveTo(pL,pT+pH);ctx.lineTo(pL+pW,pT+pH);ctx.stroke();"
           "function tl(v){return v>=1000?String(Math.round(v)):v.toFixed(2);}"
           "ctx.fillStyle='#6b7280';ctx.font='9px Arial';ctx.textAlign='end';for(var i=0;i<=5;i++){var f=i/5;"
           "ctx.fillText(tl(minY+f*rY),pL-4,pT+Math.round((1-f)*pH)+3);}ctx.textAlign='center';"
           "for(var i=0;i<=5;i++){var f=i/5;ctx.fillText(tl(minX+f*rX),pL+Math.round(f*pW),pT+pH+14);}");
  if (!L.y_label.empty()) {
    o.append("ctx.save();ctx.translate(14,pT+pH/2);ctx.rotate(-Math.PI/2);ctx.font='11px Arial';"
             "ctx.fillStyle='#374151';ctx.textAlign='center';ctx.fillText(");
    quoted(o, L.y_label);
    o.append(",0,0);ctx.restore();");
  }
  if (!L.x_label.empty()) {
    o.append("ctx.font='11px Arial';ctx.fillStyle='#374151';ctx.textAlign='center';ctx.fillText(");
    quoted(o, L.x_label);
    o.append(",pL+pW/2,H-4);");
  }
  if (!L.title.empty()) {
    o.append("ctx.font='700 14px -apple-system,Arial,sans-serif';ctx.fillStyle='#1a202c';ctx.textAlign='center';"
             "ctx.fillText(");
    quoted(o, L.title);
    o.append(",W/2,22);");
  }
  o.append("for(var gi=0;gi<GD.length;gi++){if(hidden[gi])continue;var a=b64(GD[gi]);ctx.fillStyle=GC[gi]||GC[0];"
           "for(var j=0;j<a.length;j+=2)ctx.fillRect(pL+a[j],pT+a[j+1],2,2);}");
  if (L.kmeans)
    o.append("for(var ci=0;ci<CPX.length;ci++){if(hidden[ci])continue;var px=CPX[ci],py=CPY[ci],cl=GC[ci]||'#333',"
             "s=9;ctx.beginPath();ctx.moveTo(px-s,py);ctx.lineTo(px+s,py);ctx.moveTo(px,py-s);ctx.lineTo(px,py+s);"
             "ctx.strokeStyle='#fff';ctx.lineWidth=3.5;ctx.stroke();ctx.strokeStyle=cl;ctx.lineWidth=2;ctx.stroke();}");
  o.append("ctx.textAlign='left';ctx.font='11px Arial';");
  for (std::size_t g = 0; g < ng; ++g) {
    const std::int64_t gg = static_cast<std::int64_t>(g);
    hex.clear();
    text::append_hex_rgb(hex, L.colours[g]);
    put_i(o, "if(!hidden[", gg);
    o.append("]){ctx.globalAlpha=1;}else{ctx.globalAlpha=0.28;}ctx.fillStyle=");
    quoted(o, hex);
    put_i(o, ";ctx.beginPath();ctx.arc(", static_cast<std::int64_t>(W) - 172);
    put_i(o, ",", 50 + 22 * gg);
    put_i(o, ",6,0,2*Math.PI);ctx.fill();ctx.globalAlpha=1;ctx.fillStyle='#374151';ctx.fillText(GN[", gg);
    put_i(o, "]||'',", static_cast<std::int64_t>(W) - 161);
    put_i(o, ",", 55 + 22 * gg);
    o.append(");");
  }
  o.append("ctx.globalAlpha=1;");
  if (L.kmeans) {
    o.append("ctx.fillStyle='#6b7280';ctx.font='10px Arial';ctx.textAlign='left';ctx.fillText(");
    std::string t = "inertia: ";
    if (std::isfinite(L.inertia)) text::append_fixed(t, L.inertia, 0);
    else t += std::isnan(L.inertia) ? "NaN" : (L.inertia > 0 ? "inf" : "-inf");
    quoted(o, t);
    o.append(",pL+4,pT+pH-8);");
  }
  o.append("}draw();cv.addEventListener('click',function(e){var r=cv.getBoundingClientRect(),mx=e.clientX-r.left,"
           "my=e.clientY-r.top;");
  if (L.kmeans) {
    put_i(o, "for(var gi=0;gi<", static_cast<std::int64_t>(ng));
    put_i(o, ";gi++){var ly=44+gi*22;if(mx>=", static_cast<std::int64_t>(W) - 178);
    put_i(o, "&&mx<=", static_cast<std::int64_t>(W) - 28);
    o.append("&&my>=ly&&my<=ly+18){hidden[gi]=!hidden[gi];draw();return;}}});");
  } else {
    put_i(o, "var lx=", static_cast<std::int64_t>(W) - 178);
    put_i(o, ",lt=44,ng=", static_cast<std::int64_t>(ng));
    o.append(";for(var gi=0;gi<ng;gi++){var ly=lt+gi*22;if(mx>=lx&&mx<=lx+150&&my>=ly&&my<=ly+18){"
             "hidden[gi]=!hidden[gi];draw();return;}}});");
  }
  o.append("var allPts=[];for(var gi=0;gi<GD.length;gi++){if(!GD[gi])continue;var a=b64(GD[gi]);"
           "for(var j=0;j<a.length;j+=2)allPts.push([gi,pL+a[j],pT+a[j+1]]);}"
           "function esc(s){return String(s).replace(/&/g,'&amp;').replace(/</g,'&lt;').replace(/>/g,'&gt;')"
           ".replace(/\"/g,'&quot;');}"
           "cv.addEventListener('mousemove',function(e){var r=cv.getBoundingClientRect(),mx=e.clientX-r.left,"
           "my=e.clientY-r.top;if(mx<pL||mx>pL+pW||my<pT||my>pT+pH){tip.style.opacity=0;return;}"
           "var best=null,bd=1e9;for(var k=0;k<allPts.length;k++){var p=allPts[k];if(hidden[p[0]])continue;"
           "var dx=p[1]-mx,dy=p[2]-my,d=dx*dx+dy*dy;if(d<bd){bd=d;best=p;}}"
           "if(!best||bd>400){tip.style.opacity=0;return;}"
           "var xv=(best[1]-pL)/pW*rX+minX,yv=(1-(best[2]-pT)/pH)*rY+minY;"
           "var h='<b>x:</b> '+xv.toFixed(2)+'&nbsp;&nbsp;<b>y:</b> '+yv.toFixed(2);var nm=GN[best[0]];"
           "if(nm)h+='<br><span style=\"color:#94a3b8\">'+esc(nm)+'</span>';tip.innerHTML=h;"
           "var tx=best[1]+12,ty=best[2]-28;if(tx+160>W)tx=best[1]-170;if(ty<0)ty=best[2]+8;"
           "tip.style.left=tx+'px';tip.style.top=ty+'px';tip.style.opacity=1;});"
           "cv.addEventListener('mouseleave',function(){tip.style.opacity=0;});})();</script>");
  html::write_page_tail(o, id, "[]");
  return o;
}

std::vector<std::uint32_t> cluster_colours(const std::vector<std::uint32_t>& palette, std::size_t groups) {
  std::vector<std::uint32_t> c(groups);
  for (std::size_t g = 0; g < groups; ++g) c[g] = series_colour(palette, g);
  return c;
}

std::optional<std::string_view> background_of(const ChartOptions& o) {
  if (o.background) return std::string_view(*o.background);
  if (o.bg_color) return std::string_view(*o.bg_color);
  return std::nullopt;
}

std::vector<double> min_max_scaled(const std::vector<double>& v) {
  double lo = INFINITY, hi = -INFINITY;
  for (double d : v) {
    if (d < lo) lo = d;
    if (d > hi) hi = d;
  }
  const double span = std::max(hi - lo, 1e-12);
  std::vector<double> out(v.size());
  for (std::size_t i = 0; i < v.size(); ++i) out[i] = (v[i] - lo) / span;
  return out;
}

void build_dbscan_into(std::string_view json, std::string& out) {
  All all = parse_chart_input(json);
  ChartOptions& o = all.options;
  const double eps = o.eps.value_or(0.5);
  const std::uint64_t min_samples = o.min_samples.value_or(5);
  const bool normalize = o.normalize.value_or(false);
  const std::vector<std::uint32_t> palette = resolve_palette(o);
  const std::vector<double> x = all.data.x ? *all.data.x : std::vector<double>{};
  const std::vector<double> y = all.data.y ? *all.data.y : std::vector<double>{};
  const std::size_t n = std::min(x.size(), y.size());
  std::string page;
  if (n > 0) {
    const ml::DbscanResult r =
        normalize ? ml::dbscan_grid_2d(min_max_scaled(x), min_max_scaled(y), eps, min_samples)
                  : ml::dbscan_grid_2d(x, y, eps, min_samples);
    const std::size_t m = std::min(n, r.labels.size());
    if (m > 0) {
      const std::uint64_t k = r.n_clusters;
      std::uint64_t noise = 0;
      for (std::int32_t l : r.labels) noise += l < 0;
      Layer L;
      L.title = all.title + " \xE2\x80\x94 " + std::to_string(k) + " clusters, " + std::to_string(noise) +
                " pts bruit (" + std::to_string(n) + " total)";
      L.x = &x;
      L.y = &y;
      L.group.resize(m);
      for (std::size_t i = 0; i < m; ++i) {
        const std::int32_t l = r.labels[i];
        L.group[i] = (l >= 0 && static_cast<std::uint64_t>(l) <= k) ? static_cast<std::uint32_t>(l)
                                                                     : static_cast<std::uint32_t>(k);
      }
      for (std::uint64_t j = 0; j < k; ++j) L.names.push_back("Cluster " + std::to_string(j));
      L.names.emplace_back("Bruit (Noise)");
      L.colours = cluster_colours(palette, L.names.size());
      L.x_label = o.x_label.value_or("");
      L.y_label = o.y_label.value_or("");
      L.W = o.width.value_or(900);
      L.H = o.height.value_or(540);
      L.grid = resolve_gridlines(o.gridlines);
      page = write_layer(L);
    }
  }
  page = html::hide_axes(std::move(page), background_of(o), !o.no_x_axis.value_or(false),
                         !o.no_y_axis.value_or(false));
  append_page(out, settings::inject_color_bindings(std::move(page)));
}

// Mini-batch k-means of large charts: seeding on a strided sample, then
// passes over runs of consecutive points.
std::vector<double> minibatch_kmeans(const std::vector<double>& pts, std::uint64_t n, std::uint64_t k,
                                     std::uint64_t max_iter, std::uint64_t batch) {
  const std::uint64_t kk = std::min(n, k), m = std::min(n, batch);
  const std::uint64_t s = (std::bit_cast<std::uint64_t>(pts[0]) + n) * 0xcafe1234ULL;
  // The sample never holds fewer rows than clusters.
  const std::uint64_t rows = std::min(n, std::max<std::uint64_t>(50000, kk));
  const std::uint64_t stride = n / rows;
  std::vector<double> sample(rows * 2);
  for (std::uint64_t r = 0; r < rows; ++r) {
    sample[2 * r] = pts[2 * r * stride];
    sample[2 * r + 1] = pts[2 * r * stride + 1];
  }
  std::vector<double> c = ml::kmeans_plus_plus_init(sample.data(), rows, 2, kk, s);
  const std::uint64_t kc = c.size() / 2;
  std::vector<std::uint64_t> counts(kc, 1);
  std::uint64_t state = s;
  const std::uint64_t passes = std::min(max_iter, ml::KMEANS_MAX_ITER_CAP);
  for (std::uint64_t t = 1; t <= passes; ++t) {
    state += 0x9e3779b97f4a7c15ULL;
    const std::uint64_t start = ml::kmeans_mix(state) % (n - m + 1);
    for (std::uint64_t p = start; p < start + m; ++p) {
      const double px = pts[2 * p], py = pts[2 * p + 1];
      double best = INFINITY;
      std::uint64_t j = 0;
      for (std::uint64_t q = 0; q < kc; ++q) {
        const double dx = px - c[2 * q], dy = py - c[2 * q + 1], d = dx * dx + dy * dy;
        if (d < best) {
          best = d;
          j = q;
        }
      }
      ++counts[j];
      const double f = 1.0 / static_cast<double>(counts[j]);
      c[2 * j] = c[2 * j] + f * (px - c[2 * j]);
      c[2 * j + 1] = c[2 * j + 1] + f * (py - c[2 * j + 1]);
    }
  }
  return c;
}

double assign_labels_parallel(const std::vector<double>& pts, std::uint64_t n, const std::vector<double>& c,
                              std::vector<std::uint32_t>& labels) {
  const std::uint64_t kc = c.size() / 2;
  labels.resize(n);
  return tbb::parallel_reduce(
      tbb::blocked_range<std::uint64_t>(0, n, 16384), 0.0,
      [&](const tbb::blocked_range<std::uint64_t>& r, double acc) {
        double s = 0;
        for (std::uint64_t i = r.begin(); i != r.end(); ++i) {
          double best = INFINITY;
          std::uint32_t lab = 0;
          for (std::uint64_t q = 0; q < kc; ++q) {
            const double dx = pts[2 * i] - c[2 * q], dy = pts[2 * i + 1] - c[2 * q + 1], d = dx * dx + dy * dy;
            if (d < best) {
              best = d;
              lab = static_cast<std::uint32_t>(q);
            }
          }
          labels[i] = lab;
          s += best;
        }
        return acc + s;
      },
      [](double a, double b) { return a + b; });
}

void build_kmeans_into(std::string_view json, std::string& out) {
  All all = parse_chart_input(json);
  ChartOptions& o = all.options;
  const std::uint64_t k = o.k.value_or(3);
  const std::uint64_t max_iter = o.max_iter.value_or(300);
  const std::vector<std::uint32_t> palette = resolve_palette(o);
  const std::vector<double> x = all.data.x ? *all.data.x : std::vector<double>{};
  const std::vector<double> y = all.data.y ? *all.data.y : std::vector<double>{};
  const std::size_t n = std::min(x.size(), y.size());
  std::string page;
  if (n > 0 && k > 0) {
    std::vector<double> pts(2 * n);
    for (std::size_t i = 0; i < n; ++i) {
      pts[2 * i] = x[i];
      pts[2 * i + 1] = y[i];
    }
    ml::KMeansResult r;
    if (n <= 100000) {
      r = ml::kmeans_fit(pts.data(), n, 2, k, max_iter, 1e-4, 1);
    } else {
      r.centroids = minibatch_kmeans(pts, n, k, max_iter, 1000);
      r.inertia = assign_labels_parallel(pts, n, r.centroids, r.labels);
    }
    Layer L;
    L.kmeans = true;
    L.title = all.title;
    L.x = &x;
    L.y = &y;
    L.group = std::move(r.labels);
    const std::size_t kc = r.centroids.size() / 2;
    for (std::size_t c = 0; c < kc; ++c) {
      L.names.push_back("Cluster " + std::to_string(c + 1));
      L.centroids.emplace_back(r.centroids[2 * c], r.centroids[2 * c + 1]);
    }
    L.colours = cluster_colours(palette, kc);
    L.inertia = r.inertia;
    L.x_label = o.x_label.value_or("");
    L.y_label = o.y_label.value_or("");
    L.W = o.width.value_or(1000);
    L.H = o.height.value_or(580);
    L.grid = resolve_gridlines(o.gridlines);
    page = write_layer(L);
  }
  page = html::hide_axes(std::move(page), background_of(o), !o.no_x_axis.value_or(false),
                         !o.no_y_axis.value_or(false));
  append_page(out, settings::inject_color_bindings(std::move(page)));
}

void build_dbscan_chart(std::string_view json, std::string& out) {
  run_chart_command("dbscan", [&] { build_dbscan_into(json, out); });
}
void build_kmeans_chart(std::string_view json, std::string& out) {
  run_chart_command("kmeans", [&] { build_kmeans_into(json, out); });
}

}  // namespace
}  // namespace korv::plot

KORV_REGISTER_CALL(build_dbscan_chart, ::korv::plot::build_dbscan_chart)
KORV_REGISTER_CALL(build_kmeans_chart, ::korv::plot::build_kmeans_chart)
