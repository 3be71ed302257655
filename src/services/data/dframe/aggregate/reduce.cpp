/*
 * Reduces one column of a frame to one number. Sums, means and extreme positions read a Num column
 * in place and deal with NaN as they go, while min, max, spreads, median and quantile first take a
 * NaN-free copy, which the selections may then reorder without touching the frame. First and last
 * take the converted column as it is, NaN included. Each call looks the column up by name and
 * keeps no state between calls.
 */
#include "services/data/dframe/aggregate/reduce.hpp"

#include <tbb/blocked_range.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/errors.hpp"
#include "platform/sync/chunked_reduce.hpp"
#include "services/common/moments.hpp"
#include "services/data/dframe/aggregate/stats.hpp"
#include "services/data/dframe/scale/bigdata.hpp"
#include "services/data/dframe/series.hpp"

namespace korv::data {

namespace {

// Inclusive limit: 49999 values are still summed in one pass, 50000 go through the chunks.
constexpr std::size_t kSequential = 49999;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Above the sequential size the values are summed in chunks of this many,
// whatever the pool's size, so that a sum is the same bits on every call.
constexpr std::size_t kSumChunk = 16384;

// A Num column in place; any other kind converted.
struct Values {
  std::vector<double> own;
  // For a Num column this borrows the frame's list, so the frame must outlive it and stay
  // unchanged meanwhile.
  const std::vector<double>* v;
};

Values values_of(const FrameData& f, std::string_view col) {
  const Column& c = column_by_name(f, col);
  Values out;
  if (c.kind() == ColKind::Num) {
    out.v = &c.nums();
  } else {
    out.own = column_as_f64(c);
    out.v = &out.own;
  }
  return out;
}

}  // namespace

// The count covers the kept values alone, so a mean divides by what was really summed: {1, NaN, 3}
// gives count 2 and sum 4.
SumCount nan_skipping_sum_count(const std::vector<double>& v) {
  const std::size_t n = v.size();
  auto part = [&](std::size_t lo, std::size_t hi) {
    SumCount s{0, 0.0};
    for (std::size_t i = lo; i < hi; ++i)
      if (!std::isnan(v[i])) {
        s.sum += v[i];
        ++s.count;
      }
    return s;
  };
  if (n <= kSequential) return part(0, n);
  return par::chunked_reduce(n, kSumChunk, part,
                             [](SumCount a, SumCount b) { return SumCount{a.count + b.count, a.sum + b.sum}; });
}

SumCount column_sum_count(const std::vector<double>& v) {
  const std::size_t n = v.size();
  // Adding x to -0.0 gives x for every x, a negative zero included; starting from 0.0 would turn a
  // column of -0.0 into +0.0.
  double s = -0.0;
  if (n <= kSequential) {
    for (double x : v) s += x;
  } else {
    s = par::chunked_reduce(
        n, kSumChunk,
        [&](std::size_t lo, std::size_t hi) {
          // Each chunk starts from -0.0 too, so the sign of a zero sum survives the chunked path.
          double t = -0.0;
          for (std::size_t i = lo; i < hi; ++i) t += v[i];
          return t;
        },
        [](double a, double b) { return a + b; });
  }
  // The first pass adds without testing each value. A NaN sum can also come from +inf plus -inf,
  // so the list is searched for a real NaN before the slower pass; without one the NaN sum stands.
  if (std::isnan(s) && std::any_of(v.begin(), v.end(), [](double x) { return std::isnan(x); }))
    return nan_skipping_sum_count(v);
  return {std::uint64_t(n), s};
}

namespace {

// v without its NaN, in order, block by block on the pool: each block counts
// what it keeps, then copies it to its place. No list of kept positions.
void copy_non_nan(const std::vector<double>& v, std::vector<double>& out) {
  constexpr std::size_t kBlock = std::size_t(1) << 16;
  // Rounds up so that a partial last block counts: 70000 values make 2 blocks of at most 65536.
  const std::size_t n = v.size(), nb = (n + kBlock - 1) / kBlock;
  // Slot b + 1 first holds the number kept by block b. Each block writes its own slot, so the
  // parallel pass needs no lock.
  std::vector<std::size_t> at(nb + 1, 0);
  par::parallel_for(std::size_t(0), nb, [&](std::size_t b) {
    const std::size_t lo = b * kBlock, hi = std::min(n, lo + kBlock);
    std::size_t k = 0;
    for (std::size_t i = lo; i < hi; ++i) k += !std::isnan(v[i]);
    at[b + 1] = k;
  });
  // The running sum turns counts into start positions: counts 3 and 5 give {0, 3, 8}, so block 1
  // writes from 3 and the total is 8.
  for (std::size_t b = 0; b < nb; ++b) at[b + 1] += at[b];
  // Must come before the second pass, which writes through raw pointers into out; the ranges of
  // the blocks do not overlap.
  out.resize(at[nb]);
  par::parallel_for(std::size_t(0), nb, [&](std::size_t b) {
    const std::size_t lo = b * kBlock, hi = std::min(n, lo + kBlock);
    double* o = out.data() + at[b];
    for (std::size_t i = lo; i < hi; ++i)
      if (!std::isnan(v[i])) *o++ = v[i];
  });
}

}  // namespace

std::vector<double> column_non_nan_values(const FrameData& f, std::string_view col) {
  const Values vals = values_of(f, col);
  std::vector<double> out;
  copy_non_nan(*vals.v, out);
  return out;
}

// The reference returned points into the frame or at scratch, so the caller keeps both alive and
// unchanged while using it.
const std::vector<double>& column_non_nan_view(const FrameData& f, std::string_view col,
                                               std::vector<double>& scratch) {
  const Column& c = column_by_name(f, col);
  if (c.kind() == ColKind::Num) {
    const std::vector<double>& v = c.nums();
    const bool any_nan = par::parallel_reduce(
        tbb::blocked_range<std::size_t>(0, v.size(), std::size_t(1) << 16), false,
        [&](const tbb::blocked_range<std::size_t>& r, bool found) {
          // A range stops at its first NaN, or at once when found comes in already true.
          for (std::size_t i = r.begin(); i < r.end() && !found; ++i) found = std::isnan(v[i]);
          return found;
        },
        [](bool a, bool b) { return a || b; });
    if (!any_nan) return v;
    copy_non_nan(v, scratch);
    return scratch;
  }
  scratch = column_non_nan_values(f, col);
  return scratch;
}

// The first switch takes the reductions that do without a NaN-free copy; the others fall out of it
// to the shared copy below.
double reduce_column(const FrameData& f, std::string_view col, Reduce r) {
  switch (r) {
    case Reduce::sum:
    case Reduce::mean: {
      const Values vals = values_of(f, col);
      const SumCount s = column_sum_count(*vals.v);
      if (r == Reduce::sum) return s.sum;
      return korv::mean_of_sum(s.sum, s.count);
    }
    case Reduce::first:
    case Reduce::last: {
      // NaN is kept here: first of {NaN, 2} is NaN, not 2.
      const std::vector<double> v = column_as_f64(column_by_name(f, col));
      if (v.empty()) throw ValueError("empty column");
      return r == Reduce::first ? v.front() : v.back();
    }
    default: break;
  }
  std::vector<double> v = column_non_nan_values(f, col);
  switch (r) {
    case Reduce::min:
    case Reduce::max: {
      // A column without numbers has no extreme: missing, not 0.
      if (v.empty()) return korv::kNoStatistic;
      const MinMaxSum m = column_min_max_sum(v);
      return r == Reduce::min ? m.min : m.max;
    }
    case Reduce::std:
    case Reduce::var: {
      const MinMaxSum m = column_min_max_sum(v);
      // NaN is already gone from v, so the sum and count match; the second pass in sample_std_dev
      // then measures deviations from this mean.
      const double mean = korv::mean_of_sum(m.sum, m.count);
      const double sd = sample_std_dev(v, mean);
      return r == Reduce::std ? sd : sd * sd;
    }
    case Reduce::median: {
      const std::size_t m = v.size();
      if (m == 0) return korv::kNoStatistic;
      const std::size_t k = m / 2;
      const double mid = select_nth_f64(v, k);
      if (m % 2) return mid;
      // Relies on the selection leaving the k smaller values in front of position k. For {4, 1, 3,
      // 2}, k is 2 and mid is 3; the largest of the front part is 2, so the median is 2.5.
      return (mid + *std::max_element(v.begin(), v.begin() + std::ptrdiff_t(k))) * 0.5;
    }
    default: return kNaN;
  }
}

double column_quantile(const FrameData& f, std::string_view col, double q) {
  std::vector<double> v = column_non_nan_values(f, col);
  const std::size_t m = v.size();
  if (m == 0) return korv::kNoStatistic;
  if (m == 1) return v[0];
  // A q outside 0 to 1 gives the minimum or maximum. With {10, 20, 30, 40} and q 0.25, p is 0.75,
  // between positions 0 and 1, and the result is 10 + 10 * 0.75 = 17.5.
  const double p = std::clamp(q, 0.0, 1.0) * double(m - 1);
  // A NaN q stays NaN through the clamp and takes position 0.
  const std::size_t lo = std::isnan(p) ? 0 : std::size_t(std::floor(p)), hi = std::isnan(p) ? 0 : std::size_t(std::ceil(p));
  const double vlo = select_nth_f64(v, lo);
  // A whole position needs no second selection, and an infinite value there is returned without
  // computing inf - inf.
  if (hi == lo) return vlo;
  const double vhi = select_nth_f64(v, hi);
  return vlo + (vhi - vlo) * (p - double(lo));
}

// NaN is skipped rather than removed, so the result is a position in the column itself. The
// comparison is strict, so the first of equal values wins: the largest of {2, NaN, 5, 5} is at 2.
std::uint64_t column_idx_extreme(const FrameData& f, std::string_view col, bool largest) {
  const Values vals = values_of(f, col);
  const std::vector<double>& v = *vals.v;
  // The size stands for "nothing found yet" and is tested before v[best] is read.
  std::size_t best = v.size();
  for (std::size_t i = 0; i < v.size(); ++i) {
    if (std::isnan(v[i])) continue;
    if (best == v.size() || (largest ? v[i] > v[best] : v[i] < v[best])) best = i;
  }
  if (best == v.size()) throw ValueError("no non-NaN values");
  return best;
}

}  // namespace korv::data
