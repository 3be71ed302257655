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
  // Three classes, alpha 0 and a zero column: no factor, classes[0] everywhere.
  RidgeClassifier zero;
  zero.ridge.alpha = 0;
  ::testing::internal::CaptureStderr();
  zero.fit(Matrix({1, 0, 2, 0, 3, 0}, 3, 2), std::vector<std::int32_t>{1, 2, 3});
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(zero.predict(Matrix({1, 0, 3, 0}, 2, 2)), (std::vector<std::int32_t>{1, 1}));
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
  // The chunked sums equal a single pass up to round-off; the lower triangle stays zero.
  auto ne = accumulate_normal_equations(x, y);
  std::vector<double> g(25, 0.0), r(5, 0.0);
  for (std::uint64_t k = 0; k < x.rows; ++k)
    for (int i = 0; i < 5; ++i) {
      for (int j = i; j < 5; ++j) g[i * 5 + j] += x.at(k, i) * x.at(k, j);
      r[i] += x.at(k, i) * y[k];
    }
  for (int i = 0; i < 5; ++i) {
    EXPECT_NEAR(ne.r[i], r[i], 1e-9 * std::fabs(r[i]) + 1e-9);
    for (int j = 0; j < 5; ++j) {
      if (j < i) EXPECT_EQ(ne.g[i * 5 + j], 0.0);
      else EXPECT_NEAR(ne.g[i * 5 + j], g[i * 5 + j], 1e-9 * std::fabs(g[i * 5 + j]) + 1e-9);
    }
  }
}

// Three or more classes: the columns' sums run side by side on the pool yet
// each is one chain over the rows in order, so the fit has the bits of a
// single sequential pass at any worker count.
TEST(MlRidge, ClassifierSumsAreOneRowOrderPass) {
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
    // The same fit written as one pass of rank-one updates.
    const std::uint64_t c = x.cols, n = x.rows;
    const auto classes = unique_class_labels(labels);
    std::vector<double> m(c, 0.0), g(c * c, 0.0);
    for (std::uint64_t r = 0; r < n; ++r)
      for (std::uint64_t i = 0; i < c; ++i) {
        if (centred) m[i] += x.at(r, i);
        for (std::uint64_t j = i; j < c; ++j) g[i * c + j] += x.at(r, j) * x.at(r, i);
      }
    const double rows = double(n), inv = 1.0 / rows;
    for (double& v : m) v *= inv;
    for (std::uint64_t i = 0; i < c; ++i)
      for (std::uint64_t j = i; j < c; ++j) {
        if (centred) g[i * c + j] -= (m[i] * rows) * m[j];
        g[j * c + i] = g[i * c + j];
      }
    for (std::uint64_t i = 0; i < c; ++i) g[i * c + i] += 1.0;
    const auto l = cholesky_factor(g, c);
    ASSERT_TRUE(l.has_value());
    std::vector<double> want;
    std::vector<double> ws;
    for (const std::int32_t cls : classes) {
      std::vector<double> b(c, 0.0), w(c, 0.0);
      double s = 0;
      for (std::uint64_t r = 0; r < n; ++r) {
        const double t = labels[r] == cls ? 1.0 : -1.0;
        for (std::uint64_t j = 0; j < c; ++j) b[j] += t * x.at(r, j);
        s += t;
      }
      if (centred)
        for (std::uint64_t j = 0; j < c; ++j) b[j] -= m[j] * ((s * inv) * rows);
      cholesky_substitute(*l, c, b, w);
      want.push_back(centred ? s * inv - dot(w, m) : 0.0);
      ws.insert(ws.end(), w.begin(), w.end());
    }
    want.insert(want.end(), ws.begin(), ws.end());
    std::vector<double> got(runs[0].begin(), runs[0].begin() + std::ptrdiff_t(want.size()));
    EXPECT_TRUE(same_bits(got, want)) << "centred " << centred;
  }
}

}  // namespace
