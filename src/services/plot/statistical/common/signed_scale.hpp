#pragma once
// A value axis that covers its data, negatives included. Data with no value
// below 0 keeps the axis 0 .. top; otherwise the axis is cut into the same
// number of equal steps with 0 on one of the ticks, as tight as that allows,
// and bars grow from that zero tick (down, or left).
#include <cstdint>

#include "services/plot/statistical/common/missing.hpp"

namespace korv::plot {

struct SignedScale {
  double lo = 0.0;  // axis start: 0, or below 0 for negative data
  double hi = 1.0;  // axis end
  int steps = 5;
  int zero_tick = 0;  // the tick that reads 0
  double step = 0.2;

  bool crosses_zero() const noexcept { return lo < 0.0; }
  double span() const noexcept { return hi - lo; }
  // Value of tick k (0 .. steps). The 0 .. top form keeps k / steps * top.
  double tick(int k) const noexcept {
    return lo < 0.0 ? double(k - zero_tick) * step : k / double(steps) * hi;
  }
  // The value between two ticks, for writing ticks finer than 0.01.
  double tick_step() const noexcept { return lo < 0.0 ? step : hi / double(steps); }
  // Pixels from the axis start to 0 along an axis `extent` pixels long.
  std::int32_t zero_offset(double extent) const noexcept { return lo < 0.0 ? to_px(-lo / span() * extent) : 0; }
  // Bar length of v from 0 along that axis: at least 1 pixel for a value
  // that is not 0, so that no such bar vanishes.
  std::int32_t length(double v, double extent) const noexcept {
    const double a = v < 0.0 ? -v : v;
    const std::int32_t l = to_px(a / span() * extent);
    return l < 1 && a > 0.0 ? 1 : l;
  }
};

// The axis of values in [lo, hi] (present values only) with `top` as the end
// of the 0 .. top form (the caller's floor applied), in `steps` steps.
SignedScale signed_scale(double lo, double hi, double top, int steps = 5) noexcept;
inline SignedScale signed_scale(const PresentRange& r, double top, int steps = 5) noexcept {
  return r.empty() ? signed_scale(0.0, 0.0, top, steps) : signed_scale(r.lo, r.hi, top, steps);
}

}  // namespace korv::plot
