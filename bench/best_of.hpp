#pragma once
// Best-of timing shared by the one-thread number benches.
#include <chrono>
#include <cstddef>

namespace bench {

// Nanoseconds per item of the fastest of `runs` runs of f over n items.
template <class F>
double best_ns(int runs, std::size_t n, F&& f) {
  double best = 1e300;
  for (int r = 0; r < runs; ++r) {
    const auto t0 = std::chrono::steady_clock::now();
    f();
    const double ns = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - t0).count() / double(n);
    if (ns < best) best = ns;
  }
  return best;
}

}  // namespace bench
