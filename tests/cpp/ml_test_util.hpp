#pragma once
// Helpers of the machine-learning core tests: seeded inputs and runs of the
// same computation on pools of different sizes.
#include <tbb/task_arena.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "services/ml/common.hpp"

namespace korv::ml::testing {

inline Matrix random_matrix(std::uint64_t rows, std::uint64_t cols, std::uint32_t seed, double lo = -1, double hi = 1) {
  std::mt19937_64 g(seed);
  std::uniform_real_distribution<double> d(lo, hi);
  Matrix m(rows, cols);
  for (double& v : m.data) v = d(g);
  return m;
}

inline bool same_bits(const std::vector<double>& a, const std::vector<double>& b) {
  return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0);
}

// f() evaluated inside arenas of 1, 4 and all workers.
template <class F>
auto on_worker_counts(F&& f) {
  std::vector<decltype(f())> out;
  for (int n : {1, 4, tbb::task_arena::automatic}) {
    tbb::task_arena arena(n);
    arena.execute([&] { out.push_back(f()); });
  }
  return out;
}

}  // namespace korv::ml::testing
