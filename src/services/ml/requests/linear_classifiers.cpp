// Gradient-descent regressor and classifier, ridge classifier and logistic
// regression.

#include "platform/sync/parallel.hpp"
#include "services/registry/call_registry.hpp"
#include "services/ml/requests/supervised.hpp"
#include "services/ml/linalg/linalg.hpp"
#include "services/ml/linear/logistic.hpp"
#include "services/ml/linear/ridge.hpp"
#include "services/ml/linear/sgd.hpp"

namespace korv::ml {
namespace {

// Answers four linear-model operations, each checking rows, settings and targets or labels before
// it fits, and the weights before it writes. The gradient-descent fits and logistic regression
// also limit their work, counting the separate weights of several classes. Classifier weights may
// sit in a single set or in one set per class, so both are checked. Replies that carry
// coefficients give only the single set; the ridge classifier answers predictions alone.
constexpr std::string_view kLowerSteps = "lower eta0 or alpha, or scale the data";
// C is an inverse penalty, so the advice is to raise it, where alpha is to be lowered.
constexpr std::string_view kRaiseC = "raise C (a penalty this strong leaves nothing to fit), or scale the data";

void ml_sgd_regressor(std::string_view json, std::string& out) {
  MlInput in = ml_input_matrices(json);
  if (!rows_fit(in, out)) return;
  SGDRegressor m;
  // Alpha defaults to 1e-4 and max_iter to 1000, with at least one pass required. The settings are
  // read before the targets, so a request wrong in both hears about the setting first.
  const std::optional<PenalisedSteps> steps = penalised_steps(in.request, {"alpha", 1e-4, 1000, 1}, out);
  if (!steps) return;
  m.alpha = steps->penalty;
  m.max_iter = steps->max_iter;
  m.tol = opt_f64(in.request, "tol", 1e-3, kZeroOrMore);
  m.learning_rate = opt_f64(in.request, "eta0", 0.01, kAboveZero);
  m.fit_intercept = opt_flag(in.request, "fit_intercept", true);
  const Targets y = ml_input_labels(in.request);
  if (!targets_fit(in, y, out)) return;
  // A pass over 10000 rows of 4 columns costs 2 * 10000 * 5 = 100000 steps, so the cap allows
  // 10000 passes. The default of 1000 passed here is granted whatever the data size.
  const PassBudget budget = pass_budget(m.max_iter, 1000, 2 * in.n_train * (in.cols + 1));
  m.max_iter = budget.max_iter;
  // Without training rows the model stays unfitted: zero weights, intercept 0.
  m.fit(in.train_view(), y.values);
  // Comes before the finite check, so a fit that ran out of its grant is reported as such whatever
  // its weights look like.
  if (budget.exceeded(m.n_iter)) return put_work_cap_error(out, steps->max_iter, budget, in.n_train, in.cols);
  if (!weights_finite(m.coef, m.intercept, kLowerSteps, out)) return;
  m.coef.resize(in.cols, 0.0);
  // Starts every prediction at the intercept, which is the whole answer when there are no columns;
  // predict is called only when there are both test rows and columns.
  std::vector<double> pred(in.n_test, m.intercept);
  if (in.n_test > 0 && in.cols > 0) pred = m.predict(in.test_view());
  out += "{\"predictions\":";
  put_f64_array(out, pred);
  out += ",\"coef\":";
  put_f64_array(out, m.coef);
  out += ",\"intercept\":";
  put_scalar(out, m.intercept);
  out += '}';
}

SGDLoss sgd_loss(const json::Value& request) {
  const std::string s = opt_text(request, "loss", "hinge");
  if (s == "log" || s == "log_loss") return SGDLoss::log;
  if (s == "modified_huber") return SGDLoss::modified_huber;
  if (s == "squared_hinge") return SGDLoss::squared_hinge;
  return SGDLoss::hinge;
}

void ml_sgd_classifier(std::string_view json, std::string& out) {
  MlInput in = ml_input_matrices(json);
  if (!rows_fit(in, out)) return;
  SGDClassifier m;
  m.loss = sgd_loss(in.request);
  const std::optional<PenalisedSteps> steps = penalised_steps(in.request, {"alpha", 1e-4, 1000, 1}, out);
  if (!steps) return;
  m.alpha = steps->penalty;
  m.max_iter = steps->max_iter;
  m.tol = opt_f64(in.request, "tol", 1e-3, kZeroOrMore);
  m.learning_rate = opt_f64(in.request, "eta0", 1.0, kAboveZero);
  m.fit_intercept = opt_flag(in.request, "fit_intercept", true);
  const ClassLabels y = ml_input_class_labels(in.request);
  if (!labels_fit(in, y, out)) return;
  // One fit a class past two classes, each its own passes.
  const std::uint64_t classes = std::max<std::uint64_t>(unique_class_labels(y.values).size(), 1);
  // Two classes share one fit, while 4 classes need 4. With 5000 rows of 9 columns those 4 cost 2
  // * 4 * 5000 * 10 = 400000 steps a pass, which leaves 2500 passes under the cap.
  const std::uint64_t fits = classes >= 3 ? classes : 1;
  const PassBudget budget = pass_budget(m.max_iter, 1000, 2 * fits * in.n_train * (in.cols + 1));
  m.max_iter = budget.max_iter;
  m.fit(in.train_view(), y.values);
  if (budget.exceeded(m.n_iter)) return put_work_cap_error(out, steps->max_iter, budget, in.n_train, in.cols);
  // The model may keep its weights in the single set or in the per-class lists, so every one is
  // checked before any prediction is written.
  if (!weights_finite(m.coef, m.intercept, kLowerSteps, out) ||
      !weights_finite(m.multi_intercept, 0.0, kLowerSteps, out))
    return;
  for (const std::vector<double>& w : m.multi_coef)
    if (!weights_finite(w, 0.0, kLowerSteps, out)) return;
  // From three classes on there is no single weight vector to report: the reply gives an empty
  // coef and intercept 0, and only the predictions reflect the per-class weights.
  const bool multi = m.classes.size() >= 3;
  out += "{\"predictions\":";
  put_int_array(out, m.predict(in.test_view()));
  out += ",\"coef\":";
  put_f64_array(out, multi ? std::span<const double>{} : std::span<const double>(m.coef));
  out += ",\"intercept\":";
  put_scalar(out, multi ? 0.0 : m.intercept);
  out += '}';
}

void ml_ridge_classifier(std::string_view json, std::string& out) {
  MlInput in = ml_input_matrices(json);
  if (!rows_fit(in, out)) return;
  RidgeClassifier m;
  const std::optional<double> alpha = penalty(in.request, "alpha", 1.0, out);
  if (!alpha) return;
  m.ridge.alpha = *alpha;
  const ClassLabels y = ml_input_class_labels(in.request);
  if (!labels_fit(in, y, out)) return;
  // Without labels there is nothing to fit, so the answer is an empty prediction list, and this
  // has to return before the fit.
  if (y.values.empty()) return put_predictions(out, std::span<const std::int32_t>{});
  m.fit(in.train_view(), y.values);
  if (!weights_finite(m.ridge.coef, m.ridge.intercept, "scale the data", out) ||
      !weights_finite(m.intercepts, 0.0, "scale the data", out))
    return;
  for (const std::vector<double>& w : m.coefs)
    if (!weights_finite(w, 0.0, "scale the data", out)) return;
  put_predictions(out, m.predict(in.test_view()));
}

void ml_logistic_regression(std::string_view json, std::string& out) {
  MlInput in = ml_input_matrices(json);
  if (!rows_fit(in, out)) return;
  LogisticRegression m;
  // The last value marks C as an inverse weight, which must be above 0. The 0 before it lets
  // max_iter be 0, unlike the gradient-descent fits.
  const std::optional<PenalisedSteps> steps = penalised_steps(in.request, {"C", 1.0, 100, 0, true}, out);
  if (!steps) return;
  m.c = steps->penalty;
  m.max_iter = steps->max_iter;
  m.tol = opt_f64(in.request, "tol", 1e-4, kZeroOrMore);
  m.fit_intercept = opt_flag(in.request, "fit_intercept", true);
  const ClassLabels y = ml_input_class_labels(in.request);
  if (!labels_fit(in, y, out)) return;
  // Past its default iterations the minimiser may evaluate while its passes
  // (each weighs every row against every class's weights, one set for two
  // classes) stay within the cap.
  const std::uint64_t classes = std::max<std::uint64_t>(unique_class_labels(y.values).size(), 1);
  // With 1000 rows of 9 columns, two classes cost 2 * 1 * 1000 * 10 = 20000 steps an evaluation
  // and three cost 60000, so the cap holds 50000 or 16666 evaluations.
  const std::uint64_t per_eval = 2 * (classes == 2 ? 1 : classes) * in.n_train * (in.cols + 1);
  // The 100 here repeats the default max_iter given to penalised_steps above, so the two must
  // change together. Requests at or below it run without this budget. The inner max keeps the
  // division valid when there are no rows and per_eval is 0.
  if (m.max_iter > 100) m.budget = LbfgsBudget{100, kMaxWorkSteps / std::max<std::uint64_t>(per_eval, 1)};
  m.fit(in.train_view(), y.values);
  if (m.cut) {
    // Built only to carry a figure to the error text: the iterations the fit reached before it was
    // cut stand as the grant.
    PassBudget reached;
    reached.granted = m.n_iter;
    return put_work_cap_error(out, steps->max_iter, reached, in.n_train, in.cols);
  }
  if (!weights_finite(m.coef, m.intercept, kRaiseC, out) || !weights_finite(m.multi_intercept, 0.0, kRaiseC, out))
    return;
  for (const std::vector<double>& w : m.multi_coef)
    if (!weights_finite(w, 0.0, kRaiseC, out)) return;
  std::vector<std::int32_t> pred(in.n_test);
  // Each call writes only its own element of pred, already sized to the test rows, so the parallel
  // loop needs no lock. Below 512 rows the plain loop does the same work in the calling thread.
  auto one = [&](std::uint64_t r) { pred[r] = m.predict_row(in.test, in.cols, r); };
  if (in.n_test < 512)
    for (std::uint64_t r = 0; r < in.n_test; ++r) one(r);
  else
    par::parallel_for(std::uint64_t(0), in.n_test, one);
  // Only exactly two classes report weights here. A single class gives an empty coef and intercept
  // 0, whereas the gradient-descent classifier still reports its single set then.
  const bool binary = m.classes.size() == 2;
  out += "{\"predictions\":";
  put_int_array(out, pred);
  out += ",\"coef\":";
  put_f64_array(out, binary ? std::span<const double>(m.coef) : std::span<const double>{});
  out += ",\"intercept\":";
  put_scalar(out, binary ? m.intercept : 0.0);
  out += ",\"classes\":";
  put_int_array(out, m.classes);
  out += '}';
}

}  // namespace
}  // namespace korv::ml

// A setting or label that throws RequestError, such as a negative tol, leaves the handler early;
// the registered wrapper clears the reply and writes that error instead.
KORV_REGISTER_ML_CALL(ml_sgd_regressor, korv::ml::ml_sgd_regressor)
KORV_REGISTER_ML_CALL(ml_sgd_classifier, korv::ml::ml_sgd_classifier)
KORV_REGISTER_ML_CALL(ml_ridge_classifier, korv::ml::ml_ridge_classifier)
KORV_REGISTER_ML_CALL(ml_logistic_regression, korv::ml::ml_logistic_regression)
