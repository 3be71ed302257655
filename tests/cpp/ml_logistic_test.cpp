#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "ml_test_util.hpp"
#include "services/ml/linear/lbfgs.hpp"
#include "services/ml/linear/logistic.hpp"

using namespace korv::ml;
using korv::ml::testing::on_worker_counts;
using korv::ml::testing::random_matrix;
using korv::ml::testing::Reference;
using korv::ml::testing::same_bits;

namespace {

// f(x) = sum a_j (x_j - c_j)^2 with a recorder of every call.
class Quadratic final : public LbfgsObjective {
 public:
  std::vector<double> a, c;
  std::vector<std::vector<double>> full_calls, value_calls;
  bool nan_values = false;
  double value_and_gradient(std::span<const double> x, std::vector<double>& g) override {
    full_calls.emplace_back(x.begin(), x.end());
    g.resize(x.size());
    for (std::size_t j = 0; j < x.size(); ++j) g[j] = 2 * a[j] * (x[j] - c[j]);
    return eval(x);
  }
  double value(std::span<const double> x) override {
    value_calls.emplace_back(x.begin(), x.end());
    last_.assign(x.begin(), x.end());
    return nan_values ? std::nan("") : eval(x);
  }
  void gradient_of_last_value(std::vector<double>& g) override {
    g.resize(last_.size());
    for (std::size_t j = 0; j < last_.size(); ++j) g[j] = 2 * a[j] * (last_[j] - c[j]);
  }

 private:
  double eval(std::span<const double> x) const {
    double f = 0;
    for (std::size_t j = 0; j < x.size(); ++j) f += a[j] * (x[j] - c[j]) * (x[j] - c[j]);
    return f;
  }
  std::vector<double> last_;
};

TEST(MlLbfgs, StoppingRulesAndSteps) {
  Quadratic q;
  q.a = {1, 10};
  q.c = {1, -2};
  auto none = lbfgs_minimize(q, {0, 0}, 0, 1e-4);  // no iteration at all
  EXPECT_EQ(none.n_iter, 0u);
  EXPECT_EQ(none.x, (std::vector<double>{0, 0}));
  auto at_min = lbfgs_minimize(q, {1, -2}, 50, 1e-4);  // gradient already below tol
  EXPECT_EQ(at_min.n_iter, 1u);
  EXPECT_EQ(at_min.x, (std::vector<double>{1, -2}));
  Quadratic run;
  run.a = {1, 10};
  run.c = {1, -2};
  auto res = lbfgs_minimize(run, {0, 0}, 100, 1e-10);
  EXPECT_NEAR(res.x[0], 1.0, 1e-6);
  EXPECT_NEAR(res.x[1], -2.0, 1e-6);
  EXPECT_LT(res.n_iter, 100u);
  // The first trial is x0 - g (gradient (-2, 40)), then halvings: 1 - 1e-4 decrease fails on this valley.
  ASSERT_GE(run.value_calls.size(), 2u);
  EXPECT_EQ(run.value_calls[0], (std::vector<double>{2, -40}));
  EXPECT_EQ(run.value_calls[1], (std::vector<double>{1, -20}));
}

TEST(MlLbfgs, ForcedStepWhenEveryTrialFails) {
  Quadratic q;
  q.a = {1};
  q.c = {3};
  q.nan_values = true;  // every trial value NaN: twenty halvings, then 2^-20
  auto res = lbfgs_minimize(q, {0}, 1, 0);
  EXPECT_EQ(q.value_calls.size(), 20u);
  EXPECT_EQ(q.value_calls.back()[0], 6.0 * 0x1p-19);
  ASSERT_EQ(q.full_calls.size(), 2u);  // x0 and the forced step
  EXPECT_EQ(q.full_calls[1][0], 6.0 * 0x1p-20);
  EXPECT_EQ(res.x[0], 6.0 * 0x1p-20);
  EXPECT_EQ(res.n_iter, 1u);
}

TEST(MlLbfgs, TwoLoopWithoutPairsIsTheGradient) {
  std::vector<double> g = {0.5, -3};
  EXPECT_EQ(lbfgs_two_loop(g, {}, {}, {}), g);
  // One pair s = (1, 0), y = (2, 0): gamma = 1/2 and the first axis is scaled by 1/2.
  auto r = lbfgs_two_loop(std::vector<double>{4, 2}, {{1, 0}}, {{2, 0}}, std::vector<double>{0.5});
  EXPECT_DOUBLE_EQ(r[0], 2.0);
  EXPECT_DOUBLE_EQ(r[1], 1.0);
  EXPECT_EQ(seq_dot(std::vector<double>{}, std::vector<double>{}), 0.0);
  EXPECT_TRUE(std::signbit(seq_dot(std::vector<double>{}, std::vector<double>{})));
}

TEST(MlLogistic, MatchesPeerOnTwoAndThreeClasses) {
  const Reference ref("logistic");
  const Matrix& x = ref["x"];
  const Matrix& xt = ref["x_test"];
  for (const std::string name : {"two", "three"}) {
    LogisticRegression m;
    m.c = name == "two" ? 1.0 : 0.5;
    // The gradient here is of the mean loss, the peer's of the summed loss:
    // the same stopping point needs tol / rows.
    m.tol = 1e-4 / double(x.rows);
    ASSERT_EQ(m.fit(x, ref.labels(name == "two" ? "labels2" : "labels3")), FitStatus::ok);
    const Matrix& coef = ref[name + "_coef"];
    const auto& icpt = ref.vec(name + "_intercept");
    if (name == "two") {
      for (std::uint64_t j = 0; j < coef.cols; ++j) EXPECT_NEAR(m.coef[j], coef.data[j], 1e-4) << j;
      EXPECT_NEAR(m.intercept, icpt[0], 1e-4);
    } else {
      ASSERT_EQ(m.multi_coef.size(), coef.rows);
      for (std::uint64_t k = 0; k < coef.rows; ++k) {
        for (std::uint64_t j = 0; j < coef.cols; ++j) EXPECT_NEAR(m.multi_coef[k][j], coef.at(k, j), 1e-4) << k << "," << j;
        EXPECT_NEAR(m.multi_intercept[k], icpt[k], 1e-4);
      }
    }
    // Same predictions away from the boundary.
    const Matrix& dec = ref[name + "_decision"];
    const auto want = ref.labels(name + "_pred");
    // Two classes give one decision per test row, written as a single row.
    const std::uint64_t width = name == "two" ? 1 : dec.cols;
    ASSERT_EQ(dec.data.size(), xt.rows * width);
    ASSERT_EQ(want.size(), xt.rows);
    for (std::uint64_t r = 0; r < xt.rows; ++r) {
      double margin = std::fabs(dec.data[r * width]);
      if (width > 1) {
        std::vector<double> d(dec.data.begin() + r * width, dec.data.begin() + (r + 1) * width);
        std::sort(d.begin(), d.end());
        margin = d[d.size() - 1] - d[d.size() - 2];
      }
      if (margin > 1e-3) {
        EXPECT_EQ(m.predict_row(xt.data, xt.cols, r), want[r]) << name << " row " << r;
      }
    }
  }
}

TEST(MlLogistic, EdgeCases) {
  Matrix x({1, 2, 3, 4}, 4, 1);
  LogisticRegression two;
  two.max_iter = 0;
  two.fit(x, std::vector<std::int32_t>{3, 7, 3, 7});
  EXPECT_EQ(two.classes, (std::vector<std::int32_t>{3, 7}));
  EXPECT_EQ(two.n_iter, 0u);
  EXPECT_EQ(two.predict_row(x.data, 1, 0), 7);  // score 0 counts as >= 0
  LogisticRegression three;
  three.max_iter = 0;
  three.fit(x, std::vector<std::int32_t>{1, 2, 3, 1});
  EXPECT_EQ(three.predict_row(x.data, 1, 2), 1);  // equal scores: the first class
  LogisticRegression single;
  single.fit(x, std::vector<std::int32_t>{5, 5, 5, 5});
  EXPECT_EQ(single.n_iter, 1u);
  EXPECT_EQ(single.multi_coef, std::vector<std::vector<double>>{{0.0}});
  EXPECT_EQ(single.multi_intercept, std::vector<double>{0.0});
  EXPECT_EQ(single.predict_row(x.data, 1, 3), 5);
  LogisticRegression noint;
  noint.fit_intercept = false;
  noint.fit(x, std::vector<std::int32_t>{0, 0, 1, 1});
  EXPECT_EQ(noint.intercept, 0.0);
  EXPECT_EQ(noint.coef.size(), 1u);
  // A NaN feature makes every score NaN: classes[0] in both kinds of fit.
  const std::vector<double> nanrow = {std::nan("")};
  LogisticRegression fitted;
  fitted.fit(x, std::vector<std::int32_t>{0, 0, 1, 1});
  EXPECT_EQ(fitted.predict_row(nanrow, 1, 0), 0);
  LogisticRegression fitted3;
  fitted3.fit(x, std::vector<std::int32_t>{0, 1, 2, 2});
  EXPECT_EQ(fitted3.predict_row(nanrow, 1, 0), 0);
  // Scores of +-1000 stay finite.
  EXPECT_EQ(sigmoid(1000), 1.0);
  EXPECT_EQ(sigmoid(-1000), 0.0);
  // Guards: no labels, fewer labels than rows.
  LogisticRegression g;
  EXPECT_EQ(g.fit(Matrix(0, 2), {}), FitStatus::no_classes);
  EXPECT_EQ(g.fit(x, std::vector<std::int32_t>{1, 2}), FitStatus::too_few_targets);
  EXPECT_TRUE(g.classes.empty());
  // No rows but labels: NaN gradient entries never count, the fit stops at once.
  LogisticRegression empty;
  empty.fit(Matrix(0, 2), std::vector<std::int32_t>{1, 2});
  EXPECT_EQ(empty.n_iter, 1u);
  EXPECT_EQ(empty.coef, (std::vector<double>{0, 0}));
}

TEST(MlLogistic, SameBitsOnAnyWorkerCount) {
  Matrix x = random_matrix(9000, 5, 21);
  std::vector<std::int32_t> two(x.rows), three(x.rows);
  for (std::uint64_t r = 0; r < x.rows; ++r) {
    const double s = x.at(r, 0) - 0.5 * x.at(r, 1) + 0.2 * std::sin(double(r));
    two[r] = s > 0 ? 1 : 0;
    three[r] = s > 0.3 ? 2 : (s > -0.3 ? 1 : 0);
  }
  auto runs = on_worker_counts([&] {
    LogisticRegression a, b;
    a.fit(x, two);
    b.fit(x, three);
    std::vector<double> all = a.coef;
    all.push_back(a.intercept);
    for (const auto& w : b.multi_coef) all.insert(all.end(), w.begin(), w.end());
    all.insert(all.end(), b.multi_intercept.begin(), b.multi_intercept.end());
    return all;
  });
  EXPECT_TRUE(same_bits(runs[0], runs[1]));
  EXPECT_TRUE(same_bits(runs[0], runs[2]));
}

}  // namespace
