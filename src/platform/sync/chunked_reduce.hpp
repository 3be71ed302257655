#pragma once
// Loops over fixed-size chunks, and reductions over them whose floating-point
// result never depends on the pool.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <utility>
#include <vector>

#include <tbb/blocked_range.h>
#include <tbb/partitioner.h>

#include "platform/sync/parallel.hpp"

namespace korv::par {

// f(k, lo, hi) for chunk k covering [k*chunk, min(n, (k+1)*chunk)), on the
// pool. The cut never depends on the worker count; callers store per-chunk
// results by k and combine them in order. With a tbb::affinity_partitioner
// kept across calls, a loop run again over the same data gives each chunk
// back to the worker that ran it last.
template <class F, class P = tbb::simple_partitioner>
void for_each_chunk(std::uint64_t n, std::uint64_t chunk, F&& f, P&& partitioner = P{}) {
  if (n == 0 || chunk == 0) return;
  const std::uint64_t count = (n + chunk - 1) / chunk;
  parallel_for(
      tbb::blocked_range<std::uint64_t>(0, count, 1),
      [&](const tbb::blocked_range<std::uint64_t>& r) {
        for (std::uint64_t k = r.begin(); k < r.end(); ++k) f(k, k * chunk, std::min(n, (k + 1) * chunk));
      },
      std::forward<P>(partitioner));
}

// chunked_reduce(n, chunk, part, join[, spread]): part(lo, hi) over the
// consecutive chunks of [0, n), each `chunk` long (the last one shorter), the
// partials kept by chunk index and folded in chunk order, join(acc, next).
// The grouping of the arithmetic follows n and chunk alone, never the pool's
// split or its worker count, so a floating-point sum gives the same bits on
// every call. One chunk is part(0, n) itself. With spread false the chunks
// run on the calling thread and give the same result.
template <class Part, class Join>
auto chunked_reduce(std::size_t n, std::size_t chunk, const Part& part, const Join& join, bool spread = true) {
  using T = std::decay_t<std::invoke_result_t<const Part&, std::size_t, std::size_t>>;
  if (chunk == 0) chunk = 1;
  if (n <= chunk) return T(part(std::size_t(0), n));
  const std::size_t nc = (n - 1) / chunk + 1;
  std::vector<T> parts(nc);
  const auto one = [&](std::uint64_t k, std::uint64_t lo, std::uint64_t hi) {
    parts[std::size_t(k)] = part(std::size_t(lo), std::size_t(hi));
  };
  if (spread) {
    for_each_chunk(n, chunk, one);
  } else {
    for (std::size_t k = 0; k < nc; ++k) one(k, k * chunk, std::min(n, (k + 1) * chunk));
  }
  T acc = std::move(parts[0]);
  for (std::size_t k = 1; k < nc; ++k) acc = join(std::move(acc), parts[k]);
  return acc;
}

}  // namespace korv::par
