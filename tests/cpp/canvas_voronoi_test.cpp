// Voronoi cells from Delaunay neighbours against the cells clipped by every
// other site, on the layouts where the two could part: random, clustered,
// on a lattice (four sites on a circle), on a line, repeated, outside the
// rectangle.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>

#include "services/plot/dashboard/canvas.hpp"
#include "services/plot/dashboard/delaunay.hpp"

using namespace korv::canvas;

namespace {

struct Layout {
  const char* name;
  Points sites;
};

// The seed is fixed, so a failing site number can be found again on the next run.
Points random_sites(unsigned seed, std::size_t n, double x0, double y0, double w, double h) {
  std::mt19937_64 g(seed);
  std::uniform_real_distribution<double> ux(x0, x0 + w), uy(y0, y0 + h);
  Points p;
  // Braces evaluate left to right, so x is drawn before y; as arguments of a function call the
  // order of the draws would be open.
  for (std::size_t i = 0; i < n; ++i) p.push_back({ux(g), uy(g)});
  return p;
}

std::vector<Layout> layouts() {
  std::vector<Layout> out;
  out.push_back({"random", random_sites(1, 400, 0, 0, 400, 300)});
  out.push_back({"cluster in a corner", random_sites(2, 200, 10, 10, 5, 5)});
  out.push_back({"spread past the rectangle", random_sites(3, 300, -400, -300, 1200, 900)});
  // 15 by 12 sites, 25 apart, from (20,15) to (370,290). The four corners of each square lie on
  // one circle, so either diagonal is a valid Delaunay edge and the cells must not depend on which
  // one is picked.
  Points lattice;
  for (int i = 0; i < 15; ++i)
    for (int j = 0; j < 12; ++j) lattice.push_back({20.0 + 25.0 * i, 15.0 + 25.0 * j});
  out.push_back({"lattice", lattice});
  // Sites on one line form no triangle, so neighbours cannot come from triangles alone.
  Points line;
  for (int i = 0; i < 40; ++i) line.push_back({10.0 * i, 5.0 * i});
  out.push_back({"one line", line});
  Points repeated = random_sites(4, 60, 0, 0, 400, 300);
  // Copies sites 0, 3, 6 up to 57 to the end, giving 80 sites of which 20 pairs coincide.
  for (int i = 0; i < 20; ++i) repeated.push_back(repeated[std::size_t(i * 3)]);
  out.push_back({"repeated sites", repeated});
  out.push_back({"no site", {}});
  out.push_back({"one site", {{100, 100}}});
  out.push_back({"two sites", {{100, 100}, {300, 200}}});
  Points circle;
  // 64 steps of this angle make one full turn, so the bisectors all pass near the centre
  // (200,150), where rounding decides which corners appear.
  for (int i = 0; i < 64; ++i) circle.push_back({200 + 120 * std::cos(i * 0.0981747704), 150 + 120 * std::sin(i * 0.0981747704)});
  out.push_back({"on a circle", circle});
  return out;
}

// The cell's corners, from its lowest on, without the points that lie on
// a straight side: clipping in another order leaves a side's earlier
// corners on it, and a bisector through a corner (sites on one circle)
// repeats it.
Points corners(const Points& c) {
  Points out = c;
  // Dropping a corner gives its neighbours new neighbours, so the scan starts over after each
  // erase until a full pass removes nothing.
  for (bool again = true; again && out.size() >= 3;) {
    again = false;
    for (std::size_t k = 0; k < out.size() && out.size() >= 3; ++k) {
      const Point a = out[(k + out.size() - 1) % out.size()], b = out[k], d = out[(k + 1) % out.size()];
      const double cross = (b.x - a.x) * (d.y - a.y) - (b.y - a.y) * (d.x - a.x);
      // cross divided by the length from a to d is the distance of b from that line, so the limit
      // grows with the length: for 99 it is 1e-5, a distance of about 1e-7. The added 1 keeps a
      // usable limit when a and d coincide.
      if (std::fabs(cross) <= 1e-7 * (1 + std::hypot(d.x - a.x, d.y - a.y))) {
        out.erase(out.begin() + std::ptrdiff_t(k));
        again = true;
        break;
      }
    }
  }
  // A cell without area becomes the empty list, so a sliver from one method equals no cell from
  // the other.
  if (out.size() < 3) return {};
  std::size_t low = 0;
  for (std::size_t k = 1; k < out.size(); ++k)
    if (out[k].y < out[low].y - 1e-7 || (std::fabs(out[k].y - out[low].y) <= 1e-7 && out[k].x < out[low].x))
      low = k;
  // Rotation changes the starting corner but not the direction, so both methods must also wind
  // their cells the same way.
  std::rotate(out.begin(), out.begin() + std::ptrdiff_t(low), out.end());
  return out;
}

}  // namespace

TEST(CanvasVoronoi, NeighbourCellsEqualTheExhaustiveOnes) {
  for (const Layout& l : layouts()) {
    const std::vector<Points> fast = voronoi_cells(l.sites, 0, 0, 400, 300, false);
    const std::vector<Points> all = voronoi_cells(l.sites, 0, 0, 400, 300, true);
    ASSERT_EQ(fast.size(), all.size()) << l.name;
    for (std::size_t i = 0; i < fast.size(); ++i) {
      const Points a = corners(fast[i]), b = corners(all[i]);
      // Has to stop the test here, because the loop below indexes b by the size of a.
      ASSERT_EQ(a.size(), b.size()) << l.name << " site " << i;
      for (std::size_t k = 0; k < a.size(); ++k) {
        EXPECT_NEAR(a[k].x, b[k].x, 1e-7) << l.name << " site " << i;
        EXPECT_NEAR(a[k].y, b[k].y, 1e-7) << l.name << " site " << i;
      }
    }
  }
}

TEST(CanvasVoronoi, CellsTileTheRectangle) {
  const Points sites = random_sites(7, 5000, 0, 0, 400, 300);
  const std::vector<Points> cells = voronoi_cells(sites, 0, 0, 400, 300, false);
  double area = 0;
  for (const Points& c : cells)
    for (std::size_t k = 0; k < c.size(); ++k) {
      const Point a = c[k], b = c[(k + 1) % c.size()];
      // Signed shoelace sum. The whole rectangle taken as (0,0), (400,0), (400,300), (0,300) gives
      // 60000 + 60000 = 120000; a cell wound the other way would subtract its area. A gap lowers
      // the total and an overlap raises it.
      area += (a.x * b.y - b.x * a.y) / 2;
    }
  EXPECT_NEAR(area, 400.0 * 300.0, 1e-6);
}

TEST(CanvasVoronoi, SiteThatIsNoPointHasNoCellAndBoundsNone) {
  const Points without = {{10, 10}, {200, 100}};
  for (const bool exhaustive : {false, true})
    for (const double bad : {double(NAN), double(INFINITY), -double(INFINITY)}) {
      const std::vector<Points> want = voronoi_cells(without, 0, 0, 400, 300, exhaustive);
      // The bad site stands in the middle, so its empty cell must keep slot 1 and the last good
      // site moves to slot 2.
      const std::vector<Points> got = voronoi_cells({{10, 10}, {bad, 5}, {200, 100}}, 0, 0, 400, 300, exhaustive);
      ASSERT_EQ(got.size(), 3u);
      EXPECT_TRUE(got[1].empty());
      for (std::size_t k : {0u, 1u}) {
        const Points& g = got[k == 0 ? 0 : 2];
        ASSERT_EQ(g.size(), want[k].size());
        // Compared exactly, not within a tolerance: the bad site may not change even the rounding
        // of the other cells.
        for (std::size_t i = 0; i < g.size(); ++i) EXPECT_TRUE(g[i].x == want[k][i].x && g[i].y == want[k][i].y);
      }
    }
}
