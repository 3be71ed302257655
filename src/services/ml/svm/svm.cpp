/*
 * Fits linear classifiers with Newton steps on half the squared weights plus c times the squared
 * hinge loss, and turns the weights into labels. One fit separates targets of +1 from -1; the
 * one-vs-rest form repeats it for each class. The fits return weights and intercepts, which the
 * caller stores next to the class list before predicting. They do not centre anything: if x_centre
 * is set, the rows fitted must already have had it subtracted, because prediction subtracts it
 * from each row.
 */
#include "services/ml/svm/svm.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/sync/parallel.hpp"
#include "services/ml/linalg/chunks.hpp"
#include "services/ml/linalg/linalg.hpp"

namespace korv::ml {

// Each pass sums gradient g and curvature h over the rows inside the margin, then solves for a
// full step. Targets must be +1 or -1. With no rows the first gradient is zero and the weights
// stay zero.
LinearSVC::Fitted LinearSVC::fit_binary(std::span<const double> x, std::uint64_t n_rows, std::uint64_t p,
                                        std::span<const double> y, double c, std::uint64_t max_iter, double tol,
                                        bool fit_intercept, bool allow_parallel) {
  n_rows = std::min<std::uint64_t>(n_rows, y.size());
  // Keeps the row count within what x holds; without columns there is nothing to divide by.
  if (p) n_rows = std::min<std::uint64_t>(n_rows, x.size() / p);
  // The intercept is the last coordinate, index p, of w, g and h.
  const std::uint64_t d = fit_intercept ? p + 1 : p;
  std::vector<double> w(d, 0.0);
  const std::uint64_t steps = std::min<std::uint64_t>(max_iter, 100);
  const double two_c = 2 * c;
  // Adds rows b to e into the caller's g and h and only reads w, so pieces can run at once on
  // separate buffers.
  auto add_rows = [&](std::uint64_t b, std::uint64_t e, double* g, double* h) {
    for (std::uint64_t i = b; i < e; ++i) {
      const double* xi = x.data() + i * p;
      double m = dot(xi, w.data(), p);
      if (fit_intercept) m += w[p];
      // Rows at or beyond the margin add nothing; written this way, a NaN margin is skipped too.
      if (!(1 > y[i] * m)) continue;
      // With c = 1, y = 1 and m = 0, a is -2; a row (3) then adds -6 to g and 18 to h.
      const double a = y[i] * ((c * -2) * (1 - y[i] * m));
      for (std::uint64_t k = 0; k < p; ++k) {
        g[k] += a * xi[k];
        const double s = two_c * xi[k];
        double* hk = h + k * d;
        // Only the upper triangle is summed; it is mirrored once before the solve.
        for (std::uint64_t l = k; l < p; ++l) hk[l] += xi[l] * s;
        if (fit_intercept) hk[p] += s;
      }
      if (fit_intercept) {
        g[p] += a;
        h[p * d + p] += two_c;
      }
    }
  };
  double g0 = 0;
  std::vector<double> g(d), h(d * d);
  for (std::uint64_t it = 0; it < steps; ++it) {
    std::fill(g.begin(), g.end(), 0.0);
    std::fill(h.begin(), h.end(), 0.0);
    if (allow_parallel && n_rows >= 4096) {
      // Fixed pieces added in order: the same sums on any worker count.
      constexpr std::uint64_t kPiece = 4096;
      // Rounded up: 10000 rows make pieces of 4096, 4096 and 1808.
      const std::size_t count = std::size_t((n_rows + kPiece - 1) / kPiece);
      std::vector<std::vector<double>> pg(count), ph(count);
      for_each_chunk(n_rows, kPiece, [&](std::uint64_t k, std::uint64_t b, std::uint64_t e) {
        pg[k].assign(d, 0.0);
        ph[k].assign(d * d, 0.0);
        add_rows(b, e, pg[k].data(), ph[k].data());
      });
      for (std::size_t k = 0; k < count; ++k) {
        for (std::uint64_t j = 0; j < d; ++j) g[j] += pg[k][j];
        for (std::uint64_t j = 0; j < d * d; ++j) h[j] += ph[k][j];
      }
    } else {
      add_rows(0, n_rows, g.data(), h.data());
    }
    // The penalty's share, added once after all rows are summed. It covers the weights, not the
    // intercept.
    for (std::uint64_t j = 0; j < p; ++j) {
      g[j] += w[j];
      h[j * d + j] += 1;
    }
    // The unpenalised intercept has a zero diagonal when no row is inside the margin; this small
    // amount keeps the matrix solvable.
    if (fit_intercept) h[p * d + p] += 1e-8;
    for (std::uint64_t k = 0; k < d; ++k)
      for (std::uint64_t l = k + 1; l < d; ++l) h[l * d + k] = h[k * d + l];
    double ss = 0;
    for (double v : g) ss += v * v;
    const double norm = std::sqrt(ss);
    if (it == 0) g0 = norm;
    // Relative to the first gradient, with a floor of 1: at tol 1e-4 a first norm of 50 stops
    // below 0.005, one of 0.2 below 0.0001.
    if (norm < std::max(g0, 1.0) * tol) break;
    std::vector<double> neg(d);
    for (std::uint64_t j = 0; j < d; ++j) neg[j] = -g[j];
    auto step = solve_cholesky(h, d, neg);
    // If the system cannot be solved, the weights reached so far are returned.
    if (!step) break;
    for (std::uint64_t j = 0; j < d; ++j) w[j] += (*step)[j];
  }
  const double b = fit_intercept ? w[p] : 0.0;
  w.resize(p);
  return {std::move(w), b};
}

std::vector<LinearSVC::Fitted> LinearSVC::fit_ovr_par(std::span<const double> x, std::uint64_t n_rows,
                                                      std::uint64_t n_cols, std::span<const std::int32_t> labels,
                                                      std::span<const std::int32_t> class_list, double c,
                                                      std::uint64_t max_iter, double tol, bool fit_intercept) {
  std::vector<Fitted> out(class_list.size());
  const std::uint64_t n = std::min<std::uint64_t>(n_rows, labels.size());
  // Classes already run in parallel, each writing its own out[k], so the inner fit is told not to
  // split its rows.
  par::parallel_for(std::size_t(0), class_list.size(), [&](std::size_t k) {
    std::vector<double> t(n);
    for (std::uint64_t i = 0; i < n; ++i) t[i] = labels[i] == class_list[k] ? 1.0 : -1.0;
    out[k] = fit_binary(x, n, n_cols, t, c, max_iter, tol, fit_intercept, false);
  });
  return out;
}

std::int32_t LinearSVC::predict_row(std::span<const double> row) const noexcept {
  if (classes.empty()) return 0;
  const std::size_t k = std::min(coefs.size(), intercepts.size());
  auto score = [&](std::size_t j) {
    if (x_centre.shift.empty()) return dot(row, coefs[j]) + intercepts[j];
    double s = intercepts[j];
    const std::uint64_t n = std::min<std::uint64_t>({row.size(), coefs[j].size(), x_centre.shift.size()});
    for (std::uint64_t i = 0; i < n; ++i) s += ((row[i] - x_centre.shift[i]) - x_centre.residual[i]) * coefs[j][i];
    return s;
  };
  // A score of exactly zero goes to classes[1], the side trained as +1.
  if (classes.size() == 2 && k >= 1) return score(0) >= 0 ? classes[1] : classes[0];
  double best = -std::numeric_limits<double>::infinity();
  std::size_t win = 0;
  for (std::size_t j = 0; j < k && j < classes.size(); ++j) {
    const double s = score(j);
    // Strictly greater, so a tie keeps the earlier class. If no score passes minus infinity,
    // classes[0] is the answer.
    if (s > best) {
      best = s;
      win = j;
    }
  }
  return classes[win];
}

}  // namespace korv::ml
