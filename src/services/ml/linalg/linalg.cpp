/*
 * Dense linear algebra for the learning cores: products, column statistics, factorisations, least
 * squares, singular and eigen decompositions, and class label lookup. Small products run in plain
 * loops, while larger ones go to Eigen through kernel_multiply or are cut into row chunks whose
 * partial sums are added in chunk order. Least squares has two routes: solve_normal_equations
 * works from a Gram matrix and answers nullopt when that is too ill-conditioned, and lstsq_qr
 * works from the rows themselves. The QR route, qr_triangle and right_singular all rest on
 * stacked_triangle, which reduces the rows to one small triangle. The functions keep no state
 * between calls, and those with an output span rely on the caller for its size.
 */
#include "platform/sync/parallel.hpp"
#include "services/ml/linalg/linalg.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include <Eigen/Dense>
#include <tbb/blocked_range.h>
#include "services/common/parallel_tuning.hpp"
#include "services/ml/linalg/chunks.hpp"

namespace korv::ml {

// Read from the tuning settings on every call, so callers take it once into a local when they
// compare against it more than once.
std::uint64_t parallel_row_threshold() noexcept { return korv::parallel_tuning().parallel_threshold; }

// The longer span's tail is ignored, so a length mismatch shortens the sum instead of reading past
// the end.
double dot(std::span<const double> a, std::span<const double> b) noexcept {
  return dot(a.data(), b.data(), std::min(a.size(), b.size()));
}

// Maps both operands in place, without copying. Steps count doubles: row_step leads to the next
// row and col_step to the next column, so a transpose is the same data with the steps swapped. The
// inner sizes, a.cols and b.rows, must agree.
void kernel_multiply(const StridedOperand& a, const StridedOperand& b, double* out) {
  using Strided = Eigen::Map<const Eigen::Matrix<double, Eigen::Dynamic, Eigen::Dynamic, Eigen::RowMajor>, 0,
                             Eigen::Stride<Eigen::Dynamic, Eigen::Dynamic>>;
  using Out = Eigen::Map<Eigen::Matrix<double, Eigen::Dynamic, Eigen::Dynamic, Eigen::RowMajor>>;
  Strided ma(a.data, Eigen::Index(a.rows), Eigen::Index(a.cols),
             Eigen::Stride<Eigen::Dynamic, Eigen::Dynamic>(a.row_step, a.col_step));
  Strided mb(b.data, Eigen::Index(b.rows), Eigen::Index(b.cols),
             Eigen::Stride<Eigen::Dynamic, Eigen::Dynamic>(b.row_step, b.col_step));
  Out mc(out, Eigen::Index(a.rows), Eigen::Index(b.cols));
  // noalias writes straight into out without a temporary, so out must not overlap either operand.
  // Earlier contents of out are replaced, not added to.
  mc.noalias() = ma * mb;
}

namespace {

inline StridedOperand plain(MatrixView m) { return {m.data, m.rows, m.cols, std::int64_t(m.cols), 1}; }
// For a 2 x 3 matrix the steps become 1 and 3: entry (2, 1) of the transpose is data[2 * 1 + 1 *
// 3] = data[5], which is entry (1, 2) of the original.
inline StridedOperand transposed(MatrixView m) { return {m.data, m.cols, m.rows, 1, std::int64_t(m.cols)}; }

// out[0..n) += f * src[0..n), four at a time.
inline void axpy4(double* out, const double* src, double f, std::uint64_t n) noexcept {
  std::uint64_t j = 0;
  for (; j + 4 <= n; j += 4) {
    out[j] += f * src[j];
    out[j + 1] += f * src[j + 1];
    out[j + 2] += f * src[j + 2];
    out[j + 3] += f * src[j + 3];
  }
  // The tail of up to three entries: n = 10 leaves indices 8 and 9.
  for (; j < n; ++j) out[j] += f * src[j];
}

// Upper triangle of the rows [b, e) added into g (cols x cols).
void gram_upper(MatrixView x, std::uint64_t b, std::uint64_t e, double* g) noexcept {
  const std::uint64_t c = x.cols;
  for (std::uint64_t r = b; r < e; ++r) {
    const double* row = x.row(r);
    for (std::uint64_t i = 0; i < c; ++i) {
      const double v = row[i];
      // Starts at the diagonal entry (i, i) and covers the c - i entries to its right. The lower
      // triangle stays untouched until the caller mirrors it.
      axpy4(g + i * c + i, row + i, v, c - i);
    }
  }
}

}  // namespace

// out needs x.rows entries. If w is shorter than a row, the columns past its end are left out of
// the products.
void mat_vec(MatrixView x, std::span<const double> w, std::span<double> out) {
  if (x.rows == 0 || x.cols == 0) {
    std::fill(out.begin(), out.end(), 0.0);
    return;
  }
  const std::uint64_t n = std::min<std::uint64_t>(w.size(), x.cols);
  const std::uint64_t t = parallel_row_threshold();
  if (x.rows < t) {
    for (std::uint64_t r = 0; r < x.rows; ++r) out[r] = dot(x.row(r), w.data(), n);
    return;
  }
  // Every chunk writes its own rows of out with the same dot as the serial loop, so there are no
  // partial sums to combine.
  for_each_chunk(x.rows, 2048, [&](std::uint64_t, std::uint64_t b, std::uint64_t e) {
    for (std::uint64_t r = b; r < e; ++r) out[r] = dot(x.row(r), w.data(), n);
  });
}

// Computes Xᵀv, with one value of v per row of X and x.cols results. The loop form adds v[r] times
// row r, which walks X in memory order instead of jumping down its columns.
void mat_t_vec(MatrixView x, std::span<const double> v, std::span<double> out) {
  if (x.rows == 0 || x.cols == 0) {
    std::fill(out.begin(), out.end(), 0.0);
    return;
  }
  if (sat_mul(x.rows, x.cols) > 4095) {
    kernel_multiply(transposed(x), StridedOperand{v.data(), x.rows, 1, 1, 1}, out.data());
    return;
  }
  // axpy4 accumulates, so out has to start at zero here. The kernel branch overwrites out and
  // needs no fill.
  std::fill(out.begin(), out.begin() + std::ptrdiff_t(x.cols), 0.0);
  for (std::uint64_t r = 0; r < x.rows; ++r) axpy4(out.data(), x.row(r), v[r], x.cols);
}

// Needs a.cols equal to b.rows, and a.rows x b.cols entries in out. An empty product or an empty
// inner dimension fills out with zeros.
void mat_mul(MatrixView a, MatrixView b, std::span<double> out) {
  const std::uint64_t n = b.cols;
  if (a.rows == 0 || a.cols == 0 || n == 0) {
    std::fill(out.begin(), out.end(), 0.0);
    return;
  }
  // 16 x 16 x 16 makes 4096 multiplications and goes to the kernel; 15 x 15 x 15 makes 3375 and
  // stays in the loops.
  if (sat_mul(sat_mul(a.rows, n), a.cols) > 4095) {
    kernel_multiply(plain(a), plain(b), out.data());
    return;
  }
  std::fill(out.begin(), out.begin() + std::ptrdiff_t(a.rows * n), 0.0);
  for (std::uint64_t r = 0; r < a.rows; ++r)
    for (std::uint64_t f = 0; f < a.cols; ++f) axpy4(out.data() + r * n, b.row(f), a.at(r, f), n);
}

// Computes AᵀB without forming the transpose. Row c of A and row c of B together add one outer
// product to out, so both need the same number of rows.
void mat_t_mul(MatrixView a, MatrixView b, std::span<double> out) {
  const std::uint64_t n = b.cols;
  if (a.rows == 0 || a.cols == 0 || n == 0) {
    std::fill(out.begin(), out.end(), 0.0);
    return;
  }
  if (sat_mul(sat_mul(a.cols, n), a.rows) > 4095) {
    kernel_multiply(transposed(a), plain(b), out.data());
    return;
  }
  std::fill(out.begin(), out.begin() + std::ptrdiff_t(a.cols * n), 0.0);
  for (std::uint64_t c = 0; c < a.rows; ++c)
    for (std::uint64_t f = 0; f < a.cols; ++f) axpy4(out.data() + f * n, b.row(c), a.at(c, f), n);
}

// Computes XᵀX by one of three routes: the kernel for wide matrices with enough work, a serial
// triangle for few rows, and otherwise one triangle per chunk of rows. out needs c * c entries.
void gram_matrix(MatrixView x, std::span<double> out) {
  const std::uint64_t c = x.cols;
  std::fill(out.begin(), out.begin() + std::ptrdiff_t(c * c), 0.0);
  if (x.rows == 0 || c == 0) return;
  const std::uint64_t t = parallel_row_threshold();
  if (c > 64 && sat_mul(sat_mul(c, c), x.rows) >= t) {
    // The kernel fills both triangles, so this route returns before the mirroring step.
    kernel_multiply(transposed(x), plain(x), out.data());
    return;
  }
  // The shift divides the threshold by 32: a threshold of 3200 would keep fewer than 100 rows
  // serial.
  if (x.rows < (t >> 5)) {
    gram_upper(x, 0, x.rows, out.data());
  } else {
    const std::uint64_t chunk = std::min<std::uint64_t>(x.rows, 2048);
    // Each chunk owns a full c x c buffer, so no two chunks write to the same memory. The buffers
    // stay alive until the ordered addition, which costs chunks * c * c doubles.
    std::vector<std::vector<double>> parts(std::size_t((x.rows + chunk - 1) / chunk));
    for_each_chunk(x.rows, chunk, [&](std::uint64_t k, std::uint64_t b, std::uint64_t e) {
      parts[k].assign(c * c, 0.0);
      gram_upper(x, b, e, parts[k].data());
    });
    for (const auto& p : parts)
      for (std::uint64_t i = 0; i < c; ++i)
        for (std::uint64_t j = i; j < c; ++j) out[i * c + j] += p[i * c + j];
  }
  // Copying the upper triangle makes the result exactly symmetric, with no rounding difference
  // between (i, j) and (j, i).
  for (std::uint64_t i = 0; i < c; ++i)
    for (std::uint64_t j = i + 1; j < c; ++j) out[j * c + i] = out[i * c + j];
}

// Needs at least one row for finite means: with none, inv is infinite and 0 * inf gives NaN.
std::vector<double> column_means(MatrixView x) {
  const double inv = 1.0 / double(x.rows);
  std::vector<double> sums(x.cols, 0.0);
  if (sat_mul(x.rows, x.cols) > 99999) {
    // 10000 rows of 10 columns are cut into chunks of 4096, 4096 and 1808 rows, hence three
    // partial sums.
    const std::uint64_t chunk = std::min<std::uint64_t>(x.rows, 4096);
    std::vector<std::vector<double>> parts(std::size_t((x.rows + chunk - 1) / chunk));
    for_each_chunk(x.rows, chunk, [&](std::uint64_t k, std::uint64_t b, std::uint64_t e) {
      parts[k].assign(x.cols, 0.0);
      for (std::uint64_t r = b; r < e; ++r) axpy4(parts[k].data(), x.row(r), 1.0, x.cols);
    });
    for (const auto& p : parts)
      for (std::uint64_t j = 0; j < x.cols; ++j) sums[j] += p[j];
  } else {
    for (std::uint64_t r = 0; r < x.rows; ++r)
      for (std::uint64_t j = 0; j < x.cols; ++j) sums[j] += x.at(r, j);
  }
  for (double& s : sums) s *= inv;
  return sums;
}

// Population deviation, dividing by n and not n - 1: values 1 and 3 with mean 2 give a sum of 2
// and a deviation of 1. means must hold one entry per column.
std::vector<double> column_stds(MatrixView x, std::span<const double> means) {
  const double inv = 1.0 / double(x.rows);
  const std::uint64_t c = x.cols;
  std::vector<double> ss(c, 0.0);
  auto add_rows = [&](double* acc, std::uint64_t b, std::uint64_t e) {
    for (std::uint64_t r = b; r < e; ++r) {
      const double* row = x.row(r);
      for (std::uint64_t j = 0; j < c; ++j) {
        const double d = row[j] - means[j];
        acc[j] += d * d;
      }
    }
  };
  if (sat_mul(x.rows, c) < 100000) {
    add_rows(ss.data(), 0, x.rows);
  } else {
    const std::uint64_t chunk = std::min<std::uint64_t>(x.rows, 4096);
    std::vector<std::vector<double>> parts(std::size_t((x.rows + chunk - 1) / chunk));
    for_each_chunk(x.rows, chunk, [&](std::uint64_t k, std::uint64_t b, std::uint64_t e) {
      parts[k].assign(c, 0.0);
      add_rows(parts[k].data(), b, e);
    });
    for (const auto& p : parts)
      for (std::uint64_t j = 0; j < c; ++j) ss[j] += p[j];
  }
  for (double& s : ss) {
    s = std::sqrt(s * inv);
    // A constant column gets 1e-15 instead of 0, so dividing by the deviation stays defined. The
    // negated test also replaces NaN.
    if (!(s > 1e-15)) s = 1e-15;
  }
  return ss;
}

// Builds the lower L with A = L·Lᵀ column by column, reading the diagonal and lower triangle of a.
// For [[4, 2], [2, 5]]: l00 = 2, l10 = 2 / 2 = 1, l11 = sqrt(5 - 1) = 2. A zero or negative pivot
// means a is not positive definite and ends the attempt.
std::optional<std::vector<double>> cholesky_factor(std::span<const double> a, std::uint64_t n) {
  std::vector<double> l(n * n, 0.0);
  for (std::uint64_t i = 0; i < n; ++i) {
    double d = a[i * n + i];
    for (std::uint64_t j = 0; j < i; ++j) d -= l[i * n + j] * l[i * n + j];
    if (d <= 0) return std::nullopt;  // a NaN pivot passes, as the callers expect
    const double p = std::sqrt(d);
    l[i * n + i] = p;
    for (std::uint64_t g = i + 1; g < n; ++g) {
      double s = a[g * n + i];
      for (std::uint64_t k = 0; k < i; ++k) s -= l[g * n + k] * l[i * n + k];
      l[g * n + i] = s / p;
    }
  }
  return l;
}

// Solves L·y = b downwards, then Lᵀ·x = y upwards. With the factor [[2, 0], [1, 2]] and b = (8,
// 12): y = (4, 4), then x1 = 2 and x0 = (4 - 1 * 2) / 2 = 1. b is read in full before x is
// written.
void cholesky_substitute(std::span<const double> l, std::uint64_t n, std::span<const double> b, std::span<double> x) {
  if (n == 0) return;
  std::vector<double> y(n);
  for (std::uint64_t i = 0; i < n; ++i) {
    double s = b[i];
    for (std::uint64_t j = 0; j < i; ++j) s -= l[i * n + j] * y[j];
    y[i] = s / l[i * n + i];
  }
  // The test runs before the decrement, so i goes from n - 1 to 0 without the unsigned index
  // wrapping.
  for (std::uint64_t i = n; i-- > 0;) {
    double s = y[i];
    // l[j * n + i] is entry (i, j) of Lᵀ, so the transpose is never stored.
    for (std::uint64_t j = i + 1; j < n; ++j) s -= l[j * n + i] * x[j];
    x[i] = s / l[i * n + i];
  }
}

std::optional<std::vector<double>> solve_cholesky(std::span<const double> a, std::uint64_t n,
                                                  std::span<const double> b) {
  auto l = cholesky_factor(a, n);
  if (!l) return std::nullopt;
  std::vector<double> x(n, 0.0);
  cholesky_substitute(*l, n, b, x);
  return x;
}

// Orthogonalises the columns of a copy of X in place, from left to right; r collects the
// coefficients that rebuild X as Q·R.
QrResult qr_gram_schmidt(MatrixView x) {
  const std::uint64_t rows = x.rows, c = x.cols;
  QrResult out{Matrix(std::vector<double>(x.data, x.data + rows * c), rows, c), Matrix(c, c)};
  if (rows == 0) {
    out.q = Matrix(std::vector<double>{}, 0, c);
    return out;
  }
  double* q = out.q.data.data();
  for (std::uint64_t i = 0; i < c; ++i) {
    for (std::uint64_t g = 0; g < i; ++g) {
      // The coefficient comes from the column as already reduced by earlier directions, not from
      // the original column. This modified form keeps Q closer to orthogonal under rounding.
      double r = 0;
      for (std::uint64_t k = 0; k < rows; ++k) r += q[k * c + g] * q[k * c + i];
      out.r.at(g, i) = r;
      for (std::uint64_t k = 0; k < rows; ++k) q[k * c + i] -= r * q[k * c + g];
    }
    double ss = 0;
    for (std::uint64_t k = 0; k < rows; ++k) ss += q[k * c + i] * q[k * c + i];
    const double s = std::sqrt(ss);
    out.r.at(i, i) = s;
    // A column that depends on earlier ones leaves almost nothing. It is kept unscaled, since
    // dividing would magnify rounding noise into a false direction; a column (3, 4) instead has s
    // = 5 and becomes (0.6, 0.8).
    if (s > 1e-15) {
      const double inv = 1.0 / s;
      for (std::uint64_t k = 0; k < rows; ++k) q[k * c + i] *= inv;
    }
  }
  return out;
}

namespace {

using ColMajor = Eigen::Matrix<double, Eigen::Dynamic, Eigen::Dynamic, Eigen::ColMajor>;

inline Eigen::Index ix(std::uint64_t v) noexcept { return static_cast<Eigen::Index>(v); }

// Rows per chunk of the row-wise QR: enough that the stacked triangles stay a
// small part of the work.
std::uint64_t qr_chunk_rows(std::uint64_t width) { return std::max<std::uint64_t>(2048, 8 * width); }

}  // namespace

namespace {

// R (q x q, upper) of the blocks [1 | X − x_shift | Y − y_shift] (the ones
// only with `centre`, Y only when it has columns), over rows [0, n), plus
// sqrt(alpha) rows on the X columns when alpha > 0: Householder QR of row
// chunks on the pool, each chunk's triangle in its own rows of a stack that
// is factored again. The cut and the order never depend on the worker count.
ColMajor stacked_triangle(MatrixView x, MatrixView y, std::uint64_t n, std::span<const double> x_shift,
                          std::span<const double> y_shift, bool centre, double alpha) {
  const std::uint64_t p = x.cols, k = y.cols;
  // Column layout of the work matrix: the optional ones column, p columns of X, then k columns of
  // Y. Callers find their blocks in the result by these same offsets.
  const std::uint64_t lead = centre ? 1 : 0, q = lead + p + k;
  const std::uint64_t chunk = qr_chunk_rows(q);
  const std::uint64_t chunks = (n + chunk - 1) / chunk;
  const bool penalised = alpha > 0;
  // Every chunk reserves q rows: n = 5000 with q = 10 gives three chunks and 30 rows, plus p rows
  // with a penalty.
  const std::uint64_t stack_rows = chunks * q + (penalised ? p : 0);
  // Zeros are needed because a chunk with fewer than q rows fills just part of its slot, and the
  // penalty rows are set on one entry each.
  ColMajor stack = ColMajor::Zero(ix(stack_rows), ix(q));
  for_each_chunk(n, chunk, [&](std::uint64_t c, std::uint64_t b, std::uint64_t e) {
    const Eigen::Index m = ix(e - b);
    ColMajor a(m, ix(q));
    for (Eigen::Index r = 0; r < m; ++r) {
      const double* xr = x.row(b + std::uint64_t(r));
      if (centre) a(r, 0) = 1.0;
      for (std::uint64_t j = 0; j < p; ++j) a(r, ix(lead + j)) = xr[j] - (j < x_shift.size() ? x_shift[j] : 0.0);
      if (k) {
        const double* yr = y.row(b + std::uint64_t(r));
        for (std::uint64_t j = 0; j < k; ++j) a(r, ix(lead + p + j)) = yr[j] - (j < y_shift.size() ? y_shift[j] : 0.0);
      }
    }
    // The Ref makes the factorisation work inside a: afterwards its upper triangle is R and the
    // part below holds the reflectors, which must be masked out before the copy.
    Eigen::HouseholderQR<Eigen::Ref<ColMajor>> qr(a);
    const Eigen::Index t = std::min<Eigen::Index>(m, ix(q));
    // Chunk c writes rows c * q onwards and no others, so chunks need no lock. Replacing a chunk
    // by its triangle keeps its AᵀA, which is why factoring the stack gives a triangle of the
    // whole matrix.
    stack.block(ix(c * q), 0, t, ix(q)) = a.topRows(t).triangularView<Eigen::Upper>().toDenseMatrix();
  });
  // The penalty as p more rows: sqrt(alpha) on each coefficient, no target.
  if (penalised)
    for (std::uint64_t j = 0; j < p; ++j) stack(ix(chunks * q + j), ix(lead + j)) = std::sqrt(alpha);
  Eigen::HouseholderQR<Eigen::Ref<ColMajor>> qr(stack);
  // Without data rows the stack can be shorter than q; the remaining rows of r then stay zero.
  const Eigen::Index t = std::min<Eigen::Index>(ix(stack_rows), ix(q));
  ColMajor r = ColMajor::Zero(ix(q), ix(q));
  r.topRows(t) = stack.topRows(t).triangularView<Eigen::Upper>();
  return r;
}

}  // namespace

// Returns the p x p triangle of X less shift. With `centre`, the ones column takes up whatever
// mean the shift left, and dropping its row and column leaves the triangle of the centred data.
// Diagonal entries may be negative, as Householder QR does not fix their sign.
Matrix qr_triangle(MatrixView x, std::span<const double> shift, bool centre) {
  const std::uint64_t p = x.cols;
  const ColMajor r = stacked_triangle(x, MatrixView{nullptr, x.rows, 0}, x.rows, shift, {}, centre, 0.0);
  const std::uint64_t lead = centre ? 1 : 0;
  Matrix out(p, p);
  for (std::uint64_t i = 0; i < p; ++i)
    for (std::uint64_t j = 0; j < p; ++j) out.at(i, j) = r(ix(lead + i), ix(lead + j));
  return out;
}

// X = Q·R with orthonormal Q, so R has the singular values and right singular vectors of X. The
// SVD therefore runs on a p x p matrix however many rows there are.
RightSingular right_singular(MatrixView x, std::span<const double> shift, bool centre) {
  const std::uint64_t p = x.cols;
  RightSingular out{std::vector<double>(p, 0.0), Matrix(p, p)};
  if (p == 0) return out;
  const Matrix r = qr_triangle(x, shift, centre);
  ColMajor a(ix(p), ix(p));
  for (std::uint64_t i = 0; i < p; ++i)
    for (std::uint64_t j = 0; j < p; ++j) a(ix(i), ix(j)) = r.at(i, j);
  const Eigen::JacobiSVD<ColMajor> svd(a, Eigen::ComputeFullV);
  for (std::uint64_t t = 0; t < p; ++t) {
    out.s[t] = svd.singularValues()(ix(t));
    // Eigen keeps the vectors as columns; here row t of v goes with s[t], the values running from
    // largest to smallest.
    for (std::uint64_t j = 0; j < p; ++j) out.v.at(t, j) = svd.matrixV()(ix(j), ix(t));
  }
  return out;
}

// Minimises the squared error plus alpha times the squared coefficients, and returns W with one
// column per target. Rows beyond the shorter of X and Y are ignored. The intercept is not
// returned, and the penalty does not touch it.
Matrix lstsq_qr(MatrixView x, MatrixView y, std::span<const double> x_shift, std::span<const double> y_shift,
                bool centre, double alpha) {
  const std::uint64_t p = x.cols, k = y.cols, n = std::min(x.rows, y.rows);
  Matrix w(p, k);
  if (p == 0 || k == 0) return w;
  const std::uint64_t lead = centre ? 1 : 0;
  const ColMajor r = stacked_triangle(x, y, n, x_shift, y_shift, centre, alpha);
  // Past the ones column, R is the triangle of the centred [X | Y]: its X
  // block and the X-to-Y block give the reduced problem R_xx·W = R_xy.
  const ColMajor rxx = r.block(ix(lead), ix(lead), ix(p), ix(p));
  const ColMajor rxy = r.block(ix(lead), ix(lead + p), ix(p), ix(k));
  Eigen::CompleteOrthogonalDecomposition<ColMajor> cod;
  // The rank rule of the peers' least squares: singular directions below
  // eps·max(rows, cols) of the largest count as zero.
  cod.setThreshold(std::numeric_limits<double>::epsilon() * double(std::max<std::uint64_t>(n, p)));
  // The threshold has to be set first, since compute uses it to decide the rank. For deficient
  // rank, solve then gives the solution of least norm.
  cod.compute(rxx);
  const ColMajor sol = cod.solve(rxy);
  for (std::uint64_t i = 0; i < p; ++i)
    for (std::uint64_t j = 0; j < k; ++j) w.at(i, j) = sol(ix(i), ix(j));
  return w;
}

std::vector<double> lstsq_qr(MatrixView x, std::span<const double> y) {
  if (x.cols == 0) return {};
  const Matrix w = lstsq_qr(x, MatrixView{y.data(), std::min<std::uint64_t>(x.rows, y.size()), 1}, {}, {}, false, 0.0);
  return w.data;
}

// Solves (G + alpha·I)·W = R by Cholesky on a scaled copy. g is p x p, r and the result are p x k,
// row-major. A nullopt means the system is unfit for this route, not that no least-squares
// solution exists.
std::optional<std::vector<double>> solve_normal_equations(std::span<const double> g, std::span<const double> r,
                                                          std::uint64_t p, std::uint64_t k, double alpha) {
  if (p == 0) return std::vector<double>{};
  // A diagonal near 1 first: the condition that matters is that of the
  // correlations, not of the columns' units. Scaling by powers of two keeps
  // every product exact, so a system that solves exactly still does.
  std::vector<double> s(p);
  for (std::uint64_t i = 0; i < p; ++i) {
    const double d = g[i * p + i] + alpha;
    // A zero column without a penalty stops here; the negated comparison catches NaN as well.
    if (!(d > 0) || !std::isfinite(d)) return std::nullopt;
    int e = 0;
    std::frexp(d, &e);
    // The exponent is half of e rounded down, which puts the scaled diagonal in [0.5, 2). For d =
    // 100, e = 7 and s = 1/8, giving 100 / 64 = 1.5625; for d = 0.01, e = -6 and s = 8, giving
    // 0.64.
    s[i] = std::ldexp(1.0, -(e >= 0 ? e / 2 : -((1 - e) / 2)));
  }
  ColMajor a(ix(p), ix(p));
  for (std::uint64_t i = 0; i < p; ++i)
    for (std::uint64_t j = 0; j < p; ++j)
      a(ix(i), ix(j)) = (g[i * p + j] + (i == j ? alpha : 0.0)) * s[i] * s[j];
  const Eigen::LLT<ColMajor> llt(a);
  if (llt.info() != Eigen::Success) return std::nullopt;
  // Solving these equations squares the condition of the data: below this
  // reciprocal condition the answer keeps fewer than about ten digits, and
  // the QR route, which does not square it, takes over.
  constexpr double kMinRcond = 1e-6;
  // Written as a negation so that a NaN estimate is refused too.
  if (!(llt.rcond() >= kMinRcond)) return std::nullopt;
  // The system solved is (S·A·S)·z = S·r, so the right side is scaled once, by row.
  ColMajor b(ix(p), ix(k));
  for (std::uint64_t i = 0; i < p; ++i)
    for (std::uint64_t j = 0; j < k; ++j) b(ix(i), ix(j)) = r[i * k + j] * s[i];
  ColMajor sol = llt.solve(b);
  // One step of refinement on the residual of the scaled system takes back
  // the rounding of the factor: a system that has an exact answer gets it.
  sol += llt.solve(b - a * sol);
  // The unknown of the scaled system is z = w / s, so multiplying by s brings the coefficients
  // back to the original units.
  std::vector<double> w(p * k);
  for (std::uint64_t i = 0; i < p; ++i)
    for (std::uint64_t j = 0; j < k; ++j) w[i * k + j] = sol(ix(i), ix(j)) * s[i];
  return w;
}

namespace {
inline double norm(std::span<const double> v) noexcept { return std::sqrt(dot(v, v)); }
// A vector of near-zero length keeps its values, which avoids dividing by zero.
inline void scale_if(std::span<double> v, double n) noexcept {
  if (n > 1e-15) {
    const double inv = 1.0 / n;
    for (double& e : v) e *= inv;
  }
}
}  // namespace

// Finds one singular triple at a time by alternating u = X·v and v = Xᵀ·u, holding both orthogonal
// to the triples already found. For X = diag(3, 1), v settles on the first axis, up to sign, with
// sigma 3. Left vectors are the columns of u, right vectors the rows of v.
SvdResult power_iteration_svd(MatrixView x, std::uint64_t requested) {
  const std::uint64_t rows = x.rows, c = x.cols;
  const std::uint64_t k = std::min({requested, rows, c});
  SvdResult out{Matrix(rows, k), std::vector<double>(k, 0.0), Matrix(k, c)};
  // A fixed seed makes the starting vectors, and so the results, repeatable between runs.
  Xorshift64 gen(0x0123456789ABCDEFULL);
  std::vector<std::vector<double>> ucols;  // earlier left vectors, contiguous
  ucols.reserve(std::size_t(k));
  std::vector<double> v(c), u(rows), w(c);
  for (std::uint64_t t = 0; t < k; ++t) {
    for (double& e : v) e = gen.centred();
    for (int it = 0; it < 100; ++it) {
      mat_vec(x, v, u);
      // Takes out the earlier directions in every round, since rounding would let the dominant
      // ones grow back.
      for (const auto& uf : ucols) {
        const double p = dot(u, uf);
        for (std::uint64_t i = 0; i < rows; ++i) u[i] -= p * uf[i];
      }
      scale_if(u, norm(u));
      mat_t_vec(x, u, w);
      for (std::uint64_t f = 0; f < t; ++f) {
        std::span<const double> vf(out.v.data.data() + f * c, c);
        const double p = dot(w, vf);
        for (std::uint64_t j = 0; j < c; ++j) w[j] -= p * vf[j];
      }
      scale_if(w, norm(w));
      double change = 0;
      // Has to be measured before the swap, while v still holds the previous round. The loop ends
      // after 100 rounds even if the vector has not settled.
      for (std::uint64_t j = 0; j < c; ++j) change += std::fabs(v[j] - w[j]);
      v.swap(w);
      if (change < 1e-10) break;
    }
    // u still belongs to the previous v, so it is computed again; the length of X·v is then the
    // singular value.
    mat_vec(x, v, u);
    const double sigma = norm(u);
    scale_if(u, sigma);
    out.s[t] = sigma;
    for (std::uint64_t i = 0; i < rows; ++i) out.u.at(i, t) = u[i];
    std::copy(v.begin(), v.end(), out.v.data.begin() + std::ptrdiff_t(t * c));
    ucols.push_back(u);
  }
  return out;
}

// Rotates pairs of axes until the off-diagonal entries vanish, and gathers the rotations in v.
// Column i of v goes with values[i], in no sorted order. a_in must hold a symmetric n x n matrix;
// it is copied, not changed.
EigenResult jacobi_eigen_symmetric(std::span<const double> a_in, std::uint64_t n) {
  std::vector<double> a(a_in.begin(), a_in.begin() + std::ptrdiff_t(n * n));
  Matrix v(n, n);
  for (std::uint64_t i = 0; i < n; ++i) v.at(i, i) = 1.0;
  auto A = [&](std::uint64_t i, std::uint64_t j) -> double& { return a[i * n + j]; };
  if (n >= 2) {
    // The tolerances are relative to the matrix's largest entry: the
    // covariance of data in small units is as diagonalisable as any.
    double scale = 0;
    for (double e : a)
      if (std::fabs(e) > scale) scale = std::fabs(e);
    for (int sweep = 0; sweep < 100; ++sweep) {
      double off = 0;
      for (std::uint64_t i = 0; i < n; ++i)
        for (std::uint64_t j = i + 1; j < n; ++j)
          if (std::fabs(A(i, j)) > off) off = std::fabs(A(i, j));
      // The second test stops at once for a zero matrix, where no entry could fall below 0.
      if (off < 1e-14 * scale || !(scale > 0)) break;
      for (std::uint64_t p = 0; p + 1 < n; ++p) {
        for (std::uint64_t q = p + 1; q < n; ++q) {
          const double apq = A(p, q);
          if (std::fabs(apq) < 1e-15 * scale) continue;
          // t is the tangent of the smaller angle that zeroes A(p, q). For [[2, 1], [1, 2]]: theta
          // = 0, t = 1, and the diagonal becomes 1 and 3. Both forms add terms of equal sign in
          // the denominator, so nothing cancels.
          const double theta = (A(q, q) - A(p, p)) / (2 * apq);
          const double t = theta >= 0 ? 1.0 / (theta + std::sqrt(theta * theta + 1))
                                      : -1.0 / (std::sqrt(theta * theta + 1) - theta);
          A(p, p) -= apq * t;
          A(q, q) += apq * t;
          A(p, q) = 0;
          A(q, p) = 0;
          const double cs = 1.0 / std::sqrt(t * t + 1);
          const double sn = t * cs;
          for (std::uint64_t m = 0; m < n; ++m) {
            if (m == p || m == q) continue;
            // Both old values are read first, because each new entry mixes the two. Writing (m, p)
            // and (p, m) together keeps the matrix symmetric.
            const double mp = A(m, p), mq = A(m, q);
            A(m, p) = A(p, m) = cs * mp - sn * mq;
            A(m, q) = A(q, m) = sn * mp + cs * mq;
          }
          for (std::uint64_t m = 0; m < n; ++m) {
            const double mp = v.at(m, p), mq = v.at(m, q);
            v.at(m, p) = cs * mp - sn * mq;
            v.at(m, q) = sn * mp + cs * mq;
          }
        }
      }
    }
  }
  EigenResult out{std::vector<double>(n), std::move(v)};
  for (std::uint64_t i = 0; i < n; ++i) out.values[i] = a[i * n + i];
  return out;
}

std::vector<std::int32_t> unique_class_labels(std::span<const std::int32_t> labels) {
  // Label lists hold few distinct values: a sorted list grown by insertion
  // beats sorting a copy of every label; past 64 values the sort takes over.
  std::vector<std::int32_t> out;
  std::int32_t last = 0;
  bool have = false;
  for (const std::int32_t v : labels) {
    // Runs of equal labels skip the search altogether.
    if (have && v == last) continue;
    const auto it = std::lower_bound(out.begin(), out.end(), v);
    if (it == out.end() || *it != v) {
      // The 65th distinct value discards the list and rebuilds it from all labels, so labels
      // already visited are not lost. Either way the result is ascending without duplicates.
      if (out.size() == 64) {
        out.assign(labels.begin(), labels.end());
        std::sort(out.begin(), out.end());
        out.erase(std::unique(out.begin(), out.end()), out.end());
        return out;
      }
      out.insert(it, v);
    }
    last = v;
    have = true;
  }
  return out;
}

// classes must be ascending, as unique_class_labels returns them, or the binary search can miss.
// In {-1, 2, 7}, label 2 gives 1 and label 3 gives -1.
std::int64_t class_index(std::span<const std::int32_t> classes, std::int32_t label) noexcept {
  auto it = std::lower_bound(classes.begin(), classes.end(), label);
  return it != classes.end() && *it == label ? std::int64_t(it - classes.begin()) : -1;
}

double linear_row_score(std::span<const double> row, std::span<const double> coef, double intercept) noexcept {
  return dot(row, coef) + intercept;
}

}  // namespace korv::ml
