// Probability-density bars with a Gaussian kernel density curve on one scale.
#include <algorithm>
#include <array>
#include <cmath>
#include <span>
#include <vector>

#include "platform/text/numtext.hpp"
#include "services/plot/statistical/common/axes.hpp"
#include "services/plot/statistical/histogram/hist_bins.hpp"
#include "services/plot/statistical/common/value_span.hpp"
#include "services/plot/statistical/histogram/hist_common.hpp"
#include "services/plot/statistical/kde/kde_density.hpp"

namespace korv::plot {

using text::put_f2;
using text::put_hex;
using text::put_i;

namespace {

constexpr int kCurvePoints = 96;

// Grid point k of the curve.
double curve_x(double lo, double hi, int k) { return grid_point(lo, hi, static_cast<double>(k), 95.0); }

// The curve over the finite values only; values without spread get a tenth
// of the curve's range as bandwidth instead of a needle.

std::array<double, kCurvePoints> density_curve(std::span<const double> values, double lo, double hi) {
  const double range = hi - lo;
  std::array<double, kCurvePoints> f{};
  std::vector<double> finite, ranks;
  const std::span<const double> all = kde_finite(values, finite);
  const std::size_t n = all.size();
  if (n == 0) return f;
  const double nd = static_cast<double>(n);
  const double sigma = deviation(all, 0);
  // Values in tiny units keep a bandwidth of their own scale.
  double h = sigma * 1.06 * std::pow(nd, -0.2);
  if (!(h > 0.0)) h = std::max(range * 0.1, 1e-9);
  // The bandwidth comes from every value; the sum runs over the density
  // estimator's samples, which past 10,000 values are evenly spaced ranks.
  const std::span<const double> used = kde_sample_ranks(all, ranks);
  const double m = static_cast<double>(used.size());
  const double inv_h = 1.0 / h;
  const double norm = h * 2.5066282746310002 * m;
  for (int k = 0; k < kCurvePoints; ++k) {
    const double x = curve_x(lo, hi, k);
    double acc = 0.0;
    for (double v : used) {
      const double u = (x - v) * inv_h;
      // Beyond this the term is exactly 0 in double precision.
      if (u * u < 1500.0) acc += std::exp(-0.5 * u * u);
    }
    f[static_cast<std::size_t>(k)] = std::isfinite(norm) ? acc / norm : acc / h / (2.5066282746310002 * m);
  }
  return f;
}

}  // namespace

std::string render_histogram_normalized(const HistogramRender& r) {
  if (r.values.empty()) return {};
  const HistogramBins hb = compute_histogram_bins(r.values, r.bins);
  const std::size_t b = hb.counts.size();
  if (b == 0) return {};
  const double t = count_total(hb.counts);
  // Densities of values among the subnormal numbers pass the largest double
  // (a share over a bin of 1e-321): there they are taken on the values in
  // units of a power of two near their size, which is exact, and so are in
  // units of 2^unit themselves.
  const int unit = -axis_unit(hb.edges.front(), hb.edges.back());
  std::vector<double> in_units;
  if (unit != 0) {
    in_units.reserve(r.values.size());
    for (double v : r.values) in_units.push_back(std::ldexp(v, unit));
  }
  const std::span<const double> values = unit != 0 ? std::span<const double>(in_units) : std::span<const double>(r.values);
  // Bins are as narrow as the values' span, however small.
  const double w = hb.edges.size() >= 2 && hb.edges[1] > hb.edges[0] ? std::ldexp(hb.edges[1] - hb.edges[0], unit) : 1.0;
  std::vector<double> density(b);
  double bar_max = 0.0;
  for (std::size_t i = 0; i < b; ++i) {
    density[i] = static_cast<double>(hb.counts[i]) / t / w;
    if (density[i] > bar_max) bar_max = density[i];
  }
  const double lo = std::ldexp(hb.edges.front(), unit), hi = std::ldexp(hb.edges.back(), unit), range = hi - lo;
  const auto curve = density_curve(values, lo, hi);
  double ymax = bar_max;
  for (double v : curve)
    if (v > ymax) ymax = v;
  // (densities of values near 1e308 lie near 1e-309 and keep their scale)
  if (!(ymax > 0.0)) ymax = 1e-9;

  const std::int32_t left = 56, top = 36;
  const std::int32_t pw = add32(r.width, -76), ph = add32(r.height, -82);
  PlotFrame f = open_hist_page(r, left, top, pw, ph, hist_reserve(19120, 240, b));
  std::string& o = f.out;
  write_fifths_axis(o, left, top, pw, ph, ymax, r.gridlines, unit);
  write_hist_axes(o, r, left, top, pw, ph);

  const double s = static_cast<double>(pw) / static_cast<double>(b);
  const std::int32_t bw = hist_bar_width(s, r.gap, 1, 1);
  const double opacity = hist_opacity(r.opacity);
  const std::int32_t bottom = add32(top, ph);
  for (std::size_t i = 0; i < b; ++i) {
    const std::int32_t hp = text::to_px(static_cast<double>(ph) * (density[i] / ymax));
    put_i(o, "<rect data-idx=\"", static_cast<std::int64_t>(i));
    o.append("\" data-series=\"0\" data-lbl=\"");
    append_range(o, hb.edges[i], hb.edges[i + 1]);
    if (unit == 0) {
      text::put_lbl(o, "\" data-kv-Density=\"", density[i]);
    } else {
      o.append("\" data-kv-Density=\"");
      append_scaled_number(o, density[i], unit, 3);
    }
    o.append("\" data-kv-Count=\"");
    text::append_uint(o, hb.counts[i]);
    put_i(o, "\" x=\"", add32(left, text::to_px(static_cast<double>(i) * s)));
    put_i(o, "\" y=\"", sub32(bottom, hp));
    put_i(o, "\" width=\"", bw);
    put_i(o, "\" height=\"", hp);
    put_hex(o, "\" fill=\"", r.color);
    put_f2(o, "\" fill-opacity=\"", opacity);
    o.append("\" rx=\"2\" stroke=\"#fff\" stroke-width=\"0.4\"/>");
  }
  o.append("<path d=\"");
  const double span = range > 0.0 ? range : 1.0;
  for (int k = 0; k < kCurvePoints; ++k) {
    const double x = curve_x(lo, hi, k);
    // At half scale the offset of point k is k / 95 of the plot by construction.
    const double share = std::isfinite(range) ? (x - lo) / span : static_cast<double>(k) / 95.0;
    o.append(k == 0 ? "M" : " L");
    text::append_int(o, add32(left, text::to_px(static_cast<double>(pw) * share)));
    o.push_back(' ');
    text::append_int(o, sub32(bottom, text::to_px(static_cast<double>(ph) * (curve[static_cast<std::size_t>(k)] / ymax))));
  }
  o.append("\" fill=\"none\" stroke=\"#f59e0b\" stroke-width=\"2\" stroke-linejoin=\"round\" stroke-linecap=\"round\"/>");
  write_edge_labels(o, hb.edges, left, s, add32(bottom, 14), "#6b7280");
  return close_hist_page(std::move(f));
}

}  // namespace korv::plot
