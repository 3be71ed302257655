// k-nearest-neighbour regressor and classifier, and the nearest centroid.
#include "services/registry/call_registry.hpp"
#include "services/ml/requests/supervised.hpp"
#include "services/ml/neighbors/neighbors.hpp"

namespace korv::ml {
namespace {

// Serves both the regressor and the classifier, so Model needs k and weights members. It does not
// compare k with the row count; neighbours_fit does that later.
template <class Model>
void knn_settings(Model& m, const MlInput& in) {
  m.k = opt_count(in.request, "n_neighbors", 5, 1);
  // Any text other than "distance" selects uniform.
  m.weights = opt_text(in.request, "weights", "uniform") == "distance" ? KnnWeights::distance : KnnWeights::uniform;
}

// Checked once the targets match the rows, as the peer checks it when it
// predicts: more neighbours than training rows is refused, not cut.
template <class Model>
bool neighbours_fit(const Model& m, const MlInput& in, std::string& out) {
  // k may equal the number of training rows: with 5 rows, 5 passes and 6 is refused.
  if (m.k <= in.n_train) return true;
  // An absent or null key means the refused k is the default of 5, as with 3 training rows and no
  // setting. The error call is told which case it is.
  const json::Value* given = request_key(in.request, "n_neighbors");
  put_error(out, above_count_error("n_neighbors", m.k, in.n_train, {}, "no row has more neighbours than that",
                                   !given || given->is_null()));
  return false;
}

void ml_knn_regressor(std::string_view json, std::string& out) {
  MlInput in = ml_input_matrices(json);
  if (!rows_fit(in, out)) return;
  KNeighborsRegressor m;
  knn_settings(m, in);
  const Targets y = ml_input_labels(in.request);
  // The short circuit stops at the first failed check, so out receives one error only.
  if (!targets_fit(in, y, out) || !neighbours_fit(m, in, out)) return;
  // With nothing to predict the fit is skipped, but only after every check, so a bad request is
  // still refused.
  if (in.n_test == 0) return put_predictions(out, std::span<const double>{});
  m.fit(in.train_view(), y.values);
  put_predictions(out, m.predict(in.test_view()));
}

void ml_knn_classifier(std::string_view json, std::string& out) {
  MlInput in = ml_input_matrices(json);
  if (!rows_fit(in, out)) return;
  KNeighborsClassifier m;
  knn_settings(m, in);
  const ClassLabels y = ml_input_class_labels(in.request);
  if (!labels_fit(in, y, out) || !neighbours_fit(m, in, out)) return;
  // The element type of the empty span matches the class labels that predict would give.
  if (in.n_test == 0) return put_predictions(out, std::span<const std::int32_t>{});
  m.fit(in.train_view(), y.values);
  put_predictions(out, m.predict(in.test_view()));
}

void ml_nearest_centroid(std::string_view json, std::string& out) {
  MlInput in = ml_input_matrices(json);
  if (!rows_fit(in, out)) return;
  NearestCentroid m;
  const ClassLabels y = ml_input_class_labels(in.request);
  if (!labels_fit(in, y, out)) return;
  // There is no shortcut for zero test rows here: the model is fitted and predict gets an empty
  // view.
  m.fit(in.train_view(), y.values);
  put_predictions(out, m.predict(in.test_view()));
}

}  // namespace
}  // namespace korv::ml

KORV_REGISTER_ML_CALL(ml_knn_regressor, korv::ml::ml_knn_regressor)
KORV_REGISTER_ML_CALL(ml_knn_classifier, korv::ml::ml_knn_classifier)
KORV_REGISTER_ML_CALL(ml_nearest_centroid, korv::ml::ml_nearest_centroid)
