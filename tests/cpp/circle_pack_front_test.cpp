// The fast front packing must give every circle the very position (bit for
// bit) of the exhaustive search, ties included.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <span>
#include <unordered_map>
#include <string>
#include <vector>

#include "services/plot/statistical/circle_pack/front_pack.hpp"

using namespace korv::plot;

// The front packing as it was before pairs could sleep, kept to check the
// present one on packings too large for the exhaustive search.
namespace previous {
using korv::plot::PackPoint;
namespace {

double norm(double x, double y) noexcept { return std::sqrt(x * x + y * y); }

constexpr std::uint32_t kNone = std::numeric_limits<std::uint32_t>::max();
constexpr double kBig = std::numeric_limits<double>::max();
// Slack of every bound below: the bounds only choose what is tested, and the
// tests themselves are the exhaustive search's expressions, so a generous
// bound costs a little time and never changes a result.
constexpr double kSlack = 1.0 + 1e-9;

// Circles binned by radius class (radii in [2^e, 2^(e+1)) share a class), each
// class in a hash grid whose cells are at least twice its largest radius, so
// a query for a circle no larger than the class looks at about 3 x 3 cells.
struct Level {
  int exp = 0;
  double cell = 1.0;
  double max_r = 0.0;
  std::unordered_map<std::uint64_t, std::uint32_t> head;  // cell -> last circle put there
  std::vector<std::uint32_t> members;
};

std::int32_t cell_of(double v, double cell) noexcept {
  double q = std::floor(v / cell);
  if (!(q > -2e9)) q = -2e9;  // NaN too
  if (q > 2e9) q = 2e9;
  return static_cast<std::int32_t>(q);
}

std::uint64_t cell_key(std::int32_t cx, std::int32_t cy) noexcept {
  return (std::uint64_t(std::uint32_t(cx)) << 32) | std::uint32_t(cy);
}

class Grid {
 public:
  Grid(std::span<const double> r, const std::vector<PackPoint>& p) : r_(r), p_(p), next_(r.size(), kNone) {}

  void insert(std::uint32_t i) {
    Level& lev = level_for(r_[i]);
    lev.max_r = std::max(lev.max_r, r_[i]);
    lev.members.push_back(i);
    const std::uint64_t key = cell_key(cell_of(p_[i].x, lev.cell), cell_of(p_[i].y, lev.cell));
    auto [it, fresh] = lev.head.try_emplace(key, i);
    if (!fresh) {
      next_[i] = it->second;
      it->second = i;
    }
  }

  // Calls visit(i) for every placed circle whose centre may lie within
  // (its radius + extra) of c, level by level; stops when visit says so.
  // skip(max_r) tells that no circle of a level can matter.
  template <class Skip, class Visit>
  bool any_near(const PackPoint& c, double extra, Skip skip, Visit visit) const {
    for (const Level& lev : levels_) {
      if (skip(lev.max_r)) continue;
      const double q = (lev.max_r + extra) * kSlack + (std::fabs(c.x) + std::fabs(c.y)) * 1e-15 + 1e-300;
      const std::int32_t x0 = cell_of(c.x - q, lev.cell), x1 = cell_of(c.x + q, lev.cell);
      const std::int32_t y0 = cell_of(c.y - q, lev.cell), y1 = cell_of(c.y + q, lev.cell);
      if (!std::isfinite(q) || std::int64_t(x1) - x0 > 8 || std::int64_t(y1) - y0 > 8) {
        for (const std::uint32_t i : lev.members)
          if (visit(i)) return true;
        continue;
      }
      for (std::int32_t cx = x0; cx <= x1; ++cx)
        for (std::int32_t cy = y0; cy <= y1; ++cy) {
          const auto it = lev.head.find(cell_key(cx, cy));
          if (it == lev.head.end()) continue;
          for (std::uint32_t i = it->second; i != kNone; i = next_[i])
            if (visit(i)) return true;
        }
    }
    return false;
  }

 private:
  Level& level_for(double radius) {
    // Tiny and zero radii share one class with unit cells.
    const int e = radius >= 0x1p-60 ? std::ilogb(radius) : std::numeric_limits<int>::min();
    for (Level& lev : levels_)
      if (lev.exp == e) return lev;
    Level lev;
    lev.exp = e;
    lev.cell = e == std::numeric_limits<int>::min() ? 1.0 : std::ldexp(1.0, e + 2);
    levels_.push_back(std::move(lev));
    return levels_.back();
  }

  std::span<const double> r_;
  const std::vector<PackPoint>& p_;
  std::vector<std::uint32_t> next_;
  std::vector<Level> levels_;
};

struct NearPair {
  std::uint32_t a, b;  // a < b
  double dx, dy, d;    // p_b - p_a and its length, as the search computes them
  std::uint32_t rejector[2];  // the circle that last ruled out each candidate
};

struct Candidate {
  double dist;
  std::uint32_t a, b;
  std::uint32_t side;
  std::uint32_t pair;
  PackPoint c;
};

// Heap order: the exhaustive scan keeps the closest candidate and, among
// equally close ones, the first it met (a, then b, then c1 before c2).
bool after(const Candidate& u, const Candidate& v) noexcept {
  if (u.dist != v.dist) return u.dist > v.dist;
  if (u.a != v.a) return u.a > v.a;
  if (u.b != v.b) return u.b > v.b;
  return u.side > v.side;
}

// The two touching centres of a circle of radius rr against a and b, exactly
// as the exhaustive search computes them; false when the pair is skipped.
bool touching(const std::vector<PackPoint>& p, std::span<const double> r, std::uint32_t a, std::uint32_t b, double dx,
              double dy, double d, double rr, PackPoint out[2]) {
  const double ar = r[a] + rr, br = r[b] + rr;
  if (d < 1e-9 || d > ar + br || std::fabs(ar - br) > d) return false;
  const double t = (d * d + (ar * ar - br * br)) / (d + d);
  const double h2 = ar * ar - t * t;
  if (h2 < 0.0) return false;
  const double mx = p[a].x + t * dx / d, my = p[a].y + t * dy / d;
  const double ux = -dy / d, uy = dx / d;
  const double hs = std::sqrt(h2);
  out[0] = {mx + hs * ux, my + hs * uy};
  out[1] = {mx - hs * ux, my - hs * uy};
  return true;
}


}  // namespace

std::vector<PackPoint> previous_pack_front(std::span<const double> r) {
  const std::size_t n = r.size();
  std::vector<PackPoint> p(n);
  if (n == 0) return p;
  if (n >= 2) p[1] = {r[0] + r[1], 0.0};

  // reach[j]: the largest radius still to come from position j on, so a pair
  // farther apart than r_a + r_b + 2 reach[j] can touch no later circle.
  std::vector<double> reach(n + 1, 0.0);
  for (std::size_t j = n; j-- > 0;) reach[j] = std::max(reach[j + 1], r[j]);

  Grid grid(r, p);
  std::vector<double> dist0(n, 0.0);  // |p_j|
  std::vector<NearPair> pairs;
  std::vector<Candidate> heap;

  // After circle j is placed: file it and keep its pairs with the placed
  // circles that a later circle may touch together with it.
  auto place = [&](std::uint32_t j) {
    if (j + 1 < n) {
      const double extra = r[j] + 2.0 * reach[j + 1];
      grid.any_near(p[j], extra, [](double) { return false; }, [&](std::uint32_t i) {
        const double dx = p[j].x - p[i].x, dy = p[j].y - p[i].y;
        const double d = norm(dx, dy);
        // Coincident centres are always skipped (d < 1e-9).
        if (d >= 1e-9 && d <= (r[i] + r[j] + 2.0 * reach[j + 1]) * kSlack)
          pairs.push_back({i, j, dx, dy, d, {kNone, kNone}});
        return false;
      });
    }
    grid.insert(j);
    dist0[j] = norm(p[j].x, p[j].y);
  };

  auto rejects = [&](std::uint32_t i, const PackPoint& c, double rr) {
    return r[i] + rr - 0.000001 > norm(p[i].x - c.x, p[i].y - c.y);
  };
  auto ruled_out = [&](const Candidate& k, double rr) {
    std::uint32_t& cached = pairs[k.pair].rejector[k.side];
    if (cached != kNone && rejects(cached, k.c, rr)) return true;
    std::uint32_t found = kNone;
    grid.any_near(k.c, rr, [&](double max_r) { return !(max_r + rr - 0.000001 > 0.0); },
                  [&](std::uint32_t i) {
                    if (i == k.a || i == k.b || !rejects(i, k.c, rr)) return false;
                    found = i;
                    return true;
                  });
    if (found == kNone) return false;
    cached = found;
    return true;
  };
  // The candidates of pair idx for radius rr, those that could ever be taken.
  auto candidates_of = [&](std::uint32_t idx, double rr, Candidate out[2]) {
    const NearPair& q = pairs[idx];
    PackPoint c[2];
    int k = 0;
    if (!touching(p, r, q.a, q.b, q.dx, q.dy, q.d, rr, c)) return k;
    for (std::uint32_t s = 0; s < 2; ++s) {
      const double dist = norm(c[s].x, c[s].y);
      if (kBig > dist) out[k++] = {dist, q.a, q.b, s, idx, c[s]};  // NaN never is
    }
    return k;
  };

  place(0);
  if (n >= 2) place(1);
  bool heap_ready = false;
  std::size_t pushed = 0;
  for (std::size_t j = 2; j < n; ++j) {
    const double rr = r[j];
    bool chosen = false;
    if (j == 2 || !(rr == r[j - 1])) {
      // A new radius moves every candidate: drop the pairs no later circle
      // can touch, then take the best candidate that nothing rules out. Only
      // candidates better than the best so far are tested.
      const double bound = 2.0 * reach[j];
      std::erase_if(pairs, [&](const NearPair& q) { return q.d > (r[q.a] + r[q.b] + bound) * kSlack; });
      heap_ready = false;
      Candidate best{};
      for (std::uint32_t idx = 0; idx < pairs.size(); ++idx) {
        if (chosen) {
          // A candidate lies r_a + rr from p_a: it cannot come closer to the
          // origin than |p_a| - r_a - rr (loosened by far more than rounding
          // can move it, so no tie is lost).
          const NearPair& q = pairs[idx];
          const double ra = r[q.a] + rr, rb = r[q.b] + rr;
          const double near_a = dist0[q.a] - ra - (dist0[q.a] + ra) * 1e-9;
          const double near_b = dist0[q.b] - rb - (dist0[q.b] + rb) * 1e-9;
          if (std::max(near_a, near_b) > best.dist) continue;
        }
        Candidate c[2];
        const int k = candidates_of(idx, rr, c);
        for (int s = 0; s < k; ++s) {
          if (chosen && !after(best, c[s])) continue;
          if (ruled_out(c[s], rr)) continue;
          best = c[s];
          chosen = true;
        }
      }
      if (chosen) p[j] = best.c;
    } else {
      // The same radius again: the candidates stand, and those once ruled out
      // stay so (circles are only ever added), so a heap keeps them closest
      // first across the run and each is discarded at most once.
      if (!heap_ready) {
        heap.clear();
        pushed = 0;
        heap_ready = true;
      }
      for (; pushed < pairs.size(); ++pushed) {
        Candidate c[2];
        const int k = candidates_of(std::uint32_t(pushed), rr, c);
        for (int s = 0; s < k; ++s) {
          heap.push_back(c[s]);
          std::push_heap(heap.begin(), heap.end(), after);
        }
      }
      while (!heap.empty()) {
        if (!ruled_out(heap.front(), rr)) {
          p[j] = heap.front().c;
          chosen = true;
          break;
        }
        std::pop_heap(heap.begin(), heap.end(), after);
        heap.pop_back();
      }
    }
    if (!chosen) {
      double dist = rr + 5.0, angle = 0.0;
      bool placed = false;
      for (int tries = 0; tries < 4000; ++tries) {
        const PackPoint c{dist * std::cos(angle), dist * std::sin(angle)};
        const bool hit = grid.any_near(c, rr, [&](double max_r) { return !(max_r + rr > 0.0); },
                                       [&](std::uint32_t i) { return norm(p[i].x - c.x, p[i].y - c.y) < r[i] + rr; });
        if (!hit) {
          p[j] = c;
          placed = true;
          break;
        }
        dist += 0.7;
        angle += 0.28;
      }
      if (!placed) p[j] = {dist, 0.0};
    }
    place(std::uint32_t(j));
  }
  return p;
}

}  // namespace previous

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
      // a long tail of zero values, each of which the search would test
      // against every one before it
      {"long_zero_tail", [] { return radii(drawn(10, 110, [](Lcg& g) { return g.next() % 5 ? 0.0 : 1.0 + g.next() % 50; })); }},
      {"zeros_then_spiral", [] { return std::vector<double>{3.0, 0.0, 0.0, 0.0, 0.0, 0.0}; }},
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

// Radii that vanish beside a value near 1e308 (1e-150 px and less) are
// points the search cannot tell apart: each lands where the first of them
// did, within far less than what a page writes (two decimals).
TEST(FrontPack, AVanishingTailLandsWhereTheSearchPutsIt) {
  for (const std::size_t n : {12, 60, 90}) {
    std::vector<double> r = {200.0, 150.0};
    Lcg g{31};
    for (std::size_t i = 2; i < n; ++i) r.push_back(1e-150 * (1.0 + g.unit()));
    std::sort(r.begin(), r.end(), std::greater<>());
    const auto want = pack_front_exhaustive(r);
    const auto got = pack_front(r);
    for (std::size_t j = 0; j < n; ++j)
      ASSERT_TRUE(std::fabs(got[j].x - want[j].x) < 1e-6 && std::fabs(got[j].y - want[j].y) < 1e-6)
          << n << " circles, circle " << j << ": " << got[j].x << "," << got[j].y << " instead of " << want[j].x << ","
          << want[j].y;
  }
}

}  // namespace

namespace {

// Thousands of circles: pairs fall asleep and wake up many times over.
TEST(FrontPack, SameAsBeforePairsCouldSleep) {
  struct Big {
    const char* name;
    std::vector<double> r;
  };
  const Big cases[] = {
      {"distinct values", radii(drawn(21, 2500, [](Lcg& g) { return 0.5 + 100 * g.unit(); }))},
      {"integer ties", radii(drawn(22, 3000, [](Lcg& g) { return double(1 + g.next() % 300); }))},
      {"steep tail", radii(drawn(23, 2000, [](Lcg& g) { return 1.0 / (1e-3 + g.unit()); }))},
      {"unsorted", radii(drawn(24, 1200, [](Lcg& g) { return 1 + 50 * g.unit(); }), false)},
      // Long runs of equal radii over a quarter and more of the radius range:
      // pairs are put off and brought back, and sleep across many changes.
      {"many ties, larger", radii(drawn(25, 5000, [](Lcg& g) { return double(1 + g.next() % 1000); }))},
  };
  for (const Big& c : cases) {
    SCOPED_TRACE(c.name);
    const auto want = previous::previous_pack_front(c.r);
    const auto got = pack_front(c.r);
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t j = 0; j < got.size(); ++j)
      ASSERT_TRUE(got[j].x == want[j].x && got[j].y == want[j].y) << "circle " << j;
  }
}

}  // namespace
