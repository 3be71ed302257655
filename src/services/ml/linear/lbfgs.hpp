#pragma once
// Limited-memory BFGS with ten correction pairs, an Armijo backtracking line
// search of twenty halvings and a forced 2^-20 step when all of them fail.
#include <cstdint>
#include <span>
#include <vector>

namespace korv::ml {

class LbfgsObjective {
 public:
  virtual ~LbfgsObjective() = default;
  // Full evaluation; g is resized to x's length.
  virtual double value_and_gradient(std::span<const double> x, std::vector<double>& g) = 0;
  // Value alone; keeps its per-row results for gradient_of_last_value.
  virtual double value(std::span<const double> x) = 0;
  virtual void gradient_of_last_value(std::vector<double>& g) = 0;
};

struct LbfgsResult {
  std::vector<double> x;
  std::uint64_t n_iter = 0;
  bool cut = false;  // stopped by the evaluation budget, unconverged
};

// How many evaluations (each a pass over the rows) a minimisation may make
// once it has run its first `free_iters` iterations: past both it stops,
// cut, before its next iteration. A line search may evaluate twenty times
// in one iteration, so iterations alone do not bound the work.
struct LbfgsBudget {
  std::uint64_t free_iters = 0;
  std::uint64_t max_evals = 0;
};

LbfgsResult lbfgs_minimize(LbfgsObjective& objective, std::vector<double> x0, std::uint64_t max_iter, double tol,
                           const LbfgsBudget* budget = nullptr);

// r ≈ H·g from the pairs, oldest first.
std::vector<double> lbfgs_two_loop(std::span<const double> g, const std::vector<std::vector<double>>& s,
                                   const std::vector<std::vector<double>>& y, std::span<const double> rho);

// Plain sequential dot from -0.0 over the common length.
double seq_dot(std::span<const double> a, std::span<const double> b) noexcept;

}  // namespace korv::ml
