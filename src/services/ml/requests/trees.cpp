// Decision trees, random forests and the isolation forest.
#include <cmath>

#include "platform/sync/parallel.hpp"
#include "services/registry/call_registry.hpp"
#include "services/ml/anomaly/isolation_forest.hpp"
#include "services/ml/requests/supervised.hpp"
#include "services/ml/linalg/linalg.hpp"
#include "services/ml/tree/decision_tree.hpp"
#include "services/ml/tree/random_forest.hpp"

namespace korv::ml {
namespace {

// The largest 64-bit count, which stands for no depth limit when the request names none.
constexpr std::uint64_t kNoLimit = ~std::uint64_t{0};

struct TreeSettings {
  std::uint64_t max_depth, min_samples_split, min_samples_leaf;
};
// With nothing given, depth is unlimited, a node of two rows may split and a leaf may hold a
// single row.
TreeSettings tree_settings(const json::Value& r) {
  return {opt_count(r, "max_depth", kNoLimit, 1), opt_count(r, "min_samples_split", 2, 1),
          opt_count(r, "min_samples_leaf", 1, 1)};
}

// A template because the regressor and classifier trees are separate types that share these three
// field names.
template <class Tree>
void apply(Tree& t, const TreeSettings& s) {
  t.max_depth = s.max_depth;
  t.min_samples_split = s.min_samples_split;
  t.min_samples_leaf = s.min_samples_leaf;
}

// Fits one tree on binned training rows and answers the test rows' predictions with the feature
// importances. Settings go onto the tree before fit, and targets are checked against the rows
// before any binning is done.
void ml_decision_tree_regressor(std::string_view json, std::string& out) {
  MlInput in = ml_input_matrices(json);
  if (!rows_fit(in, out)) return;
  DecisionTreeRegressor t;
  apply(t, tree_settings(in.request));
  // Only a fixed count reaches a single tree; sqrt, log2 and all leave its own default in place.
  // Forests turn those into counts in per_tree_features.
  if (const MaxFeatures mf = resolve_max_features(in.request); mf.kind == MaxFeaturesKind::fixed) t.max_features = mf.count;
  const Targets y = ml_input_labels(in.request);
  if (!targets_fit(in, y, out)) return;
  {
    // The block frees the bins as soon as the fit is done; predict works on the raw test values.
    const BinnedFeatures b = bin_features(in.train_view());
    t.fit(y.values, b);
  }
  const auto pred = t.predict(in.test, in.n_test, in.cols);
  out += "{\"predictions\":";
  put_f64_array(out, pred);
  out += ",\"feature_importances\":";
  put_f64_array(out, t.feature_importances);
  out += '}';
}

void ml_decision_tree_classifier(std::string_view json, std::string& out) {
  MlInput in = ml_input_matrices(json);
  if (!rows_fit(in, out)) return;
  DecisionTreeClassifier t;
  apply(t, tree_settings(in.request));
  const std::string crit = opt_text(in.request, "criterion", "");
  // Any other text, an absent criterion or a different case such as "Entropy" falls back to gini
  // without an error.
  t.criterion = crit == "entropy" ? TreeCriterion::entropy : crit == "mse" ? TreeCriterion::mse : TreeCriterion::gini;
  t.need_dist = true;
  if (const MaxFeatures mf = resolve_max_features(in.request); mf.kind == MaxFeaturesKind::fixed) t.max_features = mf.count;
  const ClassLabels y = ml_input_class_labels(in.request);
  if (!labels_fit(in, y, out)) return;
  {
    const BinnedFeatures b = bin_features(in.train_view());
    t.fit(y.values, b);
  }
  out += "{\"predictions\":";
  put_int_array(out, t.predict(in.test, in.n_test, in.cols));
  out += ",\"feature_importances\":";
  put_f64_array(out, t.feature_importances);
  out += ",\"classes\":";
  put_int_array(out, t.classes);
  out += '}';
}

// Turns the feature rule into a count for d columns, rounding up: for d = 10, sqrt gives 4 (from
// 3.16) and log2 gives 4 (from 3.32). A fixed count is passed on without being limited to d.
std::uint64_t per_tree_features(const MaxFeatures& mf, std::uint64_t d) {
  switch (mf.kind) {
    case MaxFeaturesKind::sqrt:
      return std::uint64_t(std::ceil(std::sqrt(double(d))));
    case MaxFeaturesKind::log2:
      // For one column log2 is 0, and for none it is minus infinity, which cannot be converted to
      // an integer; both answer 1.
      return d <= 1 ? 1 : std::max<std::uint64_t>(std::uint64_t(std::ceil(std::log2(double(d)))), 1);
    case MaxFeaturesKind::fixed:
      return mf.count;
    case MaxFeaturesKind::all:
      return d;
  }
  // Reached only if kind holds a value outside the four cases; it then uses every column.
  return d;
}

struct ForestSetup {
  std::uint64_t trees;
  ForestTreeSettings settings;
};
// Reads the settings both random forests share. The tree count is not capped here, so each caller
// compares it with kMaxEstimators before sizing anything by it.
ForestSetup forest_setup(const MlInput& in) {
  ForestSetup f;
  f.trees = opt_count(in.request, "n_estimators", 100, 1);
  const TreeSettings s = tree_settings(in.request);
  f.settings.max_depth = s.max_depth;
  f.settings.min_samples_split = s.min_samples_split;
  f.settings.min_samples_leaf = s.min_samples_leaf;
  f.settings.max_features = per_tree_features(resolve_max_features(in.request), in.cols);
  return f;
}

// Averages the importances over the trees: {0.6, 0.4} and {1, 0} give {0.8, 0.2}. A tree with a
// shorter list counts as zero for the rest. There must be at least one tree, or the zero sums are
// multiplied by infinity and become NaN.
template <class Tree>
std::vector<double> forest_importances(const std::vector<Tree>& trees, std::uint64_t d) {
  std::vector<double> imp(d, 0.0);
  for (const Tree& t : trees)
    for (std::uint64_t j = 0; j < d && j < t.feature_importances.size(); ++j) imp[j] += t.feature_importances[j];
  const double inv = 1.0 / double(trees.size());
  for (double& v : imp) v *= inv;
  return imp;
}

void ml_random_forest_regressor(std::string_view json, std::string& out) {
  MlInput in = ml_input_matrices(json);
  if (!rows_fit(in, out)) return;
  const ForestSetup f = forest_setup(in);
  // Checked before the vectors below are sized by a number taken from the request.
  if (f.trees > kMaxEstimators) return put_error(out, cap_error("n_estimators", f.trees, kMaxEstimators));
  const Targets y = ml_input_labels(in.request);
  if (!targets_fit(in, y, out)) return;
  std::vector<DecisionTreeRegressor> trees(f.trees);
  {
    const BinnedFeatures b = bin_features(in.train_view());
    // Each task writes only trees[i] and reads the shared targets and bins, so no lock is needed.
    // The index is the only argument that differs from tree to tree.
    par::parallel_for(std::uint64_t(0), f.trees,
                      [&](std::uint64_t i) { trees[i] = build_forest_regression_tree(i, y.values, b, f.settings); });
  }
  std::vector<std::vector<double>> per(f.trees);
  par::parallel_for(std::uint64_t(0), f.trees, [&](std::uint64_t i) {
    per[i] = trees[i].predict(in.test, in.n_test, in.cols);
    // Brings each list to n_test entries, so the averaging gets equal lengths; a row a tree did
    // not answer holds NaN, not a made-up number.
    per[i].resize(in.n_test, std::nan(""));
  });
  std::vector<double> pred(in.n_test, std::nan(""));
  if (f.trees) pred = forest_mean_prediction_par(per, 1.0 / double(f.trees));
  out += "{\"predictions\":";
  put_f64_array(out, pred);
  out += ",\"feature_importances\":";
  put_f64_array(out, forest_importances(trees, in.cols));
  out += '}';
}

void ml_random_forest_classifier(std::string_view json, std::string& out) {
  MlInput in = ml_input_matrices(json);
  if (!rows_fit(in, out)) return;
  const ForestSetup f = forest_setup(in);
  if (f.trees > kMaxEstimators) return put_error(out, cap_error("n_estimators", f.trees, kMaxEstimators));
  const ClassLabels y = ml_input_class_labels(in.request);
  if (!labels_fit(in, y, out)) return;
  // The one class list every vote is counted against, taken from all training labels.
  const auto classes = unique_class_labels(y.values);
  std::vector<DecisionTreeClassifier> trees(f.trees);
  {
    const BinnedFeatures b = bin_features(in.train_view());
    par::parallel_for(std::uint64_t(0), f.trees,
                      [&](std::uint64_t i) { trees[i] = build_forest_class_tree(i, y.values, b, f.settings); });
  }
  std::vector<std::vector<std::int32_t>> per(f.trees);
  par::parallel_for(std::uint64_t(0), f.trees, [&](std::uint64_t i) {
    per[i] = trees[i].predict(in.test, in.n_test, in.cols);
    // A class label has no NaN, so a missing prediction is filled with the first class.
    per[i].resize(in.n_test, classes.empty() ? 0 : classes[0]);
  });
  std::vector<std::int32_t> pred(in.n_test);
  // Row r reads entry r of the trees' lists and writes only pred[r], so rows can be voted on in
  // parallel; under 64 rows a plain loop does it.
  auto one = [&](std::uint64_t r) { pred[r] = forest_class_vote(per, classes, r); };
  if (in.n_test < 64)
    for (std::uint64_t r = 0; r < in.n_test; ++r) one(r);
  else
    par::parallel_for(std::uint64_t(0), in.n_test, one);
  out += "{\"predictions\":";
  put_int_array(out, pred);
  out += ",\"feature_importances\":";
  put_f64_array(out, forest_importances(trees, in.cols));
  out += '}';
}

// Works without labels: it fits on the training rows alone and answers one prediction per judged
// row.
void ml_isolation_forest(std::string_view json, std::string& out) {
  MlInput in = ml_input_matrices(json);
  if (!rows_fit(in, out)) return;
  IsolationForest m;
  // Scores need trees; without them no row can be judged.
  const std::optional<std::uint64_t> trees = capped_count(in.request, "n_estimators", 100, kMaxEstimators, out, 1);
  if (!trees) return;
  m.n_estimators = *trees;
  m.max_samples = opt_count(in.request, "max_samples", 256, 1);
  m.contamination = opt_f64(in.request, "contamination", 0.1, {0.0, 0.5, false, true});
  m.seed = opt_count(in.request, "seed", 42);
  // Without test rows the training rows themselves are judged: 200 training rows and no test rows
  // give 200 predictions.
  const bool test = in.n_test > 0;
  m.fit(in.train, in.n_train, in.cols);
  put_predictions(out, test ? m.predict(in.test, in.n_test, in.cols) : m.predict(in.train, in.n_train, in.cols));
}

}  // namespace
}  // namespace korv::ml

KORV_REGISTER_ML_CALL(ml_decision_tree_regressor, korv::ml::ml_decision_tree_regressor)
KORV_REGISTER_ML_CALL(ml_decision_tree_classifier, korv::ml::ml_decision_tree_classifier)
KORV_REGISTER_ML_CALL(ml_random_forest_regressor, korv::ml::ml_random_forest_regressor)
KORV_REGISTER_ML_CALL(ml_random_forest_classifier, korv::ml::ml_random_forest_classifier)
KORV_REGISTER_ML_CALL(ml_isolation_forest, korv::ml::ml_isolation_forest)
