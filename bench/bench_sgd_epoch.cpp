// Times the SGD regressor's full-batch fit (100,000 rows and up) and prints a
// hash of what it learned, so a faster pass over the rows can be checked for
// the same bits. The "each" figure is per iteration of the descent.
//   bench_sgd_epoch [rows] [cols] [loss 0-2] [reps] [threads] [tol]
// tol only matters below 100,000 rows, where the fit steps per sample.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <vector>

#include <tbb/global_control.h>

#include "services/ml/linear/sgd.hpp"

using namespace korv::ml;

int main(int argc, char** argv) {
  const std::uint64_t rows = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 100000;
  const std::uint64_t cols = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 20;
  const int loss = argc > 3 ? std::atoi(argv[3]) : 0;
  const int reps = argc > 4 ? std::atoi(argv[4]) : 5;
  const int threads = argc > 5 ? std::atoi(argv[5]) : 0;
  std::optional<tbb::global_control> limit;
  if (threads > 0) limit.emplace(tbb::global_control::max_allowed_parallelism, std::size_t(threads));
  std::vector<double> x(rows * cols), y(rows);
  std::uint64_t s = 0x9E3779B97F4A7C15ULL;
  auto next = [&] {
    s ^= s << 13, s ^= s >> 7, s ^= s << 17;
    return double(s >> 11) / double(1ULL << 53) * 2 - 1;
  };
  for (std::uint64_t r = 0; r < rows; ++r) {
    double t = 0.5;
    for (std::uint64_t j = 0; j < cols; ++j) t += (x[r * cols + j] = next()) * double(j % 5 + 1) * 0.3;
    y[r] = t + 0.1 * next();
  }
  double best = 1e30;
  SGDRegressor m;
  for (int k = 0; k < reps; ++k) {
    m = SGDRegressor{};
    m.loss = SGDRegLoss(loss);
    if (argc > 6) m.tol = std::strtod(argv[6], nullptr);
    const auto t0 = std::chrono::steady_clock::now();
    m.fit(MatrixView{x.data(), rows, cols}, y);
    best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
  }
  std::uint64_t h = 1469598103934665603ULL;
  auto mix = [&](double v) {
    std::uint64_t b;
    std::memcpy(&b, &v, 8);
    h = (h ^ b) * 1099511628211ULL;
  };
  for (double c : m.coef) mix(c);
  mix(m.intercept);
  std::printf("rows %llu cols %llu loss %d: best %.2f ms, %llu epochs (%.1f us each), hash %016llx\n",
              (unsigned long long)rows, (unsigned long long)cols, loss, best * 1e3, (unsigned long long)m.n_iter,
              best * 1e6 / double(m.n_iter ? m.n_iter : 1), (unsigned long long)h);
}
