// Linear support-vector classifier (Newton steps, one-vs-rest) and the
// epsilon-insensitive regressor by dual coordinate descent.
#include <algorithm>
#include <cmath>

#include "platform/sync/parallel.hpp"
#include "services/registry/call_registry.hpp"
#include "services/ml/requests/supervised.hpp"
#include "services/ml/linalg/centred.hpp"
#include "services/ml/linalg/linalg.hpp"
#include "services/ml/svm/svm.hpp"

namespace korv::ml {
namespace {

// The advice weights_finite appends to its error, shared by the classifier and the regressor.
constexpr std::string_view kLowerC = "lower C, or scale the data";

// Fills one slot per row with one(r), in a plain loop below the threshold and in parallel from it
// on. There one runs on several threads at once, so it may only read shared state. T must not be
// bool: vector<bool> packs neighbouring slots into one word.
template <class T, class F>
std::vector<T> rows_of(std::uint64_t m, std::uint64_t threshold, F&& one) {
  std::vector<T> out(m);
  if (m < threshold)
    for (std::uint64_t r = 0; r < m; ++r) out[r] = one(r);
  else
    par::parallel_for(std::uint64_t(0), m, [&](std::uint64_t r) { out[r] = one(r); });
  return out;
}

// Centres the training rows, fits one model for two classes or one per class otherwise, refuses
// weights that are not finite, then labels the test rows. The centre has to stay in m with the
// weights, as predict_row applies it to each raw test row.
void ml_linear_svc(std::string_view json, std::string& out) {
  MlInput in = ml_input_matrices(json);
  if (!rows_fit(in, out)) return;
  LinearSVC m;
  const std::optional<PenalisedSteps> steps = penalised_steps(in.request, {"C", 1.0, 1000, 0, true}, out);
  if (!steps) return;
  m.c = steps->penalty;
  m.max_iter = steps->max_iter;
  m.tol = opt_f64(in.request, "tol", 1e-4, kAboveZero);
  const ClassLabels y = ml_input_class_labels(in.request);
  if (!labels_fit(in, y, out)) return;
  m.classes = unique_class_labels(y.values);
  // The weights are fitted on the centred rows (see LinearSVC::x_centre).
  Matrix centred;
  // Only a view, of in.train or later of centred.data, so centred is declared outside the block to
  // outlive the fits.
  std::span<const double> rows = in.train;
  if (in.n_train > 0 && in.cols > 0) {
    const MatrixView x = in.train_view();
    m.x_centre = column_centre(x);
    centred = Matrix(in.n_train, in.cols);
    // Shift first, then residual, the same order as in predict_row, so training and test rows are
    // rounded alike.
    for (std::uint64_t i = 0; i < in.n_train; ++i)
      for (std::uint64_t j = 0; j < in.cols; ++j)
        centred.at(i, j) = (x.at(i, j) - m.x_centre.shift[j]) - m.x_centre.residual[j];
    rows = centred.data;
  }
  // One fit settles two classes, as the sign of its score picks the side. With classes {3, 7} a
  // label 7 becomes +1 and 3 becomes -1, which matches predict_row answering classes[1] for a
  // score of zero or more.
  if (m.classes.size() == 2) {
    std::vector<double> t(in.n_train);
    for (std::uint64_t i = 0; i < in.n_train; ++i) t[i] = y.values[i] == m.classes[1] ? 1.0 : -1.0;
    auto f = LinearSVC::fit_binary(rows, in.n_train, in.cols, t, m.c, m.max_iter, m.tol, true, true);
    m.coefs = {std::move(f.first)};
    m.intercepts = {f.second};
  } else {
    // Also taken for a single class, which gives one fit with every target at +1.
    for (auto& f : LinearSVC::fit_ovr_par(rows, in.n_train, in.cols, y.values, m.classes, m.c, m.max_iter, m.tol,
                                          true)) {
      m.coefs.push_back(std::move(f.first));
      m.intercepts.push_back(f.second);
    }
  }
  // One diverged class refuses the whole request: in predict_row a NaN score loses every
  // comparison, so that class would silently never win.
  for (std::size_t k = 0; k < m.coefs.size(); ++k)
    if (!weights_finite(m.coefs[k], m.intercepts[k], kLowerC, out)) return;
  const MatrixView t = in.test_view();
  put_predictions(out, rows_of<std::int32_t>(in.n_test, 512, [&](std::uint64_t r) { return m.predict_row(t.row_span(r)); }));
}

// Dual coordinate descent; the visiting order is reshuffled every epoch by
// the chained splitmix64 draws seeded 0xCAFEBABE. Returns the epochs run.
std::uint64_t fit_svr(MatrixView x, std::span<const double> y, double c, double eps, std::uint64_t max_iter,
                      double tol, std::vector<double>& w, double& b) {
  const std::uint64_t n = x.rows, d = x.cols;
  w.assign(d, 0.0);
  b = 0;
  if (n == 0) return 0;
  // An empty box [0, C] has nothing to move within: the model stays at zero.
  if (!(c >= 0)) return 0;
  // ap pulls a row's prediction up and am pulls it down, both kept within [0, c]. Through every
  // update w stays the sum of (ap - am) * row and b the sum of (ap - am), so the three may only
  // change together.
  std::vector<double> ap(n, 0.0), am(n, 0.0), q(n);
  for (std::uint64_t i = 0; i < n; ++i) {
    // Starts at 1 because the intercept acts as an extra column of ones; it also keeps the divisor
    // above zero for an all-zero row. Row (3, 4) gives 26.
    double s = 1;
    for (std::uint64_t j = 0; j < d; ++j) s += x.at(i, j) * x.at(i, j);
    q[i] = s;
  }
  std::vector<std::uint64_t> order(n);
  for (std::uint64_t i = 0; i < n; ++i) order[i] = i;
  // Copies in visiting order, so the inner loop walks memory forwards; ap and am keep the original
  // row index.
  std::vector<double> rows(n * d), ys(n), qs(n);
  SplitMix64 gen(0xCAFEBABEULL);
  double h0 = 0;
  // The part of gradient g that can still move a: at 0 only a negative g counts, at c only a
  // positive one. With a = 0, g = 0.3 gives 0 and g = -1.9 stays.
  auto pg = [&](double g, double a) { return a <= 0 ? std::min(g, 0.0) : a >= c ? std::max(g, 0.0) : g; };
  for (std::uint64_t e = 0; e < max_iter; ++e) {
    for (std::uint64_t k = n; k >= 2; --k) std::swap(order[k - 1], order[gen.next() % k]);
    for (std::uint64_t p = 0; p < n; ++p) {
      std::copy_n(x.row(order[p]), d, rows.data() + p * d);
      ys[p] = y[order[p]];
      qs[p] = q[order[p]];
    }
    double h = 0;
    for (std::uint64_t p = 0; p < n; ++p) {
      const std::uint64_t i = order[p];
      const double* xi = rows.data() + p * d;
      const double gp = (dot(w.data(), xi, d) + b) - ys[p] + eps;
      const double pgp = pg(gp, ap[i]);
      if (std::fabs(pgp) > 1e-12) {
        // From zero, with c = 1, eps = 0.1, row (1) and target 2: gp is -1.9 and q is 2, so a
        // becomes 0.95. Then w and b are 0.95 each and the prediction is 1.9, right at the edge of
        // the eps band.
        const double a = std::clamp(ap[i] - gp / qs[p], 0.0, c);
        const double delta = a - ap[i];
        ap[i] = a;
        for (std::uint64_t j = 0; j < d; ++j) w[j] += delta * xi[j];
        b += delta;
      }
      // The prediction is computed again because the ap step may just have moved w and b.
      const double gm = ys[p] - (dot(w.data(), xi, d) + b) + eps;
      const double pgm = pg(gm, am[i]);
      if (std::fabs(pgm) > 1e-12) {
        const double a = std::clamp(am[i] - gm / qs[p], 0.0, c);
        const double delta = a - am[i];
        am[i] = a;
        for (std::uint64_t j = 0; j < d; ++j) w[j] -= delta * xi[j];
        b -= delta;
      }
      h = std::max({h, std::fabs(pgp), std::fabs(pgm)});
    }
    // The largest violation of the first epoch is the yardstick for tol. If there is none, the
    // targets already lie within eps of zero and the zero model stands.
    if (e == 0) {
      h0 = h;
      if (h < 1e-15) return 1;
    }
    if (h < tol * h0) return e + 1;
  }
  return max_iter;
}

void ml_linear_svr(std::string_view json, std::string& out) {
  MlInput in = ml_input_matrices(json);
  if (!rows_fit(in, out)) return;
  const std::optional<PenalisedSteps> steps = penalised_steps(in.request, {"C", 1.0, 1000, 0, true}, out);
  if (!steps) return;
  const double eps = opt_f64(in.request, "epsilon", 0.1, kZeroOrMore);
  const double tol = opt_f64(in.request, "tol", 1e-4, kAboveZero);
  const Targets y = ml_input_labels(in.request);
  if (!targets_fit(in, y, out)) return;
  std::vector<double> w;
  double b = 0;
  // Each row's two half-steps take a dot product and an update each.
  const PassBudget budget = pass_budget(steps->max_iter, 1000, 4 * in.n_train * (in.cols + 1));
  // Runs under the budget's epoch limit, not the requested one; the epochs returned let the next
  // line tell whether that limit cut the fit short.
  const std::uint64_t epochs = fit_svr(in.train_view(), y.values, steps->penalty, eps, budget.max_iter, tol, w, b);
  if (budget.exceeded(epochs)) return put_work_cap_error(out, steps->max_iter, budget, in.n_train, in.cols);
  if (!weights_finite(w, b, kLowerC, out)) return;
  const MatrixView t = in.test_view();
  // Test rows are used as they come, since this fit, unlike the classifier's, did not centre its
  // rows.
  put_predictions(out, rows_of<double>(in.n_test, 512, [&](std::uint64_t r) { return dot(t.row(r), w.data(), t.cols) + b; }));
}

}  // namespace
}  // namespace korv::ml

KORV_REGISTER_ML_CALL(ml_linear_svc, korv::ml::ml_linear_svc)
KORV_REGISTER_ML_CALL(ml_linear_svr, korv::ml::ml_linear_svr)
