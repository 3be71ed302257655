#include <gtest/gtest.h>

#include <cmath>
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
