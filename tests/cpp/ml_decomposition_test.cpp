/*
 * Compares PCA and truncated SVD transforms with stored reference results, then probes their edge
 * cases and the switch between loops and kernel. Models are filled in field by field instead of
 * being fitted, so a failure points at the transform alone. The fitting side is covered through
 * the shared routines: centre, Gram matrix, eigenvalues and total sum of squares for PCA, power
 * iteration for SVD.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "ml_test_util.hpp"
#include "services/ml/decomposition/decomposition.hpp"
#include "services/ml/linalg/linalg.hpp"

using namespace korv::ml;
using korv::ml::testing::on_worker_counts;
using korv::ml::testing::random_matrix;
using korv::ml::testing::Reference;
using korv::ml::testing::rel_diff;
using korv::ml::testing::same_bits;

namespace {

PCA pca_from(const Reference& ref, const std::string& name, bool whiten) {
  PCA m;
  m.n_components = 3;
  m.whiten = whiten;
  m.components = ref.vec(name + "_components");
  m.mean = ref.vec(name + "_mean");
  m.explained_variance = ref.vec(name + "_explained_variance");
  m.singular_values = ref.vec(name + "_singular");
  m.n_features = 6;
  // The offset mean·component is stored per component, so raw rows can be projected and corrected
  // afterwards: (x - mean)·c = x·c - mean·c. Component j occupies the six values from j * 6.
  for (int j = 0; j < 3; ++j) m.mean_projection.push_back(dot(m.mean.data(), m.components.data() + j * 6, 6));
  return m;
}

TEST(MlDecomposition, TransformsMatchPeer) {
  const Reference ref("decomposition");
  const Matrix& xt = ref["x_test"];
  for (const auto& [name, whiten] : {std::pair{std::string("pca"), false}, std::pair{std::string("pca_white"), true}}) {
    const auto out = pca_from(ref, name, whiten).transform(xt.data, xt.rows, xt.cols);
    const auto& want = ref.vec(name + "_out");
    ASSERT_EQ(out.size(), want.size());
    // The tolerance is relative above magnitude 1 and absolute below it: a wanted 250 allows
    // 2.5e-8, a wanted 0.01 allows 1e-10.
    for (std::size_t i = 0; i < out.size(); ++i) EXPECT_NEAR(out[i], want[i], 1e-10 * std::max(1.0, std::fabs(want[i])));
  }
  TruncatedSVD t;
  t.n_components = 3;
  t.components = ref.vec("svd_components");
  t.singular_values = ref.vec("svd_singular");
  const auto out = t.transform(xt.data, xt.rows, xt.cols);
  const auto& want = ref.vec("svd_out");
  ASSERT_EQ(out.size(), want.size());
  for (std::size_t i = 0; i < out.size(); ++i) EXPECT_NEAR(out[i], want[i], 1e-10 * std::max(1.0, std::fabs(want[i])));
}

// The shared routines the fits use reach the peer's variance ratios and singular values.
TEST(MlDecomposition, RatiosAndSingularValuesFromTheSharedRoutines) {
  const Reference ref("decomposition");
  const Matrix& x = ref["x"];
  const auto mean = column_means(x);
  std::vector<double> centred(x.data.size());
  center_rows_par(x.data, x.rows, x.cols, mean, centred);
  std::vector<double> g(36);
  // Centring has to come first: only then are the Gram eigenvalues the squared singular values of
  // PCA. Dividing by the total sum of squares gives the ratios, with no need for a sample-count
  // factor, which would cancel.
  gram_matrix(Matrix(centred, x.rows, x.cols), g);
  auto eig = jacobi_eigen_symmetric(g, 6);
  // The eigen solver does not order its values, while the reference ratios run from largest to
  // smallest.
  std::sort(eig.values.begin(), eig.values.end(), std::greater<>());
  const double total = pca_total_sum_of_squares_par(centred, 6);
  const auto& want = ref.vec("pca_full_ratio");
  for (int j = 0; j < 6; ++j) EXPECT_NEAR(eig.values[j] / total, want[j], 1e-9) << j;
  // Takes the raw x, not the centred copy, because truncated SVD does not subtract the mean.
  auto svd = power_iteration_svd(x, 3);
  const auto& sv = ref.vec("svd_singular");
  for (int j = 0; j < 3; ++j) EXPECT_LT(rel_diff(svd.s[j], sv[j]), 1e-6) << j;
  // Components agree up to sign.
  const auto& comp = ref.vec("svd_components");
  for (int j = 0; j < 3; ++j) {
    const double d = dot(svd.v.data.data() + j * 6, comp.data() + j * 6, 6);
    EXPECT_NEAR(std::fabs(d), 1.0, 1e-6) << j;
  }
}

TEST(MlDecomposition, EdgeCases) {
  PCA m;
  m.n_components = 5;  // more than the singular values found
  m.components = {1, 0, 0, 1};
  m.singular_values = {3, 1};
  m.explained_variance = {0, 1};
  m.mean_projection = {0, 0};
  m.n_features = 2;
  // Two singular values limit the output to two columns despite n_components = 5; the identity
  // components return the row unchanged.
  EXPECT_EQ(m.transform(std::vector<double>{2, 3}, 1, 2), (std::vector<double>{2, 3}));
  m.whiten = true;  // a variance of 0 divides by sqrt(1e-15)
  auto w = m.transform(std::vector<double>{2, 3}, 1, 2);
  // Written as a product with the reciprocal because the comparison is exact and 2.0 / sqrt(1e-15)
  // could round differently.
  EXPECT_EQ(w[0], 2.0 * (1.0 / std::sqrt(1e-15)));
  EXPECT_TRUE(m.transform({}, 0, 2).empty());
  // A narrower or shorter test matrix is never read past.
  m.whiten = false;
  EXPECT_EQ(m.transform(std::vector<double>{2}, 1, 1), (std::vector<double>{2, 0}));
  // Three values hold one complete row of two, so the result is one row of two components, not the
  // four values that two rows would give.
  EXPECT_EQ(m.transform(std::vector<double>{2, 3, 4}, 2, 2).size(), 2u);
  TruncatedSVD t;
  t.n_components = 1;
  t.components = {1, 1};
  t.singular_values = {1};
  EXPECT_EQ(t.transform(std::vector<double>{1, 2, 3}, 1, 3), std::vector<double>{3});
}

// 199,999 multiply-adds take the loops, 200,000 the kernel: the same values
// up to the last bits; a zero mean skips the correction pass.
TEST(MlDecomposition, KernelThreshold) {
  PCA m;
  // One component and one feature make the multiply-add count equal to the row count, so the row
  // argument alone picks the path.
  m.n_components = 1;
  m.components = {0.75};
  m.singular_values = {1};
  m.mean_projection = {0.5};
  m.n_features = 1;
  Matrix x = random_matrix(200000, 1, 3);
  auto loops = m.transform(x.data, 199999, 1);
  auto kernel = m.transform(x.data, 200000, 1);
  for (std::size_t i = 0; i < loops.size(); ++i) ASSERT_NEAR(loops[i], kernel[i], 1e-15);
  m.mean_projection = {0.0};
  auto plain = m.transform(x.data, 200000, 1);
  // Without a correction each output is a single product, so exact equality is fair here.
  for (std::size_t i = 0; i < 100; ++i) EXPECT_EQ(plain[i], x.data[i] * 0.75);
}

TEST(MlDecomposition, SumOfSquaresSameOnAnyWorkerCount) {
  Matrix x = random_matrix(70000, 3, 8);
  auto runs = on_worker_counts([&] { return std::vector<double>{pca_total_sum_of_squares_par(x.data, 3)}; });
  EXPECT_TRUE(same_bits(runs[0], runs[1]));
  EXPECT_TRUE(same_bits(runs[0], runs[2]));
  double s = 0;
  for (double v : x.data) s += v * v;
  // This plain running sum adds in another order than the chunked one, hence a relative tolerance
  // instead of equal bits.
  EXPECT_NEAR(runs[0][0], s, 1e-9 * s);
  EXPECT_EQ(svd_total_sum_of_squares_par(std::vector<double>{1, 2, 3, 4}, 2), 30.0);
}

}  // namespace
