/*
 * Trains linear support vector classifiers through one shared helper and checks them from three
 * sides: held-out accuracy against reference figures, predictions of degenerate or unfitted
 * models, and repeatability of the parallel fit. Training returns weight and intercept pairs,
 * which the helper stores in the model that prediction then reads.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "ml_test_util.hpp"
#include "services/ml/linalg/linalg.hpp"
#include "services/ml/svm/svm.hpp"

using namespace korv::ml;
using korv::ml::testing::on_worker_counts;
using korv::ml::testing::random_matrix;
using korv::ml::testing::Reference;
using korv::ml::testing::same_bits;

namespace {

// The operation's composition: one row for two classes, one per class otherwise.
LinearSVC fitted(const Matrix& x, const std::vector<std::int32_t>& labels, std::uint64_t max_iter = 1000) {
  LinearSVC m;
  m.max_iter = max_iter;
  m.classes = unique_class_labels(labels);
  // Two classes share one row whose positive side is classes[1]: labels {4, 4, 9, 9} become
  // targets {-1, -1, 1, 1}.
  if (m.classes.size() == 2) {
    std::vector<double> t(x.rows);
    for (std::uint64_t i = 0; i < x.rows; ++i) t[i] = labels[i] == m.classes[1] ? 1.0 : -1.0;
    auto [w, b] = LinearSVC::fit_binary(x.data, x.rows, x.cols, t, m.c, m.max_iter, m.tol, m.fit_intercept, true);
    m.coefs = {w};
    m.intercepts = {b};
  } else {
    for (auto& [w, b] : LinearSVC::fit_ovr_par(x.data, x.rows, x.cols, labels, m.classes, m.c, m.max_iter, m.tol, true)) {
      m.coefs.push_back(w);
      m.intercepts.push_back(b);
    }
  }
  return m;
}

double accuracy(const LinearSVC& m, const Matrix& x, const std::vector<std::int32_t>& want) {
  double hit = 0;
  // Each match adds 1 to the sum. A matrix without rows would end in 0/0, so callers pass at least
  // one.
  for (std::uint64_t r = 0; r < x.rows; ++r) hit += m.predict_row(x.view().row_span(r)) == want[r];
  return hit / double(x.rows);
}

TEST(MlSvm, HeldOutAccuracyNearPeer) {
  const Reference ref("svm");
  const Matrix& x = ref["x"];
  const Matrix& xt = ref["x_test"];
  EXPECT_NEAR(accuracy(fitted(x, ref.labels("labels")), xt, ref.labels("labels_test")), ref.vec("acc3")[0], 0.02);
  EXPECT_NEAR(accuracy(fitted(x, ref.labels("labels2")), xt, ref.labels("labels2_test")), ref.vec("acc2")[0], 0.02);
}

TEST(MlSvm, DecisionRulesAndEdgeCases) {
  Matrix x({0, 1, 2, 3}, 4, 1);
  auto two = fitted(x, {4, 4, 9, 9}, 0);  // zero weights: score 0 is classes[1]
  EXPECT_EQ(two.predict_row(std::vector<double>{1}), 9);
  auto three = fitted(x, {1, 2, 3, 3}, 0);  // all scores 0: the first class
  EXPECT_EQ(three.predict_row(std::vector<double>{1}), 1);
  // A NaN feature makes every score NaN, and no comparison with NaN is true, so the first class
  // must stand.
  LinearSVC nanrow = fitted(x, {1, 2, 3, 3});
  EXPECT_EQ(nanrow.predict_row(std::vector<double>{std::nan("")}), 1);
  // Zero rows still have to give one weight per column, here two.
  auto zero = LinearSVC::fit_binary({}, 0, 2, {}, 1.0, 1000, 1e-4, true, true);
  EXPECT_EQ(zero.first, (std::vector<double>{0, 0}));
  EXPECT_EQ(zero.second, 0.0);
  // With the intercept off it stays exactly 0. The targets rise with x, so the weight must be
  // positive.
  auto noint = LinearSVC::fit_binary(x.data, 4, 1, std::vector<double>{-1, -1, 1, 1}, 1.0, 1000, 1e-4, false, false);
  EXPECT_EQ(noint.second, 0.0);
  EXPECT_GT(noint.first[0], 0.0);
  LinearSVC empty;
  EXPECT_EQ(empty.predict_row(std::vector<double>{1}), 0);
}

TEST(MlSvm, ParallelRowSumsRepeat) {
  Matrix x = random_matrix(9000, 3, 12);
  std::vector<double> y(x.rows);
  for (std::uint64_t r = 0; r < x.rows; ++r) y[r] = x.at(r, 0) + 0.3 * x.at(r, 2) > 0 ? 1.0 : -1.0;
  auto runs = on_worker_counts([&] {
    auto [w, b] = LinearSVC::fit_binary(x.data, x.rows, x.cols, y, 1.0, 1000, 1e-4, true, true);
    // The intercept joins the weights so that the bit comparison covers it too.
    w.push_back(b);
    return w;
  });
  EXPECT_TRUE(same_bits(runs[0], runs[1]));
  EXPECT_TRUE(same_bits(runs[0], runs[2]));
  // The sequential path is held to a tolerance, not to equal bits, because floating-point sums
  // depend on the order of addition.
  auto seq = LinearSVC::fit_binary(x.data, x.rows, x.cols, y, 1.0, 1000, 1e-4, true, false);
  for (int j = 0; j < 3; ++j) EXPECT_NEAR(seq.first[j], runs[0][j], 1e-8);
}

}  // namespace
