#pragma once
// Fixed-size chunks on the pool: chunk k covers [k*chunk, min(n, (k+1)*chunk)).
// The cut never depends on the worker count; callers store per-chunk results
// by k and combine them in order.
#include <algorithm>
#include <cstdint>
#include <utility>

#include <tbb/blocked_range.h>
#include <tbb/partitioner.h>

#include "platform/sync/parallel.hpp"

namespace korv::ml {

// With a tbb::affinity_partitioner kept across calls, a loop run again over
// the same data gives each chunk back to the worker that ran it last.
template <class F, class P = tbb::simple_partitioner>
void for_each_chunk(std::uint64_t n, std::uint64_t chunk, F&& f, P&& partitioner = P{}) {
  if (n == 0 || chunk == 0) return;
  const std::uint64_t count = (n + chunk - 1) / chunk;
  par::parallel_for(
      tbb::blocked_range<std::uint64_t>(0, count, 1),
      [&](const tbb::blocked_range<std::uint64_t>& r) {
        for (std::uint64_t k = r.begin(); k < r.end(); ++k) f(k, k * chunk, std::min(n, (k + 1) * chunk));
      },
      std::forward<P>(partitioner));
}

}  // namespace korv::ml
