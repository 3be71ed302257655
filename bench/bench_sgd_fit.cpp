// Fits the SGD regressor on rows read from a file, for bench_sgd_batch.py,
// which gives the same rows to the peer: the losses other than the squared
// error are not reachable through the operations.
//   bench_sgd_fit <file> <loss 0-2> [reps] [epsilon]
// The file: rows and cols as two little-endian u64, then rows*cols doubles of
// the matrix (row-major) and rows doubles of targets. Prints the best fit
// time in seconds, the epochs run, the intercept and the coefficients.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "services/ml/linear/sgd.hpp"

using namespace korv::ml;

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: bench_sgd_fit <file> <loss 0-2> [reps] [epsilon]\n");
    return 2;
  }
  std::FILE* f = std::fopen(argv[1], "rb");
  if (!f) {
    std::perror(argv[1]);
    return 1;
  }
  std::uint64_t shape[2];
  if (std::fread(shape, 8, 2, f) != 2) return 1;
  std::vector<double> x(shape[0] * shape[1]), y(shape[0]);
  if (std::fread(x.data(), 8, x.size(), f) != x.size() || std::fread(y.data(), 8, y.size(), f) != y.size()) return 1;
  std::fclose(f);
  const int reps = argc > 3 ? std::atoi(argv[3]) : 3;
  double best = 1e300;
  SGDRegressor m;
  for (int k = 0; k < reps; ++k) {
    m = SGDRegressor{};
    m.loss = SGDRegLoss(std::atoi(argv[2]));
    if (argc > 4) m.epsilon = std::strtod(argv[4], nullptr);
    const auto t0 = std::chrono::steady_clock::now();
    m.fit(MatrixView{x.data(), shape[0], shape[1]}, y);
    best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
  }
  std::printf("%.6f %llu %.17g", best, (unsigned long long)m.n_iter, m.intercept);
  for (double c : m.coef) std::printf(" %.17g", c);
  std::printf("\n");
}
