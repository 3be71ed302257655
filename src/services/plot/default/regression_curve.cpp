// The dashed fit curve of the default scatter charts, in page pixels.
#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/text/numtext.hpp"
#include "services/plot/default/scatter.hpp"
#include "services/plot/statistical/common/frame.hpp"
#include "services/plot/statistical/common/missing.hpp"
#include "services/plot/statistical/common/value_span.hpp"

namespace korv::plot {
namespace {

// Least squares y = a*u + b over the pairs, centred first so that large
// offsets keep their digits; no line when u hardly varies.
bool line_fit(const std::vector<double>& u, const std::vector<double>& v, double& a, double& b) {
  // The length is taken from u alone, so v must hold at least as many values.
  const std::size_t m = u.size();
  if (m < 2) return false;
  double mu = 0, mv = 0;
  for (std::size_t i = 0; i < m; ++i) {
    mu += u[i];
    mv += v[i];
  }
  mu /= static_cast<double>(m);
  mv /= static_cast<double>(m);
  double suu = 0, suv = 0, spread = 0, size = 0;
  for (std::size_t i = 0; i < m; ++i) {
    suu += (u[i] - mu) * (u[i] - mu);
    suv += (u[i] - mu) * (v[i] - mv);
    spread = std::max(spread, std::fabs(u[i] - mu));
    size = std::max(size, std::fabs(u[i]));
  }
  // Rounding in the mean can make equal values look spread, so the spread is held against their
  // size: around 1e9 it must exceed about 1.8e-6.
  if (suu == 0 || spread <= 8 * std::numeric_limits<double>::epsilon() * size) return false;
  a = suv / suu;
  // The line passes through the point of means. For u = 1, 2, 3 and v = 2, 4, 6, suu is 2 and suv
  // is 4, giving a = 2 and b = 0.
  b = mv - a * mu;
  return true;
}

double det3(const double m[3][3]) {
  // Cofactor expansion along the first row.
  return m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) - m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
         m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
}

// Parabola over x centred and scaled to [-1, 1]; coefficients in x.
bool parabola_fit(const std::vector<double>& x, const std::vector<double>& y, std::size_t n, double c[3]) {
  // With u within [-1, 1] no power sum exceeds n in size, which is what lets the determinant be
  // judged against N cubed further down.
  double mx = 0;
  for (std::size_t i = 0; i < n; ++i) mx += x[i];
  mx /= static_cast<double>(n);
  double s = 0;
  for (std::size_t i = 0; i < n; ++i) s = std::max(s, std::fabs(x[i] - mx));
  if (!(s > 0) || s <= 8 * std::numeric_limits<double>::epsilon() * std::fabs(mx)) return false;
  double m1 = 0, m2 = 0, m3 = 0, m4 = 0, r0 = 0, r1 = 0, r2 = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const double u = (x[i] - mx) / s, u2 = u * u;
    m1 += u;
    m2 += u2;
    m3 += u2 * u;
    m4 += u2 * u2;
    r0 += y[i];
    r1 += u * y[i];
    r2 += u2 * y[i];
  }
  const double N = static_cast<double>(n);
  // The normal equations for a[0] + a[1]*u + a[2]*u², with rhs as their right side.
  const double m[3][3] = {{N, m1, m2}, {m1, m2, m3}, {m2, m3, m4}};
  const double d = det3(m);
  // Fewer than three distinct x values leave the matrix singular: x = 0, 2 gives u = -1, 1 and a
  // determinant of 8 - 8 = 0. The negated comparison refuses a NaN determinant as well.
  if (!(std::fabs(d) >= 1e-12 * N * N * N)) return false;
  const double rhs[3] = {r0, r1, r2};
  double a[3];
  // Cramer's rule: coefficient k is the determinant with column k replaced by the right side, over
  // d.
  for (int k = 0; k < 3; ++k) {
    double mk[3][3];
    for (int r = 0; r < 3; ++r)
      for (int j = 0; j < 3; ++j) mk[r][j] = j == k ? rhs[r] : m[r][j];
    a[k] = det3(mk) / d;
  }
  // Expands u = (x - mx) / s back into powers of x. Points (1, 1), (2, 4), (3, 9) have mx = 2, s =
  // 1 and a = 4, 4, 1, which gives c = 0, 0, 1, that is x².
  c[2] = a[2] / (s * s);
  c[1] = a[1] / s - 2 * a[2] * mx / (s * s);
  c[0] = a[0] - a[1] * mx / s + a[2] * mx * mx / (s * s);
  return true;
}

}  // namespace

std::optional<std::vector<std::pair<std::int32_t, std::int32_t>>> regression_curve(
    const std::vector<double>& x, const std::vector<double>& y, std::string_view kind, double min_x, double max_x,
    double span_x, double min_y, double span_y, std::int32_t pw, std::int32_t ph) {
  // The fit is over the points that have both coordinates.
  if (any_missing(std::span(x).first(std::min(x.size(), y.size()))) ||
      any_missing(std::span(y).first(std::min(x.size(), y.size())))) {
    // A pair is dropped whole so that x and y stay aligned. The call then starts again on the
    // filtered lists, and the minimum of two points counts complete pairs only.
    std::vector<double> px, py;
    for (std::size_t i = 0; i < std::min(x.size(), y.size()); ++i)
      if (is_present(x[i]) && is_present(y[i])) {
        px.push_back(x[i]);
        py.push_back(y[i]);
      }
    return regression_curve(px, py, kind, min_x, max_x, span_x, min_y, span_y, pw, ph);
  }
  const std::size_t n = std::min(x.size(), y.size());
  if (n < 2) return std::nullopt;
  // The points' own mapping (the callers' spans are the data's, with a floor
  // only for a constant column), so the curve runs over the same plot.
  const AxisMap mx(min_x, max_x, span_x, pw), my(min_y, saturated_add(min_y, span_y), span_y, ph);
  double a = 0, b = 0, c[3] = {0, 0, 0};
  // The curve spans the full x range unless the log form narrows it below.
  double x_start = min_x, x_width = max_x - min_x;
  enum { lin, quad, lg, ex } form;
  if (kind == "linear") {
    form = lin;
    std::vector<double> u(x.begin(), x.begin() + static_cast<std::ptrdiff_t>(n));
    std::vector<double> v(y.begin(), y.begin() + static_cast<std::ptrdiff_t>(n));
    if (!line_fit(u, v, a, b)) return std::nullopt;
  } else if (kind == "polynomial2") {
    form = quad;
    if (!parabola_fit(x, y, n, c)) return std::nullopt;
  } else if (kind == "log") {
    form = lg;
    std::vector<double> u, v;
    // The fit is linear in log(x), so pairs with x at or below 0 cannot take part.
    for (std::size_t i = 0; i < n; ++i)
      if (x[i] > 0) {
        u.push_back(std::log(x[i]));
        v.push_back(y[i]);
      }
    if (u.size() < 2 || !line_fit(u, v, a, b)) return std::nullopt;
    double smallest = INFINITY;
    for (double xv : x)
      if (xv > 0 && xv < smallest) smallest = xv;
    // The logarithm has no value at 0, so the curve starts at the smallest positive x instead of
    // min_x. The width floor keeps the samples moving rightwards.
    x_start = std::max(smallest, 1e-9);
    x_width = std::max(max_x - x_start, 1e-12);
  } else if (kind == "exp") {
    form = ex;
    std::vector<double> u, v;
    // Fits log(y) = a*x + b, so only positive y take part and the squared errors are those of the
    // logarithms, not of y itself.
    for (std::size_t i = 0; i < n; ++i)
      if (y[i] > 0) {
        u.push_back(x[i]);
        v.push_back(std::log(y[i]));
      }
    if (u.size() < 2 || !line_fit(u, v, a, b)) return std::nullopt;
  } else {
    return std::nullopt;
  }
  std::vector<std::pair<std::int32_t, std::int32_t>> pts;
  pts.reserve(81);
  // Lets the curve run up to 100 pixels below the plot's bottom edge, which lies at ph + 36.
  const double hi = static_cast<double>(ph) + 136;
  // Both ends are included, so 80 equal steps give 81 points.
  for (int k = 0; k <= 80; ++k) {
    const double xk = x_start + x_width * (k / 80.0);
    double vk;
    switch (form) {
      case lin: vk = a * xk + b; break;
      case quad: vk = c[2] * xk * xk + c[1] * xk + c[0]; break;
      case lg: vk = a * std::log(xk) + b; break;
      default: vk = std::exp(b) * std::exp(a * xk); break;
    }
    const std::int32_t px = add32(text::to_px(mx.offset(xk)), 56);
    // Page y grows downwards, so the offset is taken from the bottom edge: with ph = 400, an
    // offset of 100 lands at 336. The clamp then holds steep curves within 0 to 536.
    double py = (static_cast<double>(ph) + 36) - static_cast<double>(text::to_px(my.offset(vk)));
    py = std::clamp(py, 0.0, std::max(hi, 0.0));
    pts.emplace_back(px, static_cast<std::int32_t>(py));
  }
  return pts;
}

}  // namespace korv::plot
