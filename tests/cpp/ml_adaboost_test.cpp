/*
 * Tests AdaBoost from its parts up to whole models: sorting each feature once, searching weighted
 * splits over the sorted orders, voting, weighted trees, and the rules that end boosting early.
 * Small hand-made inputs fix ties, NaN placement and degenerate data, where results can be worked
 * out on paper. The last model test fits on reference data and asks for scores near the stored
 * ones and for identical predictions whatever the worker count. A final test covers the catalogue
 * of model classes.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "ml_test_util.hpp"
#include "services/registry/doc_record.hpp"
#include "services/ml/tree/adaboost.hpp"

using namespace korv::ml;
using korv::ml::testing::on_worker_counts;
using korv::ml::testing::Reference;

namespace {

// Share of equal labels, each match adding 1. Needs two lists of the same length with at least one
// entry, as it divides by the size.
double accuracy(const std::vector<std::int32_t>& a, const std::vector<std::int32_t>& b) {
  double hit = 0;
  for (std::size_t i = 0; i < a.size(); ++i) hit += a[i] == b[i];
  return hit / double(a.size());
}

// One minus the residual over the total sum of squares: 1 for perfect predictions, 0 for
// predicting the mean throughout. The targets must not all be equal, or the divisor is zero.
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

TEST(MlAdaBoost, PresortKeepsRowOrderAndPutsNanLast) {
  const double nan = std::nan("");
  struct Case {
    std::vector<double> col;
    std::vector<std::uint32_t> order;
  };
  // Rows 1 and 3 both hold 1 and stay in row order, giving 1, 3, 2, 0. The two NaN rows go last,
  // again in row order.
  const Case cases[] = {
      {{3, 1, 2, 1}, {1, 3, 2, 0}},
      {{nan, 2, nan, 1}, {3, 1, 0, 2}},
      {{}, {}},
  };
  for (const Case& c : cases) {
    Matrix x(c.col, c.col.size(), 1);
    EXPECT_EQ(presort_feature_indices(x, 0), c.order);
  }
  // Past the insertion-sort size the stable sort gives the same rule.
  std::vector<double> col(50);
  // Fifty values drawn from only 0 to 4 give ten rows for each value, so the tie rule is tested at
  // nearly every step.
  for (std::size_t i = 0; i < col.size(); ++i) col[i] = double((i * 7) % 5);
  Matrix x(col, col.size(), 1);
  const auto order = presort_feature_indices(x, 0);
  for (std::size_t i = 1; i < order.size(); ++i) {
    const double a = col[order[i - 1]], b = col[order[i]];
    EXPECT_TRUE(a < b || (a == b && order[i - 1] < order[i]));
  }
}

TEST(MlAdaBoost, StumpSearchMidpointsAndDegenerateFeatures) {
  // Feature 0 constant, feature 1 separates the classes between 2 and 4,
  // feature 2 holds a NaN that must stay right of every cut.
  const double nan = std::nan("");
  // Stored row by row: the first sample is (5, 1, 0) and the third (5, 4, NaN).
  Matrix x({5, 1, 0, 5, 2, 1, 5, 4, nan, 5, 6, 3}, 4, 3);
  const std::vector<std::uint32_t> codes = {0, 0, 1, 1};
  const std::vector<double> w(4, 0.25);
  const std::vector<double> cw = {0.5, 0.5};
  std::vector<std::vector<std::uint32_t>> sorted;
  for (std::uint64_t f = 0; f < 3; ++f) sorted.push_back(presort_feature_indices(x, f));
  // The two classes weigh 0.5 each, so the impurity before any split is 1 - 0.25 - 0.25 = 0.5, the
  // value passed last. The presorted orders let the search sweep each feature once without sorting
  // again.
  const auto c = weighted_gini_split_search_par(sorted, x, w, codes, cw, 1.0, 0.5);
  ASSERT_EQ(c.size(), 3u);
  // A constant feature has no place to cut. Its gain of -1 loses to any real split, and the
  // infinite threshold sends every finite value left.
  EXPECT_EQ(c[0].gain, -1);
  EXPECT_EQ(c[0].threshold, std::numeric_limits<double>::infinity());
  EXPECT_EQ(c[0].left_class, 0u);
  // A perfect split removes the whole impurity of 0.5, and the threshold is the midpoint (2 + 4) /
  // 2 = 3.
  EXPECT_DOUBLE_EQ(c[1].gain, 0.5);
  EXPECT_EQ(c[1].threshold, 3.0);
  EXPECT_EQ(c[1].left_class, 0u);
  EXPECT_EQ(c[1].right_class, 1u);
  // A midpoint taken with the NaN would itself be NaN; the cut has to lie between two finite
  // values.
  EXPECT_TRUE(std::isfinite(c[2].threshold));
  EXPECT_LE(c[2].threshold, 3.0);
  // A value equal to the threshold goes left, a NaN right.
  Stump s{0, 3.0, 4, 9};
  const double at = 3.0, na = nan;
  EXPECT_EQ(s.label(&at), 4);
  EXPECT_EQ(s.label(&na), 9);
}

TEST(MlAdaBoost, PredictionTiesAndLoneClass) {
  AdaBoostClassifier m;
  m.classes = {-5, 8};
  // The row's value -1 is below both thresholds, so the first stump votes -5 and the second 8.
  // Changing only the weights then decides the outcome.
  m.estimators = {Stump{0, 0.0, -5, 8}, Stump{0, 0.0, 8, -5}};
  m.estimator_weights = {1.0, 1.0};
  const std::vector<double> row = {-1.0};
  EXPECT_EQ(m.predict_row(row, 1, 0), 8);  // equal votes: the later class
  m.estimator_weights = {2.0, 1.0};
  EXPECT_EQ(m.predict_row(row, 1, 0), -5);
  m.estimators.clear();
  m.estimator_weights.clear();
  EXPECT_EQ(m.predict_row(row, 1, 0), 8);  // no estimator: the largest label
  m.classes = {3};
  EXPECT_EQ(m.predict_row(row, 1, 0), 3);
}

TEST(MlAdaBoost, WeightedTreeLeavesAndFaintClasses) {
  // Only class 1 weighs above 1e-15 at the root: a leaf, whatever rows of
  // class 0 are present.
  Matrix x({1, 2, 3, 4}, 4, 1);
  const BinnedFeatures b = bin_features(x);
  DecisionTreeClassifier t;
  t.max_depth = 5;
  t.classes = {0, 1};
  const std::vector<std::uint32_t> codes = {0, 0, 1, 1};
  // Class 0 has two rows, but their weight is too faint to count, so the root is pure by weight
  // and is not split.
  t.fit_weighted(codes, std::vector<double>{1e-17, 1e-17, 0.5, 0.5}, b);
  ASSERT_EQ(t.nodes.size(), 1u);
  EXPECT_EQ(t.nodes[0].label, 1);
  EXPECT_EQ(t.nodes[0].distribution.size(), 2u);
  EXPECT_DOUBLE_EQ(t.nodes[0].majority, 1.0);
  t.fit_weighted(codes, std::vector<double>{0.25, 0.25, 0.25, 0.25}, b);
  ASSERT_EQ(t.nodes.size(), 3u);
  // With equal weights the classes separate between 2 and 3, which gives a root and two leaves.
  EXPECT_EQ(t.nodes[0].threshold, 2.5);
  EXPECT_EQ(t.nodes[t.nodes[0].left].label, 0);
  EXPECT_EQ(t.nodes[t.nodes[0].right].label, 1);
  // The majority is the weight of the winning class, 0.25 + 0.25, and not its share of the leaf,
  // which would be 1.
  EXPECT_DOUBLE_EQ(t.nodes[t.nodes[0].right].majority, 0.5);
}

TEST(MlAdaBoost, ManyClassesAndWideLabels) {
  // 80 classes and labels at both ends of the 32-bit range.
  const std::uint64_t n = 160;
  Matrix x(n, 2);
  std::vector<std::int32_t> y(n);
  for (std::uint64_t i = 0; i < n; ++i) {
    x.at(i, 0) = double(i / 2);
    x.at(i, 1) = double(i % 2);
    // Rows come in pairs of one class. The first pair takes the smallest label, the last pair the
    // largest, and the pairs between take 1 to 78, which makes 80 classes. Feature 1 only
    // alternates within a pair and says nothing about the class.
    y[i] = i < 2 ? std::numeric_limits<std::int32_t>::min() : i >= n - 2 ? std::numeric_limits<std::int32_t>::max()
                                                                          : std::int32_t(i / 2);
  }
  AdaBoostClassifier m;
  m.max_depth = 64;
  m.n_estimators = 5;
  ASSERT_EQ(m.fit(x, y), FitStatus::ok);
  EXPECT_EQ(m.classes.size(), 80u);
  EXPECT_EQ(m.predict(x), y);
}

TEST(MlAdaBoost, SammeStopRules) {
  Matrix x({0, 1, 2, 3}, 4, 1);
  AdaBoostClassifier perfect;
  ASSERT_EQ(perfect.fit(x, std::vector<std::int32_t>{1, 1, 4, 4}), FitStatus::ok);
  ASSERT_EQ(perfect.estimators.size(), 1u);
  // A flawless first stump ends boosting. Its weight stays finite although its error is zero: the
  // value is ln(1e15), and with two classes the extra term adds nothing.
  EXPECT_DOUBLE_EQ(perfect.estimator_weights[0], 34.538776394910684);  // ln(K-1) = 0
  AdaBoostClassifier lone;
  ASSERT_EQ(lone.fit(x, std::vector<std::int32_t>{6, 6, 6, 6}), FitStatus::ok);
  // With one class there is nothing to boost, so no estimator is kept and prediction returns that
  // class for each row.
  EXPECT_TRUE(lone.estimators.empty());
  EXPECT_EQ(lone.predict(x), (std::vector<std::int32_t>{6, 6, 6, 6}));
  AdaBoostClassifier still;
  // A zero learning rate could give no estimator any weight, so the fit succeeds without keeping
  // one.
  still.learning_rate = 0;
  ASSERT_EQ(still.fit(x, std::vector<std::int32_t>{1, 4, 1, 4}), FitStatus::ok);
  EXPECT_TRUE(still.estimators.empty());
  AdaBoostClassifier shortl;
  EXPECT_EQ(shortl.fit(x, std::vector<std::int32_t>{1, 4}), FitStatus::too_few_targets);
}

TEST(MlAdaBoost, RegressorRules) {
  Matrix x({0, 1, 2, 3, 4}, 5, 1);
  AdaBoostRegressor constant;
  ASSERT_EQ(constant.fit(x, std::vector<double>(5, 5.0)), FitStatus::ok);
  // A constant target is fitted exactly by the first tree, so training stops there, with weight 1.
  ASSERT_EQ(constant.trees.size(), 1u);
  EXPECT_EQ(constant.estimator_weights[0], 1.0);
  EXPECT_EQ(constant.predict(x), std::vector<double>(5, 5.0));
  AdaBoostRegressor none;
  none.n_estimators = 0;
  ASSERT_EQ(none.fit(x, std::vector<double>{1, 2, 3, 4, 5}), FitStatus::ok);
  // Without trees the regressor predicts 0, not the mean of the targets.
  EXPECT_EQ(none.predict(x), std::vector<double>(5, 0.0));
  EXPECT_EQ(none.fit(x, std::vector<double>{1}), FitStatus::too_few_targets);
  // One estimator of weight w with factor 1/w gives its own predictions.
  EXPECT_EQ(adaboost_regressor_combine_par({{1.5, -2.0}}, std::vector<double>{0.3}, 1.0 / 0.3),
            (std::vector<double>{1.5 * 0.3 * (1.0 / 0.3), -2.0 * 0.3 * (1.0 / 0.3)}));
  // The alias draws only ever pick rows with weight.
  SplitMix64 g(0xCAFEBABE12345678ULL);
  const auto idx = weighted_resample(std::vector<double>{0, 0.5, 0, 0.5}, g);
  for (std::uint32_t i : idx) EXPECT_TRUE(i == 1 || i == 3);
}

TEST(MlAdaBoost, NearPeerAndSameOnAnyWorkers) {
  const Reference ref("adaboost");
  const Matrix& x = ref["x"];
  const Matrix& xt = ref["x_test"];
  const auto labels = ref.labels("labels");
  const auto lt = ref.labels("labels_test");
  struct Case {
    std::uint64_t depth, n;
    const char* acc;
  };
  // One run boosts stumps of depth 1, the other small trees of depth 3, each held to its own
  // stored accuracy less 0.02.
  for (const Case c : {Case{1, 50, "stump_acc"}, Case{3, 30, "tree_acc"}}) {
    // Repeats fit and prediction under several worker counts; the data are shared, but each run
    // builds a new model.
    const auto runs = on_worker_counts([&] {
      AdaBoostClassifier m;
      m.max_depth = c.depth;
      m.n_estimators = c.n;
      m.fit(x, labels);
      return m.predict(xt);
    });
    EXPECT_GE(accuracy(runs[0], lt), ref.vec(c.acc)[0] - 0.02) << c.acc;
    EXPECT_EQ(runs[0], runs[1]);
    EXPECT_EQ(runs[0], runs[2]);
  }
  const auto runs = on_worker_counts([&] {
    AdaBoostRegressor m;
    m.fit(x, ref.vec("y"));
    return m.predict(xt);
  });
  EXPECT_GE(r2(ref.vec("y_test"), runs[0]), ref.vec("reg_r2")[0] - 0.02);
  // Compares bits, since even a different order of summation between workers would show in the
  // last digits.
  EXPECT_TRUE(korv::ml::testing::same_bits(runs[0], runs[1]));
  EXPECT_TRUE(korv::ml::testing::same_bits(runs[0], runs[2]));
}

TEST(MlCatalog, ModelClassRecords) {
  std::vector<const korv::docs::ClassDocRecord*> ml;
  korv::docs::class_doc_records.for_each([&](const korv::docs::ClassDocRecord& r) {
    if (r.module == "ml") ml.push_back(&r);
  });
  // Stops here on a wrong count, before front and back are read from a list that might be empty.
  ASSERT_EQ(ml.size(), 40u);
  // The list is last-in first-out: the last registered comes first.
  EXPECT_EQ(ml.front()->class_name, "NearestCentroid");
  EXPECT_EQ(ml.back()->class_name, "MultinomialNB");
  std::set<std::string_view> names, groups;
  for (const auto* r : ml) {
    names.insert(r->class_name);
    groups.insert(r->group);
    // Lasso is the one class whose record must list no fields; every other class has to list some.
    EXPECT_EQ(r->fields.empty(), r->class_name == "Lasso") << r->class_name;
    if (r->class_name == "IsolationForest") {
      EXPECT_EQ(r->fields.back().first, "threshold_");
    }
    if (r->class_name == "RidgeClassifier") {
      EXPECT_EQ(r->fields.front().second, "Ridge");
    }
  }
  // Names go into a set, so a class registered twice would leave fewer than 40 even if the total
  // matched.
  EXPECT_EQ(names.size(), 40u);
  EXPECT_EQ(groups, (std::set<std::string_view>{"Naive Bayes", "Decomposition", "Preprocessing", "SVM", "Tree-Based",
                                                "Linear", "Anomaly Detection", "Neighbors"}));
}

}  // namespace
