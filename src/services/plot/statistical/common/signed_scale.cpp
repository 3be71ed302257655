#include "services/plot/statistical/common/signed_scale.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace korv::plot {

SignedScale signed_scale(double lo, double hi, double top, int steps) noexcept {
  SignedScale s;
  s.steps = std::max(steps, 1);
  if (!(lo < 0.0)) {
    s.hi = top;
    s.step = top / s.steps;
    return s;
  }
  const double up = std::max(hi, 0.0), down = -lo;
  // The zero tick that gives the smallest step still covering both ends.
  int best_k = s.steps;
  double best = down / s.steps;
  if (up > 0.0) {
    best = std::numeric_limits<double>::infinity();
    for (int k = 1; k < s.steps; ++k) {
      const double st = std::max(down / k, up / (s.steps - k));
      if (st < best) {
        best = st;
        best_k = k;
      }
    }
  }
  s.zero_tick = best_k;
  s.step = best;
  s.lo = -best_k * best;
  s.hi = (s.steps - best_k) * best;
  if (std::isfinite(s.lo) && std::isfinite(s.hi)) return s;
  // Ends past the largest double (data near +-1e308): the same axis in
  // units of a power of two that holds them.
  const int u = std::ilogb(static_cast<double>(s.steps)) + 1;
  SignedScale in_units = signed_scale(std::ldexp(lo, -u), std::ldexp(hi, -u), std::ldexp(top, -u), steps);
  in_units.unit += u;
  return in_units;
}

}  // namespace korv::plot
