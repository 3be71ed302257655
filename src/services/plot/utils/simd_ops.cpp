#include "services/plot/utils/simd_ops.hpp"

#include <cmath>

namespace korv::capi {

double max_not_nan(std::span<const double> values, double floor) noexcept {
  // Four running maxima let the compiler keep the loop in vector registers;
  // NaN never wins a comparison, so it is passed over.
  double m[4] = {floor, floor, floor, floor};
  std::size_t i = 0;
  const std::size_t n = values.size();
  for (; i + 4 <= n; i += 4)
    for (int k = 0; k < 4; ++k) m[k] = values[i + k] > m[k] ? values[i + k] : m[k];
  for (; i < n; ++i) m[0] = values[i] > m[0] ? values[i] : m[0];
  double r = m[0];
  for (int k = 1; k < 4; ++k) r = m[k] > r ? m[k] : r;
  return r;
}

std::uint32_t bar_hue_colour(std::uint32_t l, std::uint32_t n) noexcept {
  const std::uint32_t q = n ? (l * 360u) / n : 0;
  const std::uint32_t r = 100 + (q / 2 % 156), g = 100 + (q / 4 % 156), b = 200 + (q % 55);
  return (r << 16) | (g << 8) | b;
}

}  // namespace korv::capi
