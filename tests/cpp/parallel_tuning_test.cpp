#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <limits>
#include <mutex>
#include <stdexcept>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "bindings/utils/memory_pool.hpp"
#include "platform/alloc/alloc.hpp"
#include "platform/sync/parallel.hpp"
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

// Under an address-space limit the pool gets only the threads that fit past
// the room it leaves to the work; without one it is its own size again. In a
// process of its own: the tests before it may have started the pool.
static void threads_follow_the_address_space_left() {
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_AS, &saved), 0);
  constexpr std::size_t kMiB = std::size_t(1) << 20;
  const auto threads_used = [] {
    std::mutex mu;
    std::set<std::thread::id> ids;
    korv::par::parallel_for(0, 256, [&](int) {
      std::this_thread::sleep_for(std::chrono::microseconds(500));
      std::lock_guard<std::mutex> lock(mu);
      ids.insert(std::this_thread::get_id());
    });
    return ids.size();
  };
  const auto limit_to = [&](std::size_t room) {
    std::size_t pages = 0;
    std::ifstream("/proc/self/statm") >> pages;
    const std::size_t mapped = pages * std::size_t(sysconf(_SC_PAGESIZE));
    rlimit r{rlim_t(mapped + room), RLIM_INFINITY};
    ASSERT_EQ(setrlimit(RLIMIT_AS, &r), 0);
    // what is left is the limit less what is mapped
    const std::size_t left = korv::alloc::address_space_left();
    EXPECT_LE(left, room);
    EXPECT_GE(left + 64 * kMiB, room);
  };
  limit_to(300 * kMiB);  // less than the work's own room: no pool thread
  EXPECT_EQ(threads_used(), 1u);
  limit_to(790 * kMiB);  // one pool thread's worth past it
  EXPECT_LE(threads_used(), 2u);
  limit_to(300 * kMiB);  // the one started stays, no other starts
  EXPECT_LE(threads_used(), 2u);
  ASSERT_EQ(setrlimit(RLIMIT_AS, &saved), 0);
  EXPECT_EQ(korv::alloc::address_space_left(), std::numeric_limits<std::size_t>::max());
}

TEST(PoolFit, ThreadsFollowTheAddressSpaceLeft) {
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_AS, &saved), 0);
  if (saved.rlim_max != RLIM_INFINITY) GTEST_SKIP() << "the hard limit is set";
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        threads_follow_the_address_space_left();
        std::exit(::testing::Test::HasFailure() ? 1 : 0);
      },
      ::testing::ExitedWithCode(0), "");
}

// In a process forked off this one, with the pool's threads left behind,
// every loop runs on the calling thread, cut as the pool cuts it, and a
// deterministic reduction gives the same bits.
TEST(PoolFit, LoopsOfAForkedProcessRunOnItsOneThread) {
  const auto sum = [] {
    return korv::par::parallel_deterministic_reduce(
        tbb::blocked_range<std::size_t>(0, 200000, 1000), 0.0,
        [](const tbb::blocked_range<std::size_t>& r, double acc) {
          for (std::size_t i = r.begin(); i != r.end(); ++i) acc += 1.0 / double(i + 1);
          return acc;
        },
        [](double a, double b) { return a + b; });
  };
  const double here = sum();
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    korv::par::run_serially();
    const auto self = std::this_thread::get_id();
    bool one_thread = true, within_grain = true;
    korv::par::parallel_for(
        tbb::blocked_range<std::size_t>(0, 10000, 64),
        [&](const tbb::blocked_range<std::size_t>& r) {
          one_thread = one_thread && std::this_thread::get_id() == self;
          within_grain = within_grain && r.size() <= 64;
        },
        tbb::simple_partitioner());
    std::vector<int> v{5, 3, 9, 1};
    korv::par::parallel_sort(v.begin(), v.end());
    const bool ok = one_thread && within_grain && sum() == here && v == std::vector<int>{1, 3, 5, 9};
    _exit(ok ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

// A loop inside a loop's body finishes when another body of the outer loop
// fails: the pool cancels the outer loop's group, and an inner loop bound to
// it returned with chunks undone and no failure, its caller reading results
// never written. Each kind of loop, and the outer failure still reaches the
// caller.
TEST(ParallelGuard, AnInnerLoopFinishesWhenTheOuterOneFails) {
  constexpr std::size_t kInner = 2048;
  std::atomic<bool> inner_running{false};
  std::atomic<int> short_loops{0};
  // Each chunk takes a moment, so that the outer failure lands mid-loop.
  const auto slow = [&] {
    inner_running.store(true);
    std::this_thread::sleep_for(std::chrono::microseconds(20));
  };
  const auto inner_loops = [&] {
    std::vector<int> done(kInner, 0);
    korv::par::parallel_for(std::size_t(0), kInner, [&](std::size_t i) {
      slow();
      done[i] = 1;
    });
    if (std::count(done.begin(), done.end(), 1) != std::ptrdiff_t(kInner)) ++short_loops;
    std::vector<int> chunks(kInner, 0);
    korv::par::parallel_for(
        tbb::blocked_range<std::size_t>(0, kInner, 1),
        [&](const tbb::blocked_range<std::size_t>& r) {
          slow();
          for (std::size_t i = r.begin(); i != r.end(); ++i) chunks[i] = 1;
        },
        tbb::simple_partitioner());
    if (std::count(chunks.begin(), chunks.end(), 1) != std::ptrdiff_t(kInner)) ++short_loops;
    const std::size_t sum = korv::par::parallel_reduce(
        tbb::blocked_range<std::size_t>(0, kInner, 1), std::size_t(0),
        [&](const tbb::blocked_range<std::size_t>& r, std::size_t acc) {
          slow();
          return acc + r.size();
        },
        [](std::size_t a, std::size_t b) { return a + b; }, tbb::simple_partitioner());
    if (sum != kInner) ++short_loops;
  };
  bool threw = false;
  try {
    korv::par::parallel_for(
        tbb::blocked_range<int>(0, 4, 1),
        [&](const tbb::blocked_range<int>& r) {
          if (r.begin() == 0) {
            // Fails once the other bodies' loops are under way.
            for (int spin = 0; !inner_running.load() && spin < 20000; ++spin)
              std::this_thread::sleep_for(std::chrono::microseconds(50));
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            throw std::runtime_error("outer body");
          }
          inner_loops();
        },
        tbb::simple_partitioner());
  } catch (const std::runtime_error& e) {
    threw = std::string(e.what()) == "outer body";
  }
  EXPECT_TRUE(threw);
  EXPECT_EQ(short_loops.load(), 0);
}
