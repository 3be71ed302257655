// The fast front packing must give every circle the very position (bit for
// bit) of the exhaustive search, ties included.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "services/plot/statistical/circle_pack/front_pack.hpp"

using namespace korv::plot;

namespace {

struct Lcg {
  std::uint64_t x;
  std::uint64_t next() {
    x = x * 6364136223846793005ull + 1442695040888963407ull;
    return x >> 11;
  }
  double unit() { return double(next() % 1000000) / 1e6; }
};

// Radii as the bubble variant makes them: largest value first, sqrt of the share.
std::vector<double> radii(std::vector<double> v, bool sort = true) {
  if (sort) std::stable_sort(v.begin(), v.end(), [](double a, double b) { return a > b; });
  double total = 0;
  for (double x : v) total += x;
  const double div = total > 1.0 ? total : 1.0;
  std::vector<double> r;
  for (double x : v) {
    const double q = std::sqrt(x / div) * 210.0;
    r.push_back(std::isnan(q) ? 0.0 : q);
  }
  return r;
}

struct Case {
  std::string name;
  std::function<std::vector<double>()> make;
};

std::vector<double> drawn(std::uint64_t seed, std::size_t n, const std::function<double(Lcg&)>& f) {
  Lcg g{seed};
  std::vector<double> v;
  for (std::size_t i = 0; i < n; ++i) v.push_back(f(g));
  return v;
}

const std::vector<Case>& cases() {
  static const std::vector<Case> c = {
      {"empty", [] { return std::vector<double>{}; }},
      {"one", [] { return radii({5}); }},
      {"two", [] { return radii({5, 2}); }},
      {"three", [] { return radii({5, 2, 2}); }},
      {"uniform", [] { return radii(drawn(1, 160, [](Lcg& g) { return 1 + 99 * g.unit(); })); }},
      {"uniform_other_seed", [] { return radii(drawn(9, 140, [](Lcg& g) { return 1 + 99 * g.unit(); })); }},
      {"few_distinct_values", [] { return radii(drawn(2, 160, [](Lcg& g) { return double(1 + g.next() % 4); })); }},
      {"all_equal", [] { return radii(std::vector<double>(120, 7.0)); }},
      {"one_giant", [] { return radii(drawn(3, 100, [](Lcg& g) { return g.next() % 50 ? 1.0 + g.next() % 3 : 2000.0; })); }},
      {"zeros_after_values", [] { return radii(drawn(4, 90, [](Lcg& g) { return g.next() % 3 ? 0.0 : 1.0 + g.next() % 9; })); }},
      {"all_zero", [] { return radii(std::vector<double>(40, 0.0)); }},
      {"negative_values", [] { return radii(drawn(5, 70, [](Lcg& g) { return double(int(g.next() % 11) - 3); })); }},
      {"twelve_decades", [] { return radii(drawn(6, 110, [](Lcg& g) { return std::pow(10.0, double(g.next() % 13)); })); }},
      {"near_the_overlap_tolerance",
       [] {
         std::vector<double> r = drawn(7, 80, [](Lcg& g) { return 1e-7 * (1 + 9 * g.unit()); });
         std::sort(r.begin(), r.end(), std::greater<>());
         return r;
       }},
      {"growing_radii", [] { return radii(drawn(8, 60, [](Lcg& g) { return 1 + 20 * g.unit(); }), false); }},
  };
  return c;
}

class FrontPack : public ::testing::TestWithParam<std::size_t> {};

TEST_P(FrontPack, SameAsTheExhaustiveSearch) {
  const std::vector<double> r = cases()[GetParam()].make();
  const auto want = pack_front_exhaustive(r);
  const auto got = pack_front(r);
  ASSERT_EQ(got.size(), r.size());
  for (std::size_t j = 0; j < r.size(); ++j) {
    // Bitwise: -0.0 and 0.0 must not be told apart, NaN never occurs.
    ASSERT_TRUE(got[j].x == want[j].x && got[j].y == want[j].y)
        << "circle " << j << ": " << got[j].x << "," << got[j].y << " instead of " << want[j].x << "," << want[j].y;
    ASSERT_EQ(std::signbit(got[j].x), std::signbit(want[j].x)) << j;
    ASSERT_EQ(std::signbit(got[j].y), std::signbit(want[j].y)) << j;
  }
}

INSTANTIATE_TEST_SUITE_P(Radii, FrontPack, ::testing::Range<std::size_t>(0, cases().size()),
                         [](const auto& info) { return cases()[info.param].name; });

TEST(FrontPack, BadRadiiTakeTheExhaustiveSearch) {
  for (const std::vector<double>& r : {std::vector<double>{3, -1, 2, 1}, std::vector<double>{3, NAN, 1, 1}}) {
    const auto got = pack_front(r);
    const auto want = pack_front_exhaustive(r);
    for (std::size_t j = 0; j < r.size(); ++j) {
      EXPECT_TRUE((got[j].x == want[j].x || (std::isnan(got[j].x) && std::isnan(want[j].x))));
      EXPECT_TRUE((got[j].y == want[j].y || (std::isnan(got[j].y) && std::isnan(want[j].y))));
    }
  }
}

}  // namespace
