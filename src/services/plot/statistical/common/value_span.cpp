#include "services/plot/statistical/common/value_span.hpp"

#include <limits>

namespace korv::plot {
namespace {

double deviation_in(std::span<const double> values, int ddof, int unit) noexcept {
  double sum = 0.0;
  std::size_t n = 0;
  for (double v : values)
    if (std::isfinite(v)) {
      sum += std::ldexp(v, -unit);
      ++n;
    }
  const double mean = sum / static_cast<double>(n);
  double ss = 0.0;
  for (double v : values)
    if (std::isfinite(v)) {
      const double d = std::ldexp(v, -unit) - mean;
      ss += d * d;
    }
  return std::ldexp(std::sqrt(ss / (static_cast<double>(n) - ddof)), unit);
}

}  // namespace

double deviation(std::span<const double> values, int ddof) noexcept {
  const double s = deviation_in(values, ddof, 0);
  // Below about 1e-154 the squares lose digits, and below 1e-162 they are 0:
  // values in tiny units (1e-300) have a spread of their own too.
  constexpr double kSquaresHold = 0x1p-460;
  if (std::isnan(s) || (std::isfinite(s) && s >= kSquaresHold)) return s;
  double top = 0.0, mn = std::numeric_limits<double>::infinity(), mx = -mn;
  for (double v : values)
    if (std::isfinite(v)) {
      top = std::max(top, std::fabs(v));
      mn = std::min(mn, v);
      mx = std::max(mx, v);
    }
  if (std::isfinite(s) && !(mx > mn)) return s;  // equal values: no spread at any scale
  return deviation_in(values, ddof, std::ilogb(top));
}

double present_mean(std::span<const double> values) noexcept {
  double sum = 0.0;
  std::size_t n = 0;
  for (double v : values)
    if (std::isfinite(v)) {
      sum += v;
      ++n;
    }
  if (std::isfinite(sum) || n == 0) return sum / static_cast<double>(n);
  const ScaledSum t = scaled_sum(values, [](double v) { return std::isfinite(v); });
  return std::ldexp(t.sum / static_cast<double>(n), t.unit);
}

}  // namespace korv::plot
