/*
 * Fits three naive Bayes classifiers on small or generated matrices and checks their public tables
 * and predictions. Reference lists supply the expected values for generated data, while the small
 * matrices have answers that can be worked out by hand. The tables are flat, class by class and
 * then feature by feature, with classes in ascending label order: with two features, index 3 is
 * the second class's second feature. Repeated fits on different worker counts must agree bit for
 * bit.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "ml_test_util.hpp"
#include "services/ml/naive_bayes/naive_bayes.hpp"

using namespace korv::ml;
using korv::ml::testing::on_worker_counts;
using korv::ml::testing::random_matrix;
using korv::ml::testing::Reference;
using korv::ml::testing::same_bits;

namespace {

// A size mismatch ends only this helper, because ASSERT_EQ returns from the function it stands in.
// That keeps the loop from reading past the shorter list, but the calling test carries on.
void expect_near_all(const std::vector<double>& got, const std::vector<double>& want, double tol) {
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], want[i], tol) << i;
}

TEST(MlNaiveBayes, MatchesPeerOnGeneratedData) {
  const Reference ref("naive_bayes");
  const auto labels = ref.labels("labels");
  const Matrix& counts = ref["counts"];
  const Matrix& counts_t = ref["counts_test"];
  MultinomialNB m;
  m.alpha = 0.7;
  ASSERT_EQ(m.fit(counts, labels), FitStatus::ok);
  EXPECT_EQ(m.classes, (std::vector<std::int32_t>{-5, 0, 3, 11}));
  expect_near_all(m.class_log_prior, ref.vec("multinomial_class_log_prior"), 1e-10);
  expect_near_all(m.feature_log_prob, ref.vec("multinomial_feature_log_prob"), 1e-10);
  EXPECT_EQ(m.predict(counts_t, counts_t.rows), ref.labels("multinomial_pred"));
  BernoulliNB b;
  b.alpha = 1.3;
  b.binarize = 1.5;
  ASSERT_EQ(b.fit(counts, labels), FitStatus::ok);
  expect_near_all(b.class_log_prior, ref.vec("bernoulli_class_log_prior"), 1e-10);
  expect_near_all(b.feature_log_prob, ref.vec("bernoulli_feature_log_prob"), 1e-10);
  EXPECT_EQ(b.predict(counts_t, counts_t.rows), ref.labels("bernoulli_pred"));
  GaussianNB g;
  // The peer's default share; it scales it by the largest variance, as the fit does.
  g.var_smoothing = 1e-9;
  ASSERT_EQ(g.fit(ref["x"], labels), FitStatus::ok);
  expect_near_all(g.theta, ref.vec("gaussian_theta"), 1e-12);
  expect_near_all(g.var, ref.vec("gaussian_var"), 1e-12);
  EXPECT_EQ(g.predict(ref["x_test"], ref["x_test"].rows), ref.labels("gaussian_pred"));
}

TEST(MlNaiveBayes, WorkedExamples) {
  BernoulliNB b;  // binarize 0, alpha 1
  // Each class has one row. Class 4 has feature 0 present once, so (1 + 1) / (1 + 2) = 2/3, and
  // feature 1 absent, so (0 + 1) / (1 + 2) = 1/3. The 2 stands for the two outcomes, present and
  // absent.
  b.fit(Matrix({1, 0, 0, 0.5}, 2, 2), std::vector<std::int32_t>{4, 9});
  EXPECT_DOUBLE_EQ(b.feature_log_prob[0], std::log(2.0 / 3.0));
  EXPECT_DOUBLE_EQ(b.feature_log_prob[1], std::log(1.0 / 3.0));
  EXPECT_DOUBLE_EQ(b.feature_log_prob[3], std::log(2.0 / 3.0));  // 0.5 counts as present
  MultinomialNB m;
  // Here the denominator is the class's total count plus alpha for each feature: 1 + 2 * 1 = 3. It
  // equals the Bernoulli denominator only because there are two features and one count per class.
  m.fit(Matrix({1, 0, 0, 1}, 2, 2), std::vector<std::int32_t>{0, 1});
  EXPECT_DOUBLE_EQ(m.feature_log_prob[0], std::log(2.0 / 3.0));
  EXPECT_DOUBLE_EQ(m.feature_log_prob[1], std::log(1.0 / 3.0));
  EXPECT_EQ(m.predict(Matrix({1, 0}, 1, 2), 1), std::vector<std::int32_t>{0});
}

TEST(MlNaiveBayes, TiesNanScoresAndUnseenClasses) {
  // Equal scores: the smaller label.
  MultinomialNB m;
  m.fit(Matrix({1, 1, 1, 1}, 2, 2), std::vector<std::int32_t>{8, 2});
  EXPECT_EQ(m.predict(Matrix({3, 3}, 1, 2), 1), std::vector<std::int32_t>{2});
  // A feature constant within class 1 and no smoothing: that class scores NaN and never wins.
  GaussianNB g;
  g.var_smoothing = 0;
  // Rows 0 to 2 are class 1 and all hold 5 in feature 1, so that variance is 0. Scoring the value
  // 5 then divides 0 by 0. Class 2 has variances 2.25 and 6.25, gets a finite score and wins,
  // although (1, 5) is a training row of class 1.
  g.fit(Matrix({1, 5, 2, 5, 0, 5, 0, 7, 3, 2}, 5, 2), std::vector<std::int32_t>{1, 1, 1, 2, 2});
  EXPECT_EQ(g.var[1], 0.0);
  EXPECT_TRUE(std::isnan(g.score_row(std::vector<double>{1, 5}.data(), 2, 0)));
  EXPECT_EQ(g.predict(Matrix({1, 5}, 1, 2), 1), std::vector<std::int32_t>{2});
  // Labels past the rows still make classes: count 0, prior -inf.
  GaussianNB u;
  u.var_smoothing = 0.5;
  // The third label has no row. The values 1 and 3 have variance 1, so the smoothing adds 0.5 * 1,
  // which is all the variance that class 6 gets.
  u.fit(Matrix({1.0, 3.0}, 2, 1), std::vector<std::int32_t>{1, 1, 6});
  ASSERT_EQ(u.classes.size(), 2u);
  EXPECT_EQ(u.class_log_prior[1], -std::numeric_limits<double>::infinity());
  EXPECT_EQ(u.theta[1], 0.0);
  EXPECT_EQ(u.var[1], 0.5);
  BernoulliNB bu;
  bu.fit(Matrix({1.0, 3.0}, 2, 1), std::vector<std::int32_t>{1, 1, 6});
  // With no rows in class 6, only the smoothing is left: (0 + 1) / (0 + 2) = 1/2.
  EXPECT_DOUBLE_EQ(bu.feature_log_prob[1], std::log(0.5));
  // No rows: every score is NaN and the first class answers.
  MultinomialNB e;
  e.fit(Matrix(0, 2), std::vector<std::int32_t>{5, 3});
  EXPECT_EQ(e.predict(Matrix({1, 2, 3, 4}, 2, 2), 2), (std::vector<std::int32_t>{3, 3}));
}

TEST(MlNaiveBayes, WideLabelsManyClassesAndGuards) {
  // Extreme labels and 300 classes: every row counts under its own class.
  const std::int32_t lo = std::numeric_limits<std::int32_t>::min(), hi = std::numeric_limits<std::int32_t>::max();
  MultinomialNB w;
  // The two labels lie 2^32 - 1 apart, so their difference does not fit in 32 signed bits.
  w.fit(Matrix({5, 0, 0, 5}, 2, 2), std::vector<std::int32_t>{hi, lo});
  EXPECT_EQ(w.predict(Matrix({5, 0, 0, 5}, 2, 2), 2), (std::vector<std::int32_t>{hi, lo}));
  Matrix x(300, 300);
  std::vector<std::int32_t> labels(300);
  for (int i = 0; i < 300; ++i) {
    x.at(i, i) = 10;
    // Labels fall from 1000 to 103 as rows rise, so row i belongs to sorted class 299 - i. Mixing
    // up row order and class order, or cutting a class position to 8 bits, would give wrong
    // predictions.
    labels[i] = 1000 - 3 * i;
  }
  MultinomialNB many;
  many.fit(x, labels);
  EXPECT_EQ(many.classes.size(), 300u);
  EXPECT_EQ(many.predict(x, 300), labels);
  // Guards: fewer labels than rows are refused; no classes predict nothing.
  GaussianNB g;
  EXPECT_EQ(g.fit(Matrix({1, 2}, 2, 1), std::vector<std::int32_t>{1}), FitStatus::too_few_targets);
  EXPECT_TRUE(g.classes.empty());
  EXPECT_TRUE(g.predict(Matrix({1}, 1, 1), 1).empty());
  BernoulliNB b;
  // An empty label list with two rows is reported as too few targets, not as missing classes.
  EXPECT_EQ(b.fit(Matrix({1, 2}, 2, 1), {}), FitStatus::too_few_targets);
}

TEST(MlNaiveBayes, ChunkedCountingAndParallelPrediction) {
  Matrix x = random_matrix(20000, 6, 4, 0, 3);
  std::vector<std::int32_t> labels(x.rows);
  // 7919 leaves 4 when divided by 5, so labels run 0, 4, 3, 2, 1 and repeat. Each class gets 4000
  // rows spread through the whole matrix.
  for (std::uint64_t r = 0; r < x.rows; ++r) labels[r] = std::int32_t((r * 7919) % 5);
  auto runs = on_worker_counts([&] {
    MultinomialNB m;
    m.fit(x, labels);
    BernoulliNB b;
    b.binarize = 1.5;
    b.fit(x, labels);
    std::vector<double> all = m.feature_log_prob;
    all.insert(all.end(), b.feature_log_prob.begin(), b.feature_log_prob.end());
    // Labels convert to double exactly, so predictions can join the bit comparison.
    for (auto v : m.predict(x, 2000)) all.push_back(v);
    return all;
  });
  EXPECT_TRUE(same_bits(runs[0], runs[1]));
  EXPECT_TRUE(same_bits(runs[0], runs[2]));
  // Prediction on the pool fills the same slots as row by row.
  GaussianNB g;
  g.fit(x, labels);
  std::vector<std::int32_t> one_by_one(300);
  for (std::uint64_t r = 0; r < 300; ++r) one_by_one[r] = g.predict_row(x, r);
  EXPECT_EQ(g.predict(x, 300), one_by_one);
}

}  // namespace
