#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "services/plot/statistical/common/negative_sizes.hpp"

using namespace korv::plot;

// A negative size becomes missing and is named with its label (its position
// past the labels); sizes of 0 or more stay and say nothing.
TEST(NegativeSizes, LeftOutAndNamed) {
  const std::vector<std::string> labels{"a", "b"};
  std::vector<double> v{3.0, -2.0, 0.0, -0.5};
  testing::internal::CaptureStderr();
  EXPECT_EQ(leave_out_negatives("treemap", "tile sizes take values of 0 or more", labels, v), 2u);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "korvanth: treemap: negative values 'b' (-2.00), #3 (-0.50) left out: tile sizes take values of 0 or more\n");
  EXPECT_EQ(v[0], 3.0);
  EXPECT_TRUE(std::isnan(v[1]));
  EXPECT_EQ(v[2], 0.0);
  EXPECT_TRUE(std::isnan(v[3]));

  std::vector<double> fine{1.0, 0.0, std::nan("")};
  testing::internal::CaptureStderr();
  EXPECT_EQ(leave_out_negatives("venn", "set sizes take values of 0 or more", labels, fine), 0u);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");

  std::vector<double> many(9, -1.0);
  testing::internal::CaptureStderr();
  leave_out_negatives("sankey", "link weights take values of 0 or more", {}, many);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("#5 (-1.00) and 3 more left out"), std::string::npos);
}

// A value that is not finite is missing: name_missing names it, the range
// checks never do, and the ones that leave values out still make an
// infinity past their range missing.
TEST(NegativeSizes, NotFiniteIsNamedOnceAsMissing) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const std::vector<std::string> labels{"a", "b", "c", "d"};
  struct Case {
    const char* what;
    double lo, hi;
    bool leave_out;
    std::string said;     // the range check's line
    std::vector<bool> nan_after;  // each value NaN once checked
  };
  const std::vector<double> given{-inf, inf, nan, -1.0};
  const std::vector<Case> cases{
      {"sizes left out", 0.0, inf, true,
       "korvanth: f: negative value 'd' (-1.00) left out: r\n", {true, false, true, true}},
      {"sizes named", 0.0, inf, false, "korvanth: f: negative value 'd' (-1.00) (not drawn as given): r\n",
       {false, false, true, false}},
      {"range left out", -0.5, 0.5, true, "korvanth: f: value 'd' (-1.00) left out: r\n", {true, true, true, true}},
      {"range named", -0.5, 0.5, false, "korvanth: f: value 'd' (-1.00) (not drawn as given): r\n",
       {false, false, true, false}},
  };
  for (const Case& c : cases) {
    std::vector<double> v = given;
    testing::internal::CaptureStderr();
    const std::size_t n = c.leave_out ? leave_out_outside("f", "r", labels, v, c.lo, c.hi)
                                      : name_outside("f", "r", labels, v, c.lo, c.hi);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.said) << c.what;
    EXPECT_EQ(n, 1u) << c.what;
    for (std::size_t i = 0; i < v.size(); ++i) EXPECT_EQ(std::isnan(v[i]), c.nan_after[i]) << c.what << " #" << i;
  }
  testing::internal::CaptureStderr();
  EXPECT_EQ(name_missing("f", "r", labels, given), 3u);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "korvanth: f: missing values 'a' (-inf), 'b' (inf), 'c' (NaN) left out: r\n");
}
