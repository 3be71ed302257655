#pragma once
// Sums of deviations for variances and standard deviations, taken in two
// passes: a centre first (the rounded mean, or any value near it), then the
// deviations from it. Summing x² and subtracting n·mean² instead loses every
// digit of a small spread around a large value (epoch seconds, prices near
// 1e9); here the sum of the deviations corrects the rounding of the centre,
// so the result holds as many digits as the spread itself.
#include <cmath>
#include <cstdint>
#include <limits>

namespace korv {

// A statistic of fewer values than it is defined on is missing, never 0:
// a mean and a population deviation need one present value, a sample
// deviation (divisor n − 1) and its standard error two, a skew three, a
// kurtosis four. Only a sum and a count of nothing are 0. Every kernel that
// aggregates (reductions, group-by, windows, pivots, describe) answers the
// statistic of too few values from here.
inline constexpr double kNoStatistic = std::numeric_limits<double>::quiet_NaN();
// Whether n values are enough for a statistic that needs `need` of them.
constexpr bool defined_on(std::uint64_t n, std::uint64_t need) noexcept { return n >= need; }
// sum / n, missing for no value.
inline double mean_of_sum(double sum, std::uint64_t n) noexcept { return n ? sum / double(n) : kNoStatistic; }

struct Deviations {
  double sum = 0;  // Σ (x − centre)
  double sq = 0;   // Σ (x − centre)²

  void add(double x, double centre) noexcept {
    const double d = x - centre;
    sum += d;
    sq += d * d;
  }
  void merge(const Deviations& o) noexcept {
    sum += o.sum;
    sq += o.sq;
  }
  // Σ (x − mean)² over n values: never below 0, NaN when a value was NaN.
  double centred(double n) const noexcept {
    if (!(n > 0)) return 0.0;
    const double c = sq - sum * (sum / n);
    return c < 0 ? 0.0 : c;
  }
  // The mean itself, the centre corrected by the mean deviation.
  double mean(double centre, double n) const noexcept { return n > 0 ? centre + sum / n : centre; }
};

// The standard deviation of the n values d was taken over, with divisor
// n − ddof (0: population, 1: sample); missing when n is not above ddof.
inline double std_dev_of(const Deviations& d, std::uint64_t n, std::uint64_t ddof) noexcept {
  if (!defined_on(n, ddof + 1)) return kNoStatistic;
  return std::sqrt(d.centred(double(n)) / double(n - ddof));
}

// Central moments (over n, population) from the power sums of deviations
// from a centre near the mean: s1 = Σd, s2 = Σd², s3 = Σd³, s4 = Σd⁴. The
// small mean deviation s1/n is taken out exactly by the binomial terms.
struct CentralMoments {
  double m2, m3, m4;
};
inline CentralMoments central_moments(double s1, double s2, double s3, double s4, double n) noexcept {
  const double u = s1 / n, a2 = s2 / n, a3 = s3 / n, a4 = s4 / n;
  return {a2 - u * u, a3 - 3 * u * a2 + 2 * u * u * u, a4 - 4 * u * a3 + 6 * u * u * a2 - 3 * u * u * u * u};
}

// Deviations of v[0..n) (stride apart) from centre, in index order.
inline Deviations deviations(const double* v, std::uint64_t n, double centre, std::uint64_t stride = 1) noexcept {
  Deviations d;
  for (std::uint64_t i = 0; i < n; ++i) d.add(v[i * stride], centre);
  return d;
}

// Σ (x − mean)² of v[0..n) in two passes: the plain mean, then the deviations.
inline double centred_sum_squares(const double* v, std::uint64_t n, std::uint64_t stride = 1) noexcept {
  if (n == 0) return 0.0;
  double s = 0;
  for (std::uint64_t i = 0; i < n; ++i) s += v[i * stride];
  return deviations(v, n, s / double(n), stride).centred(double(n));
}

}  // namespace korv
