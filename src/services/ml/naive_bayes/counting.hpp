#pragma once
// Per-class tallies of the multinomial and Bernoulli models: one pass over
// the rows, chunked on the pool from 8192 rows and merged in chunk order.
#include <span>
#include <vector>

#include "services/ml/common.hpp"
#include "services/ml/linalg/chunks.hpp"

namespace korv::ml::nb_detail {

struct Counts {
  std::vector<double> class_count, feature_count;
};

// Per-class row counts and feature tallies; chunked from 8192 rows and merged
// in chunk order. add(fc_row, x_row) tallies one row.
template <class Add>
Counts count_rows(MatrixView x, std::span<const std::uint32_t> pos, std::size_t k, Add&& add) {
  const std::uint64_t p = x.cols;
  Counts total{std::vector<double>(k, 0.0), std::vector<double>(k * p, 0.0)};
  auto run = [&](Counts& c, std::uint64_t b, std::uint64_t e) {
    for (std::uint64_t i = b; i < e; ++i) {
      c.class_count[pos[i]] += 1;
      add(c.feature_count.data() + pos[i] * p, x.row(i), p);
    }
  };
  if (x.rows < 8192) {
    run(total, 0, x.rows);
    return total;
  }
  std::vector<Counts> parts(std::size_t((x.rows + 4095) / 4096));
  for_each_chunk(x.rows, 4096, [&](std::uint64_t t, std::uint64_t b, std::uint64_t e) {
    parts[t] = Counts{std::vector<double>(k, 0.0), std::vector<double>(k * p, 0.0)};
    run(parts[t], b, e);
  });
  for (const auto& part : parts) {
    for (std::size_t c = 0; c < k; ++c) total.class_count[c] += part.class_count[c];
    for (std::size_t i = 0; i < k * p; ++i) total.feature_count[i] += part.feature_count[i];
  }
  return total;
}


}  // namespace korv::ml::nb_detail
