#pragma once
// Equal-width bins and the bin a value falls in. The index worked out from
// the width is only a guess: a value on an edge can come out just under it
// (3.0 against 2 + 5 × 0.2 gives 4.999…), so the guess is checked against
// the edges themselves. Bin j holds [edge j, edge j+1); the last bin also
// holds its upper edge.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <span>
#include <utility>

namespace korv {

// The last bin in [a, b) whose lower edge is at most v, a when there is none.
template <class Edge>
[[gnu::noinline]] std::size_t search_edges(double v, std::size_t a, std::size_t b, const Edge& edge) noexcept {
  while (b - a > 1) {
    const std::size_t m = a + (b - a) / 2;
    (edge(m) <= v ? a : b) = m;
  }
  return a;
}

// The bin of v among n bins whose ascending edges edge(0..n) are read
// through `edge`, starting from the guess j: the last bin whose lower edge
// is at most v, the first bin when there is none. One step covers the
// guess's rounding; edges closer than the values' own rounding are searched.
template <class Edge>
std::size_t place_on_edges(double v, std::size_t j, std::size_t n, const Edge& edge) noexcept {
  if (j + 1 < n && v >= edge(j + 1)) [[unlikely]] {
    ++j;
    if (j + 1 < n && v >= edge(j + 1)) [[unlikely]] return search_edges(v, j + 1, n, edge);
  } else if (j > 0 && v < edge(j)) [[unlikely]] {
    --j;
    if (j > 0 && v < edge(j)) [[unlikely]] return search_edges(v, 0, j, edge);
  }
  return j;
}

// The scale at which hi - lo is taken: 1, or 0.5 where it passes the largest
// double, so that the span stays finite.
inline double span_scale(double lo, double hi) noexcept { return std::isfinite(hi - lo) ? 1.0 : 0.5; }

// The rounding of values the size of lo and hi, at scale k: a span no wider
// holds no data of its own (a constant column, whatever its values' size).
inline double rounding_span(double lo, double hi, double k) noexcept {
  return 4 * std::numeric_limits<double>::epsilon() * std::max(std::fabs(lo), std::fabs(hi)) * k;
}

// Whether [lo, hi] is a constant column's: no wider than its values' rounding.
inline bool is_constant_span(double lo, double hi) noexcept {
  const double k = span_scale(lo, hi);
  const double span = hi * k - lo * k;
  return !(span > rounding_span(lo, hi, k) && span > 0);
}

// The range binned for values from lo to hi, as numpy takes it: values all
// one get half a unit either side of it (a share of it where 0.5 would
// vanish in its rounding), so that the value lies on the middle edge.
inline std::pair<double, double> binned_range(double lo, double hi) noexcept {
  if (hi > lo || !std::isfinite(lo) || !std::isfinite(hi)) return {lo, hi};
  const double half = std::max(0.5, std::fabs(lo) * 1e-12);
  constexpr double kBig = std::numeric_limits<double>::max();
  return {std::max(-kBig, lo - half), std::min(kBig, hi + half)};
}

// n bins of span / n from lo. A span wider than the largest double is given
// at half scale (k = 0.5), so that neither the width nor an offset overflows.
struct EqualBins {
  double lo, width, k;
  std::size_t n;

  EqualBins(double first, double span, std::size_t bins, double scale = 1.0) noexcept
      : lo(first), width(span / static_cast<double>(bins)), k(scale), n(bins), lok_(first * scale),
        inv_(1.0 / width), rk_(1.0 / scale) {}

  // Bins over [lo, hi]. A span at the rounding of the values' own scale is
  // none (a constant column): it takes a floor of 1e-12, widened where the
  // values are so large that such bins would not part, so that every value
  // falls in the first bin. Any other span is taken as it is, however small:
  // values in tiny units bin as values in ordinary ones do.
  static EqualBins over(double lo, double hi, std::size_t bins) noexcept {
    const double k = span_scale(lo, hi);
    const double span = hi * k - lo * k;
    const double none = rounding_span(lo, hi, k);
    if (span > none && span > 0) return EqualBins(lo, span, bins, k);
    return EqualBins(lo, std::max(1e-12, 2 * none * static_cast<double>(bins)), bins, k);
  }

  // Edge j as pages write it: the product first, then the sum.
  double edge(std::size_t j) const noexcept { return (static_cast<double>(j) * width + lok_) * rk_; }

  // The guess: the offset in widths truncated, 0 below, the last bin above.
  std::size_t guess(double v) const noexcept {
    const double t = (v * k - lok_) * inv_;
    if (!(t > 0.0)) return 0;
    if (t >= static_cast<double>(n)) return n - 1;
    const auto j = static_cast<std::size_t>(t);
    return j < n ? j : n - 1;
  }

  std::size_t bin(double v) const noexcept {
    return place_on_edges(v, guess(v), n, [this](std::size_t j) { return edge(j); });
  }
  // The bin of v among written edges (n + 1 of them) that these bins span.
  std::size_t bin(double v, std::span<const double> edges) const noexcept {
    return place_on_edges(v, guess(v), n, [edges](std::size_t j) { return edges[j]; });
  }

 private:
  double lok_, inv_, rk_;
};

}  // namespace korv
