/*
 * Feeds the tests with matrices drawn from a seed or read from stored reference text, and offers
 * exact and relative comparisons for their results.
 */
#pragma once
// Helpers of the machine-learning core tests: seeded inputs and runs of the
// same computation on pools of different sizes.
#include <tbb/task_arena.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <random>
#include <vector>

#include "services/ml/common.hpp"

namespace korv::ml::testing {

// One seed repeats the same matrix under one standard library; the distribution's mapping may
// differ between libraries. Values lie in [lo, hi).
inline Matrix random_matrix(std::uint64_t rows, std::uint64_t cols, std::uint32_t seed, double lo = -1, double hi = 1) {
  std::mt19937_64 g(seed);
  std::uniform_real_distribution<double> d(lo, hi);
  Matrix m(rows, cols);
  for (double& v : m.data) v = d(g);
  return m;
}

// Stricter than ==: 0.0 and -0.0 differ, while NaNs with the same bits match. The empty check
// keeps null pointers away from memcmp.
inline bool same_bits(const std::vector<double>& a, const std::vector<double>& b) {
  return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0);
}

// f() evaluated inside arenas of 1, 4 and all workers.
template <class F>
auto on_worker_counts(F&& f) {
  std::vector<decltype(f())> out;
  for (int n : {1, 4, tbb::task_arena::automatic}) {
    tbb::task_arena arena(n);
    // execute returns only after f has finished, so the results stand in the order 1, 4,
    // automatic.
    arena.execute([&] { out.push_back(f()); });
  }
  return out;
}

// Blocks written by tests/cpp/ml_reference/make_reference.py: "name rows cols"
// and then rows*cols numbers.
class Reference {
 public:
  explicit Reference(const std::string& family) {
    std::ifstream in(std::string(KORV_SOURCE_DIR) + "/tests/cpp/ml_reference/" + family + ".txt");
    if (!in) throw std::runtime_error("missing reference file " + family);
    std::string line;
    while (std::getline(in, line)) {
      // Reading numbers with >> leaves the last newline behind, so the next getline yields an
      // empty line that must be skipped.
      if (line.empty() || line[0] == '#') continue;
      std::istringstream head(line);
      std::string name;
      std::uint64_t r = 0, c = 0;
      head >> name >> r >> c;
      Matrix m(r, c);
      for (double& v : m.data) in >> v;
      blocks_[name] = std::move(m);
    }
  }
  // Throws on an unknown name instead of inserting an empty block. The reference returned lives as
  // long as this object.
  const Matrix& operator[](const std::string& name) const {
    auto it = blocks_.find(name);
    if (it == blocks_.end()) throw std::runtime_error("missing reference block " + name);
    return it->second;
  }
  const std::vector<double>& vec(const std::string& name) const { return (*this)[name].data; }
  // Labels are stored as doubles and truncated toward zero, so they must fit in 32 bits.
  std::vector<std::int32_t> labels(const std::string& name) const {
    const auto& v = vec(name);
    return std::vector<std::int32_t>(v.begin(), v.end());
  }

 private:
  std::map<std::string, Matrix> blocks_;
};

inline double rel_diff(double a, double b) {
  // The tiny floor keeps two zeros from dividing 0 by 0; they give 0.
  const double s = std::max({std::fabs(a), std::fabs(b), 1e-300});
  return std::fabs(a - b) / s;
}

}  // namespace korv::ml::testing
