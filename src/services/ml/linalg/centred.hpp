#pragma once
// Centring that keeps the digits of data far from zero (epoch seconds,
// prices near 1e9). Means are held in two parts: the plain rounded mean, and
// the mean of the deviations from it. x − shift is exact for data near its
// mean and the small residual after it centres to full precision, where
// x − mean, with the mean rounded to the data's own spacing, or XᵀX − n·m·mᵀ
// would cancel the digits of a small spread.
#include <cstdint>
#include <span>
#include <vector>

#include "services/ml/common.hpp"

namespace korv::ml {

struct ColumnCentre {
  std::vector<double> shift;     // the plain means
  std::vector<double> residual;  // the mean deviation from them
  std::vector<double> spread;    // Σ (x − mean)², when column_centre made it
  double mean(std::uint64_t j) const noexcept { return shift[j] + residual[j]; }
  std::vector<double> means() const;
};

// Column means of X in two passes, and each column's sum of squared
// deviations, chunked on the pool from 1024 rows and combined in chunk order.
ColumnCentre column_centre(MatrixView x);

// The normal equations of the centred problem: G = Σ (x − m)(x − m)ᵀ (full,
// p x p) and R = Σ (x − m)(t − t̄)ᵀ (p x k, row-major), formed from the
// deviations from the plain means and corrected by their sums
// (G − sd·sdᵀ/n), chunked on the pool from 1024 rows. Without centring, XᵀX
// and XᵀT with zero means.
struct CentredProblem {
  std::vector<double> g, r;
  ColumnCentre x;
  std::vector<double> t_mean;  // one per target column
};
// One real target (y holds at least x.rows values).
CentredProblem centred_normal_equations(MatrixView x, std::span<const double> y, bool centre);
// G of the centred X alone.
CentredProblem centred_gram(MatrixView x);
// Targets +1 for the row's class and −1 for the others, one column per
// class; pos holds each row's class position, members each class's count.
CentredProblem centred_class_equations(MatrixView x, std::span<const std::uint32_t> pos,
                                       std::span<const std::uint64_t> members, bool centre);

// t̄ + Σ ((x_j − shift_j) − residual_j)·w_j per row, added from the left:
// X·w and an intercept of the opposite sign would cancel instead. Chunks of
// 2048 rows on the pool from the row threshold.
std::vector<double> predict_centred(MatrixView x, std::span<const double> w, const ColumnCentre& c, double t_mean);

}  // namespace korv::ml
