#include "services/plot/statistical/scatter/regression/fits.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace korv::plot {
namespace {

// Relative tolerance of a degenerate spread.
constexpr double kRel = 1e-12;

double mean(std::span<const double> v, std::size_t n) noexcept {
  double s = 0;
  for (std::size_t i = 0; i < n; ++i) s += v[i];
  return s / static_cast<double>(n);
}

// The spread around the mean is no larger than the rounding of the values
// themselves.
bool flat(std::span<const double> v, std::size_t n, double mean) noexcept {
  if (std::isnan(mean)) return false;
  double spread = 0, size = 0;
  for (std::size_t i = 0; i < n; ++i) {
    spread = std::max(spread, std::fabs(v[i] - mean));
    size = std::max(size, std::fabs(v[i]));
  }
  return spread <= 8 * std::numeric_limits<double>::epsilon() * size;
}

bool all_finite(std::span<const double> v, std::size_t n) noexcept {
  return std::all_of(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(n), [](double x) { return std::isfinite(x); });
}

// The power of two just above the values' largest size (0 for zeros).
int size_unit(std::span<const double> v, std::size_t n) noexcept {
  double top = 0;
  for (std::size_t i = 0; i < n; ++i) top = std::max(top, std::fabs(v[i]));
  return top > 0 ? std::ilogb(top) + 1 : 0;
}

double det3(const double m[3][3]) noexcept {
  return m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) - m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
         m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
}

}  // namespace

// (the arithmetic the pages were always written with)
double fit_at(const LinearFit& f, double x) noexcept { return x * f.slope + f.intercept; }
double fit_at(const QuadraticFit& f, double x) noexcept { return f.c2 * x * x + (f.c1 * x + f.c0); }
double fit_half_at(const LinearFit& f, double x) noexcept {
  const double h = (x * 0.5) * f.slope + f.intercept_half;
  // (a half of the slope's term may pass the largest double where the sum does not)
  return std::isfinite(h) ? h : ((x * 0.25) * f.slope + f.intercept_half * 0.5) * 2.0;
}
double fit_half_at(const QuadraticFit& f, double x) noexcept {
  return f.c2 * x * (x * 0.5) + (f.c1 * (x * 0.5) + f.c0 * 0.5);
}

std::optional<LinearFit> linear_fit(std::span<const double> xs, std::span<const double> ys) noexcept {
  const std::size_t n = std::min(xs.size(), ys.size());
  if (n < 2) return std::nullopt;
  const double mx = mean(xs, n), my = mean(ys, n);
  double sxx = 0, sxy = 0, syy = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const double dx = xs[i] - mx, dy = ys[i] - my;
    sxx += dx * dx;
    sxy += dx * dy;
    syy += dy * dy;
  }
  if (!(std::isfinite(mx) && std::isfinite(my) && std::isfinite(sxx) && std::isfinite(syy)) &&
      std::all_of(xs.begin(), xs.begin() + static_cast<std::ptrdiff_t>(n), [](double v) { return std::isfinite(v); }) &&
      std::all_of(ys.begin(), ys.begin() + static_cast<std::ptrdiff_t>(n), [](double v) { return std::isfinite(v); })) {
    // Points near +-1e308 overflow the sums: the same line fitted in units
    // of powers of two near their size, which is exact.
    double tx = 0, ty = 0;
    for (std::size_t i = 0; i < n; ++i) {
      tx = std::max(tx, std::fabs(xs[i]));
      ty = std::max(ty, std::fabs(ys[i]));
    }
    const int ux = tx > 0 ? std::ilogb(tx) + 1 : 0, uy = ty > 0 ? std::ilogb(ty) + 1 : 0;
    std::vector<double> sx(n), sy(n);
    for (std::size_t i = 0; i < n; ++i) {
      sx[i] = std::ldexp(xs[i], -ux);
      sy[i] = std::ldexp(ys[i], -uy);
    }
    std::optional<LinearFit> f = linear_fit(sx, sy);
    if (f) {
      f->slope = std::ldexp(f->slope, uy - ux);
      f->intercept = std::ldexp(f->intercept, uy);
      f->intercept_half = std::ldexp(f->intercept_half, uy);
    }
    return f;
  }
  // All x equal, or differing only in their last bits: no line. NaN goes on.
  if (sxx == 0 || flat(xs, n, mx)) return std::nullopt;
  LinearFit f;
  f.slope = sxy / sxx;
  f.intercept = my - f.slope * mx;
  f.intercept_half = f.intercept * 0.5;
  double ssres = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const double r = ys[i] - (xs[i] * f.slope + f.intercept);
    ssres += r * r;
  }
  f.r_squared = (syy > 0 && !flat(ys, n, my)) ? 1 - ssres / syy : 0.0;
  // NaN data give no fit quality.
  if (std::isnan(f.r_squared)) f.r_squared = 0;
  return f;
}

std::optional<QuadraticFit> quadratic_fit(std::span<const double> xs, std::span<const double> ys) noexcept {
  const std::size_t n = std::min(xs.size(), ys.size());
  if (n < 3) return std::nullopt;
  const double mx = mean(xs, n);
  double s = 0;
  for (std::size_t i = 0; i < n; ++i) s = std::max(s, std::fabs(xs[i] - mx));
  if (!(std::isfinite(mx) && std::isfinite(s) && std::isfinite(mean(ys, n))) && all_finite(xs, n) &&
      all_finite(ys, n)) {
    // Points near +-1e308 overflow the sums: the same parabola fitted in
    // units of powers of two near their size, which is exact.
    const int ux = size_unit(xs, n), uy = size_unit(ys, n);
    std::vector<double> sx(n), sy(n);
    for (std::size_t i = 0; i < n; ++i) {
      sx[i] = std::ldexp(xs[i], -ux);
      sy[i] = std::ldexp(ys[i], -uy);
    }
    std::optional<QuadraticFit> f = quadratic_fit(sx, sy);
    if (f) {
      f->c2 = std::ldexp(f->c2, uy - 2 * ux);
      f->c1 = std::ldexp(f->c1, uy - ux);
      f->c0 = std::ldexp(f->c0, uy);
    }
    return f;
  }
  if (std::isnan(mx)) s = 1;
  if (!(s > 0) || flat(xs, n, mx)) return std::nullopt;
  // Fit y = a0 + a1 u + a2 u^2 with u = (x - mx) / s in [-1, 1].
  double su = 0, su2 = 0, su3 = 0, su4 = 0, sy = 0, suy = 0, su2y = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const double u = (xs[i] - mx) / s, u2 = u * u, y = ys[i];
    su += u;
    su2 += u2;
    su3 += u2 * u;
    su4 += u2 * u2;
    sy += y;
    suy += u * y;
    su2y += u2 * y;
  }
  const double N = static_cast<double>(n);
  const double m[3][3] = {{N, su, su2}, {su, su2, su3}, {su2, su3, su4}};
  const double d = det3(m);
  // The moments are at most N each: a determinant that small against N^3
  // means fewer than three distinct x values.
  if (std::fabs(d) < kRel * N * N * N) return std::nullopt;
  const double rhs[3] = {sy, suy, su2y};
  double a[3];
  for (int c = 0; c < 3; ++c) {
    double mc[3][3];
    for (int r = 0; r < 3; ++r)
      for (int k = 0; k < 3; ++k) mc[r][k] = (k == c) ? rhs[r] : m[r][k];
    a[c] = det3(mc) / d;
  }
  // Back to x: u = (x - mx) / s.
  QuadraticFit f;
  f.c2 = a[2] / (s * s);
  f.c1 = a[1] / s - 2 * a[2] * mx / (s * s);
  f.c0 = a[0] - a[1] * mx / s + a[2] * mx * mx / (s * s);
  return f;
}

std::optional<LogisticFit> logistic_fit(std::span<const double> xs, std::span<const double> ys) noexcept {
  const std::size_t n = std::min(xs.size(), ys.size());
  if (n < 2) return std::nullopt;
  double a = 0, b = 0;
  for (int it = 0; it < 25; ++it) {
    double sw = 0, sr = 0, sxw = 0, srx = 0, sxxw = 0;
    for (std::size_t i = 0; i < n; ++i) {
      const double x = xs[i];
      const double p = 1 / (std::exp(-(a * x + b)) + 1);
      const double pq = p * (1 - p);
      const double w = std::isnan(pq) ? 1e-9 : std::max(pq, 1e-9);
      const double r = ys[i] - p;
      sw += w;
      sr += r;
      sxw += x * w;
      srx += r * x;
      sxxw += (x * w) * x;
    }
    const double det = sxxw * sw - sxw * sxw;
    // Relative to the size of the products it is the difference of.
    if (std::fabs(det) < 1e-12 || std::fabs(det) <= kRel * std::fabs(sxxw * sw)) break;
    const double da = (sw * srx - sxw * sr) / det;
    const double db = (sxxw * sr - sxw * srx) / det;
    a += da;
    b += db;
    if (std::fabs(da) < 1e-9 && std::fabs(db) < 1e-9) break;
  }
  if (std::isfinite(a) && std::isfinite(b)) return LogisticFit{a, b};
  // x near +-1e308 overflows the sums: the same curve fitted on x in units
  // of a power of two near its size (exact); a fit that still has no finite
  // coefficients (a y far from 0 and 1) draws no curve.
  const int ux = size_unit(xs, n);
  if (ux == 0 || !all_finite(xs, n)) return std::nullopt;
  std::vector<double> sx(n);
  for (std::size_t i = 0; i < n; ++i) sx[i] = std::ldexp(xs[i], -ux);
  const std::optional<LogisticFit> f = logistic_fit(sx, ys.first(n));
  if (!f) return std::nullopt;
  const LogisticFit g{std::ldexp(f->slope, -ux), f->intercept};
  if (!std::isfinite(g.slope) || !std::isfinite(g.intercept)) return std::nullopt;
  return g;
}

}  // namespace korv::plot
