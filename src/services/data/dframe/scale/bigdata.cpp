/*
 * Samples, bins, splits and summarizes the columns of a frame. Row sampling rests on one seeded
 * index generator, used for whole frames by fraction and for the values of a column when a
 * quantile is estimated. The numeric functions first copy a column to doubles, so sorting, erasing
 * or clipping never touches the shared column data. Histogram, quantile and kurtosis drop missing
 * values, while clipping keeps them in place.
 */
#include "services/data/dframe/scale/bigdata.hpp"

#include "services/common/equal_bins.hpp"
#include "services/common/moments.hpp"

#include <tbb/blocked_range.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>

#include "platform/errors.hpp"
#include "platform/sync/parallel.hpp"
#include "platform/text/numtext.hpp"
#include "services/data/dframe/aggregate/stats.hpp"
#include "services/data/dframe/series.hpp"

namespace korv::data {

namespace {

// The system clock in ticks of 100 ns, times 100 to give nanoseconds: two calls within one tick
// get the same seed. A clock set before the epoch gives a fixed seed.
std::uint64_t clock_seed() {
  const auto now = std::chrono::system_clock::now().time_since_epoch();
  const auto ticks = std::chrono::duration_cast<std::chrono::duration<std::int64_t, std::ratio<1, 10000000>>>(now).count();
  if (ticks < 0) return 0x2545F4914F6CDD1DULL;
  return std::uint64_t(ticks) * 100u;
}

// A private copy without the NaN values, so it may be shorter than the frame and its positions are
// no longer row numbers.
std::vector<double> numbers(const FrameData& f, std::string_view col) {
  std::vector<double> v = column_as_f64(column_by_name(f, col));
  v.erase(std::remove_if(v.begin(), v.end(), [](double x) { return std::isnan(x); }), v.end());
  return v;
}

// NaN becomes 0: std::max returns its first argument when the comparison is false, so the order of
// the arguments matters.
double clamp01(double x) { return std::min(1.0, std::max(0.0, x)); }

// Converting a double outside the target range is undefined in C++, so NaN and negatives give 0
// and values from 2^64 up give the largest integer.
std::uint64_t to_u64_sat(double x) {
  if (std::isnan(x) || x <= 0) return 0;
  if (x >= 18446744073709551616.0) return ~std::uint64_t(0);
  return std::uint64_t(x);
}

}  // namespace

// Reservoir sampling: the first m rows fill the sample, then each later row may replace one of
// them. The same n, k and seed give the same rows; k of n or more gives every row.
std::vector<std::uint64_t> sample_row_indices(std::uint64_t n, std::uint64_t k, std::optional<std::uint64_t> seed) {
  std::uint64_t s = seed ? *seed : clock_seed();
  const std::uint64_t m = std::min(k, n);
  std::vector<std::uint64_t> r(static_cast<std::size_t>(m));
  for (std::uint64_t i = 0; i < m; ++i) r[std::size_t(i)] = i;
  for (std::uint64_t i = m; i < n; ++i) {
    // One splitmix64 step per row; the unsigned arithmetic is meant to wrap.
    s += 0x9E3779B97F4A7C15ULL;
    std::uint64_t z = s;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    z ^= z >> 31;
    // j falls in 0..i and row i enters only when j is below m. With m = 2 and i = 4 that is 2 of 5
    // outcomes.
    const std::uint64_t j = z % (i + 1);
    if (j < m) r[std::size_t(j)] = i;
  }
  // Replacement leaves the slots out of order; sorting puts the sampled rows back in frame order.
  std::sort(r.begin(), r.end());
  return r;
}

FrameData histogram_frame(const FrameData& f, std::string_view col, std::uint64_t bins) {
  std::vector<double> v = column_as_f64(column_by_name(f, col));
  // Refused before anything is counted, as numpy refuses them.
  if (bins == 0) throw ValueError("histogram: bins must be at least 1");
  refuse_infinite(v, "histogram", col);
  v.erase(std::remove_if(v.begin(), v.end(), [](double x) { return std::isnan(x); }), v.end());
  FrameData out;
  out.names = {"bin_low", "bin_high", "count"};
  if (v.empty()) {
    for (const auto& n : out.names) out.columns.emplace(n, Column::num({}));
    return out;
  }
  const MinMaxSum m = column_min_max_sum(v);
  const std::uint64_t B = bins;
  // The bins live in memory: a count beyond what can be held is refused.
  if (B > (std::uint64_t(1) << 28)) throw ValueError("histogram: too many bins (" + std::to_string(B) + ")");
  const auto [lo0, hi0] = binned_range(m.min, m.max);
  const EqualBins eq = EqualBins::over(lo0, hi0, std::size_t(B));
  // B bins have B + 1 edges. With 3 bins, edges 0 to 2 become bin_low and edges 1 to 3 become
  // bin_high.
  std::vector<double> lo(std::size_t(B) + 1);
  for (std::size_t i = 0; i <= std::size_t(B); ++i) lo[i] = eq.edge(i);
  std::vector<double> counts(std::size_t(B), 0.0);
  for (const double x : v) counts[eq.bin(x, lo)] += 1;
  // Copied before the last edge is dropped from lo, as that edge is the upper end of the last bin.
  std::vector<double> hi(lo.begin() + 1, lo.end());
  lo.pop_back();
  out.columns.emplace("bin_low", Column::num(std::move(lo)));
  out.columns.emplace("bin_high", Column::num(std::move(hi)));
  out.columns.emplace("count", Column::num(std::move(counts)));
  out.nrows = B;
  return out;
}

// Halves round away from zero: 5 rows at 0.5 give 2.5, so 3 rows. A fraction outside 0..1 is
// clamped, and NaN takes no rows.
FrameData sample_frac_frame(const FrameData& f, double frac, std::optional<std::uint64_t> seed) {
  const std::uint64_t n = f.nrows;
  const double fr = clamp01(frac);
  const std::uint64_t k = std::min(n, to_u64_sat(std::round(double(n) * fr)));
  return take_rows(f, sample_row_indices(n, k, seed));
}

// Reorders v, and k must be below its size. NaN is ordered after every number, because a plain <
// with NaN is no valid ordering for nth_element.
double select_nth_f64(std::vector<double>& v, std::size_t k) {
  std::nth_element(v.begin(), v.begin() + std::ptrdiff_t(k), v.end(), [](double a, double b) {
    if (std::isnan(a)) return false;
    if (std::isnan(b)) return true;
    return a < b;
  });
  return v[k];
}

// Interpolates between the two nearest ranks: for 10, 20, 30, 40 and q = 0.5 the position is 1.5,
// giving 20 + 0.5 * 10 = 25. The result is exact unless there are more values than max_samples.
double approx_quantile(const FrameData& f, std::string_view col, double q, std::uint64_t max_samples,
                       std::optional<std::uint64_t> seed) {
  std::vector<double> v = numbers(f, col);
  if (v.empty() || max_samples == 0) return std::nan("");
  if (max_samples < v.size()) {
    std::vector<double> s;
    for (const std::uint64_t i : sample_row_indices(v.size(), max_samples, seed)) s.push_back(v[std::size_t(i)]);
    v = std::move(s);
  }
  const std::size_t K = v.size();
  if (K == 1) return v[0];
  const double pos = double(K - 1) * clamp01(q);
  const std::uint64_t lo = to_u64_sat(std::floor(pos)), hi = to_u64_sat(std::ceil(pos));
  const double vlo = select_nth_f64(v, std::size_t(std::min<std::uint64_t>(lo, K - 1)));
  if (lo == hi) return vlo;
  const double vhi = select_nth_f64(v, std::size_t(std::min<std::uint64_t>(hi, K - 1)));
  return vlo + (pos - double(lo)) * (vhi - vlo);
}

// A size of 0 counts as 1. Five rows in chunks of 2 give frames of 2, 2 and 1 rows; an empty frame
// gives no chunks.
std::vector<FrameData> chunk_frames(const FrameData& f, std::uint64_t size) {
  const std::uint64_t s = size == 0 ? 1 : size;
  std::vector<FrameData> out;
  for (std::uint64_t at = 0; at < f.nrows; at += s) {
    const std::uint64_t end = std::min(f.nrows, at + s);
    std::vector<std::uint64_t> idx;
    idx.reserve(std::size_t(end - at));
    for (std::uint64_t i = at; i < end; ++i) idx.push_back(i);
    out.push_back(take_rows(f, idx));
    if (end == f.nrows) break;
  }
  return out;
}

// Columns are counted in parallel without a lock, as each task writes only its own element of out,
// which is sized beforehand.
std::vector<std::pair<std::string, std::uint64_t>> distinct_counts(const FrameData& f) {
  std::vector<std::pair<std::string, std::uint64_t>> out(f.names.size());
  par::parallel_for(std::size_t(0), f.names.size(), [&](std::size_t j) {
    const Column& c = f.columns.at(f.names[j]);
    std::uint64_t k = 0;
    switch (c.kind()) {
      case ColKind::Num:
      case ColKind::Text: {
        const std::vector<std::uint8_t> seen = repeated_rows({&c}, c.size());
        k = std::uint64_t(std::count(seen.begin(), seen.end(), std::uint8_t(0)));
        break;
      }
      case ColKind::Bool: {
        bool t = false, fl = false;
        for (const std::uint8_t b : c.bools()) (b ? t : fl) = true;
        k = std::uint64_t(t) + std::uint64_t(fl);
        break;
      }
    }
    out[j] = {f.names[j], k};
  });
  return out;
}

// The negated test also refuses NaN bounds; an empty column skips it. The clipped column becomes
// numeric whatever its kind was, and the others stay shared with f.
FrameData clip_frame(const FrameData& f, std::string_view col, double lo, double hi) {
  std::vector<double> v = column_as_f64(column_by_name(f, col));
  if (!v.empty() && !(lo <= hi))
    throw ValueError("clip: lower bound " + text::shortest(lo) + " must not exceed upper bound " + text::shortest(hi));
  for (double& x : v)
    if (!std::isnan(x)) x = std::min(hi, std::max(lo, x));
  FrameData out = f;
  out.columns.insert_or_assign(std::string(col), Column::num(std::move(v)));
  return out;
}

// Sample excess kurtosis with bias correction; below 4 values the divisor (n - 2) * (n - 3) could
// be zero. For 1, 2, 3, 4, m2 = 1.25 and m4 = 2.5625 give -1.2.
double column_kurtosis(const FrameData& f, std::string_view col) {
  const std::vector<double> v = numbers(f, col);
  const double n = double(v.size());
  if (!korv::defined_on(v.size(), 4)) return korv::kNoStatistic;
  const MinMaxSum m = column_min_max_sum(v);
  const double mean = m.sum / double(m.count);
  // Powers of the deviations from the rounded mean, that rounding taken out
  // by the binomial terms: values far from zero keep the digits of their spread.
  double s1 = 0, s2 = 0, s3 = 0, s4 = 0;
  double scale = 0;
  for (const double x : v) {
    const double d = x - mean, d2 = d * d;
    s1 += d;
    s2 += d2;
    s3 += d2 * d;
    s4 += d2 * d2;
    scale = std::max(scale, std::fabs(x));
  }
  const korv::CentralMoments c = korv::central_moments(s1, s2, s3, s4, n);
  const double var = c.m2;
  // A spread at the rounding of the values' scale is none.
  const double unit = 4 * std::numeric_limits<double>::epsilon() * scale;
  // Compared as squares because var is in squared units. A constant column returns 0 here instead
  // of dividing by zero, and a NaN variance is passed on.
  if (!(var > unit * unit)) return std::isnan(var) ? var : 0.0;
  return ((n + 1) * (c.m4 / (var * var) - 3) + 6) * (n - 1) / ((n - 2) * (n - 3));
}

}  // namespace korv::data
