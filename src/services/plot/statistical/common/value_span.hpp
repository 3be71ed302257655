#pragma once
// Linear value axes whose ends may lie near the largest double (+-1e308):
// there hi - lo passes the double range while each end and each value is
// finite. These give the ordinary arithmetic wherever it is finite, so pages
// of ordinary data keep their numbers, and the same result through halves
// beyond, so such an axis still scales.
#include <algorithm>
#include <cmath>
#include <limits>

namespace korv::plot {

inline constexpr double kLargestValue = std::numeric_limits<double>::max();

// (b - a) / (hi - lo): the part of the axis from a to b.
inline double span_ratio(double a, double b, double lo, double hi) noexcept {
  const double d = b - a, s = hi - lo;
  if (std::isfinite(d) && std::isfinite(s)) return d / s;
  return (b * 0.5 - a * 0.5) / (hi * 0.5 - lo * 0.5);
}
// (v - lo) / (hi - lo): 0 at lo, 1 at hi.
inline double span_part(double v, double lo, double hi) noexcept { return span_ratio(lo, v, lo, hi); }

// lo + t (hi - lo), for t in [0, 1].
inline double span_point(double lo, double hi, double t) noexcept {
  const double s = hi - lo;
  if (std::isfinite(s)) return lo + t * s;
  return (lo * 0.5 + t * (hi * 0.5 - lo * 0.5)) * 2.0;
}

// hi - lo, or the largest double where it passes it.
inline double saturated_span(double lo, double hi) noexcept { return std::min(hi - lo, kLargestValue); }

// v moved by d and kept in the double range (an axis end padded past +-1e308).
inline double saturated_add(double v, double d) noexcept { return std::clamp(v + d, -kLargestValue, kLargestValue); }

// The spread an axis padded around [lo, hi] pads by a share of: |hi - lo|
// but at least 1 where the data reach 1 in size, so ordinary pages keep
// their axis; below that the data's own spread, so tiny values keep their
// room instead of a sliver of a unit axis (their size where all are equal,
// 1 where all are 0). Saturated at the largest double.
inline double padded_spread(double lo, double hi) noexcept {
  const double spread = std::fabs(saturated_span(lo, hi));
  const double size = std::max(std::fabs(lo), std::fabs(hi));
  if (size >= 1.0) return std::max(spread, 1.0);
  if (spread > 0.0) return spread;
  return size > 0.0 ? size : 1.0;
}

}  // namespace korv::plot
