// Permutation importance of a ridge model (R²) or ridge classifier (accuracy).
#include "services/registry/call_registry.hpp"
#include "services/ml/requests/supervised.hpp"
#include "services/ml/model_selection/permutation.hpp"

namespace korv::ml {
namespace {

void ml_permutation_importance(std::string_view json, std::string& out) {
  MlInput in = ml_input_matrices(json);
  if (!rows_fit(in, out)) return;
  // At least one repeat and at most kMaxRepeats; no value ends the call.
  const std::optional<std::uint64_t> repeats = capped_count(in.request, "n_repeats", 5, kMaxRepeats, out, 1);
  if (!repeats) return;
  const std::uint64_t seed = opt_count(in.request, "seed", 42);
  const bool classification = opt_flag(in.request, "classification", false);
  const std::optional<double> alpha = penalty(in.request, "alpha", 1.0, out);
  if (!alpha) return;
  std::vector<ImportancePair> imp;
  // Both branches fit once on all training rows and then measure importance on those same rows.
  // Test rows in the request play no part in the scores.
  if (classification) {
    const ClassLabels y = ml_input_class_labels(in.request);
    if (const std::string e = count_mismatch(y.key, y.values.size(), in.n_train); !e.empty()) return put_error(out, e);
    RidgeClassifier m;
    // The classifier keeps its penalty in an inner ridge model, while the regression branch sets
    // it on Ridge directly. Either way it must be set before fit.
    m.ridge.alpha = *alpha;
    m.fit(in.train_view(), y.values);
    imp = permutation_importance_classification(m, in.train_view(), y.values, *repeats, seed);
  } else {
    const Targets y = ml_input_labels(in.request);
    if (!targets_fit(in, y, out)) return;
    Ridge m;
    m.alpha = *alpha;
    m.fit(in.train_view(), y.values);
    imp = permutation_importance_regression(m, in.train_view(), y.values, *repeats, seed);
  }
  // Splits the pairs into two lists of equal length and order, so entry i of both arrays in the
  // reply comes from the same pair.
  std::vector<double> mean(imp.size()), sd(imp.size());
  for (std::size_t i = 0; i < imp.size(); ++i) {
    mean[i] = imp[i].first;
    sd[i] = imp[i].second;
  }
  out += "{\"importances_mean\":";
  put_f64_array(out, mean);
  out += ",\"importances_std\":";
  put_f64_array(out, sd);
  out += '}';
}

}  // namespace
}  // namespace korv::ml

KORV_REGISTER_ML_CALL(ml_permutation_importance, korv::ml::ml_permutation_importance)
