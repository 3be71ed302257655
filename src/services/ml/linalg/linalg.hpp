#pragma once
// Dense routines shared by the model cores. Below fixed sizes they run as
// plain loops in a fixed order; above them they hand products to the Eigen
// kernel and row loops to the pool in fixed chunks, combined in chunk order,
// so a result never depends on the worker count.
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "services/ml/common.hpp"

namespace korv::ml {

// Eight-lane inner product over the common length.
double dot(std::span<const double> a, std::span<const double> b) noexcept;
// Inline: loops take one a row.
inline double dot(const double* a, const double* b, std::uint64_t n) noexcept {
  double l0 = 0, l1 = 0, l2 = 0, l3 = 0, l4 = 0, l5 = 0, l6 = 0, l7 = 0;
  std::uint64_t i = 0;
  for (; i + 8 <= n; i += 8) {
    l0 += a[i] * b[i];
    l1 += a[i + 1] * b[i + 1];
    l2 += a[i + 2] * b[i + 2];
    l3 += a[i + 3] * b[i + 3];
    l4 += a[i + 4] * b[i + 4];
    l5 += a[i + 5] * b[i + 5];
    l6 += a[i + 6] * b[i + 6];
    l7 += a[i + 7] * b[i + 7];
  }
  for (; i < n; ++i) l0 += a[i] * b[i];
  return (((l0 + l1) + l2) + l3) + (((l4 + l5) + l6) + l7);
}

// Operand of the multiply kernel: element (i, j) at data[i * row_step + j * col_step].
struct StridedOperand {
  const double* data;
  std::uint64_t rows, cols;
  std::int64_t row_step, col_step;
};
// out (a.rows x b.cols, contiguous row-major) = a * b.
void kernel_multiply(const StridedOperand& a, const StridedOperand& b, double* out);

void mat_vec(MatrixView x, std::span<const double> w, std::span<double> out);
void mat_t_vec(MatrixView x, std::span<const double> v, std::span<double> out);
void mat_mul(MatrixView a, MatrixView b, std::span<double> out);
void mat_t_mul(MatrixView a, MatrixView b, std::span<double> out);
void gram_matrix(MatrixView x, std::span<double> out);
std::vector<double> column_means(MatrixView x);
std::vector<double> column_stds(MatrixView x, std::span<const double> means);

// L (n x n row-major, zero above the diagonal), or nothing on a pivot <= 0 or NaN.
std::optional<std::vector<double>> cholesky_factor(std::span<const double> a, std::uint64_t n);
void cholesky_substitute(std::span<const double> l, std::uint64_t n, std::span<const double> b, std::span<double> x);
std::optional<std::vector<double>> solve_cholesky(std::span<const double> a, std::uint64_t n, std::span<const double> b);

struct QrResult {
  Matrix q;  // rows x cols
  Matrix r;  // cols x cols
};
QrResult qr_gram_schmidt(MatrixView x);

// Minimum-norm W (x.cols x y.cols) of min ‖Xc·W − Yc‖² + alpha·‖W‖², over
// the first min(x.rows, y.rows) rows. Householder QR of row chunks on the
// pool, their triangles stacked and factored again, then a rank-revealing
// complete orthogonal decomposition of the triangle: exactly dependent
// columns (a duplicate, one-hot columns beside an intercept) share their
// weight as the pseudo-inverse does. The columns are first less their
// shifts (any values near their means; missing ones are 0), exactly for
// data near them. With `centre`, Xc and Yc are then centred by an all-ones
// column factored first, so no mean is ever rounded into the data; else X
// and Y as shifted. alpha <= 0 or NaN adds no penalty.
Matrix lstsq_qr(MatrixView x, MatrixView y, std::span<const double> x_shift, std::span<const double> y_shift,
                bool centre, double alpha);
// One target, as given, no penalty.
std::vector<double> lstsq_qr(MatrixView x, std::span<const double> y);
// R (x.cols x x.cols) of X less shift, by the same chunked QR; with
// `centre`, the triangle of the column-centred rows.
Matrix qr_triangle(MatrixView x, std::span<const double> shift, bool centre);
// Singular values (descending) and right singular vectors (row t of v) of
// X less shift (centred with `centre`), from the SVD of its QR triangle: a
// small spread beside a large one keeps its digits, which XᵀX would square
// away.
struct RightSingular {
  std::vector<double> s;
  Matrix v;
};
RightSingular right_singular(MatrixView x, std::span<const double> shift, bool centre);
// W (p x k) with (G + alpha·I)·W = R (R p x k, row-major) by Cholesky of the
// unit-diagonal form of G + alpha·I; nothing when that is not positive
// definite or too ill-conditioned for the answer to keep its digits.
std::optional<std::vector<double>> solve_normal_equations(std::span<const double> g, std::span<const double> r,
                                                          std::uint64_t p, std::uint64_t k, double alpha);

struct SvdResult {
  Matrix u;              // rows x k, column t is left vector t
  std::vector<double> s; // k values
  Matrix v;              // k x cols, row t is right vector t
};
SvdResult power_iteration_svd(MatrixView x, std::uint64_t requested);

struct EigenResult {
  std::vector<double> values;  // in diagonal order, unsorted
  Matrix vectors;              // column j belongs to value j
};
EigenResult jacobi_eigen_symmetric(std::span<const double> a, std::uint64_t n);

std::vector<std::int32_t> unique_class_labels(std::span<const std::int32_t> labels);

double linear_row_score(std::span<const double> row, std::span<const double> coef, double intercept) noexcept;

// Position of a label in ascending distinct classes, or -1.
std::int64_t class_index(std::span<const std::int32_t> classes, std::int32_t label) noexcept;

// Saturating 64-bit product, for sizes taken from input.
constexpr std::uint64_t sat_mul(std::uint64_t a, std::uint64_t b) noexcept {
  std::uint64_t r;
  return __builtin_mul_overflow(a, b, &r) ? ~std::uint64_t{0} : r;
}

// The pool's row threshold (largest count with one worker).
std::uint64_t parallel_row_threshold() noexcept;

}  // namespace korv::ml
