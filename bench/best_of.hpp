#pragma once
// Best-of timing shared by the one-thread number benches.
#include <chrono>
#include <cstddef>
#include <cstdlib>
#include <cstring>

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

// The item count and the runs, from "--n N" and "--runs R" when given.
inline void read_size_args(int argc, char** argv, std::size_t& n, int& runs) {
  for (int i = 1; i + 1 < argc; i += 2) {
    if (!std::strcmp(argv[i], "--n")) n = std::strtoull(argv[i + 1], nullptr, 10);
    if (!std::strcmp(argv[i], "--runs")) runs = std::atoi(argv[i + 1]);
  }
}

}  // namespace bench
