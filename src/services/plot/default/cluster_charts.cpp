// The DBSCAN and k-means charts: points clustered by the shared cores and
// drawn on the grouped canvas point layer with a clickable cluster legend.
#include <tbb/blocked_range.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <string>
#include <unordered_set>

#include "platform/alloc/page_buffer.hpp"
#include "platform/diag.hpp"
#include "platform/sync/chunked_reduce.hpp"
#include "platform/text/numtext.hpp"
#include "services/ml/cluster/dbscan.hpp"
#include "services/ml/cluster/kmeans.hpp"
#include "services/ml/requests/helpers.hpp"
#include "services/plot/default/dbscan3d_chart.hpp"
#include "services/plot/chart_input/parse/chart_input.hpp"
#include "services/plot/default/canvas_layer.hpp"
#include "services/plot/default/scatter.hpp"
#include "services/plot/html/hover/background.hpp"
#include "services/plot/html/hover/page.hpp"
#include "services/plot/settings/color_bindings.hpp"
#include "services/plot/statistical/common/chart_command.hpp"
#include "services/plot/statistical/common/frame.hpp"
#include "services/plot/statistical/common/legend.hpp"
#include "services/plot/statistical/common/missing.hpp"
#include "services/plot/statistical/common/reserve.hpp"
#include "services/plot/statistical/common/thread_defaults.hpp"
#include "services/plot/utils/chart_readers.hpp"
#include "services/registry/call_registry.hpp"

namespace korv::plot {
namespace {

using text::put_i;

// What write_layer needs for one page, filled by either chart builder. The entries of group index
// names and colours, so those two must be equally long and longer than the largest group number. x
// and y are borrowed: the vectors must stay alive until write_layer returns.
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

// Projects the points to pixels and packs them by group first, then writes the page strictly front
// to back: head, canvas, geometry, data arrays, draw(), click handler, hover, tail. Several script
// literals end in the middle of a statement that the next append completes, so neither their order
// nor their separators can change alone. The kmeans flag selects between two variants of this
// script, which declare their variables with different punctuation.
std::string write_layer(const Layer& L) {
  const std::vector<double>& x = *L.x;
  const std::vector<double>& y = *L.y;
  const std::size_t n = L.group.size();
  const CanvasRange range = canvas_range(x, y);
  const double min_x = range.min_x, min_y = range.min_y, rx = range.rx, ry = range.ry;
  // The plot leaves 246 pixels of width and 84 of height for margins, labels and legend: a 900 by
  // 540 canvas has a 654 by 456 plot.
  const std::int32_t W = L.W, H = L.H, pw = add32(W, -246), ph = add32(H, -84);
  // The last usable pixel column and row, 653 and 455 for that plot. The floor of 0 keeps the
  // bounds of std::clamp in order on a canvas smaller than its margins.
  const double pwd = pw, phd = ph, hx = std::max(pwd - 1, 0.0), hy = std::max(phd - 1, 0.0);
  const std::size_t ng = L.names.size();
  CanvasGroups packed(ng);
  // An even share of the points plus 64 spare: 1000 points in 4 groups reserve 314 each.
  for (std::size_t g = 0; g < ng; ++g) packed.reserve(g, std::min<std::size_t>(n / std::max<std::size_t>(ng, 1) + 64, n + 64));
  // Above 50,000 points a pixel already used by the same group is skipped.
  const bool dedup = n > 50000;
  std::unordered_set<std::uint64_t> seen;
  // Converting a negative double to size_t is undefined, hence the floor at 0 before the cast.
  if (dedup) seen.reserve(std::min<std::size_t>(static_cast<std::size_t>(std::max(0.0, pwd * phd)), n));
  for (std::size_t i = 0; i < n; ++i) {
    // Both forms are the same linear mapping, but the order of operations differs and with it the
    // last bits of the result. With min_x 0, rx 10 and pwd 654, x = 5 gives 327. The y mapping is
    // flipped, so the smallest y gives phd, which the clamp below pulls back to the last row.
    double fx = L.kmeans ? (x[i] - min_x) * pwd / rx : pwd / rx * (x[i] - min_x);
    double fy = L.kmeans ? phd - (y[i] - min_y) * phd / ry : phd - phd / ry * (y[i] - min_y);
    // (a span near 1e-308 overflows pwd / rx; one past the largest double, the product)
    if (!std::isfinite(fx)) fx = canvas_offset(x[i], min_x, range.max_x, rx, pwd);
    if (!std::isfinite(fy)) fy = phd - canvas_offset(y[i], min_y, range.max_y, ry, phd);
    // std::clamp passes NaN through, and saturate16 then turns it into 0, so the conversion to 16
    // bits is defined for any input.
    const std::uint16_t px = static_cast<std::uint16_t>(saturate16(std::clamp(fx, 0.0, hx)));
    const std::uint16_t py = static_cast<std::uint16_t>(saturate16(std::clamp(fy, 0.0, hy)));
    const std::uint32_t g = L.group[i];
    // The key holds the group from bit 40 up, px from bit 20 and py below; both are 16-bit, so the
    // fields cannot overlap. The first point on a pixel wins, and later ones are dropped along
    // with their card texts.
    if (dedup && !seen.insert((std::uint64_t{g} << 40) | (std::uint64_t{px} << 20) | py).second) continue;
    packed.add(g, px, py, x[i], y[i]);
  }
  // One id serves the head, the canvas, the tooltip box and the tail, which must all agree for the
  // script to find its elements.
  const std::uint64_t id = next_chart_id();
  // The points go out in base64, under 6 bytes each, beside their texts; a
  // group adds its packed list's frame and its legend entry with its name
  // escaped. The head and tail are reserved too, so that the page never moves.
  std::size_t name_bytes = 0;
  for (const std::string& g : L.names) name_bytes += g.size();
  const std::size_t body = capped_reserve(32768 + 12 * name_bytes + 400 * ng + packed.text_bytes(), 6, n);
  std::string o = alloc::take_page_buffer(html::page_frame_size(L.title) + body + html::page_tail_size(2));
  html::write_page_head(o, L.title, id);
  open_canvas_layer(o, id, W, H);
  // open_canvas_layer stops inside a quoted element id, so this literal first closes that string.
  // It then stops inside the tooltip's id, which the number appended next completes.
  o.append(L.kmeans ? "'),ctx=cv.getContext('2d'),tip=document.getElementById('zktip"
                    : "'),ctx=cv.getContext('2d');var tip=document.getElementById('zktip");
  text::append_uint(o, id);
  o.append("');");
  // The geometry leaves its var statement open; the branch below adds the last variable and the
  // semicolon. k-means declares GL here, DBSCAN only after its arrays.
  put_canvas_geometry(o, pw, ph, W, H, range);
  if (L.kmeans) {
    o.append(L.grid ? ",GL=1;" : ",GL=0;");
  } else {
    o.append(",N=");
    text::append_uint(o, n);
    o.push_back(';');
  }
  o.append(CANVAS_DECODER);
  std::string hex;
  // Writes GD, GC and GN, one item per group in the same order, and leaves GN without its closing
  // bracket: each caller's next literal begins with it.
  const auto arrays = [&](bool cut) {
    o.append("var GD=[");
    put_packed_groups(o, packed);
    o.append(L.kmeans ? "],GC=[" : "];var GC=[");
    for (std::size_t g = 0; g < ng; ++g) {
      if (g) o.push_back(',');
      hex.clear();
      text::append_hex_rgb(hex, L.colours[g]);
      put_js_quoted(o, hex);
    }
    o.append(L.kmeans ? "],GN=[" : "];var GN=[");
    for (std::size_t g = 0; g < ng; ++g) {
      if (g) o.push_back(',');
      put_js_quoted(o, cut ? marked_name(L.names[g], 22) : L.names[g]);
    }
  };
  if (L.kmeans) {
    arrays(false);
    o.append("],CPX=[");
    for (std::size_t c = 0; c < L.centroids.size(); ++c) {
      if (c) o.push_back(',');
      // Centroids use the point mapping but are written as canvas coordinates, with the plot's
      // corner at 56, 36 already added, whereas packed points are relative to the plot. Clamp lets
      // NaN through, so it is tested and placed at the corner offset.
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
           "ctx.beginPath();ctx.moveTo(pL,gy);ctx.lineTo(pL+pW,gy);ctx.stroke();}}");
  write_canvas_axes_and_points(o, L.title, L.x_label, L.y_label);
  // Each centroid is a cross 18 pixels across, its path stroked twice: wide in white, then
  // narrower in the cluster's colour, which leaves a pale rim against the points. It is drawn
  // after them to stay on top. The index ci also reads hidden and GC, so centroids must be in
  // group order.
  if (L.kmeans)
    o.append("for(var ci=0;ci<CPX.length;ci++){if(hidden[ci])continue;var px=CPX[ci],py=CPY[ci],cl=GC[ci]||'#333',"
             "s=9;ctx.beginPath();ctx.moveTo(px-s,py);ctx.lineTo(px+s,py);ctx.moveTo(px,py-s);ctx.lineTo(px,py+s);"
             "ctx.strokeStyle='#fff';ctx.lineWidth=3.5;ctx.stroke();ctx.strokeStyle=cl;ctx.lineWidth=2;ctx.stroke();}");
  write_canvas_legend(o, L.colours, static_cast<std::int64_t>(W) - 172);
  if (L.kmeans) {
    o.append("ctx.fillStyle='#6b7280';ctx.font='10px Arial';ctx.textAlign='left';ctx.fillText(");
    std::string t = "inertia: ";
    // Infinities and NaN are spelled out here; append_fixed gets finite values only.
    if (std::isfinite(L.inertia)) text::append_fixed(t, L.inertia, 0);
    else t += std::isnan(L.inertia) ? "NaN" : (L.inertia > 0 ? "inf" : "-inf");
    put_js_quoted(o, t);
    o.append(",pL+4,pT+pH-8);");
  }
  o.append("}draw();");
  o.append(CANVAS_CLICK_OPEN);
  if (L.kmeans) {
    // Legend rows are 22 pixels apart from y = 44, and each takes clicks over 18 of them: row 2
    // covers 88 to 106. On a canvas 1000 wide the row runs from x = 822 to 972, starting 6 pixels
    // left of the legend's dots.
    put_i(o, "for(var gi=0;gi<", static_cast<std::int64_t>(ng));
    put_i(o, ";gi++){var ly=44+gi*22;if(mx>=", static_cast<std::int64_t>(W) - 178);
    put_i(o, "&&mx<=", static_cast<std::int64_t>(W) - 28);
    o.append("&&my>=ly&&my<=ly+18){hidden[gi]=!hidden[gi];draw();return;}}});");
  } else {
    write_canvas_legend_toggle(o, static_cast<std::int64_t>(W) - 178, ng);
  }
  write_canvas_hover(o, false, packed);
  html::write_page_tail(o, id, "[]");
  return o;
}

std::vector<std::uint32_t> cluster_colours(const std::vector<std::uint32_t>& palette, std::size_t groups) {
  std::vector<std::uint32_t> c(groups);
  for (std::size_t g = 0; g < groups; ++g) c[g] = series_colour(palette, g);
  return c;
}

// background takes precedence over bg_color. The view points into the options, which must outlive
// it.
std::optional<std::string_view> background_of(const ChartOptions& o) {
  if (o.background) return std::string_view(*o.background);
  if (o.bg_color) return std::string_view(*o.bg_color);
  return std::nullopt;
}

// Axis titles, size (with the chart's own defaults) and grid lines.
void read_frame(Layer& L, const ChartOptions& o, std::int32_t width, std::int32_t height) {
  L.x_label = o.x_label.value_or("");
  L.y_label = o.y_label.value_or("");
  L.W = o.width.value_or(width);
  L.H = o.height.value_or(height);
  L.grid = resolve_gridlines(o.gridlines);
}

// Hidden axes, colour bindings, then the page joins the call's output.
void finish_cluster_page(std::string& out, std::string page, const ChartOptions& o) {
  page = html::hide_axes(std::move(page), background_of(o), !o.no_x_axis.value_or(false),
                         !o.no_y_axis.value_or(false));
  append_page(out, settings::inject_color_bindings(std::move(page)));
}

// Maps the column onto 0 to 1: 2, 4, 6 become 0, 0.5, 1. The smallest span of 1e-12 makes a
// constant column all zeros instead of dividing 0 by 0.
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

// Without points, or with an eps that is refused, the page stays empty and still goes through
// finish_cluster_page.
void build_dbscan_into(std::string_view json, std::string& out) {
  All all = parse_chart_input(json);
  ChartOptions& o = all.options;
  const double eps = o.eps.value_or(0.5);
  const std::uint64_t min_samples = o.min_samples.value_or(5);
  const bool normalize = o.normalize.value_or(false);
  const std::vector<std::uint32_t> palette = resolve_palette(o);
  std::vector<double> x = all.data.x ? *all.data.x : std::vector<double>{};
  std::vector<double> y = all.data.y ? *all.data.y : std::vector<double>{};
  keep_present_pairs(x, y);  // a point missing a coordinate is not clustered
  const std::size_t n = std::min(x.size(), y.size());
  std::string page;
  if (n > 0 && dbscan_eps_usable("dbscan chart", as_written(o, ChartOptionId::eps, eps), "no chart is drawn")) {
    // The scaled copies serve the clustering alone; the chart shows the original coordinates. With
    // normalize, eps is measured on the 0 to 1 axes, so 0.1 means a tenth of a column's range.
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
        // Negative labels mark noise and go to group k, one past the last cluster: with 3
        // clusters, labels 0 to 2 stay and -1 becomes 3.
        L.group[i] = (l >= 0 && static_cast<std::uint64_t>(l) <= k) ? static_cast<std::uint32_t>(l)
                                                                     : static_cast<std::uint32_t>(k);
      }
      for (std::uint64_t j = 0; j < k; ++j) L.names.push_back("Cluster " + std::to_string(j));
      // This name has to come after the k cluster names, as group k looks it up by position.
      L.names.emplace_back("Bruit (Noise)");
      L.colours = cluster_colours(palette, L.names.size());
      read_frame(L, o, 900, 540);
      page = write_layer(L);
    }
  }
  finish_cluster_page(out, std::move(page), o);
}

// Mini-batch k-means of large charts: seeding on a strided sample, then
// passes over runs of consecutive points.
std::vector<double> minibatch_kmeans(const std::vector<double>& pts, std::uint64_t n, std::uint64_t k,
                                     std::uint64_t max_iter, std::uint64_t batch) {
  // pts holds x and y alternately and must have at least one point, since the seed reads pts[0].
  const std::uint64_t kk = std::min(n, k), m = std::min(n, batch);
  // The seed comes from the first x and the point count, not from a clock, so equal input starts
  // from the same state. Unsigned overflow simply wraps.
  const std::uint64_t s = (std::bit_cast<std::uint64_t>(pts[0]) + n) * 0xcafe1234ULL;
  // The sample never holds fewer rows than clusters.
  const std::uint64_t rows = std::min(n, std::max<std::uint64_t>(50000, kk));
  // Rounding down keeps the last sampled index inside the data: 120,000 points give 50,000 rows
  // and a stride of 2, so points 0, 2 and so on to 99,998 are taken.
  const std::uint64_t stride = n / rows;
  std::vector<double> sample(rows * 2);
  for (std::uint64_t r = 0; r < rows; ++r) {
    sample[2 * r] = pts[2 * r * stride];
    sample[2 * r + 1] = pts[2 * r * stride + 1];
  }
  std::vector<double> c = ml::kmeans_plus_plus_init(sample.data(), rows, 2, kk, s);
  const std::uint64_t kc = c.size() / 2;
  // Each starting centre counts as one point already, so the first point assigned moves it half
  // the way, the second a third.
  std::vector<std::uint64_t> counts(kc, 1);
  std::uint64_t state = s;
  const std::uint64_t passes = std::min(max_iter, ml::KMEANS_MAX_ITER_CAP);
  for (std::uint64_t t = 1; t <= passes; ++t) {
    state += 0x9e3779b97f4a7c15ULL;
    // The modulus keeps the whole run in range: with 150,000 points and m = 1000, start is at most
    // 149,000.
    const std::uint64_t start = ml::kmeans_mix(state) % (n - m + 1);
    for (std::uint64_t p = start; p < start + m; ++p) {
      const double px = pts[2 * p], py = pts[2 * p + 1];
      double best = INFINITY;
      std::uint64_t j = 0;
      for (std::uint64_t q = 0; q < kc; ++q) {
        const double dx = px - c[2 * q], dy = py - c[2 * q + 1], d = dx * dx + dy * dy;
        // The strict comparison gives ties to the lower index, and a point whose distances are all
        // NaN falls to cluster 0.
        if (d < best) {
          best = d;
          j = q;
        }
      }
      ++counts[j];
      const double f = 1.0 / static_cast<double>(counts[j]);
      // A running mean: the centre moves at once and the next point is compared with the new
      // position. The result thus depends on point order, and the loop cannot be split among
      // threads as it stands.
      c[2 * j] = c[2 * j] + f * (px - c[2 * j]);
      c[2 * j + 1] = c[2 * j + 1] + f * (py - c[2 * j + 1]);
    }
  }
  return c;
}

// Labels each point with its nearest centroid and returns the inertia, the sum of squared
// distances to those centroids. labels gets its full size before the parallel part, and each block
// writes just its own range, so no lock is needed.
double assign_labels_parallel(const std::vector<double>& pts, std::uint64_t n, const std::vector<double>& c,
                              std::vector<std::uint32_t>& labels) {
  const std::uint64_t kc = c.size() / 2;
  labels.resize(n);
  // Block sums added in block order, so the total never follows the pool.
  return par::chunked_reduce(
      std::size_t(n), 16384,
      [&](std::size_t lo, std::size_t hi) {
        double s = 0;
        for (std::uint64_t i = lo; i != hi; ++i) {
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
        return s;
      },
      [](double a, double b) { return a + b; });
}

// With points but k = 0 a diagnostic is written and the page stays empty; with no points it stays
// empty without one.
void build_kmeans_into(std::string_view json, std::string& out) {
  All all = parse_chart_input(json);
  ChartOptions& o = all.options;
  const std::uint64_t k = o.k.value_or(3);
  const std::uint64_t max_iter = o.max_iter.value_or(300);
  const std::vector<std::uint32_t> palette = resolve_palette(o);
  std::vector<double> x = all.data.x ? *all.data.x : std::vector<double>{};
  std::vector<double> y = all.data.y ? *all.data.y : std::vector<double>{};
  keep_present_pairs(x, y);  // a point missing a coordinate is not clustered
  const std::size_t n = std::min(x.size(), y.size());
  std::string page;
  if (n > 0 && k == 0) diag::write_line("korvanth: kmeans chart: " + ml::count_error("k", k, 1) + "; no chart is drawn");
  if (n > 0 && k > 0) {
    std::vector<double> pts(2 * n);
    for (std::size_t i = 0; i < n; ++i) {
      pts[2 * i] = x[i];
      pts[2 * i + 1] = y[i];
    }
    ml::KMeansResult r;
    // Up to and including 100,000 points the full fit supplies centroids, labels and inertia.
    // Above that the mini-batch passes yield centroids alone, so a separate sweep over all points
    // has to fill in the other two.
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
    // Names, colours and centroids are all sized by the centroids actually returned, not by the
    // requested k.
    const std::size_t kc = r.centroids.size() / 2;
    // More clusters than points cannot be: the chart draws what there are.
    if (k > n)
      diag::write_line("korvanth: kmeans chart: " +
                       ml::above_count_error("k", k, n, {"point", "points"}, "there cannot be more clusters than points",
                                             false) +
                       "; drawn with " + std::to_string(kc) + (kc == 1 ? " cluster" : " clusters"));
    for (std::size_t c = 0; c < kc; ++c) {
      // Names count from 1 here, while the DBSCAN chart counts from 0: group 0 is shown as
      // "Cluster 1".
      L.names.push_back("Cluster " + std::to_string(c + 1));
      L.centroids.emplace_back(r.centroids[2 * c], r.centroids[2 * c + 1]);
    }
    L.colours = cluster_colours(palette, kc);
    L.inertia = r.inertia;
    read_frame(L, o, 1000, 580);
    page = write_layer(L);
  }
  finish_cluster_page(out, std::move(page), o);
}

void build_dbscan_chart(std::string_view json, std::string& out) {
  run_chart_command("dbscan", [&] { build_dbscan_into(json, out); });
}
void build_kmeans_chart(std::string_view json, std::string& out) {
  run_chart_command("kmeans", [&] { build_kmeans_into(json, out); });
}

}  // namespace
}  // namespace korv::plot

// The qualified names resolve although both functions are in an unnamed namespace, because its
// members are visible through korv::plot within this translation unit.
KORV_REGISTER_CALL(build_dbscan_chart, ::korv::plot::build_dbscan_chart)
KORV_REGISTER_CALL(build_kmeans_chart, ::korv::plot::build_kmeans_chart)
