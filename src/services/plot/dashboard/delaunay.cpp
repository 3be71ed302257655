/*
 * Finds for each point the points it shares a Delaunay edge with, by inserting the points one at a
 * time into a growing triangulation. delaunay_neighbours adds three far corners, starts from the
 * triangle they form, inserts the real points in an order that keeps successive ones close, and
 * collects the edges between real points. Each insertion finds a triangle around the point,
 * removes the triangles whose circumcircle contains it and fills the hole with a fan. Triangles
 * refer to points and to one another by index, and slots of removed triangles are reused, so start
 * must come first and readers must check alive.
 */
#include "services/plot/dashboard/delaunay.hpp"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace korv::canvas {
namespace {

// Extended precision keeps the tests of points against the far corners of
// the bounding triangle meaningful.
using LD = long double;
struct P {
  LD x, y;
};

// Twice the signed area: above 0 when c lies left of the line from a to b. For (0,0), (1,0), (0,1)
// it is 1.
LD orient(const P& a, const P& b, const P& c) { return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x); }

// Above 0 when d lies inside the circle through a, b, c (counter-clockwise).
LD incircle(const P& a, const P& b, const P& c, const P& d) {
  const LD adx = a.x - d.x, ady = a.y - d.y, bdx = b.x - d.x, bdy = b.y - d.y, cdx = c.x - d.x, cdy = c.y - d.y;
  return (adx * adx + ady * ady) * (bdx * cdy - cdx * bdy) + (bdx * bdx + bdy * bdy) * (cdx * ady - adx * cdy) +
         (cdx * cdx + cdy * cdy) * (adx * bdy - bdx * ady);
}

// Links are mutual: a triangle named in n links back to this one. A slot with alive false waits in
// free_ and its other fields are stale.
struct Tri {
  std::uint32_t v[3];  // counter-clockwise
  std::int64_t n[3];   // n[i]: across the edge opposite v[i]; -1 outside
  bool alive;
};

class Triangulation {
 public:
  Triangulation(std::vector<P> pts) : p_(std::move(pts)) {}

  // The corners must be counter-clockwise, as both orient and incircle depend on it, and must
  // enclose every point inserted later.
  void start(std::uint32_t a, std::uint32_t b, std::uint32_t c) {
    tris_.push_back(Tri{{a, b, c}, {-1, -1, -1}, true});
    last_ = 0;
  }

  void insert(std::uint32_t q) {
    const P& pq = p_[q];
    const std::int64_t t0 = locate(pq);
    // A new stamp voids the marks of earlier insertions at once, without clearing the arrays.
    ++stamp_;
    cavity_.assign(1, t0);
    mark(t0, in_cavity_);
    // cavity_ grows during this loop, hence the index. tris_ does not, so the references into it
    // hold.
    for (std::size_t k = 0; k < cavity_.size(); ++k) {
      const Tri& c = tris_[std::size_t(cavity_[k])];
      for (std::int64_t nb : c.n) {
        if (nb < 0 || seen(nb, in_cavity_) || seen(nb, checked_)) continue;
        mark(nb, checked_);
        const Tri& t = tris_[std::size_t(nb)];
        // The strict test leaves a triangle alone when the point is exactly on its circle.
        if (incircle(p_[t.v[0]], p_[t.v[1]], p_[t.v[2]], pq) > 0) {
          mark(nb, in_cavity_);
          cavity_.push_back(nb);
        }
      }
    }
    // The border is gathered before any slot is released, because it is read from the old links.
    edges_.clear();
    for (std::int64_t c : cavity_) {
      const Tri& t = tris_[std::size_t(c)];
      for (int i = 0; i < 3; ++i) {
        const std::int64_t nb = t.n[i];
        if (nb >= 0 && seen(nb, in_cavity_)) continue;
        int back = -1;
        if (nb >= 0)
          for (int j = 0; j < 3; ++j)
            if (tris_[std::size_t(nb)].n[j] == c) back = j;
        // back records where the outer neighbour points at the removed triangle, so that this link
        // can be redirected to the new one.
        edges_.push_back(Edge{t.v[(i + 1) % 3], t.v[(i + 2) % 3], nb, back});
      }
    }
    for (std::int64_t c : cavity_) {
      tris_[std::size_t(c)].alive = false;
      free_.push_back(c);
    }
    if (from_.size() < p_.size()) from_.resize(p_.size()), to_.resize(p_.size());
    for (const Edge& e : edges_) {
      std::int64_t id;
      // The new point sits at index 2, so n[2] is the neighbour across the border edge. The other
      // two links wait until the whole fan exists.
      const Tri t{{e.a, e.b, q}, {-1, -1, e.nb}, true};
      if (!free_.empty()) {
        id = free_.back();
        free_.pop_back();
        tris_[std::size_t(id)] = t;
      } else {
        id = std::int64_t(tris_.size());
        tris_.push_back(t);
      }
      if (e.nb >= 0 && e.back >= 0) tris_[std::size_t(e.nb)].n[e.back] = id;
      // The border is a closed loop, so a corner starts one edge and ends another. For a-b, b-c,
      // c-a, triangle a-b-q finds b-c-q through from_[b] and c-a-q through to_[a].
      from_[e.a] = id;
      to_[e.b] = id;
      last_ = id;
    }
    for (const Edge& e : edges_) {
      Tri& t = tris_[std::size_t(from_[e.a])];
      t.n[0] = from_[e.b];  // shares b-q
      t.n[1] = to_[e.a];    // shares q-a
    }
  }

  const std::vector<Tri>& triangles() const { return tris_; }

 private:
  struct Edge {
    std::uint32_t a, b;
    std::int64_t nb;
    int back;
  };

  void mark(std::int64_t t, std::vector<std::uint64_t>& m) {
    // New entries are 0, which matches no insertion, since the first one already uses stamp 1.
    if (m.size() <= std::size_t(t)) m.resize(tris_.size() * 2 + 16, 0);
    m[std::size_t(t)] = stamp_;
  }
  bool seen(std::int64_t t, const std::vector<std::uint64_t>& m) const {
    return std::size_t(t) < m.size() && m[std::size_t(t)] == stamp_;
  }

  // A walk from the last new triangle toward q; on a walk that does not
  // settle (rounding at a near-degenerate step) every triangle is tried.
  std::int64_t locate(const P& q) {
    std::int64_t t = last_;
    const std::size_t cap = 4 * tris_.size() + 64;
    for (std::size_t step = 0; step < cap; ++step) {
      const Tri& tr = tris_[std::size_t(t)];
      bool moved = false;
      for (int k = 0; k < 3; ++k) {
        // The edge tried first changes with each step, which helps the walk out of a cycle.
        const int i = int((step + std::size_t(k)) % 3);
        if (tr.n[i] >= 0 && orient(p_[tr.v[(i + 1) % 3]], p_[tr.v[(i + 2) % 3]], q) < 0) {
          t = tr.n[i];
          moved = true;
          break;
        }
      }
      if (!moved) return t;
    }
    std::int64_t best = last_;
    // Picks the triangle whose worst edge test is highest; one that contains q has no negative
    // test.
    LD best_low = -1e300L;
    for (std::size_t i = 0; i < tris_.size(); ++i) {
      const Tri& tr = tris_[i];
      if (!tr.alive) continue;
      const LD low = std::min({orient(p_[tr.v[0]], p_[tr.v[1]], q), orient(p_[tr.v[1]], p_[tr.v[2]], q),
                               orient(p_[tr.v[2]], p_[tr.v[0]], q)});
      if (low > best_low) best_low = low, best = std::int64_t(i);
    }
    return best;
  }

  std::vector<P> p_;
  std::vector<Tri> tris_;
  std::vector<std::int64_t> free_, cavity_, from_, to_;
  std::vector<Edge> edges_;
  std::vector<std::uint64_t> in_cavity_, checked_;
  std::uint64_t stamp_ = 0;
  std::int64_t last_ = 0;
};

}  // namespace

// Returns sorted lists of indices into pts, without repeats. Fewer than two points give empty
// lists.
std::vector<std::vector<std::uint32_t>> delaunay_neighbours(const Points& pts, double reach) {
  const std::size_t n = pts.size();
  std::vector<std::vector<std::uint32_t>> out(n);
  if (n < 2) return out;
  double lo_x = pts[0].x, hi_x = lo_x, lo_y = pts[0].y, hi_y = lo_y;
  for (const Point& q : pts) {
    lo_x = std::min(lo_x, q.x), hi_x = std::max(hi_x, q.x);
    lo_y = std::min(lo_y, q.y), hi_y = std::max(hi_y, q.y);
  }
  const LD cx = (LD(lo_x) + hi_x) / 2, cy = (LD(lo_y) + hi_y) / 2;
  LD d = std::max({LD(hi_x) - lo_x, LD(hi_y) - lo_y, LD(std::fabs(reach))});
  // Coinciding points with a reach of 0 have no extent, and the corners would collapse onto them
  // without this.
  if (!(d > 0)) d = 1;
  d *= 1e4L;
  std::vector<P> p;
  p.reserve(n + 3);
  for (const Point& q : pts) p.push_back(P{q.x, q.y});
  p.push_back(P{cx - d, cy - d});
  p.push_back(P{cx + d, cy - d});
  p.push_back(P{cx, cy + d});

  // A snake through a grid of cells keeps each walk short.
  const std::size_t g = std::max<std::size_t>(1, std::size_t(std::sqrt(double(n) / 4.0)));
  // A zero scale puts all points in the first column or row when they share a coordinate, avoiding
  // a division by zero.
  const double sx = hi_x > lo_x ? double(g) / (hi_x - lo_x) : 0.0, sy = hi_y > lo_y ? double(g) / (hi_y - lo_y) : 0.0;
  std::vector<std::uint64_t> key(n);
  for (std::size_t i = 0; i < n; ++i) {
    // The largest coordinate maps to g itself, so it is pulled back into the last cell.
    const std::size_t kx = std::min(g - 1, std::size_t((pts[i].x - lo_x) * sx));
    const std::size_t ky = std::min(g - 1, std::size_t((pts[i].y - lo_y) * sy));
    // Odd rows run backwards: with g 4, row 0 ends at key 3 in column 3, and row 1 starts there
    // with key 4.
    key[i] = std::uint64_t(ky) * g + (ky % 2 ? g - 1 - kx : kx);
  }
  std::vector<std::uint32_t> order(n);
  std::iota(order.begin(), order.end(), 0u);
  std::stable_sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) { return key[a] < key[b]; });

  Triangulation t(std::move(p));
  t.start(std::uint32_t(n), std::uint32_t(n + 1), std::uint32_t(n + 2));
  for (std::uint32_t i : order) t.insert(i);

  for (const Tri& tr : t.triangles()) {
    if (!tr.alive) continue;
    for (int i = 0; i < 3; ++i) {
      const std::uint32_t a = tr.v[i], b = tr.v[(i + 1) % 3];
      // Indexes from n up are the three added corners, whose edges are not reported.
      if (a >= n || b >= n) continue;
      out[a].push_back(b);
      out[b].push_back(a);
    }
  }
  // An edge between two triangles was recorded from both sides, so repeats are removed here.
  for (auto& v : out) {
    std::sort(v.begin(), v.end());
    v.erase(std::unique(v.begin(), v.end()), v.end());
  }
  return out;
}

}  // namespace korv::canvas
