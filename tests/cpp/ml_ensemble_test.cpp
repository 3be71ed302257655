/*
 * Tests random forests and gradient boosting from their building blocks up to whole models. Rows
 * are binned once, trees are grown on the binned features, and their outputs are combined by
 * voting, averaging or summing. Forest trees depend only on their index and the shared inputs, so
 * they can be built in parallel; boosting rounds must run in sequence because each one starts from
 * the scores left by the last. Whole models are judged by accuracy or R² near stored figures, not
 * tree by tree.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include <tbb/parallel_for.h>
#include <vector>

#include "ml_test_util.hpp"
#include "services/ml/linalg/linalg.hpp"
#include "services/ml/tree/gradient_boosting.hpp"
#include "services/ml/tree/random_forest.hpp"

using namespace korv::ml;
using korv::ml::testing::on_worker_counts;
using korv::ml::testing::Reference;

namespace {

// Returns the share of positions where both label lists agree. The loop follows a, so b must be at
// least as long, and an empty a yields NaN from 0 / 0.
double accuracy(const std::vector<std::int32_t>& a, const std::vector<std::int32_t>& b) {
  double hit = 0;
  for (std::size_t i = 0; i < a.size(); ++i) hit += a[i] == b[i];
  return hit / double(a.size());
}

TEST(MlForest, SeedsAndBootstrap) {
  EXPECT_EQ(forest_tree_seed(0), 0x0123456789ABCDEFULL);
  EXPECT_EQ(forest_tree_seed(1), 0x9F5ABF2108F64A04ULL);
  EXPECT_EQ(forest_tree_seed(2), 0x3D9238DA8840C619ULL);  // past 2^64: the carry is dropped
  // Each index adds the step 0x9E3779B97F4A7C15 modulo 2^64. The constant here is that step
  // negated, so subtracting it three times equals adding the step three times.
  EXPECT_EQ(forest_tree_seed(3), 0x0123456789ABCDEFULL - 3 * 0x61C8864680B583EBULL);
  Xorshift64 g(forest_tree_seed(2));
  const auto s = forest_bootstrap_sample(2, 7);
  // Replays the tree's generator: each sampled row is the next draw modulo the row count, so the
  // order of draws is part of the contract.
  for (std::uint32_t v : s) EXPECT_EQ(v, g.next() % 7);
  Matrix x({5, 1, 6, 2, 7, 3}, 3, 2);
  const BinnedFeatures b = bin_features(x);
  // Row 2 is taken twice, as a bootstrap may do. Position k of the gathered data holds the codes
  // of row pick[k], while the bin thresholds stay those of the full data.
  const std::vector<std::uint32_t> pick = {2, 2, 0};
  const BinnedFeatures gb = gather_binned(b, pick);
  EXPECT_EQ(gb.thresholds, b.thresholds);
  for (std::uint64_t f = 0; f < 2; ++f)
    for (std::size_t k = 0; k < 3; ++k) EXPECT_EQ(gb.code(f, k), b.code(f, pick[k]));
}

TEST(MlForest, VotesAndMeans) {
  const std::vector<std::int32_t> classes = {2, 7};
  // The outer list is one entry per tree, the inner one per row; the last argument selects the
  // row.
  EXPECT_EQ(forest_class_vote({{7}, {2}}, classes, 0), 2);  // equal votes: the first class
  EXPECT_EQ(forest_class_vote({{7}, {2}, {7}}, classes, 0), 7);
  EXPECT_EQ(forest_class_vote({{9}, {9}, {2}}, classes, 0), 2);  // a label outside the classes casts no vote
  std::vector<std::int32_t> many(100);
  for (int i = 0; i < 100; ++i) many[i] = i * 3;
  // 297 is 99 * 3, the last of the hundred classes, so its tally sits well beyond position 64.
  EXPECT_EQ(forest_class_vote({{297}, {297}, {0}}, many, 0), 297);  // more than 64 classes
  EXPECT_EQ(forest_mean_prediction_par({{1.5, 2}}, 1.0), (std::vector<double>{1.5, 2}));
  // The second argument is a factor, not a tree count: the sums 4 and 8 times 0.5 give 2 and 4.
  EXPECT_EQ(forest_mean_prediction_par({{1, 2}, {3, 6}}, 0.5), (std::vector<double>{2, 4}));
}

TEST(MlForest, ScoresNearPeerAndSameOnAnyWorkers) {
  const Reference ref("trees");
  const Matrix& x = ref["x"];
  const Matrix& xt = ref["x_test"];
  const BinnedFeatures b = bin_features(x);
  const auto labels = ref.labels("labels");
  ForestTreeSettings s;
  s.max_features = 2;
  const auto classes = unique_class_labels(labels);
  auto runs = on_worker_counts([&] {
    std::vector<std::vector<std::int32_t>> votes(50);
    // Each task writes only its own slot and seeds its tree from i, so no lock is needed and
    // scheduling cannot change the votes. The call returns once the tasks are done, so counting
    // may follow directly.
    tbb::parallel_for(0, 50, [&](int i) {
      votes[i] = build_forest_class_tree(std::uint64_t(i), labels, b, s).predict(xt.data, xt.rows, xt.cols);
    });
    std::vector<std::int32_t> pred(xt.rows);
    for (std::uint64_t r = 0; r < xt.rows; ++r) pred[r] = forest_class_vote(votes, classes, r);
    return pred;
  });
  EXPECT_EQ(runs[0], runs[1]);
  EXPECT_EQ(runs[0], runs[2]);
  EXPECT_NEAR(accuracy(runs[0], ref.labels("labels_test")), ref.vec("forest_acc")[0], 0.02);
  std::vector<std::vector<double>> per_tree(50);
  tbb::parallel_for(0, 50, [&](int i) {
    per_tree[i] = build_forest_regression_tree(std::uint64_t(i), ref.vec("y"), b, s).predict(xt.data, xt.rows, xt.cols);
  });
  const auto mean = forest_mean_prediction_par(per_tree, 1.0 / 50);
  const auto& yt = ref.vec("y_test");
  double m = 0, res = 0, tot = 0;
  for (double v : yt) m += v / double(yt.size());
  for (std::size_t i = 0; i < yt.size(); ++i) {
    res += (yt[i] - mean[i]) * (yt[i] - mean[i]);
    tot += (yt[i] - m) * (yt[i] - m);
  }
  // R²: one minus the squared error of the forest over the squared spread of y_test around its own
  // mean.
  EXPECT_NEAR(1 - res / tot, ref.vec("forest_r2")[0], 0.02);
}

// Boosting driven the way the operations drive it: softmax of per-class
// scores, one Newton-leaf tree per class per iteration.
TEST(MlBoosting, ClassTreesReachPeerAccuracy) {
  const Reference ref("trees");
  const Matrix& x = ref["x"];
  const Matrix& xt = ref["x_test"];
  const BinnedFeatures b = bin_features(x);
  const auto labels = ref.labels("labels");
  const auto classes = unique_class_labels(labels);
  const std::size_t k = classes.size(), n = x.rows;
  std::vector<double> score(n * k, 0.0), test_score(xt.rows * k, 0.0), prob(n * k);
  for (int it = 0; it < 30; ++it) {
    for (std::size_t i = 0; i < n; ++i) {
      double mx = -1e300, sum = 0;
      // Subtracting the row's largest score keeps the exponents at or below 0, so exp cannot
      // overflow and the sum is at least 1. Scores 0 and 1000 become exp(-1000), which is 0, and
      // 1.
      for (std::size_t c = 0; c < k; ++c) mx = std::max(mx, score[i * k + c]);
      for (std::size_t c = 0; c < k; ++c) sum += (prob[i * k + c] = std::exp(score[i * k + c] - mx));
      for (std::size_t c = 0; c < k; ++c) prob[i * k + c] /= sum;
    }
    // The probabilities are fixed before the class loop, so the trees of one round share them even
    // though score changes after each tree.
    BoostingClassState st{labels, classes, prob, 3, 2, 1, &b, x};
    for (std::size_t c = 0; c < k; ++c) {
      auto t = fit_boosting_class_tree(c, st);
      ASSERT_EQ(t.predictions.size(), n);
      for (std::size_t i = 0; i < n; ++i) score[i * k + c] += 0.1 * t.predictions[i];
      const auto tp = t.tree.predict(xt.data, xt.rows, xt.cols);
      // Test scores take the same 0.1 step as training scores; otherwise they would not follow the
      // model being trained.
      for (std::size_t i = 0; i < xt.rows; ++i) test_score[i * k + c] += 0.1 * tp[i];
    }
  }
  std::vector<std::int32_t> pred(xt.rows);
  for (std::size_t i = 0; i < xt.rows; ++i)
    pred[i] = classes[std::max_element(test_score.begin() + i * k, test_score.begin() + (i + 1) * k) - (test_score.begin() + i * k)];
  EXPECT_NEAR(accuracy(pred, ref.labels("labels_test")), ref.vec("boost_acc")[0], 0.02);
}

TEST(MlBoosting, WeightFloorAndRegressorSum) {
  // Probabilities 0 and 1 floor the weight at 1e-7: leaf = sum r / (count * 1e-7).
  Matrix x({0, 1}, 2, 1);
  const BinnedFeatures b = bin_features(x);
  const std::vector<std::int32_t> labels = {1, 2}, classes = {1, 2};
  // Two values per row, one per class: both rows give class 2 probability 0. Its residuals are
  // therefore 0 for row 0 and 1 for row 1.
  const std::vector<double> prob = {1, 0, 1, 0};
  BoostingClassState st{labels, classes, prob, 3, 2, 1, &b, x};
  auto t = fit_boosting_class_tree(1, st);  // targets 0 and 1 for class 2, weights floored
  // Row 1 is alone in its leaf, so the value is 1 / 1e-7 = 1e7.
  EXPECT_NEAR(t.predictions[1], 1.0 / 1e-7, 1e-3);
  EXPECT_EQ(t.predictions[0], 0.0);
  std::vector<DecisionTreeRegressor> trees(2);
  trees[0].nodes.push_back(RegressionNode{RegressionNode::Kind::leaf, 2.0, 0, 0, 0, 0, 1});
  trees[1].nodes.push_back(RegressionNode{RegressionNode::Kind::leaf, -4.0, 0, 0, 0, 0, 1});
  // Start value plus rate times the leaf sum: 1.0 + 0.5 * (2 - 4) = 0.
  EXPECT_EQ(GradientBoostingRegressor::predict_row(trees, 1.0, 0.5, std::vector<double>{0}, 1, 0), 0.0);
}

}  // namespace
