/*
 * Checks feature transformers against stored reference terms and against small cases worked by
 * hand. Polynomial terms need their exponent table built before transforming, power transforms
 * need a fitted lambda per column, and the quantile functions take the fitted quantiles as
 * arguments.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "ml_test_util.hpp"
#include "services/ml/preprocessing/transformers.hpp"

using namespace korv::ml;
using korv::ml::testing::Reference;

namespace {

TEST(MlTransformers, PolynomialMatchesPeerTermOrder) {
  const Reference ref("transformers");
  const Matrix& x = ref["x"];
  struct Case {
    std::string name;
    std::uint64_t degree;
    bool interaction, bias;
  };
  for (const Case& c : {Case{"poly3", 3, false, true}, Case{"poly2_inter", 2, true, true}, Case{"poly2_nobias", 2, false, false}}) {
    PolynomialFeatures m;
    m.degree = c.degree;
    m.interaction_only = c.interaction;
    m.include_bias = c.bias;
    // The table depends on degree, interaction and bias, so it is built after all three are set.
    m.build_powers(3);
    const Matrix& pw = ref[c.name + "_powers"];
    ASSERT_EQ(m.powers.size(), pw.rows) << c.name;
    for (std::uint64_t t = 0; t < pw.rows; ++t)
      for (std::uint64_t f = 0; f < 3; ++f) EXPECT_EQ(double(m.powers[t][f]), pw.at(t, f)) << c.name;
    const auto out = m.transform(x.data, x.rows, x.cols);
    const auto& want = ref.vec(c.name + "_out");
    ASSERT_EQ(out.size(), want.size());
    // The tolerance is relative for large terms and absolute below 1, where a relative one would
    // become too tight near zero.
    for (std::size_t i = 0; i < out.size(); ++i) EXPECT_NEAR(out[i], want[i], 1e-12 * std::max(1.0, std::fabs(want[i])));
  }
  PolynomialFeatures one;  // one feature, degree 3: x0, x0^2, x0^3 after the constant
  one.degree = 3;
  one.build_powers(1);
  EXPECT_EQ(one.powers, (std::vector<std::vector<std::uint64_t>>{{0}, {1}, {2}, {3}}));
  EXPECT_EQ(one.transform(std::vector<double>{3}, 1, 1), (std::vector<double>{1, 3, 9, 27}));
  // A single feature has no partner to multiply with, so only the constant and x0 remain.
  one.interaction_only = true;
  one.build_powers(1);
  EXPECT_EQ(one.powers.size(), 2u);
  PolynomialFeatures zero;
  zero.degree = 0;
  zero.build_powers(2);
  EXPECT_EQ(zero.powers.size(), 1u);
}

TEST(MlTransformers, PowerTransformRules) {
  PowerTransformer bc("box-cox");
  bc.fit(std::vector<double>{-1, 0, -3}, 3, 1);  // no positive value: every candidate gives zeros
  EXPECT_EQ(bc.lambdas, std::vector<double>{-2.0});
  PowerTransformer empty;
  // Columns without rows get lambda 1.
  empty.fit({}, 0, 2);
  EXPECT_EQ(empty.lambdas, (std::vector<double>{1.0, 1.0}));
  PowerTransformer yj;
  // At lambda 0 a non-negative x maps to log(x + 1), so e - 1 gives 1. Negative x at lambda 2
  // gives -log(1 - x), and 3 at 0.5 gives (sqrt(4) - 1) / 0.5 = 2.
  EXPECT_EQ(yj.apply(std::exp(1.0) - 1, 0.0), 1.0);
  EXPECT_DOUBLE_EQ(yj.apply(-1, 2.0), -std::log(2.0));
  EXPECT_DOUBLE_EQ(yj.apply(3, 0.5), (2.0 - 1) / 0.5);
  PowerTransformer other("none");
  EXPECT_EQ(other.apply(7, 0.3), 7.0);
  // A skewed column is pulled toward symmetry: the chosen lambda is below 1.
  std::vector<double> skew;
  for (int i = 0; i < 200; ++i) skew.push_back(std::exp(i / 40.0));
  yj.fit(skew, 200, 1);
  EXPECT_LT(yj.lambdas[0], 1.0);
  const auto t = yj.transform(std::vector<double>{1, 5}, 1, 2);  // a column past the fit passes through
  EXPECT_EQ(t[1], 5.0);
}

TEST(MlTransformers, QuantileRules) {
  const std::vector<double> col = {5, 1, 3, 2, 4};
  // Sorted, the column is 1 to 5, and three evenly spaced ranks pick positions 0, 2 and 4.
  EXPECT_EQ(quantile_fit_column(col, 5, 1, 0, 3), (std::vector<double>{1, 3, 5}));
  EXPECT_EQ(quantile_fit_column(col, 5, 1, 0, 1), std::vector<double>{1});
  EXPECT_TRUE(quantile_fit_column(col, 5, 1, 0, 0).empty());
  EXPECT_TRUE(quantile_fit_column({}, 0, 1, 0, 4).empty());
  const std::vector<double> q = {1, 1, 2};
  // The result is the share of quantiles not above the value: 2 of 3 for 1, none for 0.5 and 3 of
  // 3 for 2.
  EXPECT_DOUBLE_EQ(quantile_value(q, false, 1), 2.0 / 3.0);
  EXPECT_EQ(quantile_value(q, false, 0.5), 0.0);
  EXPECT_EQ(quantile_value(q, false, 2), 1.0);
  // Shares of 0 and 1 would map to infinity under the normal output, so finite ends are expected.
  EXPECT_NEAR(quantile_value(q, true, 0.5), -5.1993375876, 1e-9);
  EXPECT_NEAR(quantile_value(q, true, 9), 5.1993375877, 1e-9);
  EXPECT_EQ(quantile_value({}, false, 3), 0.0);
  EXPECT_EQ(inverse_normal(0.5), 0.0);
  for (double p : {0.01, 0.2, 0.9, 0.99})  // Acklam's approximation is good to about 1e-9
    EXPECT_NEAR(0.5 * std::erfc(-inverse_normal(p) / std::sqrt(2.0)), p, 1e-8);
  std::vector<double> out(4);
  // Only column 0 has quantiles: its 2 and 0 become 2/3 and 0, while 7 and 8 in column 1 are kept.
  quantile_transform_par({{1, 2, 3}}, "uniform", std::vector<double>{2, 7, 0, 8}, 2, 2, out);
  EXPECT_EQ(out, (std::vector<double>{2.0 / 3.0, 7, 0, 8}));
}

}  // namespace
