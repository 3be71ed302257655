#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "services/plot/statistical/venn/exclusive_regions.hpp"
#include "services/plot/statistical/venn/venn_record.hpp"

namespace {

using korv::plot::VennCircle;
namespace venn = korv::plot::venn;

constexpr double kPi = 3.141592653589793;

double reach(const VennCircle& c, double ox, double oy, double t) {
  const double dx = c.x - ox, dy = c.y - oy, b = dx * std::cos(t) + dy * std::sin(t);
  return b + std::sqrt(c.r * c.r - (dx * dx + dy * dy) + b * b);
}

// Circles that all hold (0, 0): centres within 0.9 of their radius from it.
std::vector<VennCircle> holding_origin(std::mt19937& rng, std::size_t n) {
  std::uniform_real_distribution<double> u(0, 1);
  std::vector<VennCircle> c(n);
  for (std::size_t i = 0; i < n; ++i) {
    c[i].r = 20 + 100 * u(rng);
    const double a = 2 * kPi * u(rng), d = 0.9 * c[i].r * u(rng);
    c[i].x = d * std::cos(a);
    c[i].y = d * std::sin(a);
    c[i].set = i;
  }
  return c;
}

// The stretches cover the turn in order, and along each the two circles
// named are the two that reach furthest, as every circle read in turn says.
TEST(VennRegions, TheTwoHighestCirclesAlongEveryRay) {
  std::mt19937 rng(17);
  for (const std::size_t n : {1u, 2u, 3u, 5u, 9u, 40u, 300u}) {
    for (int round = 0; round < 4; ++round) {
      const std::vector<VennCircle> c = holding_origin(rng, n);
      const std::vector<venn::Stretch> s = venn::top_two(c, 0, 0);
      ASSERT_FALSE(s.empty());
      EXPECT_EQ(s.front().from, -kPi);
      EXPECT_EQ(s.back().to, kPi);
      for (std::size_t k = 1; k < s.size(); ++k) EXPECT_EQ(s[k].from, s[k - 1].to);
      std::size_t at = 0;
      for (int j = 0; j < 3000; ++j) {
        const double t = -kPi + (j + 0.5) * 2 * kPi / 3000;
        while (s[at].to <= t) ++at;
        std::vector<double> r(n);
        for (std::size_t i = 0; i < n; ++i) r[i] = reach(c[i], 0, 0, t);
        const double top = r[s[at].top];
        for (std::size_t i = 0; i < n; ++i) ASSERT_LE(r[i], top + 1e-9) << n << " circles at " << t;
        if (n == 1) {
          EXPECT_EQ(s[at].second, -1);
          continue;
        }
        ASSERT_GE(s[at].second, 0);
        const double second = r[s[at].second];
        for (std::size_t i = 0; i < n; ++i) {
          if (static_cast<std::int64_t>(i) != s[at].top) {
            ASSERT_LE(r[i], second + 1e-9) << n << " circles at " << t;
          }
        }
      }
    }
  }
}

// A circle that does not hold the centre point has no envelope about it:
// nothing is drawn rather than a wrong region.
TEST(VennRegions, NoRegionsWhereACircleMissesTheCentre) {
  const std::vector<VennCircle> c = {{0, 0, 10, 0}, {30, 0, 10, 1}};
  EXPECT_TRUE(venn::top_two(c, 0, 0).empty());
  for (const venn::Region& r : venn::exclusive_regions(c, 0, 0)) EXPECT_TRUE(r.path.empty());
}

// One circle is its own region whole; of two equal circles set apart, each
// keeps the crescent the other leaves, as thick as their centres are apart.
TEST(VennRegions, ACircleAloneAndTwoCrescents) {
  const std::vector<venn::Region> one = venn::exclusive_regions({{0, 0, 50, 0}}, 0, 0);
  ASSERT_EQ(one.size(), 1u);
  EXPECT_EQ(one[0].thickness, 50);
  EXPECT_EQ(one[0].path.find("M "), 0u);
  const std::vector<venn::Region> two = venn::exclusive_regions({{-20, 0, 50, 0}, {20, 0, 50, 1}}, 0, 0);
  ASSERT_EQ(two.size(), 2u);
  for (const venn::Region& r : two) {
    EXPECT_NEAR(r.thickness, 40, 0.01);
    EXPECT_EQ(r.path.back(), 'Z');
  }
}

}  // namespace
