#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "services/common/compensated_sum.hpp"
#include "services/plot/statistical/common/value_span.hpp"

namespace {

double sum_of(const std::vector<double>& v, double start = 0.0) {
  korv::CompensatedSum s(start);
  for (double x : v) s += x;
  return s.value();
}

// The sums math.fsum gives (the correctly rounded sum of the doubles), where
// plain addition drifts.
TEST(CompensatedSum, HoldsTheCorrectlyRoundedSum) {
  const struct {
    std::vector<double> values;
    double want;
  } cases[] = {
      {std::vector<double>(100000, 0.1), 10000.0},
      {std::vector<double>(1000, 0.1), 100.0},
      {{1e100, 1.0, -1e100}, 1.0},  // a term smaller than the running sum's rounding
      {{0.1, 0.2, 0.3}, 0.6},
      {{1e308, 1e308}, std::numeric_limits<double>::infinity()},
      {{}, 0.0},
  };
  for (const auto& c : cases) EXPECT_EQ(sum_of(c.values), c.want) << c.values.size();
  // -0.0 stays -0.0 when nothing else is added
  EXPECT_TRUE(std::signbit(sum_of({}, -0.0)));
  EXPECT_TRUE(std::isnan(sum_of({1.0, std::numeric_limits<double>::quiet_NaN(), 2.0})));
}

// The unit in which values of at most `top` sum below 1 and keep their digits.
TEST(CompensatedSum, SumUnitHoldsTinyAndHugeSums) {
  for (const double v : {1.7e308, 1e-16, 5e-324 * 7, 3.0}) {
    for (const std::size_t n : {std::size_t{1}, std::size_t{3}, std::size_t{1000}}) {
      const int unit = korv::plot::sum_unit(v, n);
      const double s = std::ldexp(v, -unit) * static_cast<double>(n);
      EXPECT_LT(s, 1.0) << v << " " << n;
      EXPECT_GE(s, 0.25) << v << " " << n;  // digits the shares keep
    }
  }
}

}  // namespace
