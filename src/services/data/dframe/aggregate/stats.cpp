#include "services/data/dframe/aggregate/stats.hpp"

#include <tbb/blocked_range.h>

#include <cmath>
#include <limits>

#include "platform/sync/parallel.hpp"
#include "services/common/moments.hpp"
#include "services/common/parallel_tuning.hpp"

namespace korv::data {

namespace {

struct Triple {
  double min = std::numeric_limits<double>::infinity();
  double max = -std::numeric_limits<double>::infinity();
  double sum = 0.0;
};

inline void fold(Triple& t, double x) noexcept {
  t.sum += x;
  if (std::isnan(t.min) || x < t.min) t.min = x;
  if (std::isnan(t.max) || x > t.max) t.max = x;
}

inline Triple merge(const Triple& l, const Triple& r) noexcept {
  Triple m;
  m.min = (std::isnan(l.min) || r.min < l.min) ? r.min : l.min;
  m.max = (std::isnan(l.max) || r.max > l.max) ? r.max : l.max;
  m.sum = l.sum + r.sum;
  return m;
}

bool parallel_for_size(std::size_t n) {
  const ParallelTuning& t = parallel_tuning();
  return t.workers > 1 && std::uint64_t(n) >= t.parallel_threshold;
}

std::size_t chunk_len() { return std::size_t(std::max<std::uint64_t>(64, parallel_tuning().chunk_base)); }

}  // namespace

MinMaxSum column_min_max_sum(const std::vector<double>& v) {
  const std::size_t n = v.size();
  if (n == 0) return {0.0, 0.0, 0.0, 0};
  Triple t;
  if (!parallel_for_size(n)) {
    for (const double x : v) fold(t, x);
  } else {
    // A fault in a task reaches the caller as it is.
    t = par::parallel_reduce(
        tbb::blocked_range<std::size_t>(0, n, chunk_len()), Triple{},
        [&](const tbb::blocked_range<std::size_t>& r, Triple acc) {
          Triple c;
          for (std::size_t i = r.begin(); i < r.end(); ++i) fold(c, v[i]);
          return merge(acc, c);
        },
        merge, tbb::simple_partitioner());
  }
  return {t.min, t.max, t.sum, n};
}

double sample_std_dev(const std::vector<double>& v, double mean) {
  const std::size_t n = v.size();
  if (n < 2) return 0.0;
  // The deviations' own sum corrects the rounding of the mean, so a spread
  // far from zero (values near 1e12) keeps its digits.
  Deviations d;
  if (!parallel_for_size(n)) {
    for (const double x : v) d.add(x, mean);
  } else {
    d = par::parallel_reduce(
        tbb::blocked_range<std::size_t>(0, n, chunk_len()), Deviations{},
        [&](const tbb::blocked_range<std::size_t>& r, Deviations acc) {
          Deviations c;
          for (std::size_t i = r.begin(); i < r.end(); ++i) c.add(v[i], mean);
          acc.merge(c);
          return acc;
        },
        [](Deviations a, const Deviations& b) {
          a.merge(b);
          return a;
        },
        tbb::simple_partitioner());
  }
  return std::sqrt(d.centred(double(n)) / double(n - 1));
}

}  // namespace korv::data
