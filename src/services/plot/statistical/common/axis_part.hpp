#pragma once
// Where a value lies on a linear axis drawn from lo over `span` (hi - lo, or
// the floor a zero span takes): the plain (v - lo) / span the pages were
// always written with wherever it is finite, and the same through halves
// where v - lo or hi - lo passes the largest double.
#include <cmath>

#include "services/plot/statistical/common/value_span.hpp"

namespace korv::plot {

inline double axis_part(double v, double lo, double hi, double span) noexcept {
  const double d = v - lo;
  if (std::isfinite(d) && std::isfinite(hi - lo)) return d / span;
  return span_ratio(lo, v, lo, hi);
}

// The value at part f of that axis: lo + f * span, or through halves.
inline double axis_value(double lo, double hi, double span, double f) noexcept {
  return std::isfinite(hi - lo) ? f * span + lo : span_point(lo, hi, f);
}

}  // namespace korv::plot
