/*
 * Fits and applies an isolation forest. Fitting grows each tree on its own random sample by
 * cutting a random column at a random value, until entries stand alone or the height limit is met.
 * Scoring walks a row down every tree, averages the depths reached and maps short paths towards
 * -1. Fitting then scores its own training rows to place the threshold that prediction compares
 * with, so trees and sample_size must be set before that step.
 */
#include "services/ml/anomaly/isolation_forest.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/sync/parallel.hpp"

namespace korv::ml {
namespace {

struct Grower {
  std::span<const double> x;
  std::uint64_t n_cols;
  std::uint16_t limit;
  SplitMix64& gen;
  std::vector<IsolationNode>& nodes;

  // Appends the subtree for entries and returns the index of its root. A parent is stored before
  // its children, so the tree's root is node 0, where scoring starts. The caller's entries are
  // emptied on a split.
  std::int32_t grow(std::vector<std::uint32_t>& entries, std::uint16_t depth) {
    const std::int32_t id = std::int32_t(nodes.size());
    IsolationNode leaf;
    leaf.n_samples = std::uint32_t(entries.size());
    leaf.depth = depth;
    if (entries.size() < 2 || depth >= limit) {
      nodes.push_back(leaf);
      return id;
    }
    const std::uint64_t f = gen.next() % n_cols;
    double lo = std::numeric_limits<double>::infinity(), hi = -lo;
    for (std::uint32_t e : entries) {
      const double v = x[e * n_cols + f];
      // NaN is kept out of the range. In the split below it fails the comparison and goes right,
      // the same way score_samples sends it.
      if (std::isnan(v)) continue;
      lo = std::min(lo, v);
      hi = std::max(hi, v);
    }
    // A column with one single value cannot be cut, so several entries may share a leaf; scoring
    // makes up for it through n_samples.
    if (lo == hi) {
      nodes.push_back(leaf);
      return id;
    }
    // 52 random bits give u in [0, 1). With lo 2, hi 10 and u 0.25 the threshold is 4.
    const double u = double(gen.next() & ((std::uint64_t{1} << 52) - 1)) * 0x1p-52;
    const double thr = lo + u * (hi - lo);
    std::vector<std::uint32_t> left, right;
    for (std::uint32_t e : entries) (x[e * n_cols + f] < thr ? left : right).push_back(e);
    IsolationNode split = leaf;
    split.threshold = thr;
    split.feature = std::int32_t(f);
    nodes.push_back(split);
    // Frees this level's list before going deeper, so memory does not pile up along the recursion.
    entries.clear();
    entries.shrink_to_fit();
    // Left before right: both draw from the same generator, so swapping them would change the
    // tree.
    const std::int32_t l = grow(left, std::uint16_t(depth + 1));
    const std::int32_t r = grow(right, std::uint16_t(depth + 1));
    // Written through the index, since the recursion may have reallocated nodes.
    nodes[std::size_t(id)].left = l;
    nodes[std::size_t(id)].right = r;
    return id;
  }
};

}  // namespace

double isolation_path_c(double m) noexcept {
  // Below two entries there is nothing left to separate, and the logarithm would have no finite
  // value at m = 1. For 256 entries the result is about 10.24.
  if (m < 2) return 0.0;
  if (m == 2) return 1.0;
  return (std::log(m - 1) + 0.5772156649015329) * 2 - 2 * (m - 1) / m;
}

IsolationTree build_isolation_tree(std::uint64_t t, std::span<const double> x, std::uint64_t n_rows,
                                   std::uint64_t n_cols, std::uint64_t psi, std::uint16_t height_limit,
                                   std::uint64_t seed) {
  IsolationTree tree;
  tree.height_limit = height_limit;
  if (n_rows == 0 || n_cols == 0) return tree;
  // Each tree has a generator of its own, derived from seed and tree number, so the forest does
  // not depend on how threads share the work.
  SplitMix64 gen(seed + t * 0x9E3779B97F4A7C15ULL);
  std::vector<std::uint32_t> entries(psi);
  for (auto& e : entries) e = std::uint32_t(gen.next() % n_rows);
  tree.nodes.reserve(std::size_t(std::min<std::uint64_t>(2 * psi, 1u << 20)));
  Grower g{x, n_cols, height_limit, gen, tree.nodes};
  g.grow(entries, 0);
  return tree;
}

FitStatus IsolationForest::fit(std::span<const double> x, std::uint64_t n_rows, std::uint64_t n_cols) {
  trees.clear();
  sample_size = 0;
  threshold_ = 0;
  // Divides rather than multiplying rows by columns, which could overflow.
  if (n_cols == 0 || n_rows == 0 || x.size() / n_cols < n_rows) return FitStatus::no_rows;
  // At least 2, because scores are divided by isolation_path_c(sample_size), which is 0 below
  // that.
  const std::uint64_t psi = std::max<std::uint64_t>(std::min(n_rows, max_samples), 2);
  sample_size = psi;
  // The depth of a balanced tree: 256 samples give 8, 100 give 7.
  const double lg = std::ceil(std::log2(double(psi)));
  const std::uint16_t limit = std::uint16_t(std::clamp(lg, 0.0, 65535.0));
  trees.resize(n_estimators);
  par::parallel_for(std::uint64_t(0), n_estimators, [&](std::uint64_t t) {
    trees[t] = build_isolation_tree(t, x, n_rows, n_cols, psi, limit, seed);
  });
  auto scores = score_samples(x, n_rows, n_cols);
  // NaN sorts last; a plain < would not be a valid order for std::sort with NaN present.
  std::sort(scores.begin(), scores.end(), [](double a, double b) { return a < b || (!std::isnan(a) && std::isnan(b)); });
  const double kr = std::round(double(n_rows) * contamination);
  // 200 rows at contamination 0.1 give k = 20 and the threshold scores[19]. A NaN or negative
  // product gives 0, and a value too large for the integer is capped before the cast.
  std::uint64_t k = kr > 0 ? (kr >= 1.8446744073709552e19 ? ~std::uint64_t{0} : std::uint64_t(kr)) : 0;
  k = std::min(k, n_rows - 1);
  threshold_ = scores[k > 0 ? k - 1 : 0];
  return FitStatus::ok;
}

std::vector<double> IsolationForest::score_samples(std::span<const double> x, std::uint64_t n_rows,
                                                   std::uint64_t n_cols) const {
  if (n_cols) n_rows = std::min<std::uint64_t>(n_rows, x.size() / n_cols);
  std::vector<double> out(n_rows);
  const double cpsi = isolation_path_c(double(sample_size));
  const double inv_trees = 1.0 / double(trees.size());
  par::parallel_for(std::uint64_t(0), n_rows, [&](std::uint64_t r) {
    double total = 0;
    for (const auto& t : trees) {
      if (t.nodes.empty()) continue;
      std::size_t i = 0;
      while (t.nodes[i].feature >= 0) {
        const auto& nd = t.nodes[i];
        // A model column that the matrix lacks reads as NaN and so goes right.
        const double v = std::uint64_t(nd.feature) < n_cols ? x[r * n_cols + std::uint64_t(nd.feature)] : std::nan("");
        i = std::size_t(nd.threshold > v ? nd.left : nd.right);
      }
      total += double(t.nodes[i].depth) + isolation_path_c(double(t.nodes[i].n_samples));
    }
    const double h = trees.empty() ? std::nan("") : total * inv_trees;
    // A mean path equal to the expected one scores -0.5; shorter paths come closer to -1.
    out[r] = -std::exp2(-h / cpsi);
  });
  return out;
}

std::vector<std::int32_t> IsolationForest::predict(std::span<const double> x, std::uint64_t n_rows,
                                                   std::uint64_t n_cols) const {
  const auto s = score_samples(x, n_rows, n_cols);
  std::vector<std::int32_t> out(s.size());
  // Strictly below the threshold is -1, so a row that equals it counts as 1.
  for (std::size_t i = 0; i < s.size(); ++i) out[i] = threshold_ > s[i] ? -1 : 1;
  return out;
}

}  // namespace korv::ml
