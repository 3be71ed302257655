#pragma once
// A value axis that covers its data, negatives included. Data with no value
// below 0 keeps the axis 0 .. top; otherwise the axis is cut into the same
// number of equal steps with 0 on one of the ticks, as tight as that allows,
// and bars grow from that zero tick (down, or left).
#include <cmath>
#include <cstdint>

#include "services/plot/statistical/common/missing.hpp"
#include "services/plot/statistical/common/value_span.hpp"

namespace korv::plot {

struct SignedScale {
  double lo = 0.0;  // axis start: 0, or below 0 for negative data
  double hi = 1.0;  // axis end
  int steps = 5;
  int zero_tick = 0;  // the tick that reads 0
  double step = 0.2;
  // The axis holds values in units of 2^unit (0 but for stacks whose sums
  // pass the largest double): lo, hi, step and the ticks are in units, the
  // values handed to share and length are not.
  int unit = 0;

  bool crosses_zero() const noexcept { return lo < 0.0; }
  // (b - a) / (hi - lo), the part of the axis from a to b, finite for ends
  // near +-1e308 too.
  double part(double a, double b) const noexcept { return span_ratio(a, b, lo, hi); }
  // v in the axis's units, and as a part of the axis, its sign kept.
  double in_units(double v) const noexcept { return std::ldexp(v, -unit); }
  double share(double v) const noexcept { return part(0.0, in_units(v)); }
  // Value of tick k (0 .. steps). The 0 .. top form keeps k / steps * top.
  double tick(int k) const noexcept {
    return lo < 0.0 ? double(k - zero_tick) * step : k / double(steps) * hi;
  }
  // The value between two ticks, for writing ticks finer than 0.01.
  double tick_step() const noexcept { return lo < 0.0 ? step : hi / double(steps); }
  // Pixels from the axis start to 0 along an axis `extent` pixels long.
  std::int32_t zero_offset(double extent) const noexcept { return lo < 0.0 ? to_px(part(lo, 0.0) * extent) : 0; }
  // Bar length of v from 0 along that axis: at least 1 pixel for a value
  // that is not 0, so that no such bar vanishes.
  std::int32_t length(double v, double extent) const noexcept {
    const double a = v < 0.0 ? -v : v;
    const std::int32_t l = to_px(share(a) * extent);
    return l < 1 && a > 0.0 ? 1 : l;
  }
};

// The end of the 0 .. top form over data whose largest present value is hi:
// hi itself, so that values below 1 fill the plot as larger ones do; 1 when
// nothing lies above 0.
inline double fitted_top(double hi) noexcept { return hi > 0.0 ? hi : 1.0; }

// The axis of values in [lo, hi] (present values only) with `top` as the end
// of the 0 .. top form (the caller's floor applied), in `steps` steps.
SignedScale signed_scale(double lo, double hi, double top, int steps = 5) noexcept;
inline SignedScale signed_scale(const PresentRange& r, double top, int steps = 5) noexcept {
  return r.empty() ? signed_scale(0.0, 0.0, top, steps) : signed_scale(r.lo, r.hi, top, steps);
}

// signed_scale over present values that may lie among the subnormal
// numbers, whose steps are no doubles of their own (a fifth of 5e-324 rounds
// to 0): there the axis is taken in units of a power of two, as AxisMap
// does. `top` is in the values' own size.
inline SignedScale signed_scale_in_units(const PresentRange& r, double top, int steps = 5) noexcept {
  const int unit = r.empty() ? 0 : axis_unit(r.lo, r.hi);
  if (unit == 0) return signed_scale(r, top, steps);
  SignedScale s = signed_scale(std::ldexp(r.lo, -unit), std::ldexp(r.hi, -unit),
                               std::min(std::ldexp(top, -unit), kLargestValue), steps);
  s.unit += unit;
  return s;
}

}  // namespace korv::plot
