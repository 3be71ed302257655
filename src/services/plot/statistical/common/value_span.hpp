#pragma once
// Linear value axes whose ends may lie near the largest double (+-1e308):
// there hi - lo passes the double range while each end and each value is
// finite. These give the ordinary arithmetic wherever it is finite, so pages
// of ordinary data keep their numbers, and the same result through halves
// beyond, so such an axis still scales.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <span>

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

// span_part of a value known by its half h (the value itself may pass the
// largest double: a fitted line's end beyond data near +-1e308).
// (in quarters: h less half of lo may pass it too)
inline double span_part_of_half(double h, double lo, double hi) noexcept {
  return (h * 0.5 - lo * 0.25) / (hi * 0.25 - lo * 0.25);
}

// lo + t (hi - lo), for t in [0, 1].
inline double span_point(double lo, double hi, double t) noexcept {
  const double s = hi - lo;
  if (std::isfinite(s)) return lo + t * s;
  // Through halves; an end at the largest double may round a half past it,
  // which doubled is infinite: such a point is that end.
  const double p = (lo * 0.5 + t * (hi * 0.5 - lo * 0.5)) * 2.0;
  if (std::isinf(p) && std::isfinite(lo) && std::isfinite(hi)) return p > 0 ? kLargestValue : -kLargestValue;
  return p;
}

// Point k of the n + 1 grid points that step evenly from lo to hi (where a
// density is sampled): k (hi - lo) / n + lo, the arithmetic such grids were
// always laid with, and where n (hi - lo) passes the largest double (ends
// near +-1e308) the whole grid through span_point, so that no point of it
// is infinite.
inline double grid_point(double lo, double hi, double k, double n) noexcept {
  const double s = hi - lo;
  return std::isfinite(n * s) ? k * s / n + lo : span_point(lo, hi, k / n);
}

// The measure sizes are shared out by (a total, the largest of a set):
// itself, floored only where it is zero, negative or not a number, as
// axis_span floors a span. A measure below 1 is its own, so small data
// are drawn in the same proportions as large data.
inline double size_measure(double m) noexcept { return m > 0.0 ? m : 1.0; }

// hi - lo, or the largest double where it passes it.
inline double saturated_span(double lo, double hi) noexcept { return std::min(hi - lo, kLargestValue); }

// The span a value axis from lo to hi is laid over: hi - lo (the largest
// double where it passes it), floored only where it is zero, a constant or
// empty series: then the values' own size, or 1 where all are 0 or none is
// finite. A span of data below 1 is its own, so such data fill their plot as
// larger data do.
inline double axis_span(double lo, double hi) noexcept {
  const double s = saturated_span(lo, hi);
  if (s > 0.0) return s;
  const double size = std::max(std::fabs(lo), std::fabs(hi));
  return size > 0.0 && size <= kLargestValue ? size : 1.0;
}

// v moved by d and kept in the double range (an axis end padded past
// +-1e308); an end that is not finite stays as v + d makes it.
inline double saturated_add(double v, double d) noexcept {
  return std::isfinite(v) && std::isfinite(d) ? std::clamp(v + d, -kLargestValue, kLargestValue) : v + d;
}

// The power of two an axis from lo to hi gives its ticks in: 0, but for an
// axis among the subnormal numbers, whose ticks are no doubles of their own
// (a fifth of 5e-324 rounds to 0 or 5e-324), a unit that holds them.
inline int axis_unit(double lo, double hi) noexcept {
  const double top = std::max(std::fabs(lo), std::fabs(hi));
  return top > 0.0 && top < 0x1p-1000 ? std::ilogb(top) + 1 : 0;
}

// A linear axis from lo over `span` (hi - lo, or a floor above it) laid on
// `length` pixels. Ordinary axes take (v - lo) * (length / span), the
// arithmetic their pages were always written with; a span whose reciprocal
// overflows (near 1e-308 and below) divides first, and a span past the
// largest double goes through halves, so that every value of the axis lands
// on it. Ticks among the subnormal numbers are no doubles of their own
// (a fifth of 5e-324 rounds to 0 or 5e-324): there they are given in units
// of 2^unit, which hold them.
struct AxisMap {
  double lo = 0.0, hi = 1.0, span = 1.0, length = 0.0, scale = 0.0;
  int unit = 0;

  AxisMap(double lo_, double hi_, double span_, double length_) noexcept
      : lo(lo_), hi(hi_), span(span_), length(length_),
        // An infinite span (hi - lo past the largest double) would give a
        // scale of 0 and put every value at lo: such an axis maps through
        // halves instead.
        scale(std::isinf(span_) ? std::numeric_limits<double>::quiet_NaN() : length_ / span_),
        unit(axis_unit(lo_, hi_)) {}
  // Pixels from lo to v.
  double offset(double v) const noexcept {
    const double d = v - lo;
    if (std::isfinite(scale) && std::isfinite(d)) return d * scale;
    if (std::isfinite(span)) return std::isfinite(d) ? d / span * length : (v * 0.5 - lo * 0.5) / (span * 0.5) * length;
    return span_part(v, lo, hi) * length;
  }
  // Pixels from lo to 2h, for a value known by its half h: a fitted curve
  // whose value passes the largest double beyond the data's ends.
  double half_offset(double h) const noexcept {
    return (h * 0.5 - lo * 0.25) / (std::isfinite(span) ? span * 0.25 : hi * 0.25 - lo * 0.25) * length;
  }
  // The value at part f of the axis, in units of 2^unit.
  double tick(double f) const noexcept {
    if (unit != 0) return std::ldexp(lo, -unit) + f * std::ldexp(span, -unit);
    return std::isfinite(span) ? lo + f * span : span_point(lo, hi, f);
  }
  // A part f of the span, in the same units.
  double tick_step(double f) const noexcept {
    return unit != 0 ? f * std::ldexp(span, -unit) : f * saturated_span(0.0, span);
  }
};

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

// The standard deviation of the finite values, sum of squares over
// count - ddof (NaN for no more values than ddof): the plain two-pass sums,
// and where those pass the largest double (values near +-1e308) or lose
// their digits below the smallest (spreads under 1e-138) the same taken in
// units of a power of two near the values' size, which is exact.
double deviation(std::span<const double> values, int ddof) noexcept;
// The mean of the finite values (NaN for none), likewise.
double present_mean(std::span<const double> values) noexcept;

// The power of two in whose units n values of at most `top` in size sum
// below 1: an exact rescaling for sums that pass the largest double, or that
// lie so far below 1 that their shares would lose digits.
inline int sum_unit(double top, std::size_t n) noexcept {
  int bits = 0;
  while ((std::size_t{1} << bits) < n && bits < 62) ++bits;
  return std::ilogb(top) + 1 + bits;
}

// A sum of values that may pass the largest double (several near 1e308),
// kept in units of an exact power of two so that shares of it stay finite.
// A sum that fits takes unit 0 and the arithmetic of v / sum.
struct ScaledSum {
  double sum = 0.0;  // in units of 2^unit
  int unit = 0;
  double share(double v) const noexcept { return std::ldexp(v, -unit) / sum; }
  bool positive() const noexcept { return sum > 0.0; }
  // The sum itself, saturated at the largest double.
  double value() const noexcept { return std::min(std::ldexp(sum, unit), kLargestValue); }
  // This sum over another.
  double ratio(const ScaledSum& o) const noexcept { return std::ldexp(sum / o.sum, unit - o.unit); }
};
// The sum of the values that `keep` takes.
template <class Values, class Keep>
ScaledSum scaled_sum(const Values& values, Keep&& keep) noexcept {
  ScaledSum s;
  double top = 0.0;
  std::size_t n = 0;
  for (double v : values)
    if (keep(v)) {
      s.sum += v;
      top = std::max(top, std::fabs(v));
      ++n;
    }
  if (std::isfinite(s.sum)) return s;
  s.unit = sum_unit(top, n);
  s.sum = 0.0;
  for (double v : values)
    if (keep(v)) s.sum += std::ldexp(v, -s.unit);
  return s;
}

// The span AxisMap takes for an axis from lo to hi: hi - lo, also past the
// largest double (which AxisMap maps through halves), floored only where it
// is zero (axis_span).
inline double map_span(double lo, double hi) noexcept {
  const double s = hi - lo;
  return s > 0.0 ? s : axis_span(lo, hi);
}
// Where v lies on a linear axis drawn from lo over `span` (hi - lo, or the
// floor a zero span takes): the plain (v - lo) / span the pages were always
// written with wherever it is finite, and the same through halves where
// v - lo or the span passes the largest double.
inline double axis_part(double v, double lo, double hi, double span) noexcept {
  if (!std::isfinite(hi - lo)) return span_part(v, lo, hi);
  const double d = v - lo;
  return std::isfinite(d) ? d / span : (v * 0.5 - lo * 0.5) / (span * 0.5);
}
inline double axis_part(const AxisMap& m, double v) noexcept { return axis_part(v, m.lo, m.hi, m.span); }

// The value at part f of that axis: lo + f * span, or through halves.
inline double axis_value(double lo, double hi, double span, double f) noexcept {
  return std::isfinite(hi - lo) ? f * span + lo : span_point(lo, hi, f);
}

// (a + b) * 0.5, taken in halves where the sum passes the largest double.
inline double midpoint(double a, double b) noexcept {
  const double m = (a + b) * 0.5;
  return std::isfinite(m) || !std::isfinite(a) || !std::isfinite(b) ? m : a * 0.5 + b * 0.5;
}

// The map of a value axis from lo to hi laid on `length` pixels, over
// map_span(lo, hi): a span past the largest double stays infinite, so that
// every value goes through halves (over the saturated span, values within
// the largest double of lo would land too far along).
inline AxisMap axis_map(double lo, double hi, double length) noexcept {
  return AxisMap(lo, hi, map_span(lo, hi), length);
}

// The pad a value axis over [lo, hi] takes at each end: `share` of
// axis_span(lo, hi); for a constant series (lo == hi) the power of two
// nearest below that share, so that lo - pad and hi + pad are exact and the
// series sits on the axis's middle.
inline double axis_pad(double lo, double hi, double share) noexcept {
  const double pad = axis_span(lo, hi) * share;
  if (lo != hi) return pad;
  return pad > 0.0 ? std::ldexp(1.0, std::ilogb(pad)) : std::numeric_limits<double>::denorm_min();
}

// The ends of a value axis over [lo, hi] padded by `share` of axis_span(lo,
// hi) at each end, kept in the double range. Where that pad is too small to
// move an end (equal values among the subnormal numbers, whose share rounds
// to 0), the ends move by axis_pad instead, so that the axis keeps a span
// and the values its middle.
struct PaddedEnds {
  double lo = 0.0, hi = 1.0;
};
inline PaddedEnds padded_ends(double lo, double hi, double share) noexcept {
  const double pad = axis_span(lo, hi) * share;
  PaddedEnds e{saturated_add(lo, -pad), saturated_add(hi, pad)};
  if (e.hi > e.lo || !std::isfinite(lo) || !std::isfinite(hi)) return e;
  const double least = axis_pad(lo, hi, share);
  return {saturated_add(lo, -least), saturated_add(hi, least)};
}

// The p-quantile of sorted values (p in [0, 1], at least one value) as the
// density charts mark it: the neighbouring order statistics weighed by
// their distances, (1 - w) a + w b. Equal neighbours give their value itself
// (weighed in parts, two values of 5e-324 would give 0).
inline double weighed_quantile(std::span<const double> sorted, double p) noexcept {
  const std::size_t last = sorted.size() - 1;
  const double pos = p * static_cast<double>(last);
  const auto lo = static_cast<std::size_t>(std::floor(pos));
  const std::size_t hi = std::min(lo + 1, last);
  const double w = pos - static_cast<double>(lo);
  if (sorted[lo] == sorted[hi]) return sorted[lo];
  return (1.0 - w) * sorted[lo] + w * sorted[hi];
}

}  // namespace korv::plot
