#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "services/data/dframe/groupby.hpp"
#include "services/data/dframe/transform/strings.hpp"

using namespace korv::data;

TEST(DFrameGroup, StatsPerGroup) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const std::vector<double> v = {1, nan, 3, inf, -inf, nan, 5};
  const std::vector<std::uint32_t> g = {0, 1, 0, 2, 2, 1, 0};
  for (std::size_t c : {1u, 2u, 100u}) {
    const GroupStats s = group_stats(v, g, 4, c);
    EXPECT_EQ(s.sum[0], 9.0);
    EXPECT_EQ(s.min[0], 1.0);
    EXPECT_EQ(s.max[0], 5.0);
    EXPECT_EQ(s.count[0], 3u);
    // All-NaN group: untouched.
    EXPECT_EQ(s.sum[1], 0.0);
    EXPECT_EQ(s.min[1], inf);
    EXPECT_EQ(s.max[1], -inf);
    EXPECT_EQ(s.count[1], 0u);
    EXPECT_TRUE(std::isnan(s.sum[2]));
    EXPECT_EQ(s.min[2], -inf);
    EXPECT_EQ(s.max[2], inf);
    EXPECT_EQ(s.count[3], 0u);  // a group with no rows
  }
  const GroupStats e = group_stats({}, {}, 3, 4096);
  EXPECT_EQ(e.count.size(), 3u);
}

TEST(DFrameGroup, ParallelChunksAgree) {
  std::vector<double> v(300000);
  std::vector<std::uint32_t> g(v.size());
  for (std::size_t i = 0; i < v.size(); ++i) {
    v[i] = double(i % 1000);
    g[i] = std::uint32_t(i % 7);
  }
  const GroupStats a = group_stats(v, g, 7, v.size());
  const GroupStats b = group_stats(v, g, 7, group_chunk_len(v.size()));
  for (std::size_t k = 0; k < 7; ++k) {
    EXPECT_EQ(a.count[k], b.count[k]);
    EXPECT_EQ(a.sum[k], b.sum[k]);  // whole numbers: exact in any order
    EXPECT_EQ(a.min[k], b.min[k]);
    EXPECT_EQ(a.max[k], b.max[k]);
  }
  EXPECT_EQ(group_chunk_len(10), 10u);
  EXPECT_EQ(group_chunk_len(0), 1u);
  EXPECT_GE(group_chunk_len(100000), 4096u);
}

TEST(DFrameGroup, JoinRowTexts) {
  const std::vector<std::vector<std::string>> cols = {{"a"}, {""}, {"c"}};
  EXPECT_EQ(join_row_texts(cols, ",", 0), "a,,c");
  EXPECT_EQ(join_row_texts({{"x", "y"}}, "-", 1), "y");
  EXPECT_EQ(join_row_texts({}, ",", 0), "");
  EXPECT_EQ(join_row_texts(cols, "+", 3), "++");
}
