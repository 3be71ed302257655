/*
 * Fits one class's regression tree for a boosting round. Residuals and curvatures come from the
 * current probabilities, the tree's shape is learned from the residuals on binned features, and
 * the raw rows are then routed through it to replace each reached leaf's value with a Newton step.
 */
#include "services/ml/tree/gradient_boosting.hpp"

#include <algorithm>

namespace korv::ml {

BoostingClassTree fit_boosting_class_tree(std::uint64_t k, const BoostingClassState& s) {
  BoostingClassTree out;
  const std::uint64_t n = s.binned ? s.binned->n_rows : 0;
  const std::uint64_t nc = s.classes.size();
  if (n == 0 || k >= nc || s.labels.size() < n || s.probabilities.size() < n * nc || s.x.rows < n) return out;
  std::vector<double> r(n), h(n);
  for (std::uint64_t i = 0; i < n; ++i) {
    const double p = s.probabilities[i * nc + k];
    r[i] = (s.labels[i] == s.classes[k] ? 1.0 : 0.0) - p;
    // The floor keeps a saturated probability from adding nothing to the denominator: p = 1 gives
    // 1e-7, not 0.
    h[i] = std::max(p * (1 - p), 1e-7);
  }
  DecisionTreeRegressor& t = out.tree;
  t.max_depth = s.max_depth;
  t.min_samples_split = s.min_samples_split;
  t.min_samples_leaf = s.min_samples_leaf;
  t.fit(r, *s.binned);
  std::vector<double> sr(t.nodes.size(), 0.0), sh(t.nodes.size(), 0.0);
  const std::span<const double> raw(s.x.data, s.x.rows * s.x.cols);
  for (std::uint64_t i = 0; i < n; ++i) {
    std::uint64_t node = 0;
    const double* row = s.x.row(i);
    // A NaN feature fails the >= test and goes right, matching its last-bin code during fitting.
    while (t.nodes[node].kind == RegressionNode::Kind::split)
      node = t.nodes[node].threshold >= row[t.nodes[node].feature] ? t.nodes[node].left : t.nodes[node].right;
    sr[node] += r[i];
    sh[node] += h[i];
  }
  // A positive row at p = 0.2 and a negative one at p = 0.3 give 0.5 / 0.37, about 1.35. A leaf
  // that no row reaches keeps its fitted value.
  for (std::size_t j = 0; j < t.nodes.size(); ++j)
    if (t.nodes[j].kind == RegressionNode::Kind::leaf && sh[j] > 1e-10) t.nodes[j].value = sr[j] / sh[j];
  // Runs after the leaf rewrite so that the Newton values are returned; no learning rate is
  // applied here.
  out.predictions = t.predict(raw, n, s.x.cols);
  return out;
}

double GradientBoostingRegressor::predict_row(std::span<const DecisionTreeRegressor> trees, double initial,
                                              double learning_rate, std::span<const double> x, std::uint64_t nf,
                                              std::uint64_t row) noexcept {
  double v = initial;
  for (const auto& t : trees) v = v + t.predict_row(x, nf, row) * learning_rate;
  return v;
}

}  // namespace korv::ml
