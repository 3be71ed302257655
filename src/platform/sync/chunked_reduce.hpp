#pragma once
// Reductions whose floating-point result never depends on the pool.
#include <cstddef>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/sync/parallel.hpp"

namespace korv::par {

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
  const auto one = [&](std::size_t k) { parts[k] = part(k * chunk, k + 1 == nc ? n : (k + 1) * chunk); };
  if (spread) {
    parallel_for(
        tbb::blocked_range<std::size_t>(0, nc, 1),
        [&](const tbb::blocked_range<std::size_t>& r) {
          for (std::size_t k = r.begin(); k != r.end(); ++k) one(k);
        },
        tbb::simple_partitioner());
  } else {
    for (std::size_t k = 0; k < nc; ++k) one(k);
  }
  T acc = std::move(parts[0]);
  for (std::size_t k = 1; k < nc; ++k) acc = join(std::move(acc), parts[k]);
  return acc;
}

}  // namespace korv::par
