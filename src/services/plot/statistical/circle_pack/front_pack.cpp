#include "services/plot/statistical/circle_pack/front_pack.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>

namespace korv::plot {
namespace {

double norm(double x, double y) noexcept { return std::sqrt(x * x + y * y); }

constexpr std::uint32_t kNone = std::numeric_limits<std::uint32_t>::max();
constexpr double kBig = std::numeric_limits<double>::max();
// Slack of every bound below: the bounds only choose what is tested, and the
// tests themselves are the exhaustive search's expressions, so a generous
// bound costs a little time and never changes a result.
constexpr double kSlack = 1.0 + 1e-9;
// A radius below which a circle is a point: it keeps no circle off (the
// overlap allowed is 1e-6) and the search's tolerances exceed it.
constexpr double kPoint = 1e-9;

// Cell key -> the last circle filed in that cell: open addressing with
// linear probing, as the grid below looks cells up several times per test.
class CellHeads {
 public:
  const std::uint32_t* find(std::uint64_t key) const noexcept {
    if (slots_.empty()) return nullptr;
    for (std::size_t h = slot_of(key);; h = (h + 1) & mask_) {
      const Slot& s = slots_[h];
      if (s.head == kNone) return nullptr;
      if (s.key == key) return &s.head;
    }
  }
  // Files circle i as the cell's head; returns the former head, kNone for a new cell.
  std::uint32_t put(std::uint64_t key, std::uint32_t i) {
    if ((size_ + 1) * 2 > slots_.size()) grow();
    for (std::size_t h = slot_of(key);; h = (h + 1) & mask_) {
      Slot& s = slots_[h];
      if (s.head == kNone) {
        s = {key, i};
        ++size_;
        return kNone;
      }
      if (s.key == key) return std::exchange(s.head, i);
    }
  }

 private:
  struct Slot {
    std::uint64_t key = 0;
    std::uint32_t head = kNone;
  };
  std::size_t slot_of(std::uint64_t key) const noexcept {
    return static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ull) >> shift_);
  }
  void grow() {
    std::vector<Slot> old = std::move(slots_);
    const std::size_t cap = std::max<std::size_t>(16, old.size() * 2);
    slots_.assign(cap, Slot{});
    mask_ = cap - 1;
    shift_ = 64 - std::countr_zero(cap);
    size_ = 0;
    for (const Slot& s : old)
      if (s.head != kNone) put(s.key, s.head);
  }
  std::vector<Slot> slots_;
  std::size_t mask_ = 0, size_ = 0;
  int shift_ = 64;
};

// Circles binned by radius class (radii in [2^e, 2^(e+1)) share a class), each
// class in a hash grid whose cells are at least twice its largest radius, so
// a query for a circle no larger than the class looks at about 3 x 3 cells.
struct Level {
  int exp = 0;
  double cell = 1.0;
  double max_r = 0.0;
  CellHeads head;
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
    next_[i] = lev.head.put(key, i);
  }

  // Calls visit(i) for every placed circle whose centre may lie within
  // (its radius + extra) of c, level by level, the level made last first
  // (with radii largest first, the circles placed last, where a blocking
  // circle is most often found); stops when visit says so. skip(max_r)
  // tells that no circle of a level can matter.
  template <class Skip, class Visit>
  bool any_near(const PackPoint& c, double extra, Skip skip, Visit visit) const {
    for (auto at = levels_.rbegin(); at != levels_.rend(); ++at) {
      const Level& lev = *at;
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
          const std::uint32_t* head = lev.head.find(cell_key(cx, cy));
          if (head == nullptr) continue;
          for (std::uint32_t i = *head; i != kNone; i = next_[i])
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
  // Each candidate is known to be ruled out for every radius from lo up to
  // the radius it was ruled out at (+infinity: nothing known), see sleep()
  // in pack_front. Only radii that never grow again are slept through, so
  // every later radius lies below that one.
  double lo[2];
  // No candidate of the pair lies closer to the origin than key - rr (1 + 1e-9).
  double key;
  // How close to the origin its two candidates came at the radius it was
  // last looked at (NaN when it had none).
  double near[2], near_at;
  std::uint32_t stamp;             // counts the times it was put off, see DeferredPair
  std::uint8_t state;              // PairState
  std::uint8_t queued_candidates;  // of the present radius, still in the candidate heap
  bool asleep(std::uint32_t side, double rr) const noexcept { return lo[side] <= rr; }
};

// Where a pair is: waiting to be looked at for the present radius (in key
// order), put off (in the order of a bound of its own), with candidates in
// the candidate heap, ruled out for the present radius but not known to be
// for the next, asleep in a bucket, or too far apart to touch any circle
// still to come.
enum PairState : std::uint8_t { kWaiting, kPutOff, kInHeap, kRuledOut, kAsleep, kDropped };

struct WaitingPair {
  double key;
  std::uint32_t pair;
};

bool key_after(const WaitingPair& u, const WaitingPair& v) noexcept { return u.key > v.key; }

// A pair none of whose candidates comes closer to the origin than `bound`
// while the radius stays at or above a floor; the entry is void once the
// pair's stamp has moved on.
struct DeferredPair {
  double bound;
  std::uint32_t pair;
  std::uint32_t stamp;
};

bool bound_after(const DeferredPair& u, const DeferredPair& v) noexcept { return u.bound > v.bound; }

constexpr double kInfinity = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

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

// The same from the positions alone.
bool touching(const std::vector<PackPoint>& p, std::span<const double> r, std::uint32_t a, std::uint32_t b, double rr,
              PackPoint out[2]) {
  const double dx = p[b].x - p[a].x, dy = p[b].y - p[a].y;
  return touching(p, r, a, b, dx, dy, norm(dx, dy), rr, out);
}

bool usable_radii(std::span<const double> r) {
  for (const double v : r)
    if (!(v >= 0.0) || !std::isfinite(v)) return false;
  return r.size() < kNone;
}

}  // namespace

std::vector<PackPoint> pack_front_exhaustive(std::span<const double> r) {
  const std::size_t n = r.size();
  std::vector<PackPoint> p(n);
  if (n >= 2) p[1] = {r[0] + r[1], 0.0};
  for (std::size_t j = 2; j < n; ++j) {
    const double rr = r[j];
    double best = kBig;
    bool chosen = false;
    PackPoint choice;
    for (std::size_t a = 0; a < j; ++a) {
      for (std::size_t b = a + 1; b < j; ++b) {
        PackPoint cands[2];
        if (!touching(p, r, std::uint32_t(a), std::uint32_t(b), rr, cands)) continue;
        for (const PackPoint& c : cands) {
          bool rejected = false;
          for (std::size_t i = 0; i < j && !rejected; ++i) {
            if (i == a || i == b) continue;
            if (r[i] + rr - 0.000001 > norm(p[i].x - c.x, p[i].y - c.y)) rejected = true;
          }
          if (rejected) continue;
          const double dist = norm(c.x, c.y);
          if (best > dist) {
            best = dist;
            choice = c;
            chosen = true;
          }
        }
      }
    }
    if (chosen) {
      p[j] = choice;
      continue;
    }
    double dist = rr + 5.0, angle = 0.0;
    bool placed = false;
    for (int tries = 0; tries < 4000; ++tries) {
      const PackPoint c{dist * std::cos(angle), dist * std::sin(angle)};
      bool free = true;
      for (std::size_t i = 0; i < j && free; ++i)
        if (norm(p[i].x - c.x, p[i].y - c.y) < r[i] + rr) free = false;
      if (free) {
        p[j] = c;
        placed = true;
        break;
      }
      dist += 0.7;
      angle += 0.28;
    }
    if (!placed) p[j] = {dist, 0.0};
  }
  return p;
}

std::vector<PackPoint> pack_front(std::span<const double> r) {
  if (!usable_radii(r)) return pack_front_exhaustive(r);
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
  // |p_j| - r_j, loosened by far more than rounding can move a candidate:
  // a candidate of radius rr lies r_j + rr from p_j, so no closer to the
  // origin than this less rr (1 + 1e-9), and no tie is lost.
  std::vector<double> inner(n, 0.0);
  std::vector<NearPair> pairs;
  // Pairs in key order, so that only those that may beat the best candidate
  // are looked at, on a new radius as well as within a run of equal ones.
  std::vector<WaitingPair> waiting;
  std::vector<DeferredPair> deferred;
  std::vector<std::vector<DeferredPair>> refresh_at(n + 1);  // put-off pairs by where their floor is passed
  // Candidates of the present radius, closest first; they stand while the
  // radius stays the same, and those ruled out stay so (circles are only
  // ever added), so each is discarded at most once per run.
  std::vector<Candidate> heap;
  std::vector<std::uint32_t> ruled_out;  // pairs to look at again on the next radius
  // Sleeping pairs, by the place of the first radius below what they are
  // known for. Pairs sleep only where the radii left never grow again.
  std::vector<std::vector<std::uint32_t>> wake_at(n + 1);
  std::size_t falling_from = n;
  while (falling_from > 0 && (falling_from == n || r[falling_from - 1] >= r[falling_from])) --falling_from;
  // Where the radius changes, from falling_from on: the first place at or
  // after `from` whose radius is below v (n when there is none).
  struct RadiusChange {
    double radius;
    std::size_t at;
  };
  std::vector<RadiusChange> changes;
  for (std::size_t k = falling_from; k < n; ++k)
    if (k == falling_from || !(r[k] == r[k - 1])) changes.push_back({r[k], k});
  auto first_below = [&](std::size_t from, double v) {
    const auto it = std::partition_point(changes.begin(), changes.end(),
                                         [&](const RadiusChange& c) { return !(c.radius < v); });
    return it == changes.end() ? n : std::max(it->at, std::min(from, n));
  };
  double extent = 0.0;  // the largest |coordinate| + radius placed
  double last_dist = kInfinity;  // how close to the origin the last circle came
  std::vector<std::uint32_t> fresh;

  auto wait = [&](std::uint32_t idx) {
    pairs[idx].state = kWaiting;
    waiting.push_back({pairs[idx].key, idx});
    std::push_heap(waiting.begin(), waiting.end(), key_after);
  };

  // After circle j is placed: file it and keep its pairs with the placed
  // circles that a later circle may touch together with it.
  // A new circle that touches a and b: a pair it makes with one of them
  // most often has its inner candidate in the other, so that one is tried
  // first for both candidates of every new pair.
  std::uint32_t touched[2] = {kNone, kNone};
  auto place = [&](std::uint32_t j) {
    dist0[j] = norm(p[j].x, p[j].y);
    inner[j] = dist0[j] - r[j] - (dist0[j] + r[j]) * 1e-9;
    if (j + 1 < n) {
      const double extra = r[j] + 2.0 * reach[j + 1];
      grid.any_near(p[j], extra, [](double) { return false; }, [&](std::uint32_t i) {
        const double dx = p[j].x - p[i].x, dy = p[j].y - p[i].y;
        const double d = norm(dx, dy);
        // Coincident centres are always skipped (d < 1e-9).
        if (d >= 1e-9 && d <= (r[i] + r[j] + 2.0 * reach[j + 1]) * kSlack) {
          const std::uint32_t guess = i == touched[0] ? touched[1] : touched[0];
          pairs.push_back({i, j, dx, dy, d, {guess, guess}, {kInfinity, kInfinity},
                           std::max(inner[i], inner[j]), {kNaN, kNaN}, kNaN, 0, kWaiting, 0});
          wait(static_cast<std::uint32_t>(pairs.size() - 1));
        }
        return false;
      });
    }
    grid.insert(j);
    extent = std::max({extent, std::fabs(p[j].x) + r[j], std::fabs(p[j].y) + r[j]});
  };

  auto rejects = [&](std::uint32_t i, const PackPoint& c, double rr) {
    return r[i] + rr - 0.000001 > norm(p[i].x - c.x, p[i].y - c.y);
  };
  // The circle that rules the candidate out, kNone when none does.
  auto rejector_of = [&](const Candidate& k, double rr) {
    std::uint32_t& cached = pairs[k.pair].rejector[k.side];
    if (cached != kNone && rejects(cached, k.c, rr)) return cached;
    std::uint32_t found = kNone;
    grid.any_near(k.c, rr, [&](double max_r) { return !(max_r + rr - 0.000001 > 0.0); },
                  [&](std::uint32_t i) {
                    if (i == k.a || i == k.b || !rejects(i, k.c, rr)) return false;
                    found = i;
                    return true;
                  });
    if (found != kNone) cached = found;
    return found;
  };
  // The candidate c of radius rr (as touching() computes it) lies inside
  // circle i by delta; for how far below rr does i still rule out the
  // candidates of the pair on that side? Two bounds, the better one counts:
  // - As the radius falls to rr - D the exact touching point moves by at
  //   most L D, L the largest |dc/drr| = sqrt(4 A B / ((A + B)^2 - d^2))
  //   there (A, B the distances to the pair's centres), and the circle's
  //   reach falls by D: i still rules it out while (L + 1) D stays below
  //   delta.
  // - Every touching point of a smaller radius lies in the lens of the discs
  //   of radii A and B about the pair's centres, as c does, so it moves by
  //   at most the lens's width: near a pair's first touch L grows without
  //   bound while the lens shrinks to a point.
  // Rounding of a computed candidate (the square root near a pair's first
  // touch included) stays far below 1e-7 of the packing's extent. Returns
  // D, 0 when nothing is known.
  auto ruled_out_for = [&](const NearPair& q, std::uint32_t i, double rr, const PackPoint& c, double err) {
    const double delta = (r[i] + rr - 0.000001) - norm(p[i].x - c.x, p[i].y - c.y) - 4.0 * err;
    if (!(delta > 0.0)) return 0.0;
    const double A = r[q.a] + rr, B = r[q.b] + rr;
    const double t = (q.d * q.d + (A * A - B * B)) / (q.d + q.d);
    // The lens lies in the smaller disc, and between the chord's ends and
    // the two arcs' far points when both centres lie outside it.
    double width = 2.0 * std::min(A, B);
    if (t >= 0.0 && t <= q.d) {
      const double w = A + B - q.d, h2 = std::max(A * A - t * t, 0.0);
      width = std::min(width, std::sqrt(w * w + 4.0 * h2));
    }
    double fall = delta - (width * (1.0 + 1e-9) + err);
    if (!(fall > 0.0)) fall = 0.0;
    double span = delta * 0.5;
    for (int tries = 0; tries < 4; ++tries, span *= 0.25) {
      if (span <= fall) break;
      const double a_lo = r[q.a] + (rr - span), b_lo = r[q.b] + (rr - span);
      const double den = (a_lo + b_lo) * (a_lo + b_lo) - q.d * q.d;
      if (!(den > 0.0) || !(a_lo > 0.0) || !(b_lo > 0.0)) continue;
      const double lip = std::sqrt(4.0 * A * B / den) * (1.0 + 1e-6) + 1e-6;
      fall = std::max(fall, std::min(span, delta / (lip + 1.0)));
      break;
    }
    return fall > 0.0 ? fall : 0.0;
  };
  // Candidate k, ruled out by circle i, sleeps for the radii down to where i
  // may stop ruling it out. The bound above is chained: from the lower end
  // of one stretch, the candidate there is computed and bounded again, so a
  // pair wakes near the radius that fits the gap instead of every few radii.
  auto sleep = [&](const Candidate& k, std::uint32_t i, double rr, std::size_t j) {
    if (j < falling_from) return;
    NearPair& q = pairs[k.pair];
    const double err = 1e-7 * (1.0 + extent + 2.0 * reach[0]);
    double top = rr, lo = rr;
    PackPoint c = k.c;
    for (int stretch = 0; stretch < 16; ++stretch) {
      const double fall = ruled_out_for(q, i, top, c, err);
      if (!(fall > 0.0)) break;
      lo = top - fall;
      // Below the last radius nothing more is needed; a stretch that hardly
      // moves the bound says the gap is near.
      if (lo < r[n - 1] || fall < (rr - lo) * 1e-2) break;
      PackPoint at_lo[2];
      if (!touching(p, r, q.a, q.b, q.dx, q.dy, q.d, lo, at_lo)) break;
      c = at_lo[k.side];
      top = lo;
    }
    if (lo < rr) q.lo[k.side] = lo;
  };
  // Both candidates known to be ruled out down to the larger of the two
  // bounds: the pair wakes at the first radius below it, or never.
  auto to_sleep = [&](std::uint32_t idx, std::size_t j) {
    NearPair& q = pairs[idx];
    q.state = kAsleep;
    const double wake = std::max(q.lo[0], q.lo[1]);
    const std::size_t at = first_below(j + 1, wake);
    if (at < n) wake_at[at].push_back(idx);
  };
  // Nothing of the pair is left to try for this radius.
  auto set_aside = [&](std::uint32_t idx, double rr, std::size_t j) {
    NearPair& q = pairs[idx];
    if (q.asleep(0, rr) && q.asleep(1, rr)) {
      to_sleep(idx, j);
    } else {
      q.state = kRuledOut;
      ruled_out.push_back(idx);
    }
  };
  // The candidates of pair idx for radius rr that could ever be taken go to
  // the heap; candidates known to be ruled out are left out.
  auto expand = [&](std::uint32_t idx, double rr, std::size_t j, bool keep_heap) {
    NearPair& q = pairs[idx];
    q.queued_candidates = 0;
    PackPoint c[2];
    q.near[0] = q.near[1] = q.near_at = kNaN;
    if (!(q.asleep(0, rr) && q.asleep(1, rr)) && touching(p, r, q.a, q.b, q.dx, q.dy, q.d, rr, c)) {
      q.near_at = rr;
      for (std::uint32_t s = 0; s < 2; ++s) {
        const double dist = q.near[s] = norm(c[s].x, c[s].y);
        if (q.asleep(s, rr)) continue;
        if (!(kBig > dist)) continue;  // NaN never is
        heap.push_back({dist, q.a, q.b, s, idx, c[s]});
        if (keep_heap) std::push_heap(heap.begin(), heap.end(), after);
        ++q.queued_candidates;
      }
    }
    if (q.queued_candidates > 0) {
      q.state = kInHeap;
    } else {
      set_aside(idx, rr, j);
    }
  };

  // A pair whose candidates came farther from the origin than the last
  // circle may wait for the best candidate to reach a bound of its own: as
  // the radius falls by D, they move by at most L D (see ruled_out_for), so
  // down to a floor they stay beyond near - L D less rounding; a candidate
  // asleep down to the floor does not count. The floor is the radius 512
  // places on, or a quarter below, whichever is higher: far enough to spare
  // many radii, near enough to keep L D small where every radius is new. At
  // the first radius below the floor the pair waits by key again.
  auto put_off = [&](std::uint32_t idx, std::size_t j) {
    NearPair& q = pairs[idx];
    if (j == 0 || j - 1 < falling_from || !(q.near_at >= r[j])) return false;
    const double rr = r[j], at = q.near_at;
    double floor_r = std::min(std::max(at * 0.75, r[std::min(n - 1, j + 512)]), rr);
    for (std::uint32_t s = 0; s < 2; ++s)
      if (q.asleep(s, at) && q.lo[s] > floor_r && q.lo[s] <= rr) floor_r = q.lo[s];
    const double fall = at - floor_r;
    const double a_lo = r[q.a] + floor_r, b_lo = r[q.b] + floor_r;
    const double den = (a_lo + b_lo) * (a_lo + b_lo) - q.d * q.d;
    if (!(den > 0.0) || !(a_lo > 0.0) || !(b_lo > 0.0)) return false;
    const double lip = std::sqrt(4.0 * (r[q.a] + at) * (r[q.b] + at) / den) * (1.0 + 1e-6) + 1e-6;
    const double err = 1e-7 * (1.0 + extent + 2.0 * reach[0]);
    double near = kInfinity;
    for (std::uint32_t s = 0; s < 2; ++s)
      if (!(q.lo[s] <= floor_r)) near = std::min(near, q.near[s]);
    const double bound = near - lip * fall - 4.0 * err;
    if (!(bound > last_dist) || !std::isfinite(bound)) return false;
    q.state = kPutOff;
    ++q.stamp;
    deferred.push_back({bound, idx, q.stamp});
    std::push_heap(deferred.begin(), deferred.end(), bound_after);
    const std::size_t below = first_below(j, floor_r);
    if (below < n) refresh_at[below].push_back({0.0, idx, q.stamp});
    return true;
  };
  auto put_off_void = [&](const DeferredPair& e) {
    return pairs[e.pair].state != kPutOff || pairs[e.pair].stamp != e.stamp;
  };

  place(0);
  if (n >= 2) place(1);
  // A tail of circles too small to keep anything off (zero values, or values
  // that vanish beside one near 1e308; radii come largest first) lands where
  // its first circle did: the search gives each the same place, within far
  // less than a pixel's hundredth, and would pay for every one before it.
  // That holds when the first was placed touching two circles, or when all
  // are of radius 0 (the spiral's first free place is the same for each).
  std::size_t tail = n;
  for (std::size_t j = 2; j < n; ++j) {
    if (tail < j) {
      p[j] = p[tail];
      continue;
    }
    const double rr = r[j];
    const double bound = 2.0 * reach[j];
    const double fall_by = rr * (1.0 + 1e-9);
    if (j == 2 || !(rr == r[j - 1])) {
      // A new radius moves every candidate. The pairs looked at for the last
      // one, with those that wake here, are looked at again at once when
      // they may come as close as the last circle did, else they wait.
      for (const DeferredPair& e : refresh_at[j])
        if (!put_off_void(e)) wait(e.pair);
      std::vector<DeferredPair>().swap(refresh_at[j]);
      fresh.clear();
      for (const Candidate& c : heap)
        if (pairs[c.pair].state == kInHeap) {
          pairs[c.pair].state = kWaiting;
          fresh.push_back(c.pair);
        }
      heap.clear();
      fresh.insert(fresh.end(), ruled_out.begin(), ruled_out.end());
      ruled_out.clear();
      fresh.insert(fresh.end(), wake_at[j].begin(), wake_at[j].end());
      std::vector<std::uint32_t>().swap(wake_at[j]);
      for (const std::uint32_t idx : fresh) {
        NearPair& q = pairs[idx];
        if (q.d > (r[q.a] + r[q.b] + bound) * kSlack) {
          q.state = kDropped;
        } else if (q.key - fall_by > last_dist) {
          wait(idx);
        } else if (!put_off(idx, j)) {
          expand(idx, rr, j, false);
        }
      }
      std::make_heap(heap.begin(), heap.end(), after);
    }
    bool chosen = false;
    for (;;) {
      for (;;) {
        while (!deferred.empty() && put_off_void(deferred.front())) {
          std::pop_heap(deferred.begin(), deferred.end(), bound_after);
          deferred.pop_back();
        }
        if (waiting.empty() && deferred.empty()) break;
        const double by_key = waiting.empty() ? kInfinity : waiting.front().key - fall_by;
        const double by_bound = deferred.empty() ? kInfinity : deferred.front().bound;
        const bool off = by_bound < by_key;
        if (!heap.empty() && (off ? by_bound : by_key) > heap.front().dist) break;
        std::uint32_t idx;
        if (off) {
          idx = deferred.front().pair;
          std::pop_heap(deferred.begin(), deferred.end(), bound_after);
          deferred.pop_back();
        } else {
          idx = waiting.front().pair;
          std::pop_heap(waiting.begin(), waiting.end(), key_after);
          waiting.pop_back();
        }
        NearPair& q = pairs[idx];
        if (q.d > (r[q.a] + r[q.b] + bound) * kSlack) {
          q.state = kDropped;
          continue;
        }
        expand(idx, rr, j, true);
      }
      if (heap.empty()) break;
      const Candidate& best = heap.front();
      const std::uint32_t i = rejector_of(best, rr);
      if (i == kNone) {
        p[j] = best.c;
        touched[0] = best.a;
        touched[1] = best.b;
        last_dist = best.dist;
        chosen = true;
        break;
      }
      sleep(best, i, rr, j);
      const std::uint32_t idx = best.pair;
      std::pop_heap(heap.begin(), heap.end(), after);
      heap.pop_back();
      if (--pairs[idx].queued_candidates == 0) set_aside(idx, rr, j);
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
    if (!chosen) touched[0] = touched[1] = kNone;
    if (rr < kPoint && (chosen || rr == 0.0)) tail = j;
    place(std::uint32_t(j));
  }
  return p;
}

}  // namespace korv::plot
