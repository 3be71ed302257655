/*
 * Maps labels to dense class positions and runs a per-row predictor over many rows, inline below
 * the caller's threshold and on the pool from it.
 */
#include <algorithm>

#include "platform/sync/parallel.hpp"
#include "services/ml/linalg/linalg.hpp"
#include "services/ml/naive_bayes/naive_bayes.hpp"

namespace korv::ml::nb_detail {

std::vector<std::uint32_t> label_positions(std::span<const std::int32_t> labels, std::uint64_t n,
                                           std::vector<std::int32_t>& classes) {
  classes = unique_class_labels(labels);
  std::vector<std::uint32_t> pos(n);
  // Labels past n still shape classes, so a class may appear nowhere in pos.
  for (std::uint64_t i = 0; i < n; ++i) pos[i] = std::uint32_t(class_index(classes, labels[i]));
  return pos;
}

std::vector<std::int32_t> predict_rows(std::uint64_t m, std::uint64_t threshold,
                                       const std::function<std::int32_t(std::uint64_t)>& one) {
  std::vector<std::int32_t> out(m);
  if (m < threshold) {
    for (std::uint64_t r = 0; r < m; ++r) out[r] = one(r);
  } else {
    // Each call writes only its own slot, so rows may finish in any order.
    par::parallel_for(std::uint64_t(0), m, [&](std::uint64_t r) { out[r] = one(r); });
  }
  return out;
}

}  // namespace korv::ml::nb_detail
