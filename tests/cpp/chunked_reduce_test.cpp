/*
 * Checks how chunked_reduce cuts a range and joins the partial results, both with and without
 * spreading the work over threads. Reducing to lists of spans makes the cuts and the join order
 * visible, a sum of badly scaled doubles shows that the grouping never depends on the pool size,
 * and a throwing chunk shows that the error comes out of the call.
 */
#include <gtest/gtest.h>

#include <tbb/task_arena.h>

#include <bit>
#include <cstdint>
#include <random>
#include <stdexcept>
#include <utility>
#include <vector>

#include "platform/sync/chunked_reduce.hpp"

namespace {

using Spans = std::vector<std::pair<std::size_t, std::size_t>>;

// Each chunk yields its own bounds and the join appends, which is not commutative, so a join out
// of order would show in the list.
Spans spans_of(std::size_t n, std::size_t chunk, bool spread) {
  return korv::par::chunked_reduce(
      n, chunk, [](std::size_t lo, std::size_t hi) { return Spans{{lo, hi}}; },
      [](Spans a, const Spans& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
      },
      spread);
}

}  // namespace

TEST(ChunkedReduce, ChunksAreConsecutiveAndJoinedInOrder) {
  struct Case {
    std::size_t n, chunk;
    Spans want;
  };
  // An empty range still calls the chunk function once, with {0, 0}.
  const Case cases[] = {
      {0, 4, {{0, 0}}},
      {3, 4, {{0, 3}}},
      {4, 4, {{0, 4}}},
      {9, 4, {{0, 4}, {4, 8}, {8, 9}}},
      {3, 0, {{0, 1}, {1, 2}, {2, 3}}},  // a zero length counts as 1
  };
  for (const Case& c : cases)
    for (bool spread : {false, true}) EXPECT_EQ(spans_of(c.n, c.chunk, spread), c.want) << c.n << " " << c.chunk;
  const Spans many = spans_of(100001, 16384, true);
  ASSERT_EQ(many.size(), 7u);
  // The last chunk is cut at n: chunk 6 runs from 98304 to 100001, only 1697 items.
  for (std::size_t k = 0; k < many.size(); ++k)
    EXPECT_EQ(many[k], std::make_pair(k * 16384, std::min<std::size_t>(100001, (k + 1) * 16384)));
}

TEST(ChunkedReduce, FloatingSumIsTheSameBitsOnEveryPoolSize) {
  // Magnitudes 1e16 and 1 side by side: any other grouping of the additions
  // rounds differently.
  std::mt19937_64 rng(11);
  std::normal_distribution<double> z;
  std::vector<double> v(300007);
  for (std::size_t i = 0; i < v.size(); ++i) v[i] = z(rng) * (i % 3 ? 1.0 : 1e16);
  const auto sum = [&](bool spread) {
    return korv::par::chunked_reduce(
        v.size(), 4096,
        [&](std::size_t lo, std::size_t hi) {
          double s = 0;
          for (std::size_t i = lo; i < hi; ++i) s += v[i];
          return s;
        },
        [](double a, double b) { return a + b; }, spread);
  };
  // The run without spreading sets the expected bits; comparing bit patterns allows no rounding
  // difference at all.
  const std::uint64_t want = std::bit_cast<std::uint64_t>(sum(false));
  for (int workers : {1, 2, 3, 8}) {
    tbb::task_arena arena(workers);
    for (int rep = 0; rep < 20; ++rep) {
      double got = 0;
      arena.execute([&] { got = sum(true); });
      ASSERT_EQ(std::bit_cast<std::uint64_t>(got), want) << workers;
    }
  }
}

TEST(ChunkedReduce, AFailingChunkReachesTheCaller) {
  const auto run = [] {
    return korv::par::chunked_reduce(
        100000, 1000,
        [](std::size_t lo, std::size_t) -> int {
          // Chunks start at multiples of 1000, so exactly one of them, number 57, has this lower
          // bound.
          if (lo == 57000) throw std::runtime_error("chunk 57");
          return 1;
        },
        [](int a, int b) { return a + b; });
  };
  EXPECT_THROW(run(), std::runtime_error);
}
