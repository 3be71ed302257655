// AdaBoost and gradient-boosting operations.
#include <cmath>
#include <limits>

#include "platform/sync/parallel.hpp"
#include "services/registry/call_registry.hpp"
#include "services/ml/requests/supervised.hpp"
#include "services/ml/linalg/linalg.hpp"
#include "services/ml/tree/adaboost.hpp"
#include "services/ml/tree/gradient_boosting.hpp"

namespace korv::ml {
namespace {

// Predictions that overflowed (a rate near the largest double scaling each
// stage, targets near it) are no answer: written null they read as one.
constexpr std::string_view kOvershot = "its predictions overflowed; lower learning_rate, or scale the targets";

// Refusals leave by two routes: the helpers that take out write the error reply and the operation
// just returns, while opt_f64, opt_count and the label reader throw RequestError. Settings are
// read before the labels, so a bad setting is reported first.
void ml_adaboost_regressor(std::string_view json, std::string& out) {
  MlInput in = ml_input_matrices(json);
  if (!rows_fit(in, out)) return;
  AdaBoostRegressor m;
  // A missing or null n_estimators gives 50. 0 throws, since the least is 1; a count past the cap
  // has its error reply written here and comes back empty.
  const std::optional<std::uint64_t> rounds = capped_count(in.request, "n_estimators", 50, kMaxEstimators, out, 1);
  if (!rounds) return;
  m.n_estimators = *rounds;
  m.learning_rate = opt_f64(in.request, "learning_rate", 1.0, kAboveZero);
  m.max_depth = opt_count(in.request, "max_depth", 3, 1);
  const Targets y = ml_input_labels(in.request);
  if (!targets_fit(in, y, out)) return;
  m.fit(in.train_view(), y.values);
  const auto pred = m.predict(in.test_view());
  if (!weights_finite(pred, 0.0, kOvershot, out)) return;
  put_predictions(out, pred);
}

void ml_adaboost_classifier(std::string_view json, std::string& out) {
  MlInput in = ml_input_matrices(json);
  if (!rows_fit(in, out)) return;
  AdaBoostClassifier m;
  const std::optional<std::uint64_t> rounds = capped_count(in.request, "n_estimators", 50, kMaxEstimators, out, 1);
  if (!rounds) return;
  m.n_estimators = *rounds;
  m.learning_rate = opt_f64(in.request, "learning_rate", 1.0, kAboveZero);
  // The default depth is 1, a single split per tree, where the regressor starts from 3.
  m.max_depth = opt_count(in.request, "max_depth", 1, 1);
  const ClassLabels y = ml_input_class_labels(in.request);
  if (!labels_fit(in, y, out)) return;
  m.fit(in.train_view(), y.values);
  put_predictions(out, m.predict(in.test_view()));
}

// The four counts share one type and boost_settings fills them by position, so reordering the
// fields without reordering its list compiles and silently swaps settings.
struct BoostSettings {
  std::uint64_t n, depth, split, leaf;
  double rate;
};
// n is not capped here; each caller checks it against kMaxEstimators before any stage runs. The
// braced list is evaluated left to right, so the first bad setting is the one the error names.
BoostSettings boost_settings(const json::Value& r) {
  return {opt_count(r, "n_estimators", 100, 1), opt_count(r, "max_depth", 3, 1),
          opt_count(r, "min_samples_split", 2, 1), opt_count(r, "min_samples_leaf", 1, 1),
          opt_f64(r, "learning_rate", 0.1, kZeroOrMore)};
}

void ml_gradient_boosting_regressor(std::string_view json, std::string& out) {
  MlInput in = ml_input_matrices(json);
  if (!rows_fit(in, out)) return;
  const BoostSettings s = boost_settings(in.request);
  if (s.n > kMaxEstimators) return put_error(out, cap_error("n_estimators", s.n, kMaxEstimators));
  const Targets y = ml_input_labels(in.request);
  if (!targets_fit(in, y, out)) return;
  const std::uint64_t n = in.n_train;
  // -0.0 is the true identity of addition: targets that are all -0.0 keep their sign, which a
  // start at +0.0 would lose.
  double sum = -0.0;
  for (double v : y.values) sum += v;
  const double f0 = sum / double(n);
  std::vector<double> f(n, f0), r(n);
  // Binned once for all stages, since only the residuals change between them.
  const BinnedFeatures b = bin_features(in.train_view());
  std::vector<DecisionTreeRegressor> trees;
  trees.reserve(s.n);
  // Each stage fits a tree to what is still unexplained. Targets 1 and 3 start from f0 = 2 with
  // residuals -1 and 1; a tree that matches them at rate 0.1 moves f to 1.9 and 2.1, leaving -0.9
  // and 0.9.
  for (std::uint64_t st = 0; st < s.n; ++st) {
    for (std::uint64_t i = 0; i < n; ++i) r[i] = y.values[i] - f[i];
    DecisionTreeRegressor t;
    t.max_depth = s.depth;
    t.min_samples_split = s.split;
    t.min_samples_leaf = s.leaf;
    t.fit(r, b);
    const auto p = t.predict(in.train, n, in.cols);
    for (std::uint64_t i = 0; i < n && i < p.size(); ++i) f[i] = p[i] * s.rate + f[i];
    trees.push_back(std::move(t));
  }
  std::vector<double> pred(in.n_test);
  // Starts from the same f0 and rate as the training loop. Each call writes only its own slot of
  // pred, so rows can run in parallel without a lock.
  auto one = [&](std::uint64_t row) {
    pred[row] = GradientBoostingRegressor::predict_row(trees, f0, s.rate, in.test, in.cols, row);
  };
  if (in.n_test < 256)
    for (std::uint64_t row = 0; row < in.n_test; ++row) one(row);
  else
    par::parallel_for(std::uint64_t(0), in.n_test, one);
  if (!weights_finite(pred, 0.0, kOvershot, out)) return;
  put_predictions(out, pred);
}

// Fits one regression tree per class in every stage, on probabilities taken from the running
// scores. Arrays are indexed by a class's position in classes, not by its label.
void ml_gradient_boosting_classifier(std::string_view json, std::string& out) {
  MlInput in = ml_input_matrices(json);
  if (!rows_fit(in, out)) return;
  const BoostSettings s = boost_settings(in.request);
  if (s.n > kMaxEstimators) return put_error(out, cap_error("n_estimators", s.n, kMaxEstimators));
  const ClassLabels y = ml_input_class_labels(in.request);
  if (!labels_fit(in, y, out)) return;
  const std::uint64_t n = in.n_train;
  const auto classes = unique_class_labels(y.values);
  const std::size_t k = classes.size();
  std::vector<double> prior(k);
  for (std::size_t c = 0; c < k; ++c) {
    std::uint64_t count = 0;
    for (std::int32_t l : y.values) count += l == classes[c];
    // The floor keeps the logarithm finite for a zero count. With 3 of 4 rows in a class the
    // starting score is log(0.75), about -0.288.
    prior[c] = std::log(std::max(double(count) / double(n), 1e-15));
  }
  // Both are row-major: row i, class c sits at i * k + c.
  std::vector<double> f(n * k), p(n * k);
  for (std::uint64_t i = 0; i < n; ++i)
    for (std::size_t c = 0; c < k; ++c) f[i * k + c] = prior[c];
  const BinnedFeatures b = bin_features(in.train_view());
  std::vector<std::vector<DecisionTreeRegressor>> trees(k);
  // Set up once, while p is still all zeros; the stages then refill p in place and keep its
  // storage.
  BoostingClassState state{y.values, classes, p, s.depth, s.split, s.leaf, &b, in.train_view()};
  std::vector<BoostingClassTree> stage(k);
  for (std::uint64_t st = 0; st < s.n && n > 0; ++st) {
    for (std::uint64_t i = 0; i < n; ++i) {
      // Subtracting the row's largest score makes the top exponent 0, so exp cannot overflow for
      // finite scores. Scores 1000 and 999 become 1 and 0.368, then 0.731 and 0.269.
      double m = -std::numeric_limits<double>::infinity();
      for (std::size_t c = 0; c < k; ++c)
        if (f[i * k + c] > m) m = f[i * k + c];
      double sum = 0.0;
      for (std::size_t c = 0; c < k; ++c) sum += (p[i * k + c] = std::exp(f[i * k + c] - m));
      for (std::size_t c = 0; c < k; ++c) p[i * k + c] /= sum;
    }
    // All trees of a stage are fitted before any score moves, so they see the same probabilities
    // and class order does not matter. Each task writes only stage[c].
    par::parallel_for(std::size_t(0), k, [&](std::size_t c) { stage[c] = fit_boosting_class_tree(c, state); });
    for (std::size_t c = 0; c < k; ++c) {
      for (std::uint64_t i = 0; i < n && i < stage[c].predictions.size(); ++i)
        f[i * k + c] = s.rate * stage[c].predictions[i] + f[i * k + c];
      trees[c].push_back(std::move(stage[c].tree));
    }
  }
  std::vector<double> score(in.n_test * k);
  for (std::uint64_t r = 0; r < in.n_test; ++r)
    for (std::size_t c = 0; c < k; ++c) score[r * k + c] = prior[c];
  // Adds the trees in stage order to the priors, with the same scaling as in training; a different
  // start or rate would not match the scores the trees were fitted against.
  for (std::size_t c = 0; c < k; ++c)
    for (const DecisionTreeRegressor& t : trees[c]) {
      const auto tp = t.predict(in.test, in.n_test, in.cols);
      for (std::uint64_t r = 0; r < in.n_test && r < tp.size(); ++r)
        score[r * k + c] = tp[r] * s.rate + score[r * k + c];
    }
  std::vector<std::int32_t> pred(in.n_test);
  for (std::uint64_t r = 0; r < in.n_test; ++r) {
    // Largest score, the later class on ties; a score that is no number
    // never wins.
    std::size_t best = 0;
    // Scores 0.2, 0.7, 0.7 pick position 2. The isnan test is needed because comparing with NaN is
    // false, so a NaN at position 0 would otherwise stay best.
    for (std::size_t c = 1; c < k; ++c)
      if (score[r * k + c] >= score[r * k + best] || std::isnan(score[r * k + best])) best = c;
    // Turns the position back into the caller's label; with no classes it avoids indexing an empty
    // list.
    pred[r] = k ? classes[best] : 0;
  }
  put_predictions(out, pred);
}

}  // namespace
}  // namespace korv::ml

// These lines stand outside the namespaces, so the functions are named in full; their unnamed
// namespace is still visible within this source file.
KORV_REGISTER_ML_CALL(ml_adaboost_regressor, korv::ml::ml_adaboost_regressor)
KORV_REGISTER_ML_CALL(ml_adaboost_classifier, korv::ml::ml_adaboost_classifier)
KORV_REGISTER_ML_CALL(ml_gradient_boosting_regressor, korv::ml::ml_gradient_boosting_regressor)
KORV_REGISTER_ML_CALL(ml_gradient_boosting_classifier, korv::ml::ml_gradient_boosting_classifier)
