#include "services/data/dframe/aggregate/stats.hpp"

#include <cmath>
#include <limits>

#include "platform/sync/chunked_reduce.hpp"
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

// Past one chunk the values are reduced chunk by chunk, whether or not the
// pool takes the chunks, so the sums are the same bits at every size of the
// pool; up to one chunk, one pass in order.
MinMaxSum column_min_max_sum(const std::vector<double>& v) {
  const std::size_t n = v.size();
  if (n == 0) return {0.0, 0.0, 0.0, 0};
  const Triple t = par::chunked_reduce(
      n, chunk_len(),
      [&](std::size_t lo, std::size_t hi) {
        Triple c;
        for (std::size_t i = lo; i < hi; ++i) fold(c, v[i]);
        return c;
      },
      merge, parallel_for_size(n));
  return {t.min, t.max, t.sum, n};
}

double sample_std_dev(const std::vector<double>& v, double mean) {
  const std::size_t n = v.size();
  if (!defined_on(n, 2)) return kNoStatistic;
  // The deviations' own sum corrects the rounding of the mean, so a spread
  // far from zero (values near 1e12) keeps its digits.
  const Deviations d = par::chunked_reduce(
      n, chunk_len(),
      [&](std::size_t lo, std::size_t hi) {
        Deviations c;
        for (std::size_t i = lo; i < hi; ++i) c.add(v[i], mean);
        return c;
      },
      [](Deviations a, const Deviations& b) {
        a.merge(b);
        return a;
      },
      parallel_for_size(n));
  return std_dev_of(d, n, 1);
}

}  // namespace korv::data
