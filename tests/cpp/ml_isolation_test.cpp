/*
 * Exercises the isolation forest from single trees up to labelled rows. Fitting grows the trees
 * and derives a score threshold from the contamination setting; predict then gives -1 to rows
 * scoring strictly below it and 1 to the others. Lower scores therefore mean stranger rows, which
 * is also the direction the ranking measure here counts as a win.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "ml_test_util.hpp"
#include "services/ml/anomaly/isolation_forest.hpp"

using namespace korv::ml;
using korv::ml::testing::on_worker_counts;
using korv::ml::testing::random_matrix;
using korv::ml::testing::Reference;
using korv::ml::testing::same_bits;

namespace {

// Probability that a planted row scores below a normal one.
double auc(const std::vector<double>& score, const std::vector<double>& planted) {
  // Compares each planted row with each normal one, a tie counting half. Planted scores 1 and 3
  // against normal 2 and 3 give 2.5 wins in 4 pairs, or 0.625. Both kinds must be present, or the
  // result is 0 / 0.
  double pairs = 0, wins = 0;
  for (std::size_t i = 0; i < score.size(); ++i)
    for (std::size_t j = 0; j < score.size(); ++j)
      if (planted[i] == 1 && planted[j] == 0) {
        pairs += 1;
        wins += score[i] < score[j] ? 1 : (score[i] == score[j] ? 0.5 : 0);
      }
  return wins / pairs;
}

TEST(MlIsolation, PlantedOutliersNearPeer) {
  const Reference ref("isolation");
  const Matrix& x = ref["x"];
  IsolationForest m;
  ASSERT_EQ(m.fit(x.data, x.rows, x.cols), FitStatus::ok);
  EXPECT_NEAR(auc(m.score_samples(x.data, x.rows, x.cols), ref.vec("planted")), ref.vec("auc")[0], 0.02);
}

TEST(MlIsolation, PathLengthsAndThresholdRule) {
  struct Case {
    double m, c;
  };
  // Size 2 needs its own case: the general formula would give about 0.15 instead of 1.
  for (const Case& c : {Case{0, 0}, Case{1, 0}, Case{2, 1}, Case{256, (std::log(255.0) + 0.5772156649015329) * 2 - 2 * 255.0 / 256}})
    EXPECT_DOUBLE_EQ(isolation_path_c(c.m), c.c);
  Matrix x = random_matrix(100, 2, 3);
  IsolationForest m;
  m.fit(x.data, 100, 2);
  EXPECT_EQ(m.sample_size, 100u);
  ASSERT_FALSE(m.trees.empty());
  // The limit is log2 of the sample size rounded up: 2^6 = 64 is below 100, 2^7 = 128 is not.
  EXPECT_EQ(m.trees[0].height_limit, 7);
  const auto labels = m.predict(x.data, 100, 2);
  EXPECT_EQ(std::count(labels.begin(), labels.end(), -1), 9);  // k = 10: the 9 strictly below the 10th score
  IsolationForest none;
  none.contamination = 0;
  none.fit(x.data, 100, 2);
  const auto l0 = none.predict(x.data, 100, 2);
  EXPECT_EQ(std::count(l0.begin(), l0.end(), -1), 0);
  IsolationForest all;
  // A fraction above 1 is clamped, so the threshold index stops at 98 of 0..99.
  all.contamination = 5;
  all.fit(x.data, 100, 2);
  auto s = all.score_samples(x.data, 100, 2);
  std::sort(s.begin(), s.end());
  EXPECT_EQ(all.threshold_, s[98]);  // the second-largest score
  IsolationForest one;
  one.max_samples = 256;
  one.fit(std::vector<double>{1, 2}, 1, 2);
  // The sample size has a floor of 2, even when only one row exists.
  EXPECT_EQ(one.sample_size, 2u);
  IsolationForest zero_trees;
  zero_trees.n_estimators = 0;
  zero_trees.fit(x.data, 100, 2);
  // No trees means no usable scores. Comparisons with NaN are false, so no row falls below the
  // threshold and each is labelled 1.
  EXPECT_TRUE(std::isnan(zero_trees.threshold_));
  const auto lz = zero_trees.predict(x.data, 100, 2);
  EXPECT_EQ(std::count(lz.begin(), lz.end(), 1), 100);
}

TEST(MlIsolation, TreesAndGuards) {
  // A column constant over the node's entries ends that branch.
  const std::vector<double> flat = {3, 3, 3, 3, 3, 3};
  const auto t = build_isolation_tree(0, flat, 6, 1, 6, 3, 42);
  ASSERT_EQ(t.nodes.size(), 1u);
  EXPECT_EQ(t.nodes[0].feature, -1);
  EXPECT_EQ(t.nodes[0].n_samples, 6u);
  Matrix x = random_matrix(500, 3, 9);
  auto runs = on_worker_counts([&] {
    IsolationForest m;
    m.fit(x.data, 500, 3);
    auto s = m.score_samples(x.data, 500, 3);
    // Appending the threshold lets the bit comparison cover it along with the scores.
    s.push_back(m.threshold_);
    return s;
  });
  EXPECT_TRUE(same_bits(runs[0], runs[1]));
  EXPECT_TRUE(same_bits(runs[0], runs[2]));
  // Pre-order: every split's children come after it, left before right.
  const auto tree = build_isolation_tree(3, x.data, 500, 3, 256, 8, 42);
  for (std::size_t i = 0; i < tree.nodes.size(); ++i)
    if (tree.nodes[i].feature >= 0) {
      EXPECT_EQ(tree.nodes[i].left, std::int32_t(i + 1));
      // The right child follows the whole left subtree, so its index depends on that subtree's
      // size and only the order can be checked.
      EXPECT_GT(tree.nodes[i].right, tree.nodes[i].left);
    }
  IsolationForest g;
  EXPECT_EQ(g.fit({}, 0, 3), FitStatus::no_rows);
  EXPECT_EQ(g.fit(x.data, 500, 0), FitStatus::no_rows);
  EXPECT_TRUE(g.trees.empty());
  // Without a successful fit, predict still answers with 1 for each row asked for.
  EXPECT_EQ(g.predict(x.data, 2, 3), (std::vector<std::int32_t>{1, 1}));
}

}  // namespace
