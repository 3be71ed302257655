/*
 * Grows single forest trees and combines their outputs. Each tree draws a bootstrap sample from a
 * generator seeded by its own index, copies the sampled rows out of the shared binned matrix, and
 * fits on that copy. Since the shared input is only read, builds do not depend on one another.
 * Regression outputs are summed per row and scaled, while class outputs are put to a vote.
 */
#include "services/ml/tree/random_forest.hpp"

#include "platform/sync/parallel.hpp"
#include "services/ml/linalg/linalg.hpp"

namespace korv::ml {

std::vector<std::uint32_t> forest_bootstrap_sample(std::uint64_t i, std::uint64_t n_rows) {
  Xorshift64 gen(forest_tree_seed(i));
  std::vector<std::uint32_t> s(n_rows);
  // With n_rows = 0 the loop body is skipped, so the modulo never divides by zero.
  for (std::uint64_t k = 0; k < n_rows; ++k) s[k] = std::uint32_t(gen.next() % n_rows);
  return s;
}

// Row k of the result is row sample[k] of b, repeats included. Thresholds and bin counts are
// copied unchanged, so the codes keep their meaning and splits still refer to the original feature
// values.
BinnedFeatures gather_binned(const BinnedFeatures& b, std::span<const std::uint32_t> sample) {
  BinnedFeatures out;
  out.thresholds = b.thresholds;
  out.n_bins = b.n_bins;
  out.n_features = b.n_features;
  out.n_rows = sample.size();
  out.codes.resize(out.n_rows * b.n_features);
  for (std::uint64_t f = 0; f < b.n_features; ++f) {
    // Source and destination columns have different strides when the sample size differs from
    // b.n_rows.
    const std::uint8_t* src = b.codes.data() + f * b.n_rows;
    std::uint8_t* dst = out.codes.data() + f * out.n_rows;
    for (std::size_t k = 0; k < sample.size(); ++k) dst[k] = src[sample[k]];
  }
  return out;
}

namespace {
template <class Tree, class T>
Tree build_forest_tree(std::uint64_t i, std::span<const T> y, const BinnedFeatures& b, const ForestTreeSettings& s) {
  Tree t;
  t.max_depth = s.max_depth;
  t.min_samples_split = s.min_samples_split;
  t.min_samples_leaf = s.min_samples_leaf;
  t.max_features = s.max_features;
  // Too few targets or no rows gives back a tree with its settings but no nodes.
  if (y.size() < b.n_rows || b.n_rows == 0) return t;
  const auto sample = forest_bootstrap_sample(i, b.n_rows);
  std::vector<T> ys(sample.size());
  // Targets are gathered in the same order as the binned rows, so ys[k] belongs to gathered row k.
  for (std::size_t k = 0; k < sample.size(); ++k) ys[k] = y[sample[k]];
  t.fit(ys, gather_binned(b, sample));
  return t;
}
}  // namespace

DecisionTreeRegressor build_forest_regression_tree(std::uint64_t i, std::span<const double> y, const BinnedFeatures& b,
                                                   const ForestTreeSettings& s) {
  return build_forest_tree<DecisionTreeRegressor>(i, y, b, s);
}

DecisionTreeClassifier build_forest_class_tree(std::uint64_t i, std::span<const std::int32_t> y, const BinnedFeatures& b,
                                               const ForestTreeSettings& s) {
  return build_forest_tree<DecisionTreeClassifier>(i, y, b, s);
}

std::vector<double> forest_mean_prediction_par(const std::vector<std::vector<double>>& per_tree, double factor) {
  const std::size_t rows = per_tree.empty() ? 0 : per_tree[0].size();
  std::vector<double> out(rows);
  auto one = [&](std::size_t r) {
    double s = 0;
    // The first tree sets the row count; a shorter tree adds 0 for its absent rows, and factor is
    // not adjusted for that.
    for (const auto& t : per_tree) s += r < t.size() ? t[r] : 0.0;
    out[r] = s * factor;
  };
  if (rows < 256)
    for (std::size_t r = 0; r < rows; ++r) one(r);
  else
    par::parallel_for(std::size_t(0), rows, one);
  return out;
}

std::int32_t forest_class_vote(const std::vector<std::vector<std::int32_t>>& per_tree,
                               std::span<const std::int32_t> classes, std::uint64_t row) {
  if (classes.empty()) return 0;
  // 64 counters on the stack cover most forests; more classes vote on the heap.
  std::uint32_t small[64] = {};
  std::vector<std::uint32_t> big;
  std::uint32_t* votes = small;
  if (classes.size() > 64) {
    big.assign(classes.size(), 0u);
    votes = big.data();
  }
  for (const auto& t : per_tree) {
    if (row >= t.size()) continue;
    const std::int64_t c = class_index(classes, t[row]);
    if (c >= 0) votes[c] += 1;
  }
  std::size_t win = 0;
  // The strict comparison keeps the earlier class on a tie: votes 2, 3, 3 pick index 1. If no vote
  // was cast, the result is classes[0].
  for (std::size_t c = 1; c < classes.size(); ++c)
    if (votes[c] > votes[win]) win = c;
  return classes[win];
}

}  // namespace korv::ml
