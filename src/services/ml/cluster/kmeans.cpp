/*
 * Groups n rows of d doubles, stored row after row, into at most k clusters. A fit derives its
 * seed from the data, scales the tolerance by the variance, then makes a single run, restarts over
 * all rows, or restarts over a sample whose winning centroids start a last run on the full data. A
 * run picks starting centroids among the rows and passes them to Lloyd iterations, which alternate
 * between moving centroids to their rows' means and reassigning rows. Parallel sums use fixed
 * blocks joined in order, so thread scheduling does not change the result.
 */
#include "services/ml/cluster/kmeans.hpp"

#include "services/common/moments.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

#include <Eigen/Dense>
#include <tbb/blocked_range.h>

#include "platform/sync/chunked_reduce.hpp"
#include "services/ml/linalg/linalg.hpp"

namespace korv::ml {
namespace {

// Step between successive random states and between restart seeds. It is odd, so its multiples
// stay distinct modulo 2^64.
constexpr std::uint64_t kGolden = 0x9e3779b97f4a7c15ULL;
// Part of the numerical result, not just a tuning knob: another size regroups the parallel sums
// and can change their last bits.
constexpr std::size_t kBlock = 16384;

// Squared distance. The root is left to callers that need true distances for the triangle
// inequality.
inline double q2(const double* a, const double* b, std::uint64_t d) noexcept {
  double s = 0;
  for (std::uint64_t k = 0; k < d; ++k) {
    const double t = a[k] - b[k];
    s += t * t;
  }
  return s;
}

// Sum of f(i) over rows, sequential or in blocks on the pool.
template <class F>
double row_sum(std::uint64_t n, bool parallel, F&& f) {
  if (!parallel) {
    double s = 0;
    for (std::uint64_t i = 0; i < n; ++i) s += f(i);
    return s;
  }
  // Block sums added in block order: the same bits whatever the pool does.
  return par::chunked_reduce(
      std::size_t(n), kBlock,
      [&](std::size_t lo, std::size_t hi) {
        double b = 0;
        for (std::uint64_t i = lo; i != hi; ++i) b += f(i);
        return b;
      },
      [](double a, double b) { return a + b; });
}

// Blocks run at the same time in the parallel case, so f(i) may write only to slots that belong to
// row i.
template <class F>
void row_each(std::uint64_t n, bool parallel, F&& f) {
  if (!parallel) {
    for (std::uint64_t i = 0; i < n; ++i) f(i);
    return;
  }
  par::parallel_for(
      tbb::blocked_range<std::uint64_t>(0, n, kBlock),
      [&](const tbb::blocked_range<std::uint64_t>& r) {
        for (std::uint64_t i = r.begin(); i != r.end(); ++i) f(i);
      },
      tbb::simple_partitioner());
}

// d1 and d2 are true distances, not squares, because the bounds in lloyd_bounds add and subtract
// centroid shifts. With a single centroid d2 stays infinite.
struct Nearest {
  std::uint32_t label;
  double d1, d2;
};

// Comparisons are strict, so a tie keeps the lowest index and the tied distance becomes the
// second. Squares 9, 4, 4 give label 1 with d1 = 2 and d2 = 2.
Nearest nearest_two_centroids(const double* row, const double* c, std::uint64_t k, std::uint64_t d) noexcept {
  double best = INFINITY, second = INFINITY;
  std::uint32_t label = 0;
  for (std::uint64_t j = 0; j < k; ++j) {
    const double q = q2(row, c + j * d, d);
    if (q < best) {
      second = best;
      best = q;
      label = static_cast<std::uint32_t>(j);
    } else if (q < second) {
      second = q;
    }
  }
  return {label, std::sqrt(best), std::sqrt(second)};
}

// Starts from the current centroid instead of index 0, so an equally near centroid does not take
// the row over. cur_dist must be the measured distance to cur, not a loose bound, or a nearer
// centroid would be judged against the wrong value.
Nearest nearest_two_from_current(const double* row, const double* c, std::uint64_t k, std::uint64_t d,
                                 std::uint32_t cur, double cur_dist) noexcept {
  double best = cur_dist * cur_dist, second = INFINITY;
  std::uint32_t label = cur;
  for (std::uint64_t j = 0; j < k; ++j) {
    if (j == cur) continue;
    const double q = q2(row, c + j * d, d);
    if (q < best) {
      second = best;
      best = q;
      label = static_cast<std::uint32_t>(j);
    } else if (q < second) {
      second = q;
    }
  }
  return {label, std::sqrt(best), std::sqrt(second)};
}

struct Sums {
  std::vector<double> sums;
  std::vector<std::uint64_t> counts;
};

void merge_cluster_sums(Sums& a, const Sums& b) {
  for (std::size_t i = 0; i < a.sums.size(); ++i) a.sums[i] += b.sums[i];
  for (std::size_t i = 0; i < a.counts.size(); ++i) a.counts[i] += b.counts[i];
}

// Moves centroids to the mean of their rows. Labels must be below k, as they index the sums
// directly. In parallel, blocks fill their own Sums, so no two threads add to the same totals.
std::vector<double> update_centroids(const double* data, std::uint64_t n, std::uint64_t d, std::uint64_t k,
                                     const std::vector<std::uint32_t>& labels, const std::vector<double>& old,
                                     bool parallel) {
  const auto block = [&](std::uint64_t lo, std::uint64_t hi, Sums& s) {
    for (std::uint64_t i = lo; i < hi; ++i) {
      const std::uint32_t l = labels[i];
      ++s.counts[l];
      double* dst = s.sums.data() + static_cast<std::size_t>(l) * d;
      const double* src = data + i * d;
      for (std::uint64_t c = 0; c < d; ++c) dst[c] += src[c];
    }
  };
  Sums total{std::vector<double>(k * d, 0.0), std::vector<std::uint64_t>(k, 0)};
  if (!parallel) {
    block(0, n, total);
  } else {
    total = par::chunked_reduce(
        std::size_t(n), kBlock,
        [&](std::size_t lo, std::size_t hi) {
          Sums s{std::vector<double>(k * d, 0.0), std::vector<std::uint64_t>(k, 0)};
          block(lo, hi, s);
          return s;
        },
        [](Sums a, const Sums& b) {
          merge_cluster_sums(a, b);
          return a;
        });
  }
  // Starting from the old positions lets a cluster without rows stay where it was, with no
  // division by zero.
  std::vector<double> out = old;
  for (std::uint64_t c = 0; c < k; ++c)
    if (total.counts[c] > 0)
      for (std::uint64_t j = 0; j < d; ++j)
        out[c * d + j] = total.sums[c * d + j] / static_cast<double>(total.counts[c]);
  return out;
}

// A row no farther from its centroid than half the gap to the nearest other centroid cannot be
// nearer to another one. Centroids at 0, 10 and 14 give 5, 2 and 2. With k = 1 the gap is
// infinite.
std::vector<double> half_gap_to_nearest_centroid(const std::vector<double>& c, std::uint64_t k, std::uint64_t d) {
  std::vector<double> g(k, INFINITY);
  for (std::uint64_t a = 0; a < k; ++a) {
    double best = INFINITY;
    for (std::uint64_t b = 0; b < k; ++b) {
      if (a == b) continue;
      const double dist = std::sqrt(q2(c.data() + a * d, c.data() + b * d, d));
      if (dist < best) best = dist;
    }
    g[a] = 0.5 * best;
  }
  return g;
}

// Keeps two bounds per row: u is at least the distance to its own centroid, l at most the distance
// to any other. While u does not exceed l or the half gap, the row's label cannot change and its
// scan over k centroids is skipped.
KMeansResult lloyd_bounds(const double* data, std::uint64_t n, std::uint64_t d, std::uint64_t k,
                          std::vector<double> cent, std::uint64_t max_iter, double tol, bool parallel) {
  std::vector<std::uint32_t> label(n);
  std::vector<double> u(n), l(n);
  row_each(n, parallel, [&](std::uint64_t i) {
    const Nearest r = nearest_two_centroids(data + i * d, cent.data(), k, d);
    label[i] = r.label;
    u[i] = r.d1;
    l[i] = r.d2;
  });
  std::vector<double> shift(k);
  std::uint64_t passes = 0;
  for (std::uint64_t it = 0; it < max_iter; ++it) {
    ++passes;
    const std::vector<double> old = cent;
    cent = update_centroids(data, n, d, k, label, old, parallel);
    // y, the largest shift, loosens the bounds; moved, the sum of squared shifts, is what tol is
    // compared with. Shifts of 3 and 4 give y = 4 and moved = 25.
    double y = 0, moved = 0;
    for (std::uint64_t c = 0; c < k; ++c) {
      const double s2 = q2(old.data() + c * d, cent.data() + c * d, d);
      shift[c] = std::sqrt(s2);
      if (shift[c] > y) y = shift[c];
      moved += shift[c] * shift[c];
    }
    if (y == 0) break;
    if (tol >= moved) break;
    const std::vector<double> g = half_gap_to_nearest_centroid(cent, k, d);
    row_each(n, parallel, [&](std::uint64_t i) {
      // The row's own centroid moved by its shift, so u grows by that much; any other moved by at
      // most y, so l shrinks by y. With u = 2, l = 6, shift 0.5 and y = 1 the bounds become 2.5
      // and 5, and the row is skipped.
      u[i] = u[i] + shift[label[i]];
      const double nl = l[i] - y;
      // Zero is still a valid lower bound for a distance, so clamping costs at most an extra scan.
      l[i] = (std::isnan(nl) || nl < 0) ? 0 : nl;
      const double gl = g[label[i]];
      double z;
      if (std::isnan(gl)) z = l[i];
      else if (std::isnan(l[i])) z = gl;
      else z = std::max(gl, l[i]);
      if (u[i] <= z) return;
      const double* row = data + i * d;
      // u may only have drifted upwards. One measured distance tightens it and often saves the
      // scan of all k centroids.
      u[i] = std::sqrt(q2(row, cent.data() + static_cast<std::size_t>(label[i]) * d, d));
      if (z >= u[i]) return;
      // A full scan replaces both bounds with measured distances, so earlier loosening does not
      // carry on.
      const Nearest r = nearest_two_from_current(row, cent.data(), k, d, label[i], u[i]);
      label[i] = r.label;
      u[i] = r.d1;
      l[i] = r.d2;
    });
  }
  KMeansResult res;
  // Measured afresh, because u holds only upper bounds for the rows that were skipped.
  res.inertia = row_sum(n, parallel, [&](std::uint64_t i) {
    return q2(data + i * d, cent.data() + static_cast<std::size_t>(label[i]) * d, d);
  });
  res.labels = std::move(label);
  res.centroids = std::move(cent);
  res.n_iter = passes;
  return res;
}

// Dense distances for very many clusters: |x|^2 - 2 x.c + |c|^2 from block
// matrix products.
double assign_by_dot_products(const double* data, std::uint64_t n, std::uint64_t d, const std::vector<double>& c,
                              std::uint64_t k, const std::vector<double>& xn, const std::vector<double>& cn,
                              std::vector<std::uint32_t>& labels, bool parallel) {
  using Mat = Eigen::Matrix<double, Eigen::Dynamic, Eigen::Dynamic, Eigen::RowMajor>;
  const Eigen::Map<const Mat> C(c.data(), static_cast<Eigen::Index>(k), static_cast<Eigen::Index>(d));
  // Limits the size of the product matrix, which holds rows times k doubles per thread: at k =
  // 10000 a full block takes 4096 * 10000 * 8 = 327,680,000 bytes. For n = 10000 the blocks have
  // 4096, 4096 and 1808 rows.
  constexpr std::uint64_t kRows = 4096;
  const std::uint64_t blocks = (n + kRows - 1) / kRows;
  const auto block = [&](std::uint64_t bi) {
    // Kept per thread so that later blocks of the same shape reuse the storage.
    thread_local Mat scratch;
    const std::uint64_t lo = bi * kRows, hi = std::min(n, lo + kRows);
    const Eigen::Map<const Mat> X(data + lo * d, static_cast<Eigen::Index>(hi - lo), static_cast<Eigen::Index>(d));
    scratch.noalias() = X * C.transpose();
    double s = 0;
    for (std::uint64_t i = lo; i < hi; ++i) {
      double best = INFINITY;
      std::uint32_t lab = 0;
      for (std::uint64_t j = 0; j < k; ++j) {
        // For x = 3 and c = 5 this is 9 - 30 + 25 = 4, the square of their difference. xn and cn
        // must therefore hold the squared norms of exactly these rows and centroids.
        const double v = xn[i] - 2 * scratch(static_cast<Eigen::Index>(i - lo), static_cast<Eigen::Index>(j)) + cn[j];
        if (v < best) {
          best = v;
          lab = static_cast<std::uint32_t>(j);
        }
      }
      labels[i] = lab;
      // Rounding can leave a tiny negative value where row and centroid nearly coincide; it must
      // not lower the sum.
      s += std::max(best, 0.0);
    }
    return s;
  };
  if (!parallel) {
    double s = 0;
    for (std::uint64_t b = 0; b < blocks; ++b) s += block(b);
    return s;
  }
  // Each block's sum kept, then added in block order as above.
  return par::chunked_reduce(
      std::size_t(blocks), 1, [&](std::size_t b, std::size_t end) { return b < end ? block(b) : 0.0; },
      [](double a, double b) { return a + b; });
}

// Row norms are computed once since the rows do not change. Centroid norms must be renewed after
// every update that is followed by an assignment, or the distances would mix old and new
// positions.
KMeansResult lloyd_dots(const double* data, std::uint64_t n, std::uint64_t d, std::uint64_t k,
                        std::vector<double> cent, std::uint64_t max_iter, double tol, bool parallel) {
  std::vector<double> xn(n), cn(k);
  row_each(n, parallel, [&](std::uint64_t i) {
    double s = 0;
    for (std::uint64_t j = 0; j < d; ++j) s += data[i * d + j] * data[i * d + j];
    xn[i] = s;
  });
  const auto norms = [&] {
    for (std::uint64_t c = 0; c < k; ++c) {
      double s = 0;
      for (std::uint64_t j = 0; j < d; ++j) s += cent[c * d + j] * cent[c * d + j];
      cn[c] = s;
    }
  };
  norms();
  KMeansResult res;
  res.labels.resize(n);
  // Assigning before the loop gives labels and inertia even when max_iter is 0.
  res.inertia = assign_by_dot_products(data, n, d, cent, k, xn, cn, res.labels, parallel);
  for (std::uint64_t it = 0; it < max_iter; ++it) {
    ++res.n_iter;
    const std::vector<double> old = cent;
    cent = update_centroids(data, n, d, k, res.labels, old, parallel);
    double m = 0;
    for (std::uint64_t c = 0; c < k; ++c) m += q2(old.data() + c * d, cent.data() + c * d, d);
    if (tol >= m) break;
    norms();
    res.inertia = assign_by_dot_products(data, n, d, cent, k, xn, cn, res.labels, parallel);
  }
  res.centroids = std::move(cent);
  return res;
}

// Takes the representation, not the value, so 0.0 and -0.0 count as different input to the seed.
std::uint64_t bits(double v) noexcept { return std::bit_cast<std::uint64_t>(v); }

// Best of restarts seed0 + i * golden, lowest index on equal inertia; an
// inertia that is not a number never replaces a kept result.
KMeansResult best_restart(const double* data, std::uint64_t n, std::uint64_t d, std::uint64_t k,
                          std::uint64_t max_iter, std::uint64_t s0, std::uint64_t restarts, double tol) {
  // The flag is needed because an empty result has inertia 0, which would otherwise beat real
  // ones.
  struct Best {
    bool has = false;
    KMeansResult r;
  };
  const Best best = par::parallel_reduce(
      tbb::blocked_range<std::uint64_t>(0, restarts, 1), Best{},
      [&](const tbb::blocked_range<std::uint64_t>& range, Best b) {
        for (std::uint64_t i = range.begin(); i != range.end(); ++i) {
          // Restarts are themselves spread over the pool, so a single one runs without inner
          // parallelism.
          KMeansResult r = kmeans_run(data, n, d, k, max_iter, s0 + i * kGolden, true, tol);
          if (!b.has || r.inertia < b.r.inertia) {
            b.r = std::move(r);
            b.has = true;
          }
        }
        return b;
      },
      [](Best lo, Best hi) {
        // lo covers the lower restart indices; the strict comparison below keeps it on a tie.
        if (!lo.has) return hi;
        if (hi.has && hi.r.inertia < lo.r.inertia) return hi;
        return lo;
      });
  return best.r;
}

}  // namespace

namespace {

// Candidate draws per seeded centroid.
std::uint64_t seeding_draws(std::uint64_t k) noexcept {
  // k must be at least 1 for the logarithm. k = 1 gives 2 draws, k = 10 gives 4, k = 99 gives 6,
  // and from 100 on it is 2. kmeans_work uses the same count, so its estimate follows any change
  // here.
  return k > 99 ? 2 : static_cast<std::uint64_t>(std::floor(std::log(static_cast<double>(k)))) + 2;
}

}  // namespace

// Returns min(rows, k) rows copied from the data. After the first, each centroid is the best of T
// candidates drawn with probability proportional to the squared distance from the centroids
// already chosen.
std::vector<double> kmeans_plus_plus_init(const double* data, std::uint64_t rows, std::uint64_t d, std::uint64_t k,
                                          std::uint64_t seed, bool parallel) {
  const std::uint64_t kk = std::min(rows, k);
  std::vector<double> out;
  if (kk == 0) return out;
  out.reserve(kk * d);
  const std::uint64_t T = seeding_draws(kk);
  std::uint64_t state = (rows + seed) * 0xcafebabeULL + kGolden;
  const auto push_row = [&](std::uint64_t r) { out.insert(out.end(), data + r * d, data + r * d + d); };
  push_row(kmeans_mix(state) % rows);
  std::vector<double> D(rows, std::numeric_limits<double>::max());
  for (std::uint64_t i = 1; i < kk; ++i) {
    const double* prev = out.data() + (i - 1) * d;
    // One sweep both lowers D and totals it. Only the newest centroid needs measuring, as D
    // already holds the minimum over the earlier ones.
    const double S = row_sum(rows, parallel, [&](std::uint64_t j) {
      const double q = q2(data + j * d, prev, d);
      if (q < D[j]) D[j] = q;
      return D[j];
    });
    // All rows coincide with chosen centroids, so there is nothing left to weight by. Fixed row
    // picks fill the remaining places and keep the promised size: with 5 rows, c = 2 and 3 take
    // rows 2 and 4.
    if (S <= 0) {
      for (std::uint64_t c = i; c < kk; ++c) push_row((c * 7 + 3) % rows);
      break;
    }
    std::uint64_t best = rows - 1;
    double best_p = INFINITY;
    for (std::uint64_t t = 0; t < T; ++t) {
      state += kGolden;
      const double r = static_cast<double>(kmeans_mix(state));
      // Scales the draw to 0..S, then walks the rows until their weights use it up. With D = 1, 3,
      // 6 and u = 3.5 the rest is 2.5, then -0.5, so row 1 is drawn. If rounding leaves a
      // remainder at the end, the last row stands.
      double u = r * 0x1p-64 * S;
      std::uint64_t cand = rows - 1;
      for (std::uint64_t j = 0; j < rows; ++j) {
        u -= D[j];
        if (u <= 0) {
          cand = j;
          break;
        }
      }
      const double* cr = data + cand * d;
      // The total that would remain if this candidate were added; the lowest wins, the earlier
      // draw on a tie. D itself is left alone until the winner is measured in the next round.
      const double P = row_sum(rows, parallel, [&](std::uint64_t l) {
        const double q = q2(data + l * d, cr, d);
        return std::isnan(D[l]) ? q : std::min(D[l], q);
      });
      if (best_p > P) {
        best = cand;
        best_p = P;
      }
    }
    push_row(best);
  }
  return out;
}

// centroids must hold k rows of d values. k = 9998 still takes the bounds path, 9999 the dot
// products, which also need a shifted copy of all the data.
KMeansResult kmeans_lloyd(const double* data, std::uint64_t n, std::uint64_t d, std::uint64_t k,
                          std::vector<double> centroids, std::uint64_t max_iter, double tol, bool parallel) {
  max_iter = std::min(max_iter, KMEANS_MAX_ITER_CAP);
  if (k <= 9998) return lloyd_bounds(data, n, d, k, std::move(centroids), max_iter, tol, parallel);
  // |x|² − 2x·c + |c|² cancels the digits of data far from zero: the rows
  // and centroids are shifted to the column means first (distances do not
  // change) and the centroids shifted back.
  std::vector<double> mean(d, 0.0);
  for (std::uint64_t i = 0; i < n; ++i)
    for (std::uint64_t j = 0; j < d; ++j) mean[j] += data[i * d + j];
  for (double& m : mean) m /= static_cast<double>(n);
  std::vector<double> shifted(n * d);
  row_each(n, parallel, [&](std::uint64_t i) {
    for (std::uint64_t j = 0; j < d; ++j) shifted[i * d + j] = data[i * d + j] - mean[j];
  });
  for (std::uint64_t c = 0; c < k; ++c)
    for (std::uint64_t j = 0; j < d; ++j) centroids[c * d + j] -= mean[j];
  KMeansResult r = lloyd_dots(shifted.data(), n, d, k, std::move(centroids), max_iter, tol, parallel);
  for (std::uint64_t c = 0; c < k; ++c)
    for (std::uint64_t j = 0; j < d && c * d + j < r.centroids.size(); ++j) r.centroids[c * d + j] += mean[j];
  return r;
}

KMeansResult kmeans_run(const double* data, std::uint64_t n, std::uint64_t d, std::uint64_t k,
                        std::uint64_t max_iter, std::uint64_t seed, bool single_threaded, double tol) {
  const std::uint64_t kk = std::min(n, k);
  // One decision for both seeding and iterations.
  const bool parallel = !single_threaded && n >= 40000;
  std::vector<double> c = kmeans_plus_plus_init(data, n, d, kk, seed, parallel);
  return kmeans_lloyd(data, n, d, kk, std::move(c), max_iter, tol, parallel);
}

namespace {

// The rows each restart fits: all of them, or from 50,000 rows on with
// restarts a sample (never fewer rows than clusters, so the fit keeps its k).
std::uint64_t restart_rows(std::uint64_t n, std::uint64_t kk, std::uint64_t n_init) noexcept {
  // For n = 100000, 10 clusters give 20000 rows, 200 clusters 5000, and 8000 clusters 8000.
  if (n_init <= 1 || n < 50000) return n;
  const std::uint64_t m = kk <= 99 ? n / 5 : std::max<std::uint64_t>(n / 20, 5000);
  return std::min(std::max(m, kk), n);
}

}  // namespace

// For n = 1000, d = 2, k = 10 and one run, a pass over the rows is 20000 steps: per_restart is
// 20000 * (4 + 2) = 120000 and per_pass 20000 + 200 = 20200.
KMeansWork kmeans_work(std::uint64_t n, std::uint64_t d, std::uint64_t k, std::uint64_t n_init) noexcept {
  KMeansWork w;
  const std::uint64_t kk = std::min(n, k);
  if (kk == 0 || d == 0) return w;
  const std::uint64_t restarts = std::max<std::uint64_t>(n_init, 1);
  const std::uint64_t one_pass = sat_mul(sat_mul(restart_rows(n, kk, n_init), kk), d);
  // Seeding measures every row against each new centroid and each of its
  // candidates; the first assignment measures it against every centroid.
  w.per_restart = sat_mul(one_pass, seeding_draws(kk) + 2);
  w.seeding = sat_mul(w.per_restart, restarts);
  // A Lloyd pass measures at most every row against every centroid, and
  // the centroids' gaps against one another.
  const std::uint64_t all = sat_mul(one_pass, restarts), gaps = sat_mul(sat_mul(kk, kk), d);
  // Compares before adding, since the sum itself could wrap round.
  w.per_pass = all > ~std::uint64_t{0} - gaps ? ~std::uint64_t{0} : all + gaps;
  return w;
}

KMeansResult kmeans_fit(const double* data, std::uint64_t n, std::uint64_t d, std::uint64_t k,
                        std::uint64_t max_iter, double tol, std::uint64_t n_init) {
  if (k == 0 || d == 0 || n == 0) return {};
  const std::uint64_t kk = std::min(n, k);
  const std::uint64_t restarts = std::max<std::uint64_t>(n_init, 1);
  // Mixes the first value and the first value of the middle row into the seed, so equal data
  // repeats its clustering. Row n / 2 exists for any n above 0.
  const std::uint64_t s0 = (bits(data[0]) + n + bits(data[d * (n / 2)])) * 0xcafebabeULL;
  // The mean feature variance, in two passes per column.
  double v = 0;
  for (std::uint64_t c = 0; c < d; ++c) v += korv::centred_sum_squares(data + c, n, d) / static_cast<double>(n);
  v /= static_cast<double>(d);
  // The tolerance is compared with squared movement, so it scales with the variance, but never
  // below the caller's own value: at tol 0.0001 a variance of 25 gives 0.0025, and one of 0.01
  // leaves 0.0001.
  const double tol2 = tol * (std::isnan(v) ? 1.0 : std::max(v, 1.0));
  if (n_init <= 1) return kmeans_run(data, n, d, kk, max_iter, s0, false, tol2);
  if (n < 50000) return best_restart(data, n, d, kk, max_iter, s0, restarts, tol2);
  const std::uint64_t m = restart_rows(n, kk, n_init);
  // One row is drawn from each stretch of z rows, so none repeats and the index stays below m * z,
  // which is at most n. For n = 100000 and m = 20000, z is 5 and t = 3 draws from rows 15 to 19.
  const std::uint64_t z = n / m;
  std::vector<double> sample(m * d);
  std::uint64_t state = s0 * 0xdead1234ULL;
  for (std::uint64_t t = 0; t < m; ++t) {
    state += kGolden;
    const std::uint64_t row = kmeans_mix(state) % z + t * z;
    std::memcpy(sample.data() + t * d, data + row * d, d * sizeof(double));
  }
  // Below 100 clusters the sample runs may stop early, because the winner is refined on the full
  // data anyway.
  const std::uint64_t sample_iter = kk < 100 ? std::min<std::uint64_t>(max_iter, 50) : max_iter;
  KMeansResult win = best_restart(sample.data(), m, d, kk, sample_iter, s0, restarts, tol2);
  // Only the centroids of the sample winner are used; labels, inertia and pass count come from
  // this run over all rows.
  return kmeans_lloyd(data, n, d, kk, std::move(win.centroids), max_iter, tol2, true);
}

}  // namespace korv::ml
