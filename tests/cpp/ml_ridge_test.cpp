#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "ml_test_util.hpp"
#include "services/ml/linalg/linalg.hpp"
#include "services/ml/linear/ridge.hpp"

using namespace korv::ml;
using korv::ml::testing::on_worker_counts;
using korv::ml::testing::random_matrix;
using korv::ml::testing::Reference;
using korv::ml::testing::same_bits;

namespace {

// Entries agree within rel of the larger of the entry and the list's scale.
void expect_close(const std::vector<double>& got, const std::vector<double>& want, double rel, const std::string& what) {
  ASSERT_EQ(got.size(), want.size()) << what;
  double scale = 0;
  for (double v : want) scale = std::max(scale, std::fabs(v));
  for (std::size_t i = 0; i < got.size(); ++i)
    EXPECT_LE(std::fabs(got[i] - want[i]), rel * std::max(std::fabs(want[i]), scale)) << what << " at " << i;
}

TEST(MlRidge, MatchesPeerOnGeneratedData) {
  const Reference ref("linear");
  const Matrix& x = ref["x"];
  const Matrix& xt = ref["x_test"];
  const auto& y = ref.vec("y");
  struct Case {
    std::string name;
    bool ridge;
    double alpha;
    bool intercept;
  };
  for (const Case& c : {Case{"ridge", true, 1.0, true}, Case{"ridge_noint", true, 2.5, false},
                        Case{"ols", false, 0, true}, Case{"ols_noint", false, 0, false}}) {
    std::vector<double> coef, pred;
    double icpt;
    if (c.ridge) {
      Ridge m;
      m.alpha = c.alpha;
      m.fit_intercept = c.intercept;
      ASSERT_EQ(m.fit(x, y), FitStatus::ok);
      coef = m.coef, icpt = m.intercept, pred = m.predict(xt);
    } else {
      LinearRegression m;
      m.fit_intercept = c.intercept;
      ASSERT_EQ(m.fit(x, y), FitStatus::ok);
      coef = m.coef, icpt = m.intercept, pred = m.predict(xt);
    }
    expect_close(coef, ref.vec(c.name + "_coef"), 1e-9, c.name);
    expect_close({icpt}, ref.vec(c.name + "_intercept"), 1e-9, c.name);
    expect_close(pred, ref.vec(c.name + "_pred"), 1e-9, c.name);
    if (!c.intercept) {
      EXPECT_EQ(icpt, 0.0);
    }
  }
}

TEST(MlRidge, ClassifierMatchesPeer) {
  const Reference ref("linear");
  for (const std::string name : {"rc3", "rc2"}) {
    RidgeClassifier m;
    ASSERT_EQ(m.fit(ref["x"], ref.labels(name == "rc3" ? "labels3" : "labels2")), FitStatus::ok);
    const Matrix& want = ref[name + "_coef"];
    ASSERT_EQ(m.coefs.size(), want.rows) << name;
    for (std::uint64_t k = 0; k < want.rows; ++k)
      expect_close(m.coefs[k], std::vector<double>(want.data.begin() + k * want.cols, want.data.begin() + (k + 1) * want.cols),
                   1e-9, name);
    expect_close(m.intercepts, ref.vec(name + "_intercept"), 1e-9, name);
    EXPECT_EQ(m.predict(ref["x_test"]), ref.labels(name + "_pred")) << name;
  }
}

TEST(MlRidge, ZeroPivotFallsBackToLeastSquares) {
  // Column 1 is all zero: with alpha 0 its pivot is 0.
  Matrix x({1, 0, 2, 0, 3, 0, 4, 0}, 4, 2);
  std::vector<double> y = {3, 5, 7, 9};
  Ridge m;
  m.alpha = 0;
  ::testing::internal::CaptureStderr();
  m.fit(x, y);
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(err,
            "Ridge: normal-equation solve failed (ill-conditioned design matrix), falling back to QR least-squares\n");
  ASSERT_EQ(m.coef.size(), 2u);
  EXPECT_NEAR(m.coef[0], 2.0, 1e-12);
  EXPECT_EQ(m.coef[1], 0.0);
  EXPECT_NEAR(m.intercept, 1.0, 1e-12);

  LinearRegression ols;  // same fallback, silently
  ::testing::internal::CaptureStderr();
  ols.fit(x, y);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  EXPECT_NEAR(ols.coef[0], 2.0, 1e-12);
  EXPECT_EQ(ols.coef[1], 0.0);
}

TEST(MlRidge, EmptyAndShortInputs) {
  Ridge m;
  EXPECT_EQ(m.fit(Matrix(0, 0), {}), FitStatus::ok);
  EXPECT_TRUE(m.coef.empty());
  EXPECT_TRUE(std::isnan(m.intercept));  // 0 * (1/0)
  // Fewer targets than rows is refused and leaves the model as it was.
  Ridge r;
  Matrix x({1, 2, 3}, 3, 1);
  EXPECT_EQ(r.fit(x, std::vector<double>{1, 2}), FitStatus::too_few_targets);
  EXPECT_TRUE(r.coef.empty());
  LinearRegression l;
  EXPECT_EQ(l.fit(x, std::vector<double>{1}), FitStatus::too_few_targets);
  RidgeClassifier c;
  EXPECT_EQ(c.fit(x, std::vector<std::int32_t>{1, 2}), FitStatus::too_few_targets);
  EXPECT_EQ(c.fit(Matrix(0, 1), {}), FitStatus::no_classes);
  EXPECT_TRUE(c.classes.empty());
  EXPECT_EQ(c.predict(x), (std::vector<std::int32_t>{0, 0, 0}));
}

TEST(MlRidge, ClassifierDecisionRules) {
  Matrix x({0, 1, 2, 3}, 4, 1);
  RidgeClassifier one;
  one.fit(x, std::vector<std::int32_t>{9, 9, 9, 9});
  EXPECT_EQ(one.predict(x), (std::vector<std::int32_t>{9, 9, 9, 9}));
  // Three classes with identical scores: the smallest label wins the tie.
  RidgeClassifier tie;
  tie.classes = {4, 6, 8};
  tie.coefs = {{1.0}, {1.0}, {0.5}};
  tie.intercepts = {0.0, 0.0, 0.0};
  EXPECT_EQ(tie.predict(Matrix({2.0}, 1, 1)), std::vector<std::int32_t>{4});
  // Two classes: score >= 0 (0 included) is the larger label; NaN the smaller.
  RidgeClassifier two;
  two.classes = {-3, 5};
  two.coefs = {{1.0}};
  two.intercepts = {0.0};
  EXPECT_EQ(two.predict(Matrix({0.0, -1.0, NAN}, 3, 1)), (std::vector<std::int32_t>{5, -3, -3}));
  // Three classes, alpha 0 and a zero column: the least-squares answer, which
  // puts no weight on the zero column, silently.
  RidgeClassifier zero;
  zero.ridge.alpha = 0;
  ::testing::internal::CaptureStderr();
  zero.fit(Matrix({1, 0, 2, 0, 3, 0}, 3, 2), std::vector<std::int32_t>{1, 2, 3});
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  for (const auto& w : zero.coefs) EXPECT_EQ(w[1], 0.0);
  EXPECT_EQ(zero.predict(Matrix({1, 0, 3, 0}, 2, 2)), (std::vector<std::int32_t>{1, 3}));
}

TEST(MlRidge, LeastSquaresWithoutInterceptPathsAgree) {
  // Under four rows per column the QR path serves; from four on the normal
  // equations. Both solve the same consistent system exactly enough.
  for (std::uint64_t rows : {6u, 12u, 40u}) {
    Matrix x = random_matrix(rows, 3, 5);
    std::vector<double> y(rows);
    for (std::uint64_t r = 0; r < rows; ++r) y[r] = 2 * x.at(r, 0) - x.at(r, 1) + 0.5 * x.at(r, 2);
    LinearRegression m;
    m.fit_intercept = false;
    m.fit(x, y);
    EXPECT_NEAR(m.coef[0], 2.0, 1e-10);
    EXPECT_NEAR(m.coef[1], -1.0, 1e-10);
    EXPECT_NEAR(m.coef[2], 0.5, 1e-10);
  }
}

TEST(MlRidge, ChunkedNormalEquationsIndependentOfWorkers) {
  Matrix x = random_matrix(9000, 5, 3);
  std::vector<double> y(x.rows);
  for (std::uint64_t r = 0; r < x.rows; ++r) y[r] = x.at(r, 0) * 3 - x.at(r, 4) + 0.1 * double(r % 7);
  const auto runs = on_worker_counts([&] {
    Ridge m;
    m.fit(x, y);
    auto out = m.coef;
    out.push_back(m.intercept);
    return out;
  });
  EXPECT_TRUE(same_bits(runs[0], runs[1]));
  EXPECT_TRUE(same_bits(runs[0], runs[2]));
}

// Three or more classes: the chunked sums are combined in chunk order, so the
// fit has the same bits at any worker count.
TEST(MlRidge, ClassifierIndependentOfWorkers) {
  Matrix x = random_matrix(6000, 4, 11, -2, 3);
  std::vector<std::int32_t> labels(x.rows);
  for (std::uint64_t r = 0; r < x.rows; ++r) labels[r] = x.at(r, 0) > 0.5 ? 7 : (x.at(r, 1) > 0 ? -3 : std::int32_t(r % 3));
  for (bool centred : {true, false}) {
    const auto runs = on_worker_counts([&] {
      RidgeClassifier m;
      m.ridge.fit_intercept = centred;
      m.fit(x, labels);
      std::vector<double> out = m.intercepts;
      for (const auto& w : m.coefs) out.insert(out.end(), w.begin(), w.end());
      for (std::int32_t p : m.predict(x)) out.push_back(double(p));
      return out;
    });
    EXPECT_TRUE(same_bits(runs[0], runs[1]));
    EXPECT_TRUE(same_bits(runs[0], runs[2]));
  }
}

}  // namespace

namespace {

// Exactly dependent columns: the fits take the minimum-norm answer (a
// duplicate shares its weight, one-hot columns beside the intercept sum to
// zero) with predictions at the least-squares fit, on both sides of the
// chunked threshold and at any worker count.
TEST(MlRidge, RankDeficientDesignsTakeTheMinimumNormAnswer) {
  for (std::uint64_t rows : {30u, 9000u}) {
    Matrix base = random_matrix(rows, 2, 7);
    Matrix dup(rows, 3);
    Matrix hot(rows, 3);
    std::vector<double> y(rows), group(3, 0.0), count(3, 0.0);
    for (std::uint64_t r = 0; r < rows; ++r) {
      dup.at(r, 0) = base.at(r, 0);
      dup.at(r, 1) = base.at(r, 1);
      dup.at(r, 2) = base.at(r, 0);
      const std::uint64_t g = r % 3;
      hot.at(r, g) = 1.0;
      y[r] = 4 * base.at(r, 0) - base.at(r, 1) + 0.5 + double(g);
      group[g] += y[r];
      count[g] += 1;
    }
    const auto dup_runs = on_worker_counts([&] {
      LinearRegression m;
      m.fit(dup, y);
      return m.coef;
    });
    EXPECT_TRUE(same_bits(dup_runs[0], dup_runs[1]));
    EXPECT_TRUE(same_bits(dup_runs[0], dup_runs[2]));
    EXPECT_NEAR(dup_runs[0][0], dup_runs[0][2], 1e-9);
    for (bool ridge : {false, true}) {
      std::vector<double> coef, pred;
      if (ridge) {
        Ridge m;
        m.alpha = 0;
        ::testing::internal::CaptureStderr();
        m.fit(hot, y);
        ::testing::internal::GetCapturedStderr();
        coef = m.coef, pred = m.predict(hot);
      } else {
        LinearRegression m;
        m.fit(hot, y);
        coef = m.coef, pred = m.predict(hot);
      }
      EXPECT_NEAR(coef[0] + coef[1] + coef[2], 0.0, 1e-9) << rows;
      for (std::uint64_t r = 0; r < rows; ++r) {
        const std::uint64_t g = r % 3;
        ASSERT_NEAR(pred[r], group[g] / count[g], 1e-9 * (1 + std::fabs(pred[r]))) << rows << " row " << r;
      }
    }
  }
}

}  // namespace
