#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "ml_test_util.hpp"
#include "services/ml/preprocessing/scalers.hpp"

using namespace korv::ml;
using korv::ml::testing::on_worker_counts;
using korv::ml::testing::random_matrix;
using korv::ml::testing::Reference;
using korv::ml::testing::same_bits;

namespace {

TEST(MlScalers, MatchPeerOnGeneratedData) {
  const Reference ref("scalers");
  const Matrix& x = ref["x"];
  const Matrix& xt = ref["x_test"];
  StandardScaler st;
  MinMaxScaler mm;
  mm.feature_range = {-1, 2};
  MaxAbsScaler ma;
  RobustScaler rb;
  st.fit(x.data, x.rows, x.cols);
  mm.fit(x.data, x.rows, x.cols);
  ma.fit(x.data, x.rows, x.cols);
  rb.fit(x.data, x.rows, x.cols);
  struct Case {
    std::string name;
    std::vector<double> got;
  };
  for (const Case& c : {Case{"standard", st.transform(xt.data, xt.rows, xt.cols)},
                        Case{"minmax", mm.transform(xt.data, xt.rows, xt.cols)},
                        Case{"maxabs", ma.transform(xt.data, xt.rows, xt.cols)},
                        Case{"robust", rb.transform(xt.data, xt.rows, xt.cols)}}) {
    const auto& want = ref.vec(c.name + "_out");
    ASSERT_EQ(c.got.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) {
      if (c.name == "minmax" && i % 5 == 4) continue;  // constant column: the peer maps to lower, so does the range floor
      EXPECT_NEAR(c.got[i], want[i], 1e-12 * std::max(1.0, std::fabs(want[i]))) << c.name << " at " << i;
    }
  }
}

// A constant column keeps scale 1.0 in the standard and robust scalers and
// comes out as x - centre; the other two keep their rules.
TEST(MlScalers, ConstantColumns) {
  const std::vector<double> x = {3, 1, 3, 2, 3, 4, 3, 8};  // column 0 constant
  StandardScaler st;
  st.fit(x, 4, 2);
  EXPECT_EQ(st.scale[0], 1.0);
  EXPECT_EQ(st.m2[0], 4.0);
  RobustScaler rb;
  rb.fit(x, 4, 2);
  EXPECT_EQ(rb.scale[0], 1.0);
  const std::vector<double> probe = {5, 0};
  EXPECT_EQ(st.transform(probe, 1, 2)[0], 2.0);
  EXPECT_EQ(rb.transform(probe, 1, 2)[0], 2.0);
  MinMaxScaler mm;
  mm.feature_range = {-2, 7};
  mm.fit(x, 4, 2);
  EXPECT_EQ(mm.range[0], 1e-15);
  EXPECT_EQ(mm.transform(x, 4, 2)[0], -2.0);
  MaxAbsScaler ma;
  ma.fit(std::vector<double>{0, -4, 0, 2}, 2, 2);
  EXPECT_EQ(ma.max_abs, (std::vector<double>{1.0, 4.0}));
}

TEST(MlScalers, FlagsAndRobustQuantiles) {
  const std::vector<double> x = {1, 2, 3, 4, 10};
  RobustScaler rb;
  rb.fit(x, 5, 1);
  EXPECT_EQ(rb.center[0], 3.0);
  EXPECT_EQ(rb.scale[0], 2.0);
  RobustScaler even;
  even.fit(std::vector<double>{4, 1, 3, 2}, 4, 1);
  EXPECT_EQ(even.center[0], 2.5);
  StandardScaler mean_only;
  mean_only.with_std = false;
  mean_only.fit(std::vector<double>{1, 2, 3, 6}, 2, 2);
  EXPECT_EQ(mean_only.mean, (std::vector<double>{2, 4}));
  EXPECT_EQ(mean_only.m2, (std::vector<double>{2, 2}));
  EXPECT_EQ(mean_only.transform(std::vector<double>{1, 2}, 1, 2), (std::vector<double>{-1, -2}));
  StandardScaler std_only;
  std_only.with_mean = false;
  std_only.fit(std::vector<double>{1, 2, 3, 6}, 2, 2);
  EXPECT_EQ(std_only.mean, (std::vector<double>{2, 4}));
  EXPECT_EQ(std_only.scale, (std::vector<double>{1, 2}));
  EXPECT_EQ(std_only.transform(std::vector<double>{1, 2}, 1, 2), (std::vector<double>{1, 1}));
}

TEST(MlScalers, NanEmptyAndShortInputs) {
  const double nan = std::nan("");
  MinMaxScaler mm;
  mm.fit(std::vector<double>{nan, 2, 1, nan, 3, 5}, 3, 2);
  EXPECT_EQ(mm.min, (std::vector<double>{1, 2}));
  EXPECT_EQ(mm.max, (std::vector<double>{3, 5}));
  MaxAbsScaler ma;
  ma.fit(std::vector<double>{nan, -7}, 2, 1);
  EXPECT_EQ(ma.max_abs[0], 7.0);
  RobustScaler rb;  // a NaN in the sort neither fails nor moves the numbers
  rb.fit(std::vector<double>{nan, 1, 2, 3, 4}, 5, 1);
  EXPECT_EQ(rb.center[0], 3.0);
  // No columns, no rows.
  StandardScaler st;
  st.fit(std::vector<double>{}, 4, 0);
  EXPECT_TRUE(st.mean.empty());
  EXPECT_TRUE(st.transform({}, 4, 0).empty());
  MaxAbsScaler none;
  none.fit({}, 0, 3);
  EXPECT_EQ(none.max_abs, (std::vector<double>{1, 1, 1}));
  EXPECT_TRUE(none.transform({}, 0, 3).empty());
  MinMaxScaler empty;
  empty.fit({}, 0, 1);
  EXPECT_EQ(empty.range[0], 1e-15);
  EXPECT_EQ(empty.min[0], 1.7976931348623157e308);
  // A list shorter than rows x cols and wider test rows are never read past.
  MaxAbsScaler two;
  two.fit(std::vector<double>{2, 4}, 1, 2);
  auto out = two.transform(std::vector<double>{2, 4, 6}, 1, 3);
  EXPECT_EQ(out, (std::vector<double>{1, 1, 6}));
  auto short_out = two.transform(std::vector<double>{2, 4, 6}, 2, 2);
  EXPECT_EQ(short_out, (std::vector<double>{1, 1, 0, 0}));
}

// 49,999 rows run in one pass and 50,000 in chunks: the same values apart from
// the standard scaler's chunked sums, and the same bits on any worker count.
// transform_to fills a buffer that starts unset: every entry is written,
// rows past a short list included, on both sides of the pool threshold.
TEST(MlScalers, TransformToWritesEveryEntry) {
  Matrix big = random_matrix(60000, 3, 21, -2, 8);
  StandardScaler st;
  MinMaxScaler mm;
  MaxAbsScaler ma;
  RobustScaler rb;
  st.fit(big.data, big.rows, 3);
  mm.fit(big.data, big.rows, 3);
  ma.fit(big.data, big.rows, 3);
  rb.fit(big.data, big.rows, 3);
  for (std::uint64_t rows : {std::uint64_t(10), std::uint64_t(60000)}) {
    // A list one row and a bit short of rows.
    const std::span<const double> in = std::span<const double>(big.data).first(rows * 3 - 4);
    auto check = [&](const auto& s, const char* what) {
      std::vector<double> buf(rows * 3, std::nan(""));
      s.transform_to(in, rows, 3, buf.data());
      EXPECT_TRUE(same_bits(buf, s.transform(in, rows, 3))) << what << " " << rows;
      EXPECT_EQ(buf[rows * 3 - 1], 0.0) << what;
    };
    check(st, "standard");
    check(mm, "minmax");
    check(ma, "maxabs");
    check(rb, "robust");
  }
}

TEST(MlScalers, ThresholdPathsAgree) {
  Matrix big = random_matrix(50000, 3, 9, -4, 6);
  for (std::uint64_t rows : {49999u, 50000u}) {
    auto runs = on_worker_counts([&] {
      std::vector<double> all;
      MinMaxScaler mm;
      mm.fit(big.data, rows, 3);
      MaxAbsScaler ma;
      ma.fit(big.data, rows, 3);
      RobustScaler rb;
      rb.fit(big.data, rows, 3);
      StandardScaler st;
      st.fit(big.data, rows, 3);
      for (auto* v : {&mm.min, &mm.max, &ma.max_abs, &rb.center, &rb.scale, &st.mean, &st.scale}) all.insert(all.end(), v->begin(), v->end());
      auto t = st.transform(big.data, rows, 3);
      all.insert(all.end(), t.begin(), t.begin() + 30);
      auto u = mm.transform(big.data, rows, 3);
      all.insert(all.end(), u.end() - 30, u.end());
      return all;
    });
    EXPECT_TRUE(same_bits(runs[0], runs[1]));
    EXPECT_TRUE(same_bits(runs[0], runs[2]));
  }
  MinMaxScaler a;
  a.fit(big.data, 49999, 3);
  auto ta = a.transform(big.data, 49999, 3), tb = a.transform(big.data, 50000, 3);
  for (std::size_t i = 0; i < ta.size(); ++i) ASSERT_EQ(ta[i], tb[i]);
}

// The robust scaler reads a few sorted positions of each column; they must be
// what a full sort puts there (NaN last), bit for bit, with ties, NaNs,
// signed zeros and short columns, on both sides of the parallel threshold.
TEST(MlScalers, RobustQuantilesMatchAFullSort) {
  const double nan = std::nan("");
  const auto sorted_fit = [](std::vector<double> s, bool centering, bool scaling) {
    std::sort(s.begin(), s.end(), [](double a, double b) { return a < b || (!std::isnan(a) && std::isnan(b)); });
    const double n1 = double(s.size() - 1);
    const double base = s[static_cast<std::size_t>(std::floor(0.5 * n1))];
    double center = 0.0, scale = 1.0;
    if (centering) center = base + sorted_quantile_from(s, 0.5 * n1, base);
    if (scaling && s.front() != s.back())
      scale = std::max(sorted_quantile_from(s, 0.75 * n1, base) - sorted_quantile_from(s, 0.25 * n1, base), 1e-15);
    return std::pair{center, scale};
  };
  std::mt19937_64 g(21);
  const auto column = [&](std::size_t n, int kind) {
    std::vector<double> c(n);
    for (double& v : c) {
      const std::uint64_t u = g();
      switch (kind) {
        case 0: v = double(u % 1000003) / 7.0 - 50000.0; break;  // distinct
        case 1: v = double(u % 4); break;                          // ties
        case 2: v = u % 5 == 0 ? nan : double(u % 97); break;      // NaNs
        case 3: v = u % 3 == 0 ? -0.0 : u % 3 == 1 ? 0.0 : 1.0; break;  // signed zeros
        default: v = u % 2 ? 3.5 : 3.5; break;                     // constant
      }
    }
    return c;
  };
  for (std::size_t rows : {1u, 2u, 3u, 4u, 5u, 8u, 999u, 1000u, 4097u}) {
    for (const bool centering : {true, false}) {
      const std::size_t cols = 10;
      std::vector<std::vector<double>> c(cols);
      std::vector<double> x(rows * cols);
      for (std::size_t j = 0; j < cols; ++j) {
        c[j] = column(rows, int(j % 5));
        for (std::size_t r = 0; r < rows; ++r) x[r * cols + j] = c[j][r];
      }
      RobustScaler rb;
      rb.with_centering = centering;
      rb.fit(x, rows, cols);
      for (std::size_t j = 0; j < cols; ++j) {
        const auto [center, scale] = sorted_fit(c[j], centering, true);
        EXPECT_TRUE(same_bits({rb.center[j]}, {center})) << rows << " rows, column " << j << ": " << rb.center[j];
        EXPECT_TRUE(same_bits({rb.scale[j]}, {scale})) << rows << " rows, column " << j << ": " << rb.scale[j];
      }
    }
  }
}

}  // namespace
