/*
 * Fits ridge, ridge-classifier and least-squares models in closed form and predicts with them.
 * Each fit builds the normal equations about the column means and tries to solve them directly;
 * when that yields nothing, a QR least-squares solve on the original rows takes over. The fit
 * stores its weights with the column means and target mean beside an equivalent plain intercept.
 * Prediction scores from the means if they are present and from the intercept otherwise, so these
 * fields must be changed together.
 */
#include "services/ml/linear/ridge.hpp"

#include <cstdio>
#include <limits>

#include "services/ml/linalg/centred.hpp"
#include "services/ml/linalg/chunks.hpp"
#include "services/ml/linalg/linalg.hpp"

namespace korv::ml {
namespace {

// The coefficients of one target by the normal equations when they are well
// conditioned, else by the QR route. `fell_back` says which served.
std::vector<double> solve_real(MatrixView x, std::span<const double> y, const CentredProblem& cp, bool centre,
                               double alpha, bool& fell_back) {
  fell_back = false;
  // An empty result is the signal that the equations could not be solved well enough, and it alone
  // leads to the QR route.
  if (auto w = solve_normal_equations(cp.g, cp.r, x.cols, 1, alpha)) return std::move(*w);
  fell_back = true;
  // The QR route gets the raw rows and targets together with their shifts, not data centred
  // beforehand. Without an intercept the target shift is 0 and the column shift is empty.
  const std::vector<double> yshift = {centre ? cp.t_mean[0] : 0.0};
  return lstsq_qr(x, MatrixView{y.data(), x.rows, 1}, centre ? std::span<const double>(cp.x.shift) : std::span<const double>{},
                  yshift, centre, alpha)
      .data;
}

}  // namespace

std::vector<double> predict_linear(MatrixView x, std::span<const double> coef, double intercept) {
  std::vector<double> out(x.rows);
  mat_vec(x, coef, out);
  // Written as a negation so that a NaN intercept is still added and shows in the output, whereas
  // intercept != 0 would read the same but hide the intent for zero.
  if (!(intercept == 0))
    for (double& v : out) v += intercept;
  return out;
}

FitStatus Ridge::fit(MatrixView x, std::span<const double> y) {
  if (y.size() < x.rows) return FitStatus::too_few_targets;
  // Surplus targets are dropped here, since the solvers view y as exactly x.rows values.
  y = y.first(x.rows);
  const CentredProblem cp = centred_normal_equations(x, y, fit_intercept);
  bool fell_back = false;
  coef = solve_real(x, y, cp, fit_intercept, alpha, fell_back);
  if (fell_back)
    std::fputs("Ridge: normal-equation solve failed (ill-conditioned design matrix), falling back to QR least-squares\n",
               stderr);
  // Left empty without an intercept, which is how predict knows to take the plain route.
  x_centre = fit_intercept ? cp.x : ColumnCentre{};
  y_offset = fit_intercept ? cp.t_mean[0] : 0.0;
  // The fitted plane passes through the means: with coefficient 2, column mean 3 and target mean
  // 10 the intercept is 10 - 6 = 4.
  intercept = fit_intercept ? y_offset - dot(coef, x_centre.means()) : 0.0;
  return FitStatus::ok;
}

std::vector<double> Ridge::predict(MatrixView x) const {
  // Equal sizes show that the centre belongs to these weights; the second test keeps two empty
  // lists from counting as a match.
  if (x_centre.shift.size() == coef.size() && !coef.empty()) return predict_centred(x, coef, x_centre, y_offset);
  return predict_linear(x, coef, intercept);
}

FitStatus RidgeClassifier::fit(MatrixView x, std::span<const std::int32_t> labels) {
  if (labels.size() < x.rows) return FitStatus::too_few_targets;
  if (labels.empty()) return FitStatus::no_classes;
  labels = labels.first(x.rows);
  classes = unique_class_labels(labels);
  // The lists are filled with push_back below, so without clearing them a second fit would append
  // to the first one's results.
  coefs.clear();
  intercepts.clear();
  y_offsets.clear();
  x_centre = {};
  const std::uint64_t c = x.cols, n = x.rows;
  if (classes.size() <= 2) {
    // With a single class every target is +1, and predict returns that class whatever the sign of
    // the score.
    const std::int32_t positive = classes.size() == 2 ? classes[1] : classes[0];
    std::vector<double> t(n);
    for (std::uint64_t r = 0; r < n; ++r) t[r] = labels[r] == positive ? 1.0 : -1.0;
    // The status can be ignored because t has exactly n targets. This path overwrites the weights
    // inside ridge, while the path for three or more classes only reads its settings.
    ridge.fit(x, t);
    coefs.push_back(ridge.coef);
    intercepts.push_back(ridge.intercept);
    x_centre = ridge.x_centre;
    y_offsets.push_back(ridge.y_offset);
    return FitStatus::ok;
  }
  const std::size_t nc = classes.size();
  // Class positions and counts stand in for the ±1 targets, so the full n × nc target matrix is
  // built only if the QR route is needed.
  std::vector<std::uint32_t> pos(n);
  std::vector<std::uint64_t> members(nc, 0);
  for (std::uint64_t r = 0; r < n; ++r) {
    pos[r] = std::uint32_t(class_index(classes, labels[r]));
    members[pos[r]] += 1;
  }
  const bool centre = ridge.fit_intercept;
  const CentredProblem cp = centred_class_equations(x, pos, members, centre);
  // One factorisation serves every class; when the equations are too ill
  // conditioned, one QR of the ±1 targets of all classes does.
  std::vector<double> w;
  if (auto sol = solve_normal_equations(cp.g, cp.r, c, nc, ridge.alpha)) {
    w = std::move(*sol);
  } else {
    std::vector<double> t(n * nc, -1.0);
    // Targets are laid out row by row: with three classes, a row of class 1 reads -1, +1, -1.
    for (std::uint64_t r = 0; r < n; ++r) t[r * nc + pos[r]] = 1.0;
    // The targets go in unshifted. Centred columns sum to zero, so a constant in a target does not
    // affect the weights beyond rounding, and the intercepts below take the target means from cp.
    const std::vector<double> tshift(nc, 0.0);
    w = lstsq_qr(x, MatrixView{t.data(), n, nc}, centre ? std::span<const double>(cp.x.shift) : std::span<const double>{},
                 tshift, centre, ridge.alpha)
            .data;
  }
  const std::vector<double> m = cp.x.means();
  for (std::size_t k = 0; k < nc; ++k) {
    std::vector<double> wk(c);
    // The solution has one row per column of x and one column per class: with three classes, class
    // 1 takes w[1], w[4], w[7] and so on.
    for (std::uint64_t j = 0; j < c; ++j) wk[j] = w[j * nc + k];
    intercepts.push_back(centre ? cp.t_mean[k] - dot(wk, m) : 0.0);
    coefs.push_back(std::move(wk));
  }
  // Otherwise both stay empty from the reset above, and predict scores from the zero intercepts.
  if (centre) {
    x_centre = cp.x;
    y_offsets = cp.t_mean;
  }
  return FitStatus::ok;
}

std::vector<std::int32_t> RidgeClassifier::predict(MatrixView x) const {
  std::vector<std::int32_t> out(x.rows, classes.empty() ? 0 : classes[0]);
  if (classes.empty() || coefs.empty()) return out;
  // A fitted model scores from the means (ȳ + Σ (x − m)·w), which keeps
  // the digits of data far from zero; one built from coefficients alone
  // from its intercept.
  const bool centred = !x_centre.shift.empty() && y_offsets.size() >= coefs.size();
  auto score = [&](const double* p, std::size_t k) {
    const auto& w = coefs[k];
    if (centred) {
      double s = y_offsets[k];
      // The shortest length bounds the loop, so a row narrower or wider than the fitted one is
      // scored on the shared columns only.
      const std::uint64_t n = std::min<std::uint64_t>({w.size(), x.cols, x_centre.shift.size()});
      for (std::uint64_t j = 0; j < n; ++j) s += ((p[j] - x_centre.shift[j]) - x_centre.residual[j]) * w[j];
      return s;
    }
    double s = intercepts[k];
    const std::uint64_t n = std::min<std::uint64_t>(w.size(), x.cols);
    for (std::uint64_t j = 0; j < n; ++j) s += p[j] * w[j];
    return s;
  };
  auto one = [&](std::uint64_t r) {
    const double* p = x.row(r);
    if (classes.size() <= 2) {
      // A score of exactly 0 goes to the last class, the one given +1 in the fit; a NaN score
      // fails the test and gives the first.
      out[r] = score(p, 0) >= 0 ? classes.back() : classes[0];
      return;
    }
    double best = -std::numeric_limits<double>::infinity();
    std::int32_t label = classes[0];
    for (std::size_t k = 0; k < coefs.size() && k < classes.size(); ++k) {
      const double s = score(p, k);
      // Ties keep the earlier class, and a row whose scores are all NaN keeps classes[0].
      if (s > best) {
        best = s;
        label = classes[k];
      }
    }
    out[r] = label;
  };
  // Rows are independent; chunks on the pool from 2048 rows.
  if (x.rows >= 2048)
    for_each_chunk(x.rows, 2048, [&](std::uint64_t, std::uint64_t b, std::uint64_t e) {
      for (std::uint64_t r = b; r < e; ++r) one(r);
    });
  else
    for (std::uint64_t r = 0; r < x.rows; ++r) one(r);
  return out;
}

FitStatus LinearRegression::fit(MatrixView x, std::span<const double> y) {
  if (y.size() < x.rows) return FitStatus::too_few_targets;
  y = y.first(x.rows);
  const CentredProblem cp = centred_normal_equations(x, y, fit_intercept);
  bool fell_back = false;
  // With no penalty, duplicate columns leave the equations singular, and the QR route then
  // supplies the weights. Unlike Ridge, this fit does not report the switch.
  coef = solve_real(x, y, cp, fit_intercept, 0.0, fell_back);
  x_centre = fit_intercept ? cp.x : ColumnCentre{};
  y_offset = fit_intercept ? cp.t_mean[0] : 0.0;
  intercept = fit_intercept ? y_offset - dot(coef, x_centre.means()) : 0.0;
  return FitStatus::ok;
}

std::vector<double> LinearRegression::predict(MatrixView x) const {
  // Both routes agree apart from rounding: with coefficient 2, column mean 3 and target mean 10, a
  // row at 4 gives 10 + 1 · 2 = 12 here and 8 + 4 = 12 from the intercept.
  if (x_centre.shift.size() == coef.size() && !coef.empty()) return predict_centred(x, coef, x_centre, y_offset);
  return predict_linear(x, coef, intercept);
}

}  // namespace korv::ml
