// Least squares, ridge, lasso and elastic net: fit, predict the test rows,
// and answer the predictions with the coefficients and the intercept.
#include <cmath>

#include "services/registry/call_registry.hpp"
#include "services/ml/requests/supervised.hpp"
#include "services/ml/linalg/linalg.hpp"
#include "services/ml/linear/elastic_net.hpp"
#include "services/ml/linear/ridge.hpp"

namespace korv::ml {
namespace {

// Shows the linear fits sharing one sequence: linear_input loads rows and targets, the handler
// takes its settings, fits, checks the weights, and only then hands predictions and weights to
// put_linear. Nothing of the answer reaches out before those checks, so an error reply stands
// alone. Lasso and elastic net also pass through a work budget before the weights are judged.
constexpr std::string_view kScaleTheData = "scale the data";

// The spans are read before returning and not kept, so a caller may pass the result of predict
// directly.
void put_linear(std::string& out, std::span<const double> pred, std::span<const double> coef, double intercept) {
  out += "{\"predictions\":";
  put_f64_array(out, pred);
  out += ",\"coef\":";
  put_f64_array(out, coef);
  out += ",\"intercept\":";
  put_scalar(out, intercept);
  out += '}';
}

// Reads what every linear operation reads; false when the reply is an error.
bool linear_input(std::string_view json, MlInput& in, Targets& y, std::string& out) {
  in = ml_input_matrices(json);
  // Rows come first: targets_fit compares the targets with the row count, which means something
  // only once the rows themselves fit.
  if (!rows_fit(in, out)) return false;
  y = ml_input_labels(in.request);
  return targets_fit(in, y, out);
}

void ml_linear_regression(std::string_view json, std::string& out) {
  MlInput in;
  Targets y;
  if (!linear_input(json, in, y, out)) return;
  LinearRegression m;
  m.fit_intercept = opt_flag(in.request, "fit_intercept", true);
  m.fit(in.train_view(), y.values);
  // Gives the reply one coefficient per column even when the fit leaves fewer: an empty list with
  // 3 columns becomes 0, 0, 0.
  m.coef.resize(in.cols, 0.0);
  if (!weights_finite(m.coef, m.intercept, kScaleTheData, out)) return;
  put_linear(out, m.predict(in.test_view()), m.coef, m.intercept);
}

void ml_ridge(std::string_view json, std::string& out) {
  MlInput in;
  Targets y;
  if (!linear_input(json, in, y, out)) return;
  Ridge m;
  // penalty has already written the error when it returns nothing, so the handler just leaves.
  const std::optional<double> alpha = penalty(in.request, "alpha", 1.0, out);
  if (!alpha) return;
  m.alpha = *alpha;
  m.fit_intercept = opt_flag(in.request, "fit_intercept", true);
  m.fit(in.train_view(), y.values);
  m.coef.resize(in.cols, 0.0);
  if (!weights_finite(m.coef, m.intercept, kScaleTheData, out)) return;
  put_linear(out, m.predict(in.test_view()), m.coef, m.intercept);
}

void elastic(std::string_view json, std::string& out, bool lasso) {
  MlInput in;
  Targets y;
  if (!linear_input(json, in, y, out)) return;
  ElasticNet m;
  const std::optional<PenalisedSteps> steps = penalised_steps(in.request, {"alpha", 1.0, 1000, 1}, out);
  if (!steps) return;
  m.alpha = steps->penalty;
  m.max_iter = steps->max_iter;
  // Lasso is the elastic net with a pure L1 penalty, so its ratio is fixed and not taken from the
  // request.
  m.l1_ratio = lasso ? 1.0 : opt_f64(in.request, "l1_ratio", 0.5, kZeroToOne);
  m.tol = opt_f64(in.request, "tol", 1e-4, kZeroOrMore);
  m.fit_intercept = opt_flag(in.request, "fit_intercept", true);
  // A sweep over the Gram matrix costs its entries, else a dot product and
  // an update of the residuals a column.
  const std::uint64_t per_sweep = elastic_net_uses_gram(in.n_train, in.cols) ? in.cols * in.cols + 1
                                                                             : in.n_train * (2 * in.cols + 1);
  // With 1000 rows, 10 columns and no Gram matrix a sweep costs 1000 * 21 = 21000 steps, so about
  // 47619 sweeps fit the cap. A larger max_iter is cut to one sweep past the grant, and using that
  // extra sweep shows the fit had not converged.
  const PassBudget budget = pass_budget(m.max_iter, 1000, per_sweep);
  m.max_iter = budget.max_iter;
  if (m.fit(in.train, in.n_train, in.cols, y.values) == FitStatus::no_rows) {
    // No rows: no coefficients, and the target mean is 0 / 0.
    m.coef.clear();
    m.intercept = m.fit_intercept ? std::nan("") : 0.0;
  }
  // Names the max_iter the request asked for, since m.max_iter now holds the budget's figure.
  if (budget.exceeded(m.n_iter)) return put_work_cap_error(out, steps->max_iter, budget, in.n_train, in.cols);
  if (!weights_finite(m.coef, m.intercept, kScaleTheData, out)) return;
  put_linear(out, m.predict(in.test_view()), m.coef, m.intercept);
}

void ml_lasso(std::string_view json, std::string& out) { elastic(json, out, true); }
void ml_elastic_net(std::string_view json, std::string& out) { elastic(json, out, false); }

}  // namespace
}  // namespace korv::ml

KORV_REGISTER_ML_CALL(ml_linear_regression, korv::ml::ml_linear_regression)
KORV_REGISTER_ML_CALL(ml_ridge, korv::ml::ml_ridge)
KORV_REGISTER_ML_CALL(ml_lasso, korv::ml::ml_lasso)
KORV_REGISTER_ML_CALL(ml_elastic_net, korv::ml::ml_elastic_net)
