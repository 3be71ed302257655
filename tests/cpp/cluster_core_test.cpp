/*
 * Checks DBSCAN and k-means against slow, direct computations and small cases worked by hand. For
 * DBSCAN, the planar grid is compared with a search over all pairs, and the sweep for rows of
 * other widths with a plain sweep that sums every column. Labels are renumbered before an exact
 * comparison; where the numbering may differ, only the partition is compared. The k-means tests
 * cover seeding, degenerate cluster counts, zero iterations and the inertia. Random data comes
 * from fixed seeds, so a failure can be repeated.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <random>
#include <vector>

#include "services/ml/cluster/dbscan.hpp"
#include "services/ml/cluster/kmeans.hpp"

using namespace korv::ml;

namespace {

// Textbook DBSCAN on single-precision coordinates: every pair measured,
// border points join the nearest core point (the lowest index on ties).
std::vector<std::int32_t> reference(const std::vector<double>& x, const std::vector<double>& y, double eps,
                                    std::uint32_t min_samples) {
  const std::size_t n = x.size();
  // Coordinates are narrowed before they are subtracted, and eps before it is squared. Doing this
  // in double could put a pair near the limit on the other side of eps and change a label.
  std::vector<float> xs(x.begin(), x.end()), ys(y.begin(), y.end());
  const float e = static_cast<float>(eps), e2 = e * e;
  const auto d2 = [&](std::size_t i, std::size_t j) {
    const float dx = xs[i] - xs[j], dy = ys[i] - ys[j];
    return dx * dx + dy * dy;
  };
  std::vector<bool> core(n);
  for (std::size_t i = 0; i < n; ++i) {
    std::uint32_t c = 0;
    // The loop includes j == i, so a point counts towards its own min_samples.
    for (std::size_t j = 0; j < n; ++j) c += d2(i, j) <= e2;
    core[i] = c >= min_samples;
  }
  std::vector<std::int32_t> comp(n, -1);
  std::int32_t next = 0;
  for (std::size_t i = 0; i < n; ++i) {
    if (!core[i] || comp[i] >= 0) continue;
    std::vector<std::size_t> stack{i};
    comp[i] = next;
    // Flood fill over core points only. A border point never enters the stack, so two clusters
    // that share one are not joined through it.
    while (!stack.empty()) {
      const std::size_t p = stack.back();
      stack.pop_back();
      for (std::size_t q = 0; q < n; ++q)
        if (core[q] && comp[q] < 0 && d2(p, q) <= e2) {
          comp[q] = next;
          stack.push_back(q);
        }
    }
    ++next;
  }
  std::vector<std::int32_t> lab(n, -1);
  for (std::size_t i = 0; i < n; ++i) {
    if (core[i]) {
      lab[i] = comp[i];
      continue;
    }
    float best = std::numeric_limits<float>::infinity();
    // The strict comparison keeps the first core point found at the smallest distance, hence the
    // lowest index on a tie.
    for (std::size_t q = 0; q < n; ++q)
      if (core[q] && d2(i, q) <= e2 && d2(i, q) < best) {
        best = d2(i, q);
        lab[i] = comp[q];
      }
  }
  // Components were numbered by their lowest core point, but a border point may come earlier in
  // the input, so the numbers have to be settled again before labels are compared exactly.
  renumber_clusters(lab);
  return lab;
}

// Same partition up to renumbering.
bool same_partition(const std::vector<std::int32_t>& a, const std::vector<std::int32_t>& b) {
  if (a.size() != b.size()) return false;
  // Both directions are needed. With a = {0, 0, 1} and b = {0, 0, 0}, the map from a to b finds no
  // conflict, while the map back sees 0 paired with both 0 and 1 and fails.
  std::map<std::int32_t, std::int32_t> ab, ba;
  for (std::size_t i = 0; i < a.size(); ++i) {
    // Noise has to be noise on both sides; it is not a cluster that may be renumbered.
    if ((a[i] < 0) != (b[i] < 0)) return false;
    if (a[i] < 0) continue;
    // emplace leaves an existing entry alone, so this reads the partner recorded first and
    // compares it with the present one.
    if (ab.emplace(a[i], b[i]).first->second != b[i]) return false;
    if (ba.emplace(b[i], a[i]).first->second != a[i]) return false;
  }
  return true;
}

}  // namespace

TEST(Dbscan, MatchesExactReferenceOnRandomData) {
  struct Case {
    unsigned seed;
    std::size_t n;
    double spread, eps;
    std::uint32_t min_samples;
  } cases[] = {{1, 400, 10, 0.6, 4}, {2, 600, 5, 0.35, 5}, {3, 300, 50, 3.0, 3}, {4, 500, 2, 0.2, 8},
               {5, 200, 1000, 40, 2}, {6, 700, 4, 0.5, 1}};
  for (const Case& c : cases) {
    std::mt19937 rng(c.seed);
    std::normal_distribution<double> g(0, 1);
    std::uniform_real_distribution<double> u(0, c.spread);
    std::vector<double> x, y;
    for (std::size_t i = 0; i < c.n; ++i) {
      // Centres snap to quarters of the spread along the line y = x / 2. With spread 10, a draw of
      // 6.1 gives floor(6.1 / 2.5) = 2 and so the centre (5, 2.5). The noise scales with eps,
      // which leaves many points near the core and border limits.
      const double cx = std::floor(u(rng) / (c.spread / 4)) * (c.spread / 4);
      x.push_back(cx + g(rng) * c.eps);
      y.push_back(cx * 0.5 + g(rng) * c.eps);
    }
    const DbscanResult r = dbscan_grid_2d(x, y, c.eps, c.min_samples);
    const std::vector<std::int32_t> ref = reference(x, y, c.eps, c.min_samples);
    EXPECT_EQ(r.labels, ref) << "seed " << c.seed;
  }
}

TEST(Dbscan, NoLinkWithoutMeasuring) {
  // Edge-adjacent cells whose points are 1.105 apart: not neighbours at eps 1.
  const DbscanResult r = dbscan_grid_2d(std::vector<double>{0, 0.99}, std::vector<double>{0, 0.49}, 1, 2);
  // Each point finds only itself, one short of the two samples needed, so both are noise.
  EXPECT_EQ(r.labels, (std::vector<std::int32_t>{-1, -1}));
  EXPECT_EQ(r.n_clusters, 0u);
  // Far outliers widen the grid but keep it exact.
  const DbscanResult w = dbscan_grid_2d(std::vector<double>{0, 0.99, 5000, 1e7}, std::vector<double>{0, 0.49, 0, 0}, 1, 2);
  EXPECT_EQ(w.labels, (std::vector<std::int32_t>{-1, -1, -1, -1}));
}

TEST(Dbscan, OneFarPointLeavesTheRestAsTheyWere) {
  // The grid holds occupied cells only, and an axis with one point far below
  // the rest is taken from its median: the rest keep their clusters.
  std::mt19937 rng(9);
  std::uniform_real_distribution<double> u(0, 30);
  std::vector<double> x, y;
  for (int i = 0; i < 3000; ++i) {
    x.push_back(u(rng));
    y.push_back(u(rng));
  }
  const std::vector<std::int32_t> ref = reference(x, y, 0.5, 4);
  // The largest magnitude, 3e38, still fits single precision, whose limit is about 3.4e38. Beyond
  // that limit the result is empty, as EdgeCases checks with 1e39.
  const double far[][2] = {{1e9, 1e9}, {-1e9, 3}, {3, -1e12}, {1e30, -1e30}, {-3e38, 3e38}};
  for (const auto& f : far) {
    std::vector<double> fx = x, fy = y;
    fx.push_back(f[0]);
    fy.push_back(f[1]);
    const DbscanResult r = dbscan_grid_2d(fx, fy, 0.5, 4);
    ASSERT_EQ(r.labels.size(), fx.size()) << f[0] << ", " << f[1];
    EXPECT_EQ(r.labels.back(), -1);
    // The far point was appended last, so dropping the last label lines the others up with the
    // reference.
    EXPECT_TRUE(same_partition(std::vector<std::int32_t>(r.labels.begin(), r.labels.end() - 1), ref))
        << f[0] << ", " << f[1];
  }
}

TEST(Dbscan, EdgeCases) {
  const std::vector<double> one{0.0};
  EXPECT_TRUE(dbscan_grid_2d({}, {}, 1, 1).labels.empty());
  // An unusable eps gives no labels at all, which a caller can tell apart from a result where
  // every point is noise.
  for (double eps : std::vector<double>{0.0, -1.0, std::nan(""), INFINITY}) EXPECT_TRUE(dbscan_grid_2d(one, one, eps, 1).labels.empty());
  EXPECT_TRUE(dbscan_grid_2d(std::vector<double>{0, 1e39}, std::vector<double>{0, 0}, 1, 1).labels.empty());
  EXPECT_EQ(dbscan_grid_2d(one, one, 1, 1).labels, (std::vector<std::int32_t>{0}));
  // A point is its own neighbour: one sample makes a lone point a cluster, two make it noise.
  EXPECT_EQ(dbscan_grid_2d(one, one, 1, 2).labels, (std::vector<std::int32_t>{-1}));
  // The limit is inclusive, so a distance of exactly eps links the two points.
  EXPECT_EQ(dbscan_grid_2d(std::vector<double>{0, 0.5}, std::vector<double>{0, 0}, 0.5, 2).labels,
            (std::vector<std::int32_t>{0, 0}));
  // An eps below the single-precision range is measured in double: 1e-30
  // lies beyond 1e-50.
  EXPECT_EQ(dbscan_grid_2d(std::vector<double>{0, 0, 1e-30, 3e-23, 5}, std::vector<double>(5, 0), 1e-50, 2).labels,
            (std::vector<std::int32_t>{0, 0, -1, -1, -1}));
  // Numbers follow the lowest index, border points included: point 0 is a
  // border point of the cluster whose core points start at index 3.
  const std::vector<double> x{10.45, 0, 0.1, 10, 10.1, 10.2, 0.2};
  // Point 0 at 10.45 reaches only 10.2, at 0.25, since 10.1 is 0.35 away. With itself that makes
  // two samples, too few for a core point. The point at 10.2 has four and takes it in, and index 0
  // then gives that cluster the number 0.
  const DbscanResult r = dbscan_grid_2d(x, std::vector<double>(7, 0), 0.3, 3);
  EXPECT_EQ(r.labels, (std::vector<std::int32_t>{0, 1, 1, 0, 0, 0, 1}));
  EXPECT_EQ(r.n_clusters, 2u);
}

TEST(Dbscan, BorderJoinsNearestCore) {
  // Point 2 is a border point 0.4 from cluster A's core and 0.3 from B's.
  const std::vector<double> x{0, 0.1, 0.5, 0.8, 0.9, 0.85};
  const DbscanResult r = dbscan_grid_2d(x, std::vector<double>(6, 0), 0.35, 3);
  EXPECT_EQ(r.labels[2], r.labels[3]);
}

TEST(Dbscan, SweepInAnyDimension) {
  const std::vector<std::vector<double>> rows{{0, 0, 0}, {0.3, 0, 0}, {0.3, 0.4, 0}, {5, 5, 5}};
  // The first three rows are 0.3, 0.4 and 0.5 apart, all within 0.6, so each has three samples and
  // is a core point.
  const DbscanResult r = dbscan_fit(rows, 0.6, 3);
  EXPECT_EQ(r.labels, (std::vector<std::int32_t>{0, 0, 0, -1}));
  EXPECT_EQ(r.n_clusters, 1u);
  EXPECT_TRUE(dbscan_fit({}, 1, 1).labels.empty());
  EXPECT_EQ(dbscan_fit({{}, {}}, 1, 1).labels, (std::vector<std::int32_t>{-1, -1}));
  // For a negative eps, rows of two columns give no labels, as the grid does, while the rows of
  // three columns below come back as noise.
  EXPECT_TRUE(dbscan_fit({{0, 0}, {1, 1}}, -1, 1).labels.empty());
  EXPECT_EQ(dbscan_fit({{0, 0, 0}, {1, 1, 1}}, -1, 1).labels, (std::vector<std::int32_t>{-1, -1}));
  EXPECT_EQ(dbscan_fit({{0, 0, 0}, {0.5, 0, 0}}, 0.5, 2).labels, (std::vector<std::int32_t>{0, 0}));
  // NaN first values sort last and stay noise; the rest cluster as usual.
  const double nan = std::nan("");
  EXPECT_EQ(dbscan_fit({{nan, 0, 0}, {0, 0, 0}, {0.1, 0, 0}}, 0.5, 2).labels, (std::vector<std::int32_t>{-1, 0, 0}));
}

TEST(Dbscan, SweepMatchesGridOnPlanarRows) {
  std::mt19937 rng(9);
  std::uniform_real_distribution<double> u(0, 6);
  std::vector<double> x, y;
  std::vector<std::vector<double>> rows3;
  for (int i = 0; i < 500; ++i) {
    // Steps of 1/64 are exact in float and double alike. In squared steps the limit is 0.09 * 4096
    // = 368.64, which no whole number comes close to, so the precision cannot decide whether a
    // pair is linked.
    x.push_back(std::round(u(rng) * 64) / 64);
    y.push_back(std::round(u(rng) * 64) / 64);
    // The constant third column changes no distance but makes the rows three wide, so that the
    // sweep is what gets compared with the grid.
    rows3.push_back({x.back(), y.back(), 0});
  }
  EXPECT_TRUE(same_partition(dbscan_fit(rows3, 0.3, 4).labels, dbscan_grid_2d(x, y, 0.3, 4).labels));
}

namespace {

// The sweep as it was before its rows were packed and its sums cut short:
// every candidate of the first-value window summed over all columns, border
// points looked up one after another.
std::vector<std::int32_t> old_sweep(const std::vector<std::vector<double>>& rows, double eps, std::uint32_t min_samples) {
  const std::size_t n = rows.size();
  const auto first = [&](std::size_t i) { return rows[i].empty() ? std::nan("") : rows[i][0]; };
  std::vector<std::uint32_t> order(n);
  for (std::size_t i = 0; i < n; ++i) order[i] = static_cast<std::uint32_t>(i);
  // NaN first values compare as greater than every number and equal to each other. That keeps the
  // ordering valid for the sort and gathers them at the end.
  std::stable_sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
    const double fa = first(a), fb = first(b);
    if (std::isnan(fa)) return false;
    if (std::isnan(fb)) return true;
    return fa < fb;
  });
  std::vector<double> fv(n);
  std::size_t m = 0;
  for (std::size_t k = 0; k < n; ++k) {
    fv[k] = first(order[k]);
    // With the NaN values at the tail, m ends as the count of usable first values, and the binary
    // searches below must stay inside that sorted part.
    if (!std::isnan(fv[k])) m = k + 1;
  }
  const double eps2 = eps * eps;
  const auto dist2 = [&](std::uint32_t a, std::uint32_t b) {
    // Rows of different length are compared over their common columns only: {1, 2} and {1, 5, 9}
    // have the squared distance 9.
    const std::size_t d = std::min(rows[a].size(), rows[b].size());
    double s = 0;
    for (std::size_t k = 0; k < d; ++k) {
      const double t = rows[a][k] - rows[b][k];
      s += t * t;
    }
    return s;
  };
  const auto window = [&](std::size_t k, std::size_t& lo, std::size_t& hi) {
    // The window [lo, hi) holds the sorted positions whose first value lies within eps. No row
    // outside it can be a neighbour, as the first column alone already puts it too far away. It
    // stays empty for a NaN first value and for a negative or NaN eps.
    lo = hi = 0;
    if (k >= m) return;
    const double a = fv[k] - eps, b = fv[k] + eps;
    if (!(a <= b)) return;
    lo = static_cast<std::size_t>(std::lower_bound(fv.begin(), fv.begin() + m, a) - fv.begin());
    hi = static_cast<std::size_t>(std::upper_bound(fv.begin(), fv.begin() + m, b) - fv.begin());
  };
  std::vector<std::uint8_t> core(n, 0);
  for (std::size_t k = 0; k < n; ++k) {
    std::size_t lo, hi;
    window(k, lo, hi);
    std::uint32_t cnt = 0;
    // Zero samples make every row a core row, even one with an empty window. The loop below could
    // not show this, as it tests the count only after finding a neighbour.
    if (min_samples == 0) {
      core[k] = 1;
      continue;
    }
    // The window includes k itself, so a row normally counts as its own neighbour. A NaN in a
    // later column makes the sum NaN, the comparison false, and the row a stranger even to itself.
    for (std::size_t j = lo; j < hi; ++j)
      if (dist2(order[k], order[j]) <= eps2 && ++cnt >= min_samples) {
        core[k] = 1;
        break;
      }
  }
  AtomicUnionFind uf(n);
  for (std::size_t k = 0; k < n; ++k) {
    if (!core[k]) continue;
    std::size_t lo, hi;
    window(k, lo, hi);
    // Distances are symmetric, so starting after k visits each pair once.
    for (std::size_t j = std::max<std::size_t>(lo, k + 1); j < hi; ++j)
      if (core[j] && dist2(order[k], order[j]) <= eps2) uf.unite(std::uint32_t(k), std::uint32_t(j));
  }
  std::vector<std::int32_t> by_pos(n, -1);
  for (std::size_t k = 0; k < n; ++k) {
    if (core[k]) {
      // The root is a sorted position, good only for telling clusters apart until the renumbering
      // at the end.
      by_pos[k] = static_cast<std::int32_t>(uf.find_root(std::uint32_t(k)));
      continue;
    }
    std::size_t lo, hi;
    window(k, lo, hi);
    double best = std::numeric_limits<double>::infinity();
    for (std::size_t j = lo; j < hi; ++j) {
      if (j == k || !core[j]) continue;
      const double d = dist2(order[k], order[j]);
      // On equal distances the earlier sorted position wins, which need not be the lower row
      // index.
      if (d <= eps2 && d < best) {
        best = d;
        by_pos[k] = static_cast<std::int32_t>(uf.find_root(std::uint32_t(j)));
      }
    }
  }
  std::vector<std::int32_t> labels(n, -1);
  // Results are held by sorted position; order[k] takes them back to the input rows.
  for (std::size_t k = 0; k < n; ++k) labels[order[k]] = by_pos[k];
  renumber_clusters(labels);
  return labels;
}

}  // namespace

TEST(Dbscan, SweepGivesTheLabelsOfTheFullSums) {
  struct Case {
    const char* name;
    std::size_t n, dims;
    double eps;
    std::uint32_t min_samples;
    int grid;  // coordinates on a grid of this many steps (ties, equal distances); 0: free
    bool ragged, gaps;
  };
  const Case cases[] = {
      {"3 columns", 600, 3, 0.5, 4, 0, false, false},      {"5 columns on a grid", 700, 5, 0.75, 3, 4, false, false},
      {"20 columns", 900, 20, 3.0, 5, 0, false, false},    {"20 columns on a grid", 800, 20, 2.0, 4, 3, false, false},
      {"7 columns, every row core", 300, 7, 50.0, 0, 0, false, false},
      {"ragged rows", 500, 6, 1.0, 3, 5, true, false},     {"missing values", 500, 9, 1.5, 3, 0, false, true},
      {"one column short of four", 400, 3, 0.4, 2, 8, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The seed comes from the shape of the case, for instance 600 * 7 + 3 = 4203 for the first
    // one.
    std::mt19937 rng(static_cast<unsigned>(c.n * 7 + c.dims));
    std::normal_distribution<double> noise(0, 1);
    std::uniform_int_distribution<int> blob(0, 5);
    std::vector<std::vector<double>> centres(6, std::vector<double>(c.dims));
    for (auto& ce : centres)
      for (double& v : ce) v = std::uniform_real_distribution<double>(0, 6)(rng);
    std::vector<std::vector<double>> rows(c.n);
    for (auto& row : rows) {
      const auto& ce = centres[blob(rng)];
      for (std::size_t k = 0; k < c.dims; ++k) {
        double v = ce[k] + noise(rng) * 0.5;
        // With 4 steps, 1.30 becomes round(5.2) / 4 = 1.25. Such coarse values produce many equal
        // distances, where the choice of the nearest core row depends on the order of the search.
        if (c.grid) v = std::round(v * c.grid) / c.grid;
        row.push_back(v);
      }
      // About a quarter of the rows are cut to between 0 and dims - 1 columns, so empty rows occur
      // too.
      if (c.ragged && rng() % 4 == 0) row.resize(rng() % c.dims);
      if (c.gaps && rng() % 10 == 0) row[rng() % c.dims] = std::nan("");
    }
    EXPECT_EQ(dbscan_fit(rows, c.eps, c.min_samples).labels, old_sweep(rows, c.eps, c.min_samples));
  }
}

TEST(KMeans, SeedingIsDeterministicAndCopiesRows) {
  std::vector<double> data;
  for (int i = 0; i < 100; ++i) {
    data.push_back(i % 10);
    // Integer division builds a 10 by 10 lattice of distinct rows: row 42 is (2, 4).
    data.push_back(i / 10);
  }
  const auto a = kmeans_plus_plus_init(data.data(), 100, 2, 5, 42);
  EXPECT_EQ(a, kmeans_plus_plus_init(data.data(), 100, 2, 5, 42));
  EXPECT_EQ(a.size(), 10u);
  for (std::size_t c = 0; c < 5; ++c) {
    bool found = false;
    // Exact equality is right here, because a seed must be a copy of a row and not a computed
    // point.
    for (int r = 0; r < 100; ++r) found |= data[2 * r] == a[2 * c] && data[2 * r + 1] == a[2 * c + 1];
    EXPECT_TRUE(found);
  }
  // Coincident rows leave no distance to weight the choice by, yet all four seeds of two values
  // are expected.
  std::vector<double> same(20, 1.0);
  const auto s = kmeans_plus_plus_init(same.data(), 10, 2, 4, 7);
  EXPECT_EQ(s.size(), 8u);
  // Ten seeds from three rows are cut to three, giving six values.
  EXPECT_EQ(kmeans_plus_plus_init(data.data(), 3, 2, 10, 1).size(), 6u);
}

TEST(KMeans, FitFindsSeparatedClusters) {
  std::mt19937 rng(3);
  std::normal_distribution<double> g(0, 0.1);
  std::vector<double> data;
  for (int i = 0; i < 300; ++i) {
    const int c = i % 3;
    data.push_back(c * 10 + g(rng));
    data.push_back(c * -5 + g(rng));
  }
  for (std::uint64_t n_init : {1, 4}) {
    const KMeansResult r = kmeans_fit(data.data(), 300, 2, 3, 300, 1e-4, n_init);
    ASSERT_EQ(r.labels.size(), 300u);
    // Row i was drawn from group i % 3, so it must share the label of the first row of that group.
    for (int i = 3; i < 300; ++i) EXPECT_EQ(r.labels[i], r.labels[i % 3]);
    // The expected inertia is about 300 * 2 * 0.01 = 6. If two neighbouring groups shared one
    // centre, it would be near 200 * 31.25 = 6250, so the bound of 30 also catches merged groups.
    EXPECT_LT(r.inertia, 300 * 0.1);
  }
  EXPECT_TRUE(kmeans_fit(data.data(), 300, 2, 0, 300, 1e-4, 1).labels.empty());
  EXPECT_EQ(kmeans_fit(data.data(), 4, 2, 10, 300, 1e-4, 1).centroids.size(), 8u);
}

TEST(KMeans, MaxIterZeroAndOneCluster) {
  std::vector<double> data{0, 0, 1, 0, 10, 0, 11, 0};
  const KMeansResult z = kmeans_run(data.data(), 4, 2, 2, 0, 5, true, 0);
  const auto seeds = kmeans_plus_plus_init(data.data(), 4, 2, 2, 5);
  // With no iterations allowed, the centroids must still be the seeds drawn from the same random
  // seed, 5.
  EXPECT_EQ(z.centroids, seeds);
  const KMeansResult one = kmeans_run(data.data(), 4, 2, 1, 100, 5, true, 0);
  EXPECT_EQ(one.labels, (std::vector<std::uint32_t>{0, 0, 0, 0}));
  // The mean of 0, 1, 10 and 11.
  EXPECT_DOUBLE_EQ(one.centroids[0], 5.5);
}

TEST(KMeans, DotProductStrategyAgreesWithBounds) {
  std::mt19937 rng(5);
  std::uniform_real_distribution<double> u(0, 1);
  const std::uint64_t n = 12000, k = 10000;
  std::vector<double> data(n * 2);
  for (double& v : data) v = u(rng);
  const auto seeds = kmeans_plus_plus_init(data.data(), n, 2, k, 1);
  const KMeansResult dots = kmeans_lloyd(data.data(), n, 2, k, seeds, 0, 0, true);
  // With no iteration both assign every row to its nearest seed.
  double inertia = 0;
  for (std::uint64_t i = 0; i < n; ++i) {
    double best = INFINITY;
    for (std::uint64_t c = 0; c < k; ++c) {
      const double dx = data[2 * i] - seeds[2 * c], dy = data[2 * i + 1] - seeds[2 * c + 1];
      best = std::min(best, dx * dx + dy * dy);
    }
    inertia += best;
  }
  // Most rows can be seeds themselves, so the inertia may be tiny; the floor of 1.0 keeps the
  // tolerance from shrinking below what rounding needs.
  EXPECT_NEAR(dots.inertia, inertia, 1e-9 * std::max(inertia, 1.0));
}

TEST(KMeans, SampledFitKeepsEveryClusterWhenKExceedsTheSample) {
  // 50,000 rows with two restarts fit on a sample of 5,000 rows; 6,000
  // clusters need a sample at least that large.
  const std::uint64_t n = 50000, k = 6000;
  std::vector<double> data(n);
  // 7919 shares no factor with 50,000, so the products run through every value from 0 to 49,999
  // once and no two rows coincide.
  for (std::uint64_t i = 0; i < n; ++i) data[i] = static_cast<double>((i * 7919) % n);
  const KMeansResult r = kmeans_fit(data.data(), n, 1, k, 1, 1e-4, 2);
  // Rows have one column, so the number of values equals the number of clusters.
  EXPECT_EQ(r.centroids.size(), k);
  for (std::uint32_t l : r.labels) EXPECT_LT(l, k);
}
