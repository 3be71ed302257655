#include "services/data/dframe/groupby.hpp"

#include <tbb/blocked_range.h>
#include <tbb/task_arena.h>

#include <cmath>
#include <limits>

#include "platform/sync/parallel.hpp"

namespace korv::data {

GroupStats new_group_stats(std::size_t g) {
  GroupStats s;
  s.sum.assign(g, 0.0);
  s.min.assign(g, std::numeric_limits<double>::infinity());
  s.max.assign(g, -std::numeric_limits<double>::infinity());
  s.count.assign(g, 0);
  return s;
}

void merge_group_stats(GroupStats& l, const GroupStats& r) {
  for (std::size_t k = 0; k < l.sum.size(); ++k) {
    l.sum[k] += r.sum[k];
    if (r.min[k] < l.min[k]) l.min[k] = r.min[k];
    if (r.max[k] > l.max[k]) l.max[k] = r.max[k];
    l.count[k] += r.count[k];
  }
}

GroupStats group_stats(const std::vector<double>& values, const std::vector<std::uint32_t>& group, std::size_t g,
                       std::size_t c) {
  const std::size_t n = std::min(values.size(), group.size());
  const std::size_t chunk = std::max<std::size_t>(c, 1);
  const std::size_t nchunks = (n + chunk - 1) / chunk;
  if (nchunks == 0) return new_group_stats(g);
  struct Acc {
    bool set = false;
    GroupStats s;
  };
  const auto take = [&](std::size_t k, GroupStats& s) {
    const std::size_t lo = k * chunk, hi = std::min(n, lo + chunk);
    for (std::size_t i = lo; i < hi; ++i) {
      const double x = values[i];
      if (std::isnan(x)) continue;
      const std::uint32_t q = group[i];
      if (q >= g) continue;  // outside the grouping: never written out of range
      s.sum[q] += x;
      if (x < s.min[q]) s.min[q] = x;
      if (x > s.max[q]) s.max[q] = x;
      ++s.count[q];
    }
  };
  Acc all = par::parallel_reduce(
      tbb::blocked_range<std::size_t>(0, nchunks, 1), Acc{},
      [&](const tbb::blocked_range<std::size_t>& r, Acc acc) {
        if (!acc.set) {
          acc.s = new_group_stats(g);
          acc.set = true;
        }
        for (std::size_t k = r.begin(); k < r.end(); ++k) {
          GroupStats part = new_group_stats(g);
          take(k, part);
          merge_group_stats(acc.s, part);
        }
        return acc;
      },
      [](Acc a, const Acc& b) {
        if (!a.set) return b;
        if (b.set) merge_group_stats(a.s, b.s);
        return a;
      });
  return all.set ? std::move(all.s) : new_group_stats(g);
}

std::size_t group_chunk_len(std::size_t n) {
  const std::size_t t = std::max(1, tbb::this_task_arena::max_concurrency());
  return std::min(std::max<std::size_t>(n, 1), std::max<std::size_t>(4096, n / t));
}

}  // namespace korv::data
