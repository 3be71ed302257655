/*
 * Exercises linear classifiers and regressors trained by gradient descent, from single binary fits
 * up to the full-batch path that regression takes from 100,000 rows. Small fits are checked
 * through held-out scores and hand-set models; the batch path is checked from the inside out,
 * first its gradient sums bit for bit against a plain loop, then its answers. Those answers are
 * judged against the per-sample fit, a closed-form ridge solution, or small steps around the
 * minimum. Synthetic rows come from a described shape and a fixed seed, so the true coefficients
 * are known.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "ml_test_util.hpp"
#include "services/ml/linalg/linalg.hpp"
#include "services/ml/linear/sgd.hpp"

using namespace korv::ml;
using korv::ml::testing::on_worker_counts;
using korv::ml::testing::random_matrix;
using korv::ml::testing::Reference;
using korv::ml::testing::same_bits;

namespace {

// Share of positions where the two label lists agree. The length of a drives the loop, so b must
// be at least as long, and an empty a gives 0/0, which is NaN.
double accuracy(const std::vector<std::int32_t>& a, const std::vector<std::int32_t>& b) {
  double hit = 0;
  for (std::size_t i = 0; i < a.size(); ++i) hit += a[i] == b[i];
  return hit / double(a.size());
}

TEST(MlSgd, HeldOutScoresNearPeer) {
  const Reference ref("sgd");
  const Matrix& x = ref["x"];
  const Matrix& xt = ref["x_test"];
  SGDClassifier three;
  ASSERT_EQ(three.fit(x, ref.labels("labels")), FitStatus::ok);
  EXPECT_NEAR(accuracy(three.predict(xt), ref.labels("labels_test")), ref.vec("clf3_acc")[0], 0.02);
  SGDClassifier two;
  two.fit(x, ref.labels("labels2"));
  EXPECT_NEAR(accuracy(two.predict(xt), ref.labels("labels2_test")), ref.vec("clf2_acc")[0], 0.02);
  SGDRegressor reg;
  reg.fit(x, ref.vec("y"));
  const auto p = reg.predict(xt);
  const auto& yt = ref.vec("y_test");
  // Builds R squared by hand as 1 - res / tot: the model's squared error relative to that of
  // always guessing the mean of the held-out targets.
  double m = 0, res = 0, tot = 0;
  for (double v : yt) m += v / double(yt.size());
  for (std::size_t i = 0; i < yt.size(); ++i) {
    res += (yt[i] - p[i]) * (yt[i] - p[i]);
    tot += (yt[i] - m) * (yt[i] - m);
  }
  EXPECT_NEAR(1 - res / tot, ref.vec("reg_r2")[0], 0.02);
}

TEST(MlSgd, EpochsBlocksAndDecisions) {
  Matrix x = random_matrix(600, 2, 5);
  std::vector<double> y(600);
  for (std::uint64_t r = 0; r < 600; ++r) y[r] = x.at(r, 0) > 0 ? 1.0 : -1.0;
  // An epoch limit of 0 must return the starting weights untouched, not the result of one pass.
  auto none = sgd_fit_binary(x, y, SGDLoss::hinge, 1e-4, 0, 1e-3, 1.0, true, 1);
  EXPECT_EQ(none.epochs, 0u);
  EXPECT_EQ(none.w, (std::vector<double>{0, 0}));
  // One block: no generator state is used, so the seed does not matter.
  for (SGDLoss loss : {SGDLoss::hinge, SGDLoss::log, SGDLoss::modified_huber, SGDLoss::squared_hinge}) {
    auto a = sgd_fit_binary(x, y, loss, 1e-4, 20, 1e-3, 1.0, true, 1);
    auto b = sgd_fit_binary(x, y, loss, 1e-4, 20, 1e-3, 1.0, true, 99);
    EXPECT_TRUE(same_bits(a.w, b.w));
    EXPECT_LE(a.epochs, 20u);
  }
  auto noint = sgd_fit_binary(x, y, SGDLoss::hinge, 1e-4, 5, 1e-3, 1.0, false, 1);
  EXPECT_EQ(noint.b, 0.0);
  SGDClassifier one;
  one.fit(x, std::vector<std::int32_t>(600, 4));
  EXPECT_EQ(one.predict(Matrix({1, 1}, 1, 2)), std::vector<std::int32_t>{4});
  SGDClassifier two;  // a score of exactly 0 gets the larger label
  // The fields are set by hand, without a fit, to force a score that training would hardly ever
  // produce.
  two.classes = {3, 8};
  two.coef = {0, 0};
  EXPECT_EQ(two.predict(Matrix({1, 1}, 1, 2)), std::vector<std::int32_t>{8});
  SGDClassifier tie;  // equal best scores: the smallest label
  tie.classes = {1, 2, 3};
  // For the row (1, 1) the three scores are 1, 1 and 0, so labels 1 and 2 tie for best.
  tie.multi_coef = {{1, 0}, {1, 0}, {0, 0}};
  tie.multi_intercept = {0, 0, 0};
  EXPECT_EQ(tie.predict(Matrix({1, 1}, 1, 2)), std::vector<std::int32_t>{1});
}

TEST(MlSgd, RepeatableAndGuarded) {
  Matrix x = random_matrix(5000, 3, 8);
  std::vector<std::int32_t> labels(5000);
  for (std::uint64_t r = 0; r < 5000; ++r) labels[r] = x.at(r, 0) > 0.3 ? 2 : (x.at(r, 1) > 0 ? 1 : 0);
  auto runs = on_worker_counts([&] {
    SGDClassifier c;
    c.fit(x, labels);
    std::vector<double> all;
    for (const auto& w : c.multi_coef) all.insert(all.end(), w.begin(), w.end());
    // The epoch count joins the comparison because a stopping test that depended on the worker
    // count could end early yet leave similar weights.
    all.push_back(double(c.n_iter));
    return all;
  });
  EXPECT_TRUE(same_bits(runs[0], runs[1]));
  EXPECT_TRUE(same_bits(runs[0], runs[2]));
  SGDClassifier c;
  c.fit(x, labels);
  EXPECT_TRUE(c.coef.empty());
  EXPECT_EQ(c.multi_coef.size(), 3u);
  // Training is one class against the rest, and n_iter reports the longest of those runs. Each run
  // is repeated here by hand, with +1 for class a and -1 for the others.
  std::uint64_t most = 0;
  for (int a = 0; a < 3; ++a) {
    std::vector<double> t(5000);
    for (std::uint64_t r = 0; r < 5000; ++r) t[r] = labels[r] == a ? 1.0 : -1.0;
    // The seed must equal the one fit derives for class a, or the epoch counts would not be
    // comparable. For a above 0 the subtraction goes below zero and wraps modulo 2^64, which is
    // well defined for unsigned integers.
    most = std::max(most, sgd_fit_binary(x, t, SGDLoss::hinge, 1e-4, 1000, 1e-3, 1.0, true,
                                         0xDEADBEEFCAFEULL - std::uint64_t(a) * 0x61C8864680B583EBULL).epochs);
  }
  EXPECT_EQ(c.n_iter, most);
  // The batch path from 100,000 rows: one step per epoch, same bits on any workers.
  Matrix big = random_matrix(100000, 2, 9);
  std::vector<double> yb(big.rows);
  for (std::uint64_t r = 0; r < big.rows; ++r) yb[r] = 2 * big.at(r, 0) - big.at(r, 1) + 0.5;
  auto reg_runs = on_worker_counts([&] {
    SGDRegressor m;
    m.max_iter = 3;
    m.fit(big, yb);
    auto out = m.coef;
    out.push_back(m.intercept);
    return out;
  });
  EXPECT_TRUE(same_bits(reg_runs[0], reg_runs[1]));
  EXPECT_TRUE(same_bits(reg_runs[0], reg_runs[2]));
  SGDRegressor ni;
  ni.fit_intercept = false;
  ni.fit(Matrix({1, 2, 3}, 3, 1), std::vector<double>{1, 2, 3});
  EXPECT_EQ(ni.intercept, 0.0);
  EXPECT_EQ(SGDClassifier{}.fit(Matrix(0, 2), {}), FitStatus::no_rows);
  EXPECT_EQ(SGDClassifier{}.fit(x, std::vector<std::int32_t>{1}), FitStatus::too_few_targets);
  EXPECT_EQ(SGDRegressor{}.fit(x, std::vector<double>{1}), FitStatus::too_few_targets);
  SGDRegressor empty;
  // Unlike the classifier, which reports no_rows, the regressor accepts an empty matrix and
  // finishes with no epochs run.
  EXPECT_EQ(empty.fit(Matrix(0, 2), {}), FitStatus::ok);
  EXPECT_EQ(empty.n_iter, 0u);
}

// The full-batch sums as the plain loop gives them: each block's sums in row
// order, the blocks added in order.
std::vector<double> batch_by_rows(const Matrix& x, const std::vector<double>& y, const std::vector<double>& w, double b,
                                  SGDRegLoss loss, double eps) {
  // Layout of the sums: one gradient entry per column, then the intercept's gradient, then the
  // loss. The test packs its own result in the same order.
  std::vector<double> total(x.cols + 2, 0.0);
  // Floating-point addition is not associative, so the block size of 1,024 is part of the expected
  // result. Summing straight through all the rows could change the last bits.
  for (std::uint64_t s = 0; s < x.rows; s += 1024) {
    std::vector<double> part(x.cols + 2, 0.0);
    for (std::uint64_t r = s; r < std::min(x.rows, s + 1024); ++r) {
      // A weight list shorter than the columns acts as if the rest were zero, though the gradient
      // below still covers every column.
      const std::uint64_t wn = std::min<std::uint64_t>(w.size(), x.cols);
      const double res = dot(x.data.data() + r * x.cols, w.data(), wn) + b - y[r];
      // A residual that is not a number passes through as its own sign, so it reaches the
      // gradient. Using signbit gives -0.0 the sign -1.
      const double a = std::fabs(res), sign = std::isnan(res) ? res : (std::signbit(res) ? -1.0 : 1.0);
      double l = res * res, g = res;
      // Beyond eps the Huber loss is linear: with eps 0.1 and a residual of 0.5 it is (-0.05 +
      // 0.5) * 0.1 = 0.045 and the slope is 0.1. Writing !(a <= eps) and not a > eps sends NaN
      // down this branch too.
      if (loss == SGDRegLoss::huber && !(a <= eps)) l = (eps * -0.5 + a) * eps, g = sign * eps;
      // The order of the multiplications is deliberate to keep: regrouping them can round
      // differently and fail the bitwise comparison.
      if (loss == SGDRegLoss::huber && a <= eps) l = (res * 0.5) * res;
      // Inside the band both loss and slope are 0. Outside, a residual of 0.5 with eps 0.1 costs
      // 0.4 and pulls with slope 1 whatever its size.
      if (loss == SGDRegLoss::epsilon_insensitive) a <= eps ? (l = 0, g = 0) : (l = a - eps, g = sign);
      for (std::uint64_t j = 0; j < x.cols; ++j) part[j] += x.at(r, j) * g;
      part[x.cols] += g;
      part[x.cols + 1] += l;
    }
    for (std::size_t j = 0; j < part.size(); ++j) total[j] += part[j];
  }
  return total;
}

TEST(MlSgd, BatchSumsAreThoseOfThePlainLoop) {
  struct Case {
    std::uint64_t rows, cols;
    SGDRegLoss loss;
    bool odd = false;  // a huge cell, a cell that is not a number and a tiny target
    std::uint64_t short_w = 0;  // this many weights fewer than columns
  };
  // Column counts around the widths of the registers and of the dot's lanes;
  // row counts around the four-row steps and the 1,024-row blocks.
  const Case cases[] = {
      {1, 0, SGDRegLoss::squared_error},        {3, 1, SGDRegLoss::squared_error},
      {4, 2, SGDRegLoss::huber},                {7, 3, SGDRegLoss::epsilon_insensitive},
      {1023, 4, SGDRegLoss::squared_error},     {1024, 5, SGDRegLoss::huber},
      {1025, 7, SGDRegLoss::squared_error},     {2050, 8, SGDRegLoss::epsilon_insensitive},
      {4097, 9, SGDRegLoss::squared_error},     {1030, 16, SGDRegLoss::huber},
      {3001, 20, SGDRegLoss::squared_error},    {2049, 20, SGDRegLoss::epsilon_insensitive},
      {1111, 33, SGDRegLoss::huber},            {100003, 6, SGDRegLoss::squared_error},
      {13, 5, SGDRegLoss::squared_error, true}, {1030, 9, SGDRegLoss::huber, true},
      {2100, 20, SGDRegLoss::epsilon_insensitive, true},
      {1029, 20, SGDRegLoss::squared_error, false, 3}, {517, 9, SGDRegLoss::huber, false, 9},
  };
  std::uint32_t seed = 40;
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.rows << " x " << c.cols << " loss " << int(c.loss));
    Matrix x = random_matrix(c.rows, c.cols, ++seed, -3, 3);
    // Drops the last short_w weights. When that equals the column count, w is empty and each
    // prediction is just the intercept, 0.25.
    const Matrix wm = random_matrix(1, c.cols - c.short_w, ++seed);
    const std::vector<double> w = wm.data;
    std::vector<double> y = random_matrix(c.rows, 1, ++seed, -2, 2).data;
    // The sums must go wrong in the same way too.
    if (c.odd) {
      // Row 5 gets the huge first cell, row 9 the NaN in its last cell and row 7 the tiny target,
      // so an odd case needs at least ten rows; the smallest here has 13.
      x.data[5 * c.cols] = 1e300;
      x.data[9 * c.cols + c.cols - 1] = std::numeric_limits<double>::quiet_NaN();
      y[7] = 1e-300;
    }
    const std::vector<double> want = batch_by_rows(x, y, w, 0.25, c.loss, 0.1);
    // The flag chooses between two code paths that must agree to the bit, so a result cannot
    // depend on which one a machine runs.
    for (bool wide : {true, false}) {
      const SgdGradient g = sgd_regressor_gradient_par(x, y, w, 0.25, c.loss, 0.1, wide);
      std::vector<double> got = g.gw;
      got.push_back(g.gb);
      got.push_back(g.loss);
      EXPECT_TRUE(same_bits(got, want)) << (wide ? "wide" : "narrow");
    }
  }
  Matrix x = random_matrix(10, 3, 1);
  // Nine targets for ten rows must be refused before the sums start, since reading a tenth would
  // run past the list.
  EXPECT_THROW(sgd_regressor_gradient_par(x, std::vector<double>(9), std::vector<double>(3), 0,
                                          SGDRegLoss::squared_error, 0.1),
               std::invalid_argument);
}

// Rows for the full-batch road: normal columns times `scale` plus `shift`,
// targets x.beta + b0 + noise, and a share of the rows thrown far off.
struct Rows {
  Matrix x;
  std::vector<double> y;
};

// The vectors hold one entry per column and beta sets the column count. The outliers field is a
// share between 0 and 1, and a NaN constant means the last column stays random.
struct Shape {
  std::vector<double> scale, shift, beta;
  double b0 = 0, noise = 0.1, outliers = 0;
  double constant = std::numeric_limits<double>::quiet_NaN();  // the last column, when a number
};

// Draws the rows one after another from a single generator, so the same shape, count and seed
// repeat the same data within one standard library. The standard fixes the engine's output but not
// how the distributions use it, so rows may differ between libraries.
Rows make_rows(const Shape& s, std::uint64_t n, std::uint64_t seed) {
  std::mt19937_64 g(seed);
  std::normal_distribution<double> normal;
  std::uniform_real_distribution<double> unit;
  const std::uint64_t d = s.beta.size();
  Rows r{Matrix(n, d), std::vector<double>(n)};
  for (std::uint64_t i = 0; i < n; ++i) {
    double t = s.b0;
    for (std::uint64_t j = 0; j < d; ++j) {
      double v = normal(g) * s.scale[j] + s.shift[j];
      // The normal value is drawn first and then overwritten, so fixing the column does not shift
      // the random numbers that follow.
      if (j + 1 == d && !std::isnan(s.constant)) v = s.constant;
      r.x.at(i, j) = v;
      t += v * s.beta[j];
    }
    const double e = normal(g) * s.noise;
    // An outlier swaps the small noise for a uniform error between -50 and 50. The unit draw is
    // never below 0, so a share of 0 produces none.
    r.y[i] = unit(g) < s.outliers ? t + 50 * (unit(g) - 0.5) * 2 : t + e;
  }
  return r;
}

// 1 for a perfect fit, 0 for guessing the mean, negative for worse. The truth must vary, because
// constant values make the divisor 0, and pred must be at least as long as truth.
double r2(const std::vector<double>& truth, const std::vector<double>& pred) {
  double m = 0, res = 0, tot = 0;
  for (double v : truth) m += v / double(truth.size());
  for (std::size_t i = 0; i < truth.size(); ++i) {
    res += (truth[i] - pred[i]) * (truth[i] - pred[i]);
    tot += (truth[i] - m) * (truth[i] - m);
  }
  return 1 - res / tot;
}

// The well-behaved baseline: unit columns around 0, no intercept, noise 0.1. The last coefficient
// is 0, so a fit must also leave an irrelevant column alone.
const Shape kPlain{{1, 1, 1, 1, 1}, {0, 0, 0, 0, 0}, {1, -2, 0.5, 3, 0}};

// From 100,000 rows the fit takes the full-batch road; it must land where the
// per-sample road lands on one row fewer of the same data.
TEST(MlSgd, BatchRoadReachesThePerSampleAnswer) {
  struct Case {
    const char* name;
    SGDRegLoss loss;
    double outliers;
  };
  const Case cases[] = {
      {"squared", SGDRegLoss::squared_error, 0},     {"huber", SGDRegLoss::huber, 0},
      {"epsilon", SGDRegLoss::epsilon_insensitive, 0}, {"huber, outliers", SGDRegLoss::huber, 0.05},
      {"epsilon, outliers", SGDRegLoss::epsilon_insensitive, 0.05},
  };
  Shape clean = kPlain;
  // Held-out rows stay free of outliers even when the training rows have them, so the score shows
  // how well the underlying line was recovered.
  const Rows held = make_rows(clean, 20000, 99);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Shape s = kPlain;
    s.outliers = c.outliers;
    const Rows rows = make_rows(s, 100000, 7);
    SGDRegressor batch, sample;
    batch.loss = sample.loss = c.loss;
    ASSERT_EQ(batch.fit(rows.x, rows.y), FitStatus::ok);
    // Views the first 99,999 rows of the same buffer, one below the switch to full batches. The
    // target list then has one entry too many, which fit accepts.
    sample.fit(MatrixView{rows.x.data.data(), 99999, 5}, rows.y);
    EXPECT_LE(batch.n_iter, batch.max_iter);
    EXPECT_NEAR(r2(held.y, batch.predict(held.x)), r2(held.y, sample.predict(held.x)), 1e-3);
    // On clean rows the statistical error of a coefficient is about 0.1 / sqrt(100000), or 0.0003,
    // so 0.005 leaves ample room while still catching a fit that stopped early.
    for (std::size_t j = 0; j < 5; ++j) EXPECT_NEAR(batch.coef[j], s.beta[j], 0.005) << "coefficient " << j;
    EXPECT_NEAR(batch.intercept, 0, 0.005);
  }
}

// The squared error's minimiser in closed form: (Xc'Xc/n + alpha) w = Xc'yc/n,
// Xc and yc centred when there is an intercept, b = ybar - xbar.w.
std::pair<std::vector<double>, double> ridge_reference(const Rows& r, double alpha, bool intercept) {
  const std::uint64_t n = r.x.rows, d = r.x.cols;
  // Without an intercept xm and ym stay 0, so the same loop below builds the uncentred equations
  // with no separate branch.
  std::vector<double> xm(d, 0.0), a(d * d, 0.0), rhs(d, 0.0);
  double ym = 0;
  if (intercept) {
    for (std::uint64_t i = 0; i < n; ++i) {
      for (std::uint64_t j = 0; j < d; ++j) xm[j] += r.x.at(i, j) / double(n);
      ym += r.y[i] / double(n);
    }
  }
  for (std::uint64_t i = 0; i < n; ++i)
    for (std::uint64_t j = 0; j < d; ++j) {
      const double xj = r.x.at(i, j) - xm[j];
      rhs[j] += xj * (r.y[i] - ym) / double(n);
      for (std::uint64_t k = 0; k < d; ++k) a[j * d + k] += xj * (r.x.at(i, k) - xm[k]) / double(n);
    }
  // Besides applying the penalty, alpha keeps the diagonal positive when centring turns a constant
  // column into zeros; without it the Cholesky factorisation could fail.
  for (std::uint64_t j = 0; j < d; ++j) a[j * d + j] += alpha;
  std::vector<double> w = solve_cholesky(a, d, rhs).value();
  double b = ym;
  for (std::uint64_t j = 0; j < d; ++j) b -= xm[j] * w[j];
  return {w, intercept ? b : 0.0};
}

// Where the per-sample road cannot go (columns of very different scales or
// far from 0, where its steps blow up), the full-batch road still finds the
// minimiser.
TEST(MlSgd, BatchRoadFindsTheSquaredErrorMinimiser) {
  struct Case {
    const char* name;
    Shape shape;
    bool intercept = true;
  };
  // In the constant-column case the last column is 7 with coefficient 2, adding 14 to each target.
  // With an intercept, centring wipes the column out, so its weight goes to about 0 and the
  // intercept to about 14. Without one, the weight itself must carry the 14.
  const Case cases[] = {
      {"columns of very different scales", {{1e-2, 1, 10, 100, 1e3}, {0, 0, 0, 0, 0}, {50, -2, 0.05, 0.03, 1e-3}}},
      {"intercept far from 0", {{1, 1, 1, 1, 1}, {0, 0, 0, 0, 0}, {1, -2, 0.5, 3, 0}, 1e4}},
      {"columns far from 0", {{1, 1, 1, 1, 1}, {100, -50, 0, 10, 1e4}, {1, -2, 0.5, 3, 0}, 7}},
      {"a constant column", {{1, 1, 1, 1, 1}, {0, 0, 0, 0, 0}, {1, -2, 0.5, 3, 2}, 0, 0.1, 0, 7.0}},
      {"no intercept", {{1, 1, 1, 1, 1}, {3, 0, 0, 0, 0}, {1, -2, 0.5, 3, 0}, 0}, false},
      {"no intercept, a constant column", {{1, 1, 1, 1, 1}, {0, 0, 0, 0, 0}, {1, -2, 0.5, 3, 2}, 0, 0.1, 0, 7.0},
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Rows rows = make_rows(c.shape, 100000, 3);
    SGDRegressor m;
    m.fit_intercept = c.intercept;
    m.fit(rows.x, rows.y);
    // Reads alpha from the model, so both sides solve the same penalised problem even if the
    // default changes.
    const auto [w, b] = ridge_reference(rows, m.alpha, c.intercept);
    // Compared where it counts, in the targets' units: a coefficient times its column's spread.
    for (std::size_t j = 0; j < w.size(); ++j)
      EXPECT_NEAR(m.coef[j] * c.shape.scale[j], w[j] * c.shape.scale[j], 1e-5) << "coefficient " << j;
    const std::vector<double> got = m.predict(rows.x);
    double worst = 0;
    // Samples every 97th row, about a thousand predictions, which is enough to expose a wrong
    // intercept that the coefficient checks cannot see.
    for (std::uint64_t i = 0; i < rows.x.rows; i += 97) {
      double want = b;
      for (std::size_t j = 0; j < w.size(); ++j) want += rows.x.at(i, j) * w[j];
      worst = std::max(worst, std::fabs(got[i] - want));
    }
    EXPECT_LT(worst, 1e-4);
    if (!c.intercept) {
      EXPECT_EQ(m.intercept, 0.0);
    }
  }
}

// The Huber and epsilon-insensitive minimisers: no step along a coordinate
// lowers the penalised loss, on data the per-sample road cannot fit.
TEST(MlSgd, BatchRoadMinimisesTheRobustLosses) {
  const Shape shapes[] = {
      {{1e-2, 1, 10, 100, 1e3}, {0, 0, 0, 0, 0}, {50, -2, 0.05, 0.03, 1e-3}, 0, 0.1, 0.02},
      {{1, 1, 1, 1, 1}, {100, -50, 0, 10, 1e4}, {1, -2, 0.5, 3, 0}, 500, 0.3, 0.02},
  };
  for (SGDRegLoss loss : {SGDRegLoss::huber, SGDRegLoss::epsilon_insensitive}) {
    for (const Shape& s : shapes) {
      SCOPED_TRACE(::testing::Message() << "loss " << int(loss) << ", intercept " << s.b0);
      const Rows rows = make_rows(s, 100000, 5);
      SGDRegressor m;
      m.loss = loss;
      m.fit(rows.x, rows.y);
      // The quantity being minimised: mean loss plus half of alpha times the squared weights. The
      // intercept is left out of the penalty, so a large b costs nothing by itself.
      auto objective = [&](const std::vector<double>& w, double b) {
        const SgdGradient g = sgd_regressor_gradient_par(rows.x, rows.y, w, b, loss, m.epsilon);
        double pen = 0;
        for (double v : w) pen += v * v;
        return g.loss / double(rows.x.rows) + 0.5 * m.alpha * pen;
      };
      const double at = objective(m.coef, m.intercept);
      // Index 5 stands for the intercept. The objective is convex, so when neither side of a
      // coordinate is lower, the minimum along it lies within one step. Steps shrink with the
      // column's scale: a scale of 1,000 gives 1e-6, which moves predictions about as much as 1e-3
      // on a unit column.
      for (std::size_t j = 0; j <= 5; ++j)
        for (double step : {-1e-3, 1e-3}) {
          std::vector<double> w = m.coef;
          double b = m.intercept;
          if (j < 5)
            w[j] += step / s.scale[j];  // a thousandth of the targets' unit per column spread
          else
            b += step;
          // The tiny relative slack absorbs rounding in sums over 100,000 rows.
          EXPECT_LE(at, objective(w, b) * (1 + 1e-12)) << "coordinate " << j << " step " << step;
        }
    }
  }
}

TEST(MlSgd, BatchRoadLimitsAndRepeats) {
  const Rows rows = make_rows(kPlain, 100000, 11);
  for (SGDRegLoss loss : {SGDRegLoss::squared_error, SGDRegLoss::huber, SGDRegLoss::epsilon_insensitive}) {
    SCOPED_TRACE(int(loss));
    auto runs = on_worker_counts([&] {
      SGDRegressor m;
      m.loss = loss;
      m.fit(rows.x, rows.y);
      auto out = m.coef;
      out.push_back(m.intercept);
      out.push_back(double(m.n_iter));
      return out;
    });
    EXPECT_TRUE(same_bits(runs[0], runs[1]));
    EXPECT_TRUE(same_bits(runs[0], runs[2]));
    // Small limits catch a solver that counts its set-up as free or overshoots by one step. At 0
    // the intercept must stay 0 as well, with no starting guess left behind.
    for (std::uint64_t cap : {0, 1, 2}) {
      SGDRegressor m;
      m.loss = loss;
      m.max_iter = cap;
      m.fit(rows.x, rows.y);
      EXPECT_LE(m.n_iter, cap);
      if (cap == 0) {
        EXPECT_EQ(m.coef, std::vector<double>(5, 0.0));
        EXPECT_EQ(m.intercept, 0.0);
      }
    }
  }
  SGDRegressor none;
  none.fit_intercept = false;
  none.fit(rows.x, rows.y);
  EXPECT_EQ(none.intercept, 0.0);
  // Checks that the model was really fitted, since a zero intercept alone would also hold for one
  // that never moved.
  EXPECT_NEAR(none.coef[3], 3, 0.005);
  // A target that is not a number: no descent on sums that are not numbers.
  std::vector<double> bad = rows.y;
  // One bad target among 100,000 turns the summed loss and gradient into NaN. The fit must then
  // stop at its zero weights and not spread NaN into the coefficients.
  bad[12345] = std::numeric_limits<double>::quiet_NaN();
  SGDRegressor m;
  m.fit(rows.x, bad);
  EXPECT_EQ(m.n_iter, 0u);
  EXPECT_EQ(m.coef, std::vector<double>(5, 0.0));
  // Constant targets: the mean is the answer at once.
  SGDRegressor flat;
  // Exact equality is reasonable here: 100,000 times 2.5 is 250,000, which a double holds exactly,
  // so the mean carries no rounding error.
  flat.fit(rows.x, std::vector<double>(100000, 2.5));
  EXPECT_EQ(flat.coef, std::vector<double>(5, 0.0));
  EXPECT_EQ(flat.intercept, 2.5);
}

}  // namespace

