/*
 * Minimises a smooth function from its values and gradients, approximating curvature from recent
 * steps. Each iteration turns the gradient into a direction with the two-loop recursion,
 * backtracks along it, then records the step and gradient change for later iterations. The three
 * history vectors move in lockstep, oldest first.
 */
#include "services/ml/linear/lbfgs.hpp"

#include <algorithm>
#include <cmath>

namespace korv::ml {

double seq_dot(std::span<const double> a, std::span<const double> b) noexcept {
  const std::size_t n = std::min(a.size(), b.size());
  // -0.0 is the exact additive identity: starting from +0.0 would turn a sum of negative zeros
  // positive.
  double s = -0.0;
  for (std::size_t i = 0; i < n; ++i) s += a[i] * b[i];
  return s;
}

std::vector<double> lbfgs_two_loop(std::span<const double> g, const std::vector<std::vector<double>>& s,
                                   const std::vector<std::vector<double>>& y, std::span<const double> rho) {
  const std::size_t m = s.size(), d = g.size();
  std::vector<double> q(g.begin(), g.end());
  std::vector<double> alpha(m, 0.0);
  // Newest pair to oldest here, oldest to newest in the second loop; alpha carries the
  // coefficients between them. With no pairs the result is g itself, plain steepest descent.
  for (std::size_t i = m; i-- > 0;) {
    alpha[i] = rho[i] * seq_dot(s[i], q);
    for (std::size_t j = 0; j < d; ++j) q[j] -= alpha[i] * y[i][j];
  }
  double gamma = 1.0;
  if (m > 0) {
    const double yy = seq_dot(y[m - 1], y[m - 1]);
    if (yy > 1e-15) gamma = seq_dot(s[m - 1], y[m - 1]) / yy;
  }
  for (double& v : q) v *= gamma;
  for (std::size_t i = 0; i < m; ++i) {
    const double beta = seq_dot(y[i], q) * rho[i];
    for (std::size_t j = 0; j < d; ++j) q[j] += (alpha[i] - beta) * s[i][j];
  }
  return q;
}

LbfgsResult lbfgs_minimize(LbfgsObjective& obj, std::vector<double> x, std::uint64_t max_iter, double tol,
                           const LbfgsBudget* budget) {
  constexpr std::size_t kMemory = 10;
  const std::size_t d = x.size();
  std::vector<double> g;
  double f = obj.value_and_gradient(x, g);
  std::uint64_t evals = 1;
  std::vector<std::vector<double>> hs, hy;
  std::vector<double> hrho;
  hs.reserve(kMemory);
  hy.reserve(kMemory);
  hrho.reserve(kMemory);
  std::vector<double> x_try(d), g_try;
  for (std::uint64_t t = 1; t <= max_iter; ++t) {
    double gmax = 0;
    for (double v : g)
      if (std::fabs(v) > gmax) gmax = std::fabs(v);
    if (tol > gmax) return {std::move(x), t};
    // Iteration t has not run yet, so t - 1 is reported: with free_iters = 5 the earliest cut
    // comes at t = 6 and returns 5.
    if (budget && t > budget->free_iters && evals >= budget->max_evals) return {std::move(x), t - 1, true};
    const std::vector<double> r = lbfgs_two_loop(g, hs, hy, hrho);
    const double gd = seq_dot(g, r);
    double step = 1.0, f_try = 0;
    bool accepted = false;
    for (int k = 0; k < 20; ++k) {
      for (std::size_t j = 0; j < d; ++j) x_try[j] = x[j] - step * r[j];
      f_try = obj.value(x_try);
      ++evals;
      // Steps run from 1 down to 2^-19. A NaN value fails this comparison and so halves the step
      // too.
      if (f_try <= f + (step * -0.0001) * gd) {
        // Must directly follow the value call on the accepted x_try, whose per-row results it
        // reuses.
        obj.gradient_of_last_value(g_try);
        accepted = true;
        break;
      }
      step *= 0.5;
    }
    if (!accepted) {
      step = 0x1p-20;
      for (std::size_t j = 0; j < d; ++j) x_try[j] = x[j] - step * r[j];
      // This point is taken even if the value rises, and brings a failed search to 21 evaluations.
      f_try = obj.value_and_gradient(x_try, g_try);
      ++evals;
    }
    std::vector<double> s(d), y(d);
    for (std::size_t j = 0; j < d; ++j) {
      s[j] = x_try[j] - x[j];
      y[j] = g_try[j] - g[j];
    }
    const double sy = seq_dot(s, y);
    // Only pairs with positive curvature are kept, which keeps the approximation positive definite
    // and r a descent direction.
    if (sy > 1e-15) {
      if (hs.size() == kMemory) {
        hs.erase(hs.begin());
        hy.erase(hy.begin());
        hrho.erase(hrho.begin());
      }
      hs.push_back(std::move(s));
      hy.push_back(std::move(y));
      hrho.push_back(1.0 / sy);
    }
    x.swap(x_try);
    // The floor of 1 makes the test absolute near zero. At f = 1000 a change of 1e-6 gives 1e-9
    // and stops, returning the new point because x was already swapped.
    const double scale = std::fmax(std::fmax(std::fabs(f), std::fabs(f_try)), 1.0);
    if (std::fabs(f - f_try) / scale < 2.22e-9) return {std::move(x), t};
    f = f_try;
    g.swap(g_try);
  }
  return {std::move(x), max_iter};
}

}  // namespace korv::ml
