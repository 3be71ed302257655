/*
 * Shuffles the row numbers once and cuts that order into consecutive test blocks, so each row is
 * tested in exactly one fold and trains the others.
 */
#include "services/ml/model_selection/split.hpp"

#include <utility>

#include "services/ml/common.hpp"

namespace korv::ml {

std::vector<Fold> kfold_split_indices(std::uint64_t n, std::uint64_t k, std::uint64_t seed) {
  if (k == 0) return {};
  std::vector<std::uint64_t> order(n);
  for (std::uint64_t i = 0; i < n; ++i) order[i] = i;
  SplitMix64 gen(seed);
  for (std::uint64_t j = n; j-- > 1;) std::swap(order[j], order[gen.next() % (j + 1)]);
  const std::uint64_t size = n / k;
  std::vector<Fold> folds(k);
  for (std::uint64_t f = 0; f < k; ++f) {
    // For n = 10 and k = 3 the test blocks hold 3, 3 and 4 rows. With k > n the size is 0 and the
    // last fold tests every row.
    const std::uint64_t start = f * size, end = f + 1 == k ? n : (f + 1) * size;
    Fold& fold = folds[f];
    fold.test.assign(order.begin() + std::ptrdiff_t(start), order.begin() + std::ptrdiff_t(end));
    fold.train.reserve(n - (end - start));
    fold.train.insert(fold.train.end(), order.begin(), order.begin() + std::ptrdiff_t(start));
    fold.train.insert(fold.train.end(), order.begin() + std::ptrdiff_t(end), order.end());
  }
  return folds;
}

}  // namespace korv::ml
