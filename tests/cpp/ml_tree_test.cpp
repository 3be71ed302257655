/*
 * Tests decision trees from feature binning to prediction. Columns are first cut into bins, trees
 * are then grown on the bin codes, and prediction goes back to raw feature values through the
 * thresholds stored in the nodes. Reference scores, hand-made splits and runs on several worker
 * counts check the three stages.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "ml_test_util.hpp"
#include "services/ml/tree/decision_tree.hpp"

using namespace korv::ml;
using korv::ml::testing::on_worker_counts;
using korv::ml::testing::random_matrix;
using korv::ml::testing::Reference;

namespace {

// The largest finite double closes every threshold list, so each finite value finds a bin.
constexpr double kMax = 1.7976931348623157e308;

// Coefficient of determination: 1 for a perfect prediction, 0 for predicting the mean throughout.
// The targets must not all be equal, since the total would then be 0 and the division meaningless.
double r2(const std::vector<double>& y, const std::vector<double>& p) {
  double m = 0;
  for (double v : y) m += v;
  m /= double(y.size());
  double res = 0, tot = 0;
  for (std::size_t i = 0; i < y.size(); ++i) {
    res += (y[i] - p[i]) * (y[i] - p[i]);
    tot += (y[i] - m) * (y[i] - m);
  }
  return 1 - res / tot;
}

TEST(MlTree, ThresholdsAndCodes) {
  struct Case {
    std::vector<double> values;
    std::vector<double> thresholds;
    std::vector<int> codes;
  };
  const double nan = std::nan("");
  const double inf = std::numeric_limits<double>::infinity();
  // For finite values a code is the index of the first threshold not below the value: 2 gets code
  // 1 because 1.5 < 2 <= 2.5. Duplicates add no threshold, so a constant column has a single bin.
  const std::vector<Case> cases = {
      {{1, 2, 2, 3}, {1.5, 2.5, kMax}, {0, 1, 1, 2}},
      {{4, 4, 4}, {kMax}, {0, 0, 0}},
      {{7}, {kMax}, {0}},
      // NaN takes no part in the thresholds and goes to the last bin (right at every split);
      // +inf goes right too, -inf left.
      {{nan, 1, 3, nan}, {2, kMax}, {1, 0, 1, 1}},
      {{-inf, 0, 2, inf}, {1, kMax}, {0, 0, 1, 1}},
  };
  for (const auto& c : cases) {
    Matrix x(c.values, c.values.size(), 1);
    EXPECT_EQ(feature_bin_thresholds(x, 0), c.thresholds);
    const BinnedFeatures b = bin_features(x);
    ASSERT_EQ(b.n_bins[0], c.thresholds.size());
    for (std::size_t r = 0; r < c.values.size(); ++r) EXPECT_EQ(int(b.code(0, r)), c.codes[r]) << r;
  }
  // 300 distinct values: 255 midpoints at ranks floor(300 k / 256) and the top value.
  Matrix many(300, 1);
  // The values are stored in falling order, so the thresholds come out right only if the column is
  // sorted first.
  for (int i = 0; i < 300; ++i) many.at(i, 0) = 299 - i;
  const auto t = feature_bin_thresholds(many, 0);
  ASSERT_EQ(t.size(), 256u);
  for (int k = 1; k < 256; ++k) {
    // For k = 1 the rank is floor(1.17) = 1 and the midpoint of 0 and 1 is 0.5; for k = 255 it is
    // 298, giving 297.5.
    const int j = int(300.0 / 256.0 * k);
    EXPECT_EQ(t[k - 1], (j - 1 + j) * 0.5) << k;
  }
  EXPECT_EQ(t.back(), kMax);
}

TEST(MlTree, MatchesPeerMidpointsAndScores) {
  const Reference ref("trees");
  const Matrix& x = ref["x"];
  const Matrix& xt = ref["x_test"];
  const BinnedFeatures b = bin_features(x);
  DecisionTreeRegressor stump;
  // One split leaves only the root to compare, so its feature and threshold must equal the
  // reference exactly. Deeper trees are compared by held-out score within 0.02.
  stump.max_depth = 1;
  ASSERT_EQ(stump.fit(ref.vec("y"), b), FitStatus::ok);
  EXPECT_EQ(double(stump.nodes[0].feature), ref.vec("reg_root")[0]);
  EXPECT_EQ(stump.nodes[0].threshold, ref.vec("reg_root")[1]);
  DecisionTreeRegressor reg;
  reg.max_depth = 6;
  reg.fit(ref.vec("y"), b);
  EXPECT_NEAR(r2(ref.vec("y_test"), reg.predict(xt.data, xt.rows, xt.cols)), ref.vec("reg_r2")[0], 0.02);
  DecisionTreeClassifier cstump;
  cstump.max_depth = 1;
  cstump.fit(ref.labels("labels"), b);
  EXPECT_EQ(double(cstump.nodes[0].feature), ref.vec("clf_root")[0]);
  EXPECT_EQ(cstump.nodes[0].threshold, ref.vec("clf_root")[1]);
  DecisionTreeClassifier clf;
  clf.max_depth = 6;
  clf.fit(ref.labels("labels"), b);
  const auto pred = clf.predict(xt.data, xt.rows, xt.cols);
  const auto want = ref.labels("labels_test");
  double hit = 0;
  for (std::size_t i = 0; i < pred.size(); ++i) hit += pred[i] == want[i];
  EXPECT_NEAR(hit / double(pred.size()), ref.vec("clf_acc")[0], 0.02);
}

TEST(MlTree, LeavesTiesAndDepthRules) {
  Matrix x({0, 1, 2, 3}, 4, 1);
  const BinnedFeatures b = bin_features(x);
  DecisionTreeRegressor flat;  // equal targets: one leaf
  flat.fit(std::vector<double>{2, 2, 2, 2}, b);
  ASSERT_EQ(flat.nodes.size(), 1u);
  EXPECT_EQ(flat.nodes[0].value, 2.0);
  EXPECT_EQ(flat.feature_importances, std::vector<double>{0.0});
  DecisionTreeRegressor d0;
  d0.max_depth = 0;
  // With depth 0 the root is a leaf that holds the mean: (1 + 2 + 3 + 6) / 4 = 3.
  d0.fit(std::vector<double>{1, 2, 3, 6}, b);
  ASSERT_EQ(d0.nodes.size(), 1u);
  EXPECT_EQ(d0.nodes[0].value, 3.0);
  DecisionTreeClassifier tie;  // equal counts: the later class
  tie.max_depth = 0;
  // Makes the node keep its class counts, {2, 2} here. The majority field is the winning count,
  // not a label.
  tie.need_dist = true;
  tie.fit(std::vector<std::int32_t>{5, 9, 9, 5}, b);
  EXPECT_EQ(tie.nodes[0].label, 9);
  EXPECT_EQ(tie.nodes[0].distribution, (std::vector<double>{2, 2}));
  EXPECT_EQ(tie.nodes[0].majority, 2.0);
  DecisionTreeClassifier none;  // max_features 0: no candidates, one leaf
  none.max_features = 0;
  none.fit(std::vector<std::int32_t>{1, 1, 2, 2}, b);
  EXPECT_EQ(none.nodes.size(), 1u);
  // Threshold 1.5: 1.5 itself goes left, NaN right.
  DecisionTreeClassifier split;
  split.fit(std::vector<std::int32_t>{1, 1, 2, 2}, b);
  ASSERT_TRUE(split.nodes[0].split);
  EXPECT_EQ(split.nodes[0].threshold, 1.5);
  // need_dist was not set for this tree, so its nodes carry no class counts.
  EXPECT_TRUE(split.nodes[1].distribution.empty());
  EXPECT_EQ(split.predict(std::vector<double>{1.5, 1.6, std::nan("")}, 3, 1), (std::vector<std::int32_t>{1, 2, 2}));
  // Two equally good features: the first listed wins.
  Matrix twin({0, 0, 1, 1, 2, 2, 3, 3}, 4, 2);
  DecisionTreeRegressor tw;
  tw.max_depth = 1;
  tw.fit(std::vector<double>{0, 0, 1, 1}, bin_features(twin));
  EXPECT_EQ(tw.nodes[0].feature, 0u);
}

// More than 64 features and classes, extreme labels, and the same tree on any
// worker count and on every fit with max_features drawn.
TEST(MlTree, WideInputsAndRepeatability) {
  const std::uint64_t rows = 2000, cols = 80;
  Matrix x = random_matrix(rows, cols, 31);
  std::vector<std::int32_t> labels(rows);
  // Values in [-1, 1) map to classes 0 to 99, and only column 70 decides them.
  for (std::uint64_t r = 0; r < rows; ++r) labels[r] = std::int32_t(std::floor((x.at(r, 70) + 1) * 50));  // ~100 classes
  // The distance between these two labels overflows a 32-bit integer, so labels cannot be used as
  // offsets or subtracted in that type.
  labels[0] = std::numeric_limits<std::int32_t>::min();
  labels[1] = std::numeric_limits<std::int32_t>::max();
  const BinnedFeatures b = bin_features(x);
  auto runs = on_worker_counts([&] {
    DecisionTreeClassifier c;
    // Each fit draws 20 of the 80 columns as candidates, so equal trees also require the draws to
    // repeat.
    c.max_features = 20;
    c.fit(labels, b);
    // Flattens each tree into feature, threshold and label per node. Doubles hold every 32-bit
    // label exactly, so == on the lists compares the trees without loss.
    std::vector<double> sig;
    for (const auto& n : c.nodes) {
      sig.push_back(double(n.feature));
      sig.push_back(n.threshold);
      sig.push_back(n.label);
    }
    return sig;
  });
  EXPECT_EQ(runs[0], runs[1]);
  EXPECT_EQ(runs[0], runs[2]);
  DecisionTreeClassifier full;
  full.fit(labels, b);
  EXPECT_GT(full.n_classes, 64u);
  EXPECT_EQ(full.feature_importances.size(), cols);
  // The other 79 columns are noise, so the column that made the labels must carry more than half
  // of the importance.
  EXPECT_GT(full.feature_importances[70], 0.5);  // the informative feature past 64
  const auto pred = full.predict(x.data, rows, cols);
  EXPECT_EQ(pred, labels);  // grown to purity
  // Guards.
  DecisionTreeRegressor r;
  // One target for 2000 binned rows must be reported by status.
  EXPECT_EQ(r.fit(std::vector<double>{1.0}, b), FitStatus::too_few_targets);
  EXPECT_EQ(r.fit({}, bin_features(Matrix(0, 2))), FitStatus::no_rows);
  // After the refused fits the regressor has no tree and answers NaN, while the classifier below
  // returns an empty list.
  EXPECT_TRUE(std::isnan(r.predict_row(std::vector<double>{1, 2}, 2, 0)));
  DecisionTreeClassifier c;
  EXPECT_EQ(c.fit({}, bin_features(Matrix(0, 2))), FitStatus::no_rows);
  EXPECT_TRUE(c.predict(std::vector<double>{1, 2}, 1, 2).empty());
}

}  // namespace
