/*
 * Scores ridge models fold by fold: the rows a fold names are copied into fresh training and test
 * matrices, a new model is fitted on the first and its predictions on the second are compared with
 * the held-out targets. Regression folds are scored by R², classifier folds by the share of labels
 * hit. Tasks share the inputs read-only and each writes one slot of a presized result, so no lock
 * is needed.
 */
#include "services/ml/model_selection/cross_val.hpp"

#include <algorithm>

#include "platform/sync/parallel.hpp"
#include "services/ml/linalg/linalg.hpp"
#include "services/ml/linear/ridge.hpp"

namespace korv::ml {
namespace {

// Rows of the list that exist in x and in the targets; an index past either
// is left out rather than read.
template <class T>
void gather(const std::vector<std::uint64_t>& idx, std::span<const double> x, std::uint64_t n_cols,
            std::span<const T> y, Matrix& out, std::vector<T>& ty) {
  // Integer division drops a trailing partial row: 7 values at 3 columns make 2 rows. With no
  // columns x cannot tell the row count, so the targets do.
  const std::uint64_t rows = n_cols ? x.size() / n_cols : y.size();
  out = Matrix(0, n_cols);
  out.data.reserve(idx.size() * n_cols);
  ty.clear();
  ty.reserve(idx.size());
  for (std::uint64_t i : idx) {
    if (i >= rows || i >= y.size()) continue;
    // Features, target and row count grow together, so a skipped index leaves no gap and row r
    // still matches ty[r].
    out.data.insert(out.data.end(), x.begin() + std::ptrdiff_t(i * n_cols), x.begin() + std::ptrdiff_t((i + 1) * n_cols));
    ty.push_back(y[i]);
    ++out.rows;
  }
}

double r2_score(const std::vector<double>& y, const std::vector<double>& pred) {
  const std::size_t m = y.size();
  if (m == 0) return 0.0;
  double s = 0;
  for (double v : y) s += v;
  const double mean = s / double(m);
  double res = 0, tot = 0;
  for (std::size_t i = 0; i < m; ++i) {
    res += (y[i] - pred[i]) * (y[i] - pred[i]);
    tot += (y[i] - mean) * (y[i] - mean);
  }
  // Constant targets have no spread to divide by and score 0. Otherwise targets 1, 2, 3 predicted
  // as 1, 2, 4 give 1 - 1/2 = 0.5.
  return tot < 1e-15 ? 0.0 : 1 - res / tot;
}

}  // namespace

std::vector<double> cross_val_ridge_folds_par(const std::vector<Fold>& folds, std::span<const double> x,
                                              std::uint64_t n_cols, std::span<const double> y, double alpha) {
  std::vector<double> scores(folds.size(), 0.0);
  par::parallel_for(std::size_t(0), folds.size(), [&](std::size_t f) {
    Matrix tx, sx;
    std::vector<double> ty, sy;
    gather(folds[f].train, x, n_cols, y, tx, ty);
    gather(folds[f].test, x, n_cols, y, sx, sy);
    Ridge m;
    m.alpha = alpha;
    m.fit_intercept = true;
    m.fit(tx, ty);
    scores[f] = r2_score(sy, m.predict(sx));
  });
  return scores;
}

std::vector<double> cross_val_ridge_classifier_folds_par(const std::vector<Fold>& folds, std::span<const double> x,
                                                         std::uint64_t n_cols, std::span<const std::int32_t> labels,
                                                         double alpha) {
  std::vector<double> scores(folds.size(), 0.0);
  par::parallel_for(std::size_t(0), folds.size(), [&](std::size_t f) {
    Matrix tx, sx;
    std::vector<std::int32_t> ty, sy;
    gather(folds[f].train, x, n_cols, labels, tx, ty);
    gather(folds[f].test, x, n_cols, labels, sx, sy);
    RidgeClassifier m;
    m.ridge.alpha = alpha;
    m.ridge.fit_intercept = true;
    m.fit(tx, ty);  // no training rows: no classes, every prediction 0
    const auto pred = m.predict(sx);
    const std::size_t mm = std::min(pred.size(), sy.size());
    // Leaves only this fold's task; its score stays at the preset 0.
    if (mm == 0) return;
    std::size_t hit = 0;
    for (std::size_t i = 0; i < mm; ++i) hit += pred[i] == sy[i];
    scores[f] = double(hit) / double(mm);
  });
  return scores;
}

}  // namespace korv::ml
