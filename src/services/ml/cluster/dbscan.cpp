#include "services/ml/cluster/dbscan.hpp"

#include <algorithm>
#include <cmath>
#include <exception>
#include <limits>
#include <mutex>
#include <thread>

#include "platform/sync/parallel.hpp"

namespace korv::ml {

AtomicUnionFind::AtomicUnionFind(std::size_t n) : parent_(n) {
  for (std::size_t i = 0; i < n; ++i) parent_[i].store(static_cast<std::uint32_t>(i), std::memory_order_relaxed);
}

std::uint32_t AtomicUnionFind::find_root(std::uint32_t i) noexcept {
  std::uint32_t x = i;
  for (;;) {
    std::uint32_t p = parent_[x].load(std::memory_order_acquire);
    if (p == x) return x;
    const std::uint32_t g = parent_[p].load(std::memory_order_acquire);
    parent_[x].compare_exchange_weak(p, g, std::memory_order_acq_rel);
    x = p;
  }
}

void AtomicUnionFind::unite(std::uint32_t a, std::uint32_t b) noexcept {
  for (;;) {
    const std::uint32_t ra = find_root(a), rb = find_root(b);
    if (ra == rb) return;
    std::uint32_t hi = std::max(ra, rb);
    const std::uint32_t lo = std::min(ra, rb);
    if (parent_[hi].compare_exchange_strong(hi, lo, std::memory_order_acq_rel)) return;
  }
}

unsigned dbscan_thread_count() noexcept {
  const unsigned p = std::thread::hardware_concurrency();
  return p == 0 ? 4u : std::min(16u, p);
}

void run_dbscan_pass(std::uint64_t count, void (*body)(void*, std::uint64_t), void* ctx) {
  // Items are taken a few at a time: one fetch-add per item costs more than
  // a point's work on dense data.
  constexpr std::uint64_t kTake = 32;
  std::atomic<std::uint64_t> next{0};
  std::exception_ptr failure;
  std::mutex failure_mutex;
  const auto worker = [&] {
    try {
      for (;;) {
        const std::uint64_t first = next.fetch_add(kTake, std::memory_order_relaxed);
        if (first >= count) return;
        const std::uint64_t last = std::min(count, first + kTake);
        for (std::uint64_t i = first; i < last; ++i) body(ctx, i);
      }
    } catch (...) {
      std::lock_guard<std::mutex> lock(failure_mutex);
      if (!failure) failure = std::current_exception();
      next.store(count, std::memory_order_relaxed);
    }
  };
  const unsigned t = dbscan_thread_count();
  std::vector<std::thread> threads;
  try {
    // This thread is the last of the t.
    threads.reserve(t - 1);
    for (unsigned i = 1; i < t; ++i) threads.emplace_back(worker);
  } catch (...) {
    // A thread the system cannot start (or no room to note one): the pass
    // runs on the threads that did start, and on this one.
  }
  worker();
  for (std::thread& th : threads) th.join();
  if (failure) std::rethrow_exception(failure);
}

std::uint64_t renumber_clusters(std::vector<std::int32_t>& labels) {
  std::vector<std::int32_t> number(labels.size(), -1);
  std::int32_t next = 0;
  for (std::int32_t& l : labels) {
    if (l < 0) continue;
    const std::size_t v = static_cast<std::size_t>(l);
    if (v >= number.size()) {
      number.resize(v + 1, -1);
    }
    if (number[v] < 0) number[v] = next++;
    l = number[v];
  }
  return static_cast<std::uint64_t>(next);
}

namespace {

// The points grouped by cell, cells in row-major order, members in input
// order; a block of rows and columns around a cell is found per row. Only
// occupied cells are held: one point far from the rest adds one cell, not
// the empty rows and columns between them.
struct Grid {
  std::uint64_t nx = 0, ny = 0;           // dense grids: the bounding box in cells
  std::vector<std::uint64_t> dense_pos;   // dense grids: key -> first cell with key >= it
  // Each occupied cell's row and column. Whole numbers held in double:
  // past 2^53 cells from the corner distinct single-precision values lie
  // 2^29 cells apart or more, so a coordinate there still names one cell.
  std::vector<double> cell_row, cell_col;
  std::vector<std::uint32_t> cell_start;  // cells + 1 entries into the sorted arrays
  std::vector<float> sx, sy;              // coordinates in cell order
  std::vector<std::uint32_t> sidx;        // input index in cell order

  // Calls f(first cell, end cell) for each of the five block rows around a
  // cell, rows ascending.
  template <class F>
  void for_block(std::size_t cell, F&& f) const {
    const double r = cell_row[cell], c = cell_col[cell];
    if (!dense_pos.empty()) {
      const std::uint64_t ri = static_cast<std::uint64_t>(r), ci = static_cast<std::uint64_t>(c);
      const std::uint64_t r0 = ri >= 2 ? ri - 2 : 0, r1 = std::min(ri + 2, ny - 1);
      const std::uint64_t c0 = ci >= 2 ? ci - 2 : 0, c1 = std::min(ci + 2, nx - 1);
      for (std::uint64_t rr = r0; rr <= r1; ++rr)
        f(static_cast<std::uint32_t>(dense_pos[rr * nx + c0]), static_cast<std::uint32_t>(dense_pos[rr * nx + c1 + 1]));
      return;
    }
    const auto below = [&](std::size_t k, double row, double col) {
      return cell_row[k] < row || (cell_row[k] == row && cell_col[k] < col);
    };
    const std::size_t cells = cell_row.size();
    double last = -std::numeric_limits<double>::infinity();
    for (int dr = -2; dr <= 2; ++dr) {
      // Far from the origin r - 2 and r + 2 round to r: each row is met once.
      const double rr = r + dr;
      if (rr == last) continue;
      last = rr;
      std::size_t lo = 0, hi = cells;
      while (lo < hi) {
        const std::size_t m = lo + (hi - lo) / 2;
        if (below(m, rr, c - 2)) lo = m + 1;
        else hi = m;
      }
      std::size_t end = lo;
      hi = cells;
      while (end < hi) {
        const std::size_t m = end + (hi - end) / 2;
        if (below(m, rr, c + 2) || (cell_row[m] == rr && cell_col[m] == c + 2)) end = m + 1;
        else hi = m;
      }
      f(static_cast<std::uint32_t>(lo), static_cast<std::uint32_t>(end));
    }
  }
};

}  // namespace

DbscanResult dbscan_grid_2d(std::span<const double> x, std::span<const double> y, double eps,
                            std::uint64_t min_samples_in) {
  const std::size_t n = std::min(x.size(), y.size());
  if (n == 0 || !(eps > 0) || !std::isfinite(eps)) return {};
  if (n >= (std::size_t{1} << 31)) return {};
  // Single precision keeps 24 bits: coordinates far from zero (1e9, with a
  // spacing of 64 there) would all fall on a few values. Where the spacing
  // at their magnitude passes a thousandth of eps they are taken relative to
  // their smallest value, in double, before the conversion; distances do not
  // change and coordinates near zero convert as they are.
  for (std::size_t i = 0; i < n; ++i)
    if (!std::isfinite(x[i]) || !std::isfinite(y[i])) return {};
  double ox = 0, oy = 0, big = 0;
  double lox = x[0], loy = y[0];
  for (std::size_t i = 0; i < n; ++i) {
    big = std::max({big, std::fabs(x[i]), std::fabs(y[i])});
    lox = std::min(lox, x[i]);
    loy = std::min(loy, y[i]);
  }
  if (big * 0x1p-24 > eps * 1e-3 && std::isfinite(lox) && std::isfinite(loy)) {
    ox = lox;
    oy = loy;
  }
  // One point far below the rest would leave the rest with nothing but
  // spacing beside it: where the middle point's spacing would pass eps/4,
  // that axis is taken relative to its median instead, and its cells are
  // counted from 0, not from its far smallest value.
  bool mid_x = false, mid_y = false;
  const auto median_origin = [&](std::span<const double> v, double lo, double& o) {
    std::vector<double> c(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(n));
    std::nth_element(c.begin(), c.begin() + static_cast<std::ptrdiff_t>(n / 2), c.end());
    const double mid = c[n / 2];
    if (!std::isfinite(mid) || !((mid - lo) * 0x1p-24 > eps * 0.25)) return false;
    o = mid;
    return true;
  };
  if (ox != 0 || oy != 0) {
    mid_x = median_origin(x, lox, ox);
    mid_y = median_origin(y, loy, oy);
  }
  std::vector<float> xs(n), ys(n);
  for (std::size_t i = 0; i < n; ++i) {
    xs[i] = static_cast<float>(x[i] - ox);
    ys[i] = static_cast<float>(y[i] - oy);
    if (!std::isfinite(xs[i]) || !std::isfinite(ys[i])) return {};
  }
  const std::uint32_t min_samples = static_cast<std::uint32_t>(min_samples_in);
  const float eps_f = static_cast<float>(eps);
  const float eps2 = eps_f * eps_f;
  float xmin = xs[0], xmax = xs[0], ymin = ys[0], ymax = ys[0];
  for (std::size_t i = 1; i < n; ++i) {
    xmin = std::min(xmin, xs[i]);
    xmax = std::max(xmax, xs[i]);
    ymin = std::min(ymin, ys[i]);
    ymax = std::max(ymax, ys[i]);
  }
  // Cells a hair wider than eps/2: two points of one cell are always within
  // eps, and every neighbour lies within two cells even after rounding.
  // An eps below the single-precision range gives the cells no side: they
  // take 2^-75 instead, below which a square rounds to 0, so that what the
  // zero eps2 measures as near lies within two cells and one cell's points
  // are all near.
  const float side = eps_f > 0 ? eps_f : 0x1p-75f;
  const double inv = (2.0 / static_cast<double>(side)) * (1 - 1e-6);
  const double wx = (static_cast<double>(xmax) - xmin) * inv, wy = (static_cast<double>(ymax) - ymin) * inv;

  Grid g;
  std::vector<double> prow(n), pcol(n);
  const double ybase = mid_y ? 0.0 : ymin, xbase = mid_x ? 0.0 : xmin;
  for (std::size_t i = 0; i < n; ++i) {
    prow[i] = std::floor((static_cast<double>(ys[i]) - ybase) * inv);
    pcol[i] = std::floor((static_cast<double>(xs[i]) - xbase) * inv);
  }
  std::vector<std::uint32_t> order(n);
  const double nxd = std::floor(wx) + 1, nyd = std::floor(wy) + 1;
  if (!mid_x && !mid_y && nxd * nyd <= 4 * static_cast<double>(n) + 65536) {
    // Counting sort: stable, so members stay in input order.
    g.nx = static_cast<std::uint64_t>(nxd);
    g.ny = static_cast<std::uint64_t>(nyd);
    const std::uint64_t total_cells = g.nx * g.ny;
    std::vector<std::uint64_t> key(n);
    for (std::size_t i = 0; i < n; ++i)
      key[i] = static_cast<std::uint64_t>(prow[i]) * g.nx + static_cast<std::uint64_t>(pcol[i]);
    std::vector<std::uint32_t> count(total_cells + 1, 0);
    for (std::size_t i = 0; i < n; ++i) ++count[key[i] + 1];
    for (std::uint64_t k = 0; k < total_cells; ++k) count[k + 1] += count[k];
    std::vector<std::uint32_t> cursor(count.begin(), count.end() - 1);
    for (std::size_t i = 0; i < n; ++i) order[cursor[key[i]]++] = static_cast<std::uint32_t>(i);
    g.dense_pos.resize(total_cells + 1);
    std::uint64_t cells = 0;
    for (std::uint64_t k = 0; k < total_cells; ++k) {
      g.dense_pos[k] = cells;
      if (count[k + 1] > count[k]) {
        g.cell_row.push_back(static_cast<double>(k / g.nx));
        g.cell_col.push_back(static_cast<double>(k % g.nx));
        g.cell_start.push_back(count[k]);
        ++cells;
      }
    }
    g.dense_pos[total_cells] = cells;
  } else {
    for (std::size_t i = 0; i < n; ++i) order[i] = static_cast<std::uint32_t>(i);
    par::parallel_sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
      if (prow[a] != prow[b]) return prow[a] < prow[b];
      return pcol[a] != pcol[b] ? pcol[a] < pcol[b] : a < b;
    });
    for (std::size_t p = 0; p < n; ++p)
      if (p == 0 || prow[order[p]] != prow[order[p - 1]] || pcol[order[p]] != pcol[order[p - 1]]) {
        g.cell_row.push_back(prow[order[p]]);
        g.cell_col.push_back(pcol[order[p]]);
        g.cell_start.push_back(static_cast<std::uint32_t>(p));
      }
  }
  g.cell_start.push_back(static_cast<std::uint32_t>(n));
  const std::size_t ncell = g.cell_row.size();
  g.sx.resize(n);
  g.sy.resize(n);
  g.sidx = std::move(order);
  for (std::size_t p = 0; p < n; ++p) {
    g.sx[p] = xs[g.sidx[p]];
    g.sy[p] = ys[g.sidx[p]];
  }

  // Pass 1: core points. A cell with min_samples members is core whole: its
  // members are within eps of one another. Others count measured neighbours.
  std::vector<std::uint8_t> core(n, 0);
  auto core_pass = [&](std::uint64_t c) {
    const std::uint32_t a = g.cell_start[c], b = g.cell_start[c + 1];
    if (b - a >= min_samples) {
      std::fill(core.begin() + a, core.begin() + b, 1);
      return;
    }
    for (std::uint32_t p = a; p < b; ++p) {
      const float px = g.sx[p], py = g.sy[p];
      std::uint32_t cnt = 0;
      bool done = false;
      g.for_block(c, [&](std::uint32_t c0, std::uint32_t c1) {
        if (done) return;
        const std::uint32_t q0 = g.cell_start[c0], q1 = g.cell_start[c1];
        for (std::uint32_t q = q0; q < q1; ++q) {
          const float dx = px - g.sx[q], dy = py - g.sy[q];
          if (dx * dx + dy * dy <= eps2 && ++cnt >= min_samples) {
            done = true;
            return;
          }
        }
      });
      core[p] = done || cnt >= min_samples;
    }
  };
  run_dbscan_pass(ncell, core_pass);

  // Core members of each cell, packed, for the pair tests of pass 2.
  std::vector<std::uint32_t> core_start(ncell + 1, 0);
  std::vector<std::uint32_t> core_pos;
  core_pos.reserve(n);
  for (std::size_t c = 0; c < ncell; ++c) {
    core_start[c] = static_cast<std::uint32_t>(core_pos.size());
    for (std::uint32_t p = g.cell_start[c]; p < g.cell_start[c + 1]; ++p)
      if (core[p]) core_pos.push_back(p);
  }
  core_start[ncell] = static_cast<std::uint32_t>(core_pos.size());

  // The union-find runs over sorted positions; numbering later follows input
  // order, so the positions never show.
  AtomicUnionFind uf(n);
  for (std::size_t c = 0; c < ncell; ++c)
    for (std::uint32_t k = core_start[c] + 1; k < core_start[c + 1]; ++k) uf.unite(core_pos[core_start[c]], core_pos[k]);

  // Pass 2: each pair of cells with core points, handled by the lower cell,
  // is linked by its first pair of core points within eps.
  auto link_pass = [&](std::uint64_t c) {
    if (core_start[c] == core_start[c + 1]) return;
    const std::uint32_t a0 = core_pos[core_start[c]];
    g.for_block(c, [&](std::uint32_t c0, std::uint32_t c1) {
      for (std::uint32_t d = std::max<std::uint32_t>(c0, static_cast<std::uint32_t>(c) + 1); d < c1; ++d) {
        if (core_start[d] == core_start[d + 1]) continue;
        if (uf.find_root(a0) == uf.find_root(core_pos[core_start[d]])) continue;
        bool linked = false;
        for (std::uint32_t i = core_start[c]; i < core_start[c + 1] && !linked; ++i) {
          const std::uint32_t p = core_pos[i];
          for (std::uint32_t j = core_start[d]; j < core_start[d + 1]; ++j) {
            const std::uint32_t q = core_pos[j];
            const float dx = g.sx[p] - g.sx[q], dy = g.sy[p] - g.sy[q];
            if (dx * dx + dy * dy <= eps2) {
              uf.unite(p, q);
              linked = true;
              break;
            }
          }
        }
      }
    });
  };
  run_dbscan_pass(ncell, link_pass);

  // Labels: roots for core points, the nearest core point within eps for
  // the others (the first met on equal distances).
  std::vector<std::int32_t> by_pos(n, -1);
  auto label_pass = [&](std::uint64_t c) {
    for (std::uint32_t p = g.cell_start[c]; p < g.cell_start[c + 1]; ++p) {
      if (core[p]) {
        by_pos[p] = static_cast<std::int32_t>(uf.find_root(p));
        continue;
      }
      float best = std::numeric_limits<float>::infinity();
      std::uint32_t pick = 0;
      bool found = false;
      g.for_block(c, [&](std::uint32_t c0, std::uint32_t c1) {
        for (std::uint32_t j = core_start[c0]; j < core_start[c1]; ++j) {
          const std::uint32_t q = core_pos[j];
          const float dx = g.sx[p] - g.sx[q], dy = g.sy[p] - g.sy[q], dd = dx * dx + dy * dy;
          if (dd < best && dd <= eps2) {
            best = dd;
            pick = q;
            found = true;
          }
        }
      });
      if (found) by_pos[p] = static_cast<std::int32_t>(uf.find_root(pick));
    }
  };
  run_dbscan_pass(ncell, label_pass);
  DbscanResult r;
  r.labels.assign(n, -1);
  for (std::size_t p = 0; p < n; ++p) r.labels[g.sidx[p]] = by_pos[p];
  r.n_clusters = renumber_clusters(r.labels);
  return r;
}

namespace {

// Exact sweep over the rows sorted by their first value (NaN last).
// The three passes of the sweep over rows sorted by their first value;
// dist2(k, j) is the squared distance of the rows at sorted places k and j,
// or any value above eps2 once the sum is known to pass it.
template <class Dist2>
DbscanResult sweep_passes(std::size_t n, const std::vector<std::uint32_t>& order, const std::vector<double>& fv,
                          std::size_t m, double eps, std::uint32_t min_samples, const Dist2& dist2) {
  const double eps2 = eps * eps;
  const auto window = [&](std::size_t k, std::size_t& lo, std::size_t& hi) {
    lo = hi = 0;
    if (k >= m) return;
    const double x = fv[k];
    const double a = x - eps, b = x + eps;
    if (!(a <= b)) return;
    lo = static_cast<std::size_t>(std::lower_bound(fv.begin(), fv.begin() + m, a) - fv.begin());
    hi = static_cast<std::size_t>(std::upper_bound(fv.begin(), fv.begin() + m, b) - fv.begin());
  };
  std::vector<std::uint8_t> core(n, 0);  // by sorted position
  auto core_pass = [&](std::uint64_t k) {
    std::size_t lo, hi;
    window(k, lo, hi);
    std::uint32_t cnt = 0;
    if (min_samples == 0) {
      core[k] = 1;
      return;
    }
    for (std::size_t j = lo; j < hi; ++j)
      if (dist2(k, j) <= eps2 && ++cnt >= min_samples) {
        core[k] = 1;
        return;
      }
  };
  run_dbscan_pass(n, core_pass);
  AtomicUnionFind uf(n);
  auto link_pass = [&](std::uint64_t k) {
    if (!core[k]) return;
    std::size_t lo, hi;
    window(k, lo, hi);
    for (std::size_t j = std::max<std::size_t>(lo, k + 1); j < hi; ++j)
      if (core[j] && dist2(k, j) <= eps2) uf.unite(static_cast<std::uint32_t>(k), static_cast<std::uint32_t>(j));
  };
  run_dbscan_pass(n, link_pass);
  // Every union is made: the roots stand, and each point is looked up alone.
  std::vector<std::int32_t> by_pos(n, -1);
  auto border_pass = [&](std::uint64_t k) {
    if (core[k]) {
      by_pos[k] = static_cast<std::int32_t>(uf.find_root(static_cast<std::uint32_t>(k)));
      return;
    }
    std::size_t lo, hi;
    window(k, lo, hi);
    double best = std::numeric_limits<double>::infinity();
    std::size_t at = n;
    for (std::size_t j = lo; j < hi; ++j) {
      if (j == k || !core[j]) continue;
      const double d = dist2(k, j);
      if (d <= eps2 && d < best) {
        best = d;
        at = j;
      }
    }
    if (at < n) by_pos[k] = static_cast<std::int32_t>(uf.find_root(static_cast<std::uint32_t>(at)));
  };
  run_dbscan_pass(n, border_pass);
  DbscanResult r;
  r.labels.assign(n, -1);
  for (std::size_t k = 0; k < n; ++k) r.labels[order[k]] = by_pos[k];
  r.n_clusters = renumber_clusters(r.labels);
  return r;
}

DbscanResult dbscan_sweep(const std::vector<std::vector<double>>& rows, double eps, std::uint32_t min_samples) {
  const std::size_t n = rows.size();
  const auto first = [&](std::size_t i) {
    return rows[i].empty() ? std::numeric_limits<double>::quiet_NaN() : rows[i][0];
  };
  std::vector<std::uint32_t> order(n);
  for (std::size_t i = 0; i < n; ++i) order[i] = static_cast<std::uint32_t>(i);
  // NaN-safe and stable: NaN after every number, ties in index order.
  std::stable_sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
    const double fa = first(a), fb = first(b);
    if (std::isnan(fa)) return false;
    if (std::isnan(fb)) return true;
    return fa < fb;
  });
  std::vector<double> fv(n);
  std::size_t m = 0;  // rows with a number first
  for (std::size_t k = 0; k < n; ++k) {
    fv[k] = first(order[k]);
    if (!std::isnan(fv[k])) m = k + 1;
  }
  const double eps2 = eps * eps;
  const std::size_t d = rows[0].size();
  bool even = true;
  for (const auto& row : rows) even = even && row.size() == d;
  if (!even) {
    // Rows of several lengths: each pair over the columns both have.
    const auto dist2 = [&](std::size_t k, std::size_t j) {
      const std::vector<double>& p = rows[order[k]];
      const std::vector<double>& q = rows[order[j]];
      const std::size_t c = std::min(p.size(), q.size());
      double s = 0;
      for (std::size_t i = 0; i < c; ++i) {
        const double t = p[i] - q[i];
        s += t * t;
      }
      return s;
    };
    return sweep_passes(n, order, fv, m, eps, min_samples, dist2);
  }
  // One block in sorted order, so that a window is read front to back. The
  // terms are added in column order as always; a sum of squares only grows,
  // so once past eps2 the rest of the row cannot bring it back.
  std::vector<double> packed(n * d);
  for (std::size_t k = 0; k < n; ++k) std::copy(rows[order[k]].begin(), rows[order[k]].end(), packed.begin() + k * d);
  const auto dist2 = [&](std::size_t k, std::size_t j) {
    const double* p = packed.data() + k * d;
    const double* q = packed.data() + j * d;
    double s = 0;
    std::size_t i = 0;
    for (; i + 4 <= d; i += 4) {
      const double t0 = p[i] - q[i], t1 = p[i + 1] - q[i + 1], t2 = p[i + 2] - q[i + 2], t3 = p[i + 3] - q[i + 3];
      s += t0 * t0;
      s += t1 * t1;
      s += t2 * t2;
      s += t3 * t3;
      if (s > eps2) return s;
    }
    for (; i < d; ++i) {
      const double t = p[i] - q[i];
      s += t * t;
    }
    return s;
  };
  return sweep_passes(n, order, fv, m, eps, min_samples, dist2);
}

}  // namespace

DbscanResult dbscan_fit(const std::vector<std::vector<double>>& rows, double eps, std::uint64_t min_samples) {
  const std::size_t n = rows.size();
  if (n == 0 || n >= (std::size_t{1} << 31)) return {};
  const std::size_t d = rows[0].size();
  if (d == 2) {
    std::vector<double> x(n), y(n);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (std::size_t i = 0; i < n; ++i) {
      // A short row has no place in the plane: it stops the clustering as a
      // value that is not a number does.
      x[i] = rows[i].size() > 0 ? rows[i][0] : nan;
      y[i] = rows[i].size() > 1 ? rows[i][1] : nan;
    }
    return dbscan_grid_2d(x, y, eps, min_samples);
  }
  if (d == 0) {
    DbscanResult r;
    r.labels.assign(n, -1);
    return r;
  }
  return dbscan_sweep(rows, eps, static_cast<std::uint32_t>(min_samples));
}

}  // namespace korv::ml
