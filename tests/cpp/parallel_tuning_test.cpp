#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "bindings/utils/memory_pool.hpp"
#include "services/common/parallel_tuning.hpp"

TEST(ParallelTuning, ThresholdByWorkerCount) {
  struct Case { std::uint32_t workers; std::uint64_t threshold; };
  const Case cases[] = {{0, std::numeric_limits<std::uint64_t>::max()},
                        {1, std::numeric_limits<std::uint64_t>::max()},
                        {2, 65536}, {3, 32768}, {4, 32768}, {5, 8192}, {8, 8192}, {9, 4096}, {16, 4096}};
  for (const Case& c : cases) {
    auto t = korv::build_parallel_tuning(c.workers, nullptr);
    EXPECT_EQ(t.parallel_threshold, c.threshold) << c.workers;
    EXPECT_EQ(t.chunk_base, 32768u);
    EXPECT_GE(t.workers, 1u);
  }
}

TEST(ParallelTuning, MemoryTier) {
  EXPECT_EQ(korv::build_parallel_tuning(4, "low").memory_tier, 0);
  EXPECT_EQ(korv::build_parallel_tuning(4, "high").memory_tier, 2);
  EXPECT_EQ(korv::build_parallel_tuning(4, "HIGH").memory_tier, 1);
  EXPECT_EQ(korv::build_parallel_tuning(4, nullptr).memory_tier, 1);
}

TEST(ParallelTuning, ProcessRecordIsBuiltOnce) {
  const auto& a = korv::parallel_tuning();
  const auto& b = korv::parallel_tuning();
  EXPECT_EQ(&a, &b);
  EXPECT_EQ(a.parallel_threshold, korv::parallel_threshold_for(a.workers));
}

TEST(MemoryPool, InternSharesOneCopyAndGrows) {
  korv::MemoryPool pool;
  auto x = pool.intern("label");
  auto y = pool.intern(std::string("label"));
  EXPECT_EQ(x.get(), y.get());
  EXPECT_EQ(pool.size(), 1u);
  for (int i = 0; i < 10050; ++i) pool.intern("l" + std::to_string(i));
  EXPECT_EQ(pool.size(), 10051u);
  EXPECT_EQ(*pool.intern("l10049"), "l10049");
  EXPECT_EQ(pool.size(), 10051u);
}
