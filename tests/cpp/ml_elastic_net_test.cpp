/*
 * Checks the elastic net fit against stored coefficients, then its stopping rules, its handling of
 * constant and rescaled columns, its input guards and the choice between two solvers. Most cases
 * build y from a known linear formula, so the expected coefficients follow from the data. The last
 * test fits on both sides of the solver switch and repeats the larger fit under different worker
 * counts.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "ml_test_util.hpp"
#include "services/ml/linalg/linalg.hpp"
#include "services/ml/linear/elastic_net.hpp"

using namespace korv::ml;
using korv::ml::testing::on_worker_counts;
using korv::ml::testing::random_matrix;
using korv::ml::testing::Reference;
using korv::ml::testing::same_bits;

namespace {

TEST(MlElasticNet, MatchesPeerWithoutIntercept) {
  const Reference ref("elastic_net");
  const Matrix& x = ref["x"];
  struct Case {
    const char* name;
    double alpha, l1_ratio;
  };
  for (const Case& c : {Case{"enet_coef", 0.1, 0.5}, Case{"lasso_coef", 0.05, 1.0}}) {
    ElasticNet m;
    m.alpha = c.alpha;
    m.l1_ratio = c.l1_ratio;
    m.fit_intercept = false;
    // A very tight tolerance with a high sweep cap keeps early stopping from using up the 1e-6
    // allowed below.
    m.tol = 1e-12;
    m.max_iter = 100000;
    ASSERT_EQ(m.fit(x.data, x.rows, x.cols, ref.vec("y")), FitStatus::ok);
    const auto& want = ref.vec(c.name);
    for (std::size_t j = 0; j < want.size(); ++j) EXPECT_NEAR(m.coef[j], want[j], 1e-6) << c.name << " " << j;
    EXPECT_EQ(m.intercept, 0.0);
  }
}

TEST(MlElasticNet, SweepsPenaltiesAndConstantColumns) {
  Matrix x = random_matrix(50, 3, 4);
  for (std::uint64_t r = 0; r < 50; ++r) x.at(r, 2) = 2.0;  // constant: scale 1e-15, column zero, skipped
  std::vector<double> y(50);
  double ymean = 0;
  // The inner assignment stores y[r] and its value feeds the running mean, so y and ymean are
  // filled in one pass.
  for (std::uint64_t r = 0; r < 50; ++r) ymean += (y[r] = 3 * x.at(r, 0) + 1) / 50;
  ElasticNet zero;
  zero.max_iter = 0;
  zero.fit(x.data, 50, 3, y);
  EXPECT_EQ(zero.n_iter, 0u);
  EXPECT_EQ(zero.coef, (std::vector<double>{0, 0, 0}));
  // With zero coefficients the intercept is simply the mean of y.
  EXPECT_NEAR(zero.intercept, ymean, 1e-12);
  ElasticNet huge;
  huge.alpha = 1e6;
  huge.fit(x.data, 50, 3, y);
  // The penalty holds each coefficient at zero, so the first sweep changes nothing and already
  // meets the tolerance.
  EXPECT_EQ(huge.n_iter, 1u);
  EXPECT_EQ(huge.coef, (std::vector<double>{0, 0, 0}));
  ElasticNet lasso;
  lasso.l1_ratio = 1.0;
  lasso.alpha = 0.01;
  lasso.fit(x.data, 50, 3, y);
  EXPECT_EQ(lasso.coef[1], 0.0);  // weak feature: an exact zero
  EXPECT_EQ(lasso.coef[2], 0.0);
  EXPECT_NEAR(lasso.coef[0], 3.0, 0.1);
  ElasticNet capped;
  capped.tol = 0;  // never met: all sweeps run
  capped.max_iter = 7;
  capped.fit(x.data, 50, 3, y);
  EXPECT_EQ(capped.n_iter, 7u);
  // With standardisation a rescaled column gives the same predictions.
  Matrix x2 = x;
  // Coefficient 0 of b comes out ten times smaller than that of a, which is why predictions are
  // compared and not coefficients.
  for (std::uint64_t r = 0; r < 50; ++r) x2.at(r, 0) *= 10;
  ElasticNet a, b;
  a.fit(x.data, 50, 3, y);
  b.fit(x2.data, 50, 3, y);
  for (std::uint64_t r = 0; r < 50; ++r)
    EXPECT_NEAR(dot(x.view().row_span(r), a.coef) + a.intercept, dot(x2.view().row_span(r), b.coef) + b.intercept, 1e-9);
  // Guards.
  ElasticNet g;
  // One target for 50 rows is refused; g stays unfitted through both failed calls, so its
  // coefficients remain empty.
  EXPECT_EQ(g.fit(x.data, 50, 3, std::vector<double>{1}), FitStatus::too_few_targets);
  EXPECT_EQ(g.fit({}, 0, 3, {}), FitStatus::no_rows);
  EXPECT_TRUE(g.coef.empty());
}

TEST(MlElasticNet, SolversAgreeAndRepeat) {
  // The switch sits at 200,000 cells: 25000 * 8 reaches it, 24999 * 8 = 199,992 does not. Too many
  // columns rule the Gram solver out however many rows there are.
  EXPECT_TRUE(elastic_net_uses_gram(25000, 8));
  EXPECT_FALSE(elastic_net_uses_gram(24999, 8));
  EXPECT_FALSE(elastic_net_uses_gram(1000000, 257));
  Matrix x = random_matrix(60000, 4, 6);
  std::vector<double> y(x.rows);
  for (std::uint64_t r = 0; r < x.rows; ++r) y[r] = x.at(r, 0) - 2 * x.at(r, 3) + 0.01 * std::sin(double(r));
  auto fit_rows = [&](std::uint64_t rows) {
    ElasticNet m;
    m.alpha = 0.01;
    m.tol = 1e-12;
    m.fit(x.data, rows, 4, y);
    return m.coef;
  };
  const auto gram = fit_rows(60000);  // Gram solver
  // 49999 * 4 = 199,996 cells stays just under the switch. The two fits also see different rows,
  // so the tolerance is only 1e-2.
  const auto small = fit_rows(49999);
  for (int j = 0; j < 4; ++j) EXPECT_NEAR(gram[j], small[j], 1e-2);
  auto runs = on_worker_counts([&] { return fit_rows(60000); });
  EXPECT_TRUE(same_bits(runs[0], runs[1]));
  EXPECT_TRUE(same_bits(runs[0], runs[2]));
}

}  // namespace
