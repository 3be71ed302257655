// The swarm placement against the direct search it replaced: for each point
// in row order, the first candidate place that touches no point placed on a
// nearby row. The indexed search must give the very same offsets.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numeric>
#include <random>
#include <span>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "services/plot/statistical/boxplot/box_bodies.hpp"

namespace {

// Tries offsets 0, 3.36, -3.36, 6.72, -6.72 and so on for a point until one is free or reaches the
// bound. The result is in input order, not row order.
std::vector<double> direct_swarm_offsets(std::span<const std::int32_t> rows, double b) {
  constexpr double kDiameter = 6.4, kStep = 3.36;
  const std::size_t m = rows.size();
  std::vector<std::size_t> order(m);
  std::iota(order.begin(), order.end(), std::size_t{0});
  // Stability matters: points on the same row are placed in input order, which fixes who gets the
  // inner place.
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t c) { return rows[a] < rows[c]; });
  // std::clamp needs a low end not above the high end, so a negative b must lose its sign.
  const double bound = std::fabs(b);
  std::vector<double> offsets(m, 0.0);
  std::vector<std::pair<double, double>> placed;
  for (std::size_t idx : order) {
    const double p = static_cast<double>(rows[idx]);
    double c = 0.0;
    for (std::uint64_t k = 0;; ++k) {
      // For k = 0 this yields -0.0, which the bitwise comparison in expect_same tells from 0.0.
      c = (k % 2 == 1 ? static_cast<double>((k + 1) / 2) : -static_cast<double>(k / 2)) * kStep;
      bool conflict = false;
      // Points are placed in ascending row order, so the walk back from the newest can stop at the
      // first row 6.4 or more away.
      for (auto it = placed.rbegin(); it != placed.rend() && p - it->first < kDiameter; ++it) {
        const double dp = p - it->first, dc = c - it->second;
        if (std::sqrt(dp * dp + dc * dc) < kDiameter) {
          conflict = true;
          break;
        }
      }
      // Reaching the bound ends the search even with a conflict. With b = 16, k = 9 gives 16.8,
      // which is clamped to 16, so several points may share that place. The negated test also
      // stops at once when b is zero, negative or NaN.
      if (!conflict || !(std::fabs(c) < b)) break;
    }
    const double off = std::clamp(c, -bound, bound);
    offsets[idx] = off;
    placed.emplace_back(p, off);
  }
  return offsets;
}

void expect_same(const std::vector<std::int32_t>& rows, double b) {
  const std::vector<double> want = direct_swarm_offsets(rows, b), got = korv::plot::swarm_offsets(rows, b);
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t i = 0; i < want.size(); ++i)
    ASSERT_EQ(std::bit_cast<std::uint64_t>(got[i]), std::bit_cast<std::uint64_t>(want[i]))
        << "point " << i << " of " << rows.size() << " with b " << b << ": " << got[i] << " against " << want[i];
}

std::vector<std::int32_t> random_rows(std::mt19937& g, std::size_t n, std::int32_t lo, std::int32_t hi) {
  std::uniform_int_distribution<std::int32_t> d(lo, hi);
  std::vector<std::int32_t> r(n);
  for (auto& v : r) v = d(g);
  return r;
}

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();

TEST(BoxSwarm, SameOffsetsAsTheDirectSearch) {
  struct Case {
    std::vector<std::int32_t> rows;
    std::vector<double> widths;
  };
  const std::vector<double> widths = {16.0, 50.0, 150.0, 378.0, 0.0, -4.0, -80.0, 6.72, 3.36, 2e3, kNaN, kInf};
  // The extreme rows differ by more than an int32_t holds, and their gaps of 6 and 7 lie on either
  // side of the 6.4 diameter.
  std::vector<Case> cases = {
      {{}, widths},
      {{100}, widths},
      {std::vector<std::int32_t>(40, 200), widths},
      {{100, 90, 100, 93, 97, 100, 107, 106, 99}, widths},
      {{kMin, kMin, kMax, kMax, 0, kMin + 6, kMax - 6, kMax - 7}, widths},
  };
  std::mt19937 g(7);
  for (std::size_t n : {10u, 200u, 700u})
    for (std::int32_t spread : {0, 3, 6, 7, 20, 400}) cases.push_back({random_rows(g, n, 300, 300 + spread), widths});
  // Runs of equal rows broken by rows one pixel off, in both directions.
  std::vector<std::int32_t> steps;
  // Runs of 25 at rows 500, 501, 502, 499, 501, 502, 500, 499 and so on.
  for (int run = 0; run < 30; ++run) steps.insert(steps.end(), 25, 500 + (run % 4 == 3 ? -1 : run % 3));
  cases.push_back({steps, widths});
  for (const Case& c : cases)
    for (double b : c.widths) expect_same(c.rows, b);
}

TEST(BoxSwarm, AWideBodyGivesEveryEqualPointItsOwnPlace) {
  std::vector<std::int32_t> rows(20000, 240);
  // The direct search rescans placed points for each candidate, so its cost climbs steeply; it is
  // compared on 2000 points, and the full 20000 are checked by spacing.
  expect_same(std::vector<std::int32_t>(rows.begin(), rows.begin() + 2000), 378.0);
  const std::vector<double> off = korv::plot::swarm_offsets(rows, 1e6);
  std::vector<double> sorted = off;
  std::sort(sorted.begin(), sorted.end());
  // On one row the distance is the offset difference alone. Free places come 6.72 apart, so 20000
  // points reach about 67200, well inside the bound of 1e6, and none is clamped.
  for (std::size_t i = 1; i < sorted.size(); ++i) ASSERT_GE(sorted[i] - sorted[i - 1], 6.4);
}

}  // namespace
