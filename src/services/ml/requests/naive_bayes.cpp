// Naive Bayes operations: fit on the training rows, predict the test rows.
#include "services/registry/call_registry.hpp"
#include "services/ml/requests/supervised.hpp"
#include "services/ml/naive_bayes/naive_bayes.hpp"

namespace korv::ml {
namespace {

// Shared body of the three operations. Model supplies fit and a predict that takes the test row
// count; options copies the request's settings into the model. A new variant needs only its own
// options function and a registration.
template <class Model, class Options>
void nb_operation(std::string_view json, std::string& out, Options&& options) {
  MlInput in = ml_input_matrices(json);
  if (!rows_fit(in, out)) return;
  Model m;
  // Settings go in before fit, which runs last, once rows and labels have both passed their
  // checks.
  options(m, in.request);
  const ClassLabels y = ml_input_class_labels(in.request);
  if (!labels_fit(in, y, out)) return;
  m.fit(in.train_view(), y.values);
  put_predictions(out, m.predict(in.test_view(), in.n_test));
}

void ml_gaussian_nb(std::string_view json, std::string& out) {
  nb_operation<GaussianNB>(json, out, [](GaussianNB& m, const json::Value& r) {
    // The default applies when the request gives no value; kZeroOrMore is the range accepted.
    m.var_smoothing = opt_f64(r, "var_smoothing", 1e-9, kZeroOrMore);
  });
}
void ml_bernoulli_nb(std::string_view json, std::string& out) {
  nb_operation<BernoulliNB>(json, out, [](BernoulliNB& m, const json::Value& r) {
    m.alpha = opt_f64(r, "alpha", 1.0, kZeroOrMore);
    // The same range as alpha holds here, so a negative threshold is not accepted.
    m.binarize = opt_f64(r, "binarize", 0.0, kZeroOrMore);
  });
}
void ml_multinomial_nb(std::string_view json, std::string& out) {
  nb_operation<MultinomialNB>(json, out, [](MultinomialNB& m, const json::Value& r) {
    m.alpha = opt_f64(r, "alpha", 1.0, kZeroOrMore);
  });
}

}  // namespace
}  // namespace korv::ml

KORV_REGISTER_ML_CALL(ml_gaussian_nb, korv::ml::ml_gaussian_nb)
KORV_REGISTER_ML_CALL(ml_bernoulli_nb, korv::ml::ml_bernoulli_nb)
KORV_REGISTER_ML_CALL(ml_multinomial_nb, korv::ml::ml_multinomial_nb)
