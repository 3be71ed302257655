/*
 * Pins down the numeric routines the models share: products, column statistics, factorisations,
 * eigenvalues and class labels. Results are compared exactly where summation order or a special
 * value is part of the contract, and within a tolerance where only the mathematics matters, with
 * Eigen as the second opinion for products and singular values. Empty shapes, zero columns and
 * matrices that are not positive definite are included because callers rely on defined results
 * there. Matrices are row-major throughout.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include <Eigen/Dense>
#include <cmath>
#include <limits>
#include <vector>

#include "ml_test_util.hpp"
#include "services/ml/linalg/linalg.hpp"

using namespace korv::ml;
using korv::ml::testing::on_worker_counts;
using korv::ml::testing::random_matrix;
using korv::ml::testing::same_bits;

namespace {

TEST(MlLinalg, DotSumsEightLanesThenPairs) {
  struct Case {
    std::vector<double> a, b;
    double want;
  };
  // Doubles near 1e16 are 2 apart, so adding a single 1 rounds back to 1e16. In the third case the
  // ones added singly vanish while the group of four survives, giving 1e16 + 4; another summation
  // order would show up as a different result.
  const std::vector<Case> cases = {
      {{}, {}, 0.0},
      {{1, 2, 3}, {4, 5}, 14.0},  // common length only
      // Lane 0 holds 1e16 and the tail; the seven ones of lanes 1..7 meet it
      // one at a time on the left and as a group of four on the right.
      {{1e16, 1, 1, 1, 1, 1, 1, 1, 1}, {1, 1, 1, 1, 1, 1, 1, 1, 1}, 1e16 + 4},
      // Sequential summation would give 0 here: the tail goes to lane 0.
      {{1e16, 0, 0, 0, 0, 0, 0, 0, -1e16, 1}, {1, 1, 1, 1, 1, 1, 1, 1, 1, 1}, 1.0},
  };
  for (const auto& c : cases) EXPECT_EQ(dot(c.a, c.b), c.want);
}

TEST(MlLinalg, ZeroDimensionsGiveZeros) {
  // The 7.0 filler exposes a routine that returns early without writing: an empty sum must be
  // stored as 0, not left as old content.
  std::vector<double> out(4, 7.0);
  Matrix empty(0, 2);
  mat_vec(empty, std::vector<double>{1, 2}, std::span<double>(out.data(), 0));
  Matrix a(2, 0);
  mat_vec(a, {}, std::span<double>(out.data(), 2));
  EXPECT_EQ(out[0], 0.0);
  EXPECT_EQ(out[1], 0.0);
  out.assign(4, 7.0);
  mat_t_vec(a, std::vector<double>{1, 1}, std::span<double>(out.data(), 0));
  Matrix b(0, 2);
  mat_t_vec(b, {}, std::span<double>(out.data(), 2));
  EXPECT_EQ(out[0], 0.0);
  out.assign(4, 7.0);
  // 2x0 times 0x2 is a full 2x2 result whose cells are empty sums, so four zeros must be written.
  mat_mul(Matrix(2, 0), Matrix(0, 2), out);
  for (double v : out) EXPECT_EQ(v, 0.0);
  out.assign(4, 7.0);
  mat_t_mul(Matrix(0, 2), Matrix(0, 2), out);
  for (double v : out) EXPECT_EQ(v, 0.0);
  out.assign(4, 7.0);
  gram_matrix(Matrix(0, 2), out);
  for (double v : out) EXPECT_EQ(v, 0.0);
}

TEST(MlLinalg, MatVecUsesOnlyTheColumnsWGives) {
  Matrix x({1, 2, 3, 4, 5, 6}, 2, 3);
  std::vector<double> out(2);
  mat_vec(x, std::vector<double>{1, 1}, out);
  // Two weights for three columns: 1 + 2 = 3 and 4 + 5 = 9, with the third column ignored.
  EXPECT_EQ(out, (std::vector<double>{3, 9}));
}

// Small products take the loops, large ones the kernel; both agree with Eigen.
TEST(MlLinalg, ProductsMatchOnLoopAndKernelSizes) {
  struct Case {
    std::uint64_t a, b, n;
  };
  for (const Case c : {Case{3, 4, 5}, Case{40, 30, 20}, Case{300, 7, 3}}) {
    Matrix A = random_matrix(c.a, c.b, 1), B = random_matrix(c.b, c.n, 2), Bt = random_matrix(c.a, c.n, 3);
    using RM = Eigen::Matrix<double, Eigen::Dynamic, Eigen::Dynamic, Eigen::RowMajor>;
    // Eigen defaults to column-major order. The row-major maps read the same buffers without
    // copying and keep flat index i pointing at the same cell on both sides.
    Eigen::Map<RM> ea(A.data.data(), c.a, c.b), eb(B.data.data(), c.b, c.n), ebt(Bt.data.data(), c.a, c.n);
    RM want = ea * eb, want_t = ea.transpose() * ebt, want_g = ea.transpose() * ea;
    std::vector<double> out(c.a * c.n), out_t(c.b * c.n), g(c.b * c.b), mv(c.a), mtv(c.b);
    mat_mul(A, B, out);
    mat_t_mul(A, Bt, out_t);
    gram_matrix(A, g);
    // The vectors are just the leading values of B and Bt, cut to the lengths the two products
    // need.
    std::vector<double> w(B.data.begin(), B.data.begin() + c.b), v(Bt.data.begin(), Bt.data.begin() + c.a);
    mat_vec(A, w, mv);
    mat_t_vec(A, v, mtv);
    Eigen::VectorXd ew = Eigen::Map<Eigen::VectorXd>(w.data(), c.b), ev = Eigen::Map<Eigen::VectorXd>(v.data(), c.a);
    Eigen::VectorXd want_mv = ea * ew, want_mtv = ea.transpose() * ev;
    for (std::uint64_t i = 0; i < out.size(); ++i) EXPECT_NEAR(out[i], want.data()[i], 1e-12);
    for (std::uint64_t i = 0; i < out_t.size(); ++i) EXPECT_NEAR(out_t[i], want_t.data()[i], 1e-12);
    for (std::uint64_t i = 0; i < g.size(); ++i) EXPECT_NEAR(g[i], want_g.data()[i], 1e-11);
    for (std::uint64_t i = 0; i < mv.size(); ++i) EXPECT_NEAR(mv[i], want_mv[i], 1e-12);
    for (std::uint64_t i = 0; i < mtv.size(); ++i) EXPECT_NEAR(mtv[i], want_mtv[i], 1e-12);
  }
}

// Chunked paths on the pool give the same bits on any number of workers, and
// the chunked gram matrix is symmetric.
TEST(MlLinalg, PoolPathsAreIndependentOfWorkerCount) {
  (void)parallel_row_threshold();  // built once, outside the arenas
  Matrix x = random_matrix(40000, 9, 7, -3, 5);
  std::vector<double> w = {0.5, -1, 2, 3, 0.25, -0.125, 7, 1e-3, 11};
  // The outputs are joined into one vector so that a single bit comparison covers the four
  // routines. Each buffer is local to the run, so nothing carries over between worker counts.
  const auto runs = on_worker_counts([&] {
    std::vector<double> all;
    std::vector<double> mv(x.rows), g(81);
    mat_vec(x, w, mv);
    gram_matrix(x, g);
    auto m = column_means(x);
    auto s = column_stds(x, m);
    all.insert(all.end(), mv.begin(), mv.end());
    all.insert(all.end(), g.begin(), g.end());
    all.insert(all.end(), m.begin(), m.end());
    all.insert(all.end(), s.begin(), s.end());
    return all;
  });
  EXPECT_TRUE(same_bits(runs[0], runs[1]));
  EXPECT_TRUE(same_bits(runs[0], runs[2]));
  std::vector<double> g(81);
  gram_matrix(x, g);
  // Mirrored cells must match exactly, which holds only if both are copies or were summed in the
  // same order.
  for (int i = 0; i < 9; ++i)
    for (int j = 0; j < 9; ++j) EXPECT_EQ(g[i * 9 + j], g[j * 9 + i]);
}

TEST(MlLinalg, ColumnStatisticsFloorsAndEmptyRows) {
  auto m = column_means(Matrix(0, 3));
  ASSERT_EQ(m.size(), 3u);
  // A mean over no rows is 0 / 0, yet there is still one entry per column, so callers can index
  // the result.
  for (double v : m) EXPECT_TRUE(std::isnan(v));
  Matrix x({2, 1, 2, 3, 2, 5}, 3, 2);
  auto mean = column_means(x);
  EXPECT_EQ(mean[0], 2.0);
  EXPECT_DOUBLE_EQ(mean[1], 3.0);
  auto sd = column_stds(x, mean);
  // A constant column reports 1e-15 instead of 0, so scaling by the deviation cannot divide by
  // zero.
  EXPECT_EQ(sd[0], 1e-15);
  // Column 1 holds 1, 3, 5: squared deviations 4 + 0 + 4 = 8, divided by the 3 rows rather than by
  // 2.
  EXPECT_DOUBLE_EQ(sd[1], std::sqrt(8.0 / 3.0));  // population deviation
}

TEST(MlLinalg, CholeskyCases) {
  auto l = cholesky_factor(std::vector<double>{4, 2, 2, 3}, 2);
  ASSERT_TRUE(l.has_value());
  // By hand: sqrt(4) = 2, then 2 / 2 = 1, then sqrt(3 - 1 * 1). The cell above the diagonal is
  // written as 0.
  EXPECT_EQ(*l, (std::vector<double>{2, 0, 1, std::sqrt(2.0)}));
  // The second pivot would be 1 - 2 * 2 = -3. A pivot of exactly 0, as in the next line, is
  // refused too.
  EXPECT_FALSE(cholesky_factor(std::vector<double>{1, 2, 2, 1}, 2).has_value());
  EXPECT_FALSE(cholesky_factor(std::vector<double>{0}, 1).has_value());
  auto e = cholesky_factor({}, 0);
  // Order 0 is a success with an empty factor, distinct from the missing value that reports
  // failure.
  ASSERT_TRUE(e.has_value());
  EXPECT_TRUE(e->empty());
  auto x = solve_cholesky(std::vector<double>{4, 2, 2, 3}, 2, std::vector<double>{2, 1});
  ASSERT_TRUE(x.has_value());
  // Forward substitution gives 2 / 2 = 1 and (1 - 1) / sqrt(2) = 0; going back gives 0 and 1 / 2 =
  // 0.5.
  EXPECT_NEAR((*x)[0], 0.5, 1e-15);
  EXPECT_NEAR((*x)[1], 0.0, 1e-15);
  EXPECT_FALSE(solve_cholesky(std::vector<double>{1, 2, 2, 1}, 2, std::vector<double>{1, 1}).has_value());
}

TEST(MlLinalg, QrAndLeastSquaresWithAZeroColumn) {
  Matrix x({1, 0, 1, 1, 0, 2, 1, 0, 3, 1, 0, 4}, 4, 3);
  auto qr = qr_gram_schmidt(x);
  // A zero column cannot be normalised, so its q column and diagonal entry stay 0 instead of
  // turning into NaN.
  for (int r = 0; r < 4; ++r) EXPECT_EQ(qr.q.at(r, 1), 0.0);
  EXPECT_EQ(qr.r.at(1, 1), 0.0);
  EXPECT_EQ(qr.r.at(1, 0), 0.0);  // below the diagonal stays zero
  std::vector<double> y = {3, 5, 7, 9};  // 1 + 2 * c2
  auto b = lstsq_qr(x, y);
  ASSERT_EQ(b.size(), 3u);
  EXPECT_NEAR(b[0], 1.0, 1e-12);
  // Back substitution meets the zero diagonal entry here and sets the coefficient to 0 rather than
  // dividing by it.
  EXPECT_EQ(b[1], 0.0);
  EXPECT_NEAR(b[2], 2.0, 1e-12);
  EXPECT_TRUE(lstsq_qr(Matrix(3, 0), y).empty());
  auto z = qr_gram_schmidt(Matrix(0, 2));
  EXPECT_TRUE(z.q.data.empty());
  for (double v : z.r.data) EXPECT_EQ(v, 0.0);
}

TEST(MlLinalg, PowerIterationFindsLeadingTriplets) {
  Matrix x = random_matrix(60, 5, 11);
  auto svd = power_iteration_svd(x, 3);
  using RM = Eigen::Matrix<double, Eigen::Dynamic, Eigen::Dynamic, Eigen::RowMajor>;
  Eigen::JacobiSVD<Eigen::MatrixXd> ref(Eigen::Map<RM>(x.data.data(), 60, 5));
  ASSERT_EQ(svd.s.size(), 3u);
  // The error is scaled by the largest singular value, so smaller ones are held to that same
  // absolute bound.
  for (int t = 0; t < 3; ++t) EXPECT_NEAR(svd.s[t], ref.singularValues()[t], 1e-6 * ref.singularValues()[0]);
  auto again = power_iteration_svd(x, 3);
  // Equal bits on a second call mean the starting vectors must not depend on state that changes
  // between calls.
  EXPECT_TRUE(same_bits(svd.s, again.s));
  EXPECT_TRUE(same_bits(svd.u.data, again.u.data));
  // The count is clipped to the smaller dimension; a zero matrix gives zeros.
  auto z = power_iteration_svd(Matrix(4, 2), 9);
  // min(4, 2) = 2 triplets remain of the 9 requested. The zero checks also catch NaN from
  // normalising a zero vector.
  ASSERT_EQ(z.s.size(), 2u);
  for (double s : z.s) EXPECT_EQ(s, 0.0);
  for (double u : z.u.data) EXPECT_EQ(u, 0.0);
  for (double v : z.v.data) EXPECT_EQ(v, 0.0);
}

TEST(MlLinalg, JacobiEigenCases) {
  auto one = jacobi_eigen_symmetric(std::vector<double>{5}, 1);
  EXPECT_EQ(one.values, std::vector<double>{5});
  EXPECT_EQ(one.vectors.data, std::vector<double>{1});
  auto diag = jacobi_eigen_symmetric(std::vector<double>{3, 0, 0, 0, 1, 0, 0, 0, 2}, 3);
  // Values stay in diagonal order and are not sorted, so a caller that wants them ranked has to
  // sort them, moving the vectors along if it uses them.
  EXPECT_EQ(diag.values, (std::vector<double>{3, 1, 2}));
  EXPECT_EQ(diag.vectors.data, (std::vector<double>{1, 0, 0, 0, 1, 0, 0, 0, 1}));
  std::vector<double> a = {4, 1, 0.5, 1, 3, 0.25, 0.5, 0.25, 1};
  auto e = jacobi_eigen_symmetric(a, 3);
  for (int j = 0; j < 3; ++j)  // A v = lambda v for every column
    for (int i = 0; i < 3; ++i) {
      double av = 0;
      // Eigenvector j is column j of vectors, hence at(k, j); reading rows instead would test the
      // transpose.
      for (int k = 0; k < 3; ++k) av += a[i * 3 + k] * e.vectors.at(k, j);
      EXPECT_NEAR(av, e.values[j] * e.vectors.at(i, j), 1e-12);
    }
}

TEST(MlLinalg, ClassLabelsAndTheirPositions) {
  EXPECT_EQ(unique_class_labels(std::vector<std::int32_t>{3, 1, 3, 2}), (std::vector<std::int32_t>{1, 2, 3}));
  EXPECT_TRUE(unique_class_labels({}).empty());
  // The distance between these two labels is 2^32 - 1, more than an int32 can hold, so code that
  // subtracts labels must widen first.
  const std::int32_t lo = std::numeric_limits<std::int32_t>::min(), hi = std::numeric_limits<std::int32_t>::max();
  auto c = unique_class_labels(std::vector<std::int32_t>{hi, lo, hi});
  EXPECT_EQ(c, (std::vector<std::int32_t>{lo, hi}));
  EXPECT_EQ(class_index(c, hi), 1);
  EXPECT_EQ(class_index(c, lo), 0);
  // -1 marks a label that is not among the sorted classes; callers must check it before indexing.
  EXPECT_EQ(class_index(c, 0), -1);
  // 1 * 3 + 2 * 4 + 0.5 = 11.5; the unmatched 5 is ignored.
  EXPECT_EQ(linear_row_score(std::vector<double>{1, 2}, std::vector<double>{3, 4, 5}, 0.5), 11.5);
  // Few distinct labels and many (past the insertion list's reach): the same sorted set.
  for (std::int32_t distinct : {1, 3, 64, 65, 1000}) {
    std::vector<std::int32_t> labels;
    // Odd i negates the label, so the parameter is not always the final count: 64 yields 64
    // different labels, because odd residues occur only negated, while 65 yields 129. The largest
    // product, 4999 * 7919, still fits an int32.
    for (std::int32_t i = 0; i < 5000; ++i) labels.push_back(((i * 7919) % distinct) * (i % 2 ? -1 : 1));
    std::vector<std::int32_t> want = labels;
    std::sort(want.begin(), want.end());
    want.erase(std::unique(want.begin(), want.end()), want.end());
    EXPECT_EQ(unique_class_labels(labels), want) << distinct;
  }
}

}  // namespace
