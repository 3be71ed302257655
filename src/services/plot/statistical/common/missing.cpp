/*
 * Reduces lists of doubles to what their finite elements say: a range, a count, a sum, a copy or
 * their positions. The functions share no state and scan front to back; both present_range forms
 * feed one PresentRange, which skips non-finite values itself. Only keep_present_pairs changes the
 * lists it is given.
 */
#include "services/plot/statistical/common/missing.hpp"

#include <algorithm>

#include "services/common/compensated_sum.hpp"

namespace korv::plot {

PresentRange present_range(std::span<const double> values) noexcept {
  PresentRange r;
  r.add(values);
  return r;
}

PresentRange present_range(std::span<const std::vector<double>> rows) noexcept {
  PresentRange r;
  for (const std::vector<double>& row : rows) r.add(row);
  return r;
}

void present_span_or_unit(std::span<const double> values, double& lo, double& hi) noexcept {
  const PresentRange r = present_range(values);
  // The count decides, not the width: {3, 3} gives 3 and 3, while a list with nothing finite gives
  // 0 and 1.
  lo = r.empty() ? 0.0 : r.lo;
  hi = r.empty() ? 1.0 : r.hi;
}

std::size_t count_present(std::span<const double> values) noexcept {
  std::size_t n = 0;
  for (double v : values) n += std::isfinite(v) ? 1 : 0;
  return n;
}

bool any_missing(std::span<const double> values) noexcept {
  for (double v : values)
    if (!std::isfinite(v)) return true;
  return false;
}

double present_sum(std::span<const double> values) noexcept {
  CompensatedSum s;
  for (double v : values)
    if (std::isfinite(v)) s += v;
  return s.value();
}

std::vector<double> present_values(std::span<const double> values) {
  std::vector<double> out;
  out.reserve(values.size());
  for (double v : values)
    if (std::isfinite(v)) out.push_back(v);
  return out;
}

std::vector<std::size_t> present_indices(std::span<const double> values) {
  std::vector<std::size_t> out;
  out.reserve(values.size());
  for (std::size_t i = 0; i < values.size(); ++i)
    if (std::isfinite(values[i])) out.push_back(i);
  return out;
}

bool keep_present_pairs(std::vector<double>& x, std::vector<double>& y) {
  const std::size_t n = std::min(x.size(), y.size());
  std::size_t i = 0;
  while (i < n && std::isfinite(x[i]) && std::isfinite(y[i])) ++i;
  if (i == n) return false;
  // k trails i, so a write never lands on a pair still to be read. With x {1, NaN, 3} and y {4, 5,
  // 6, 7}, the pair at 2 moves to 1 and both lists end with length 2, the 7 of y dropped too.
  std::size_t k = i;
  for (; i < n; ++i)
    if (std::isfinite(x[i]) && std::isfinite(y[i])) {
      x[k] = x[i];
      y[k] = y[i];
      ++k;
    }
  x.resize(k);
  y.resize(k);
  return true;
}

bool any_present_pair(std::span<const double> x, std::span<const double> y) noexcept {
  const std::size_t n = std::min(x.size(), y.size());
  for (std::size_t i = 0; i < n; ++i)
    if (std::isfinite(x[i]) && std::isfinite(y[i])) return true;
  return false;
}

}  // namespace korv::plot
