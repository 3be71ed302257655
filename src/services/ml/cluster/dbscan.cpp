#include "services/ml/cluster/dbscan.hpp"

#include <algorithm>
#include <cmath>
#include <exception>
#include <limits>
#include <mutex>
#include <optional>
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
    for (unsigned i = 1; i < t; ++i) threads.push_back(sync::start_thread(sync::ThreadKind::cluster, worker));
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

// Cells are a hair smaller than eps / r along each axis, with r the least
// whole number that leaves a cell's diagonal below eps: two points of one
// cell are always neighbours, and a neighbour lies at most r cells away.
// The hair (kCellMargin) takes up the rounding of the cell coordinates.
constexpr double kCellMargin = 1e-4;

std::uint32_t block_reach(std::size_t d) {
  const double need = std::sqrt(static_cast<double>(d)) * (1 + 1e-3);
  std::uint32_t r = 1;
  while (r * (1 - kCellMargin) <= need) ++r;
  return r;
}

// Whole cell coordinates along one axis, from the values in double. Each
// run of values without a gap above 2 eps is measured from its own first
// value, so the rounding stays a small share of a cell however far the
// values lie from one another; runs are spaced reach + 2 cells apart, so
// no block spans two runs, as no neighbours do. False when a coordinate
// grows past what stays exact (a value range beyond double's).
template <class Value, class Put>
bool axis_cells(std::size_t n, const Value& value, double eps, double inv, std::uint32_t reach, const Put& put) {
  double lo = value(0), hi = lo;
  for (std::size_t i = 1; i < n; ++i) {
    lo = std::min(lo, value(static_cast<std::uint32_t>(i)));
    hi = std::max(hi, value(static_cast<std::uint32_t>(i)));
  }
  if ((hi - lo) * inv <= 0x1p36) {
    // One run: measured from the smallest value, no sort needed.
    for (std::size_t i = 0; i < n; ++i) {
      const double t = std::floor((value(static_cast<std::uint32_t>(i)) - lo) * inv);
      put(static_cast<std::uint32_t>(i), static_cast<std::int64_t>(t));
    }
    return true;
  }
  std::vector<std::uint32_t> ord(n);
  for (std::size_t i = 0; i < n; ++i) ord[i] = static_cast<std::uint32_t>(i);
  par::parallel_sort(ord.begin(), ord.end(), [&](std::uint32_t a, std::uint32_t b) { return value(a) < value(b); });
  const double gap = 2 * eps;
  double base = value(ord[0]), prev = base;
  std::int64_t offset = 0, last = 0;
  for (std::size_t k = 0; k < n; ++k) {
    const double v = value(ord[k]);
    if (v - prev > gap) {
      offset = last + reach + 2;
      base = v;
    }
    prev = v;
    const double t = std::floor((v - base) * inv);
    if (!(t >= 0 && t <= 0x1p36)) return false;
    last = offset + static_cast<std::int64_t>(t);
    put(ord[k], last);
  }
  return true;
}

// eps whose square stays a normal number, and cells that stay finite.
bool grid_usable(double eps, double inv) {
  return std::isfinite(eps) && eps >= 1e-150 && std::isfinite(inv) && inv > 0;
}

// The passes every grid shares, over the points in cell order (positions
// 0..n-1, cell c holding positions cell_start[c] to cell_start[c + 1] - 1).
// block(c, f) calls f(c0, c1) for the cells [c0, c1) of c's block, in
// ascending order; dist2(p, q) is the squared distance of two positions,
// summed over the d axes of coord(p, k) in axis order. Returns the label of
// each position: the root position of its cluster (the nearest core point's
// for a border point, the first met on equal distances), or -1.
//
// Each cell's bounding box spares the pairs that cannot decide anything:
// a cell whose box lies past eps is skipped, and one whose box lies wholly
// within eps counts, or links, without a pair being measured. The box
// bounds are summed as dist2 sums, so rounding keeps them on the same side
// of eps2 as every pair they stand for: the answer is the measured one,
// while rows at one place, or crowded in a few cells, cost a box test.
template <class Block, class Dist2, class Coord>
std::vector<std::int32_t> grid_passes(std::size_t n, const std::vector<std::uint32_t>& cell_start,
                                      const Block& block, const Dist2& dist2, std::size_t d, const Coord& coord,
                                      double eps2, std::uint32_t min_samples) {
  const std::size_t ncell = cell_start.size() - 1;
  std::vector<double> blo(ncell * d), bhi(ncell * d);
  auto box_pass = [&](std::uint64_t c) {
    double* lo = blo.data() + c * d;
    double* hi = bhi.data() + c * d;
    for (std::size_t k = 0; k < d; ++k) lo[k] = hi[k] = coord(cell_start[c], k);
    for (std::uint32_t p = cell_start[c] + 1; p < cell_start[c + 1]; ++p)
      for (std::size_t k = 0; k < d; ++k) {
        const double v = coord(p, k);
        lo[k] = std::min(lo[k], v);
        hi[k] = std::max(hi[k], v);
      }
  };
  run_dbscan_pass(ncell, box_pass);
  // Least and greatest squared distance from position p to cell e's box.
  const auto to_box = [&](std::uint32_t p, std::size_t e, double& least, double& most) {
    const double* lo = blo.data() + e * d;
    const double* hi = bhi.data() + e * d;
    double s = 0, t = 0;
    for (std::size_t k = 0; k < d; ++k) {
      const double a = coord(p, k);
      const double gap = a < lo[k] ? lo[k] - a : a > hi[k] ? a - hi[k] : 0.0;
      const double far = std::max(a - lo[k], hi[k] - a);
      s += gap * gap;
      t += far * far;
    }
    least = s, most = t;
  };
  // The same between the boxes of cells c and e.
  const auto box_to_box = [&](std::size_t c, std::size_t e, double& least, double& most) {
    const double *lc = blo.data() + c * d, *hc = bhi.data() + c * d;
    const double *le = blo.data() + e * d, *he = bhi.data() + e * d;
    double s = 0, t = 0;
    for (std::size_t k = 0; k < d; ++k) {
      const double gap = hc[k] < le[k] ? le[k] - hc[k] : he[k] < lc[k] ? lc[k] - he[k] : 0.0;
      const double far = std::max(he[k] - lc[k], hc[k] - le[k]);
      s += gap * gap;
      t += far * far;
    }
    least = s, most = t;
  };

  // Pass 1: core points. A cell with min_samples members is core whole: its
  // members are within eps of one another. Others count measured neighbours.
  std::vector<std::uint8_t> core(n, 0);
  auto core_pass = [&](std::uint64_t c) {
    const std::uint32_t a = cell_start[c], b = cell_start[c + 1];
    if (b - a >= min_samples) {
      std::fill(core.begin() + a, core.begin() + b, 1);
      return;
    }
    for (std::uint32_t p = a; p < b; ++p) {
      std::uint32_t cnt = 0;
      bool done = false;
      block(c, [&](std::uint32_t c0, std::uint32_t c1) {
        for (std::uint32_t e = c0; e < c1 && !done; ++e) {
          double least, most;
          to_box(p, e, least, most);
          if (least > eps2) continue;
          if (most <= eps2) {
            cnt += cell_start[e + 1] - cell_start[e];
            done = cnt >= min_samples;
            continue;
          }
          for (std::uint32_t q = cell_start[e], q1 = cell_start[e + 1]; q < q1; ++q)
            if (dist2(p, q) <= eps2 && ++cnt >= min_samples) {
              done = true;
              break;
            }
        }
      });
      core[p] = done;
    }
  };
  run_dbscan_pass(ncell, core_pass);

  // Core members of each cell, packed, for the pair tests of pass 2.
  std::vector<std::uint32_t> core_start(ncell + 1, 0);
  std::vector<std::uint32_t> core_pos;
  core_pos.reserve(n);
  for (std::size_t c = 0; c < ncell; ++c) {
    core_start[c] = static_cast<std::uint32_t>(core_pos.size());
    for (std::uint32_t p = cell_start[c]; p < cell_start[c + 1]; ++p)
      if (core[p]) core_pos.push_back(p);
  }
  core_start[ncell] = static_cast<std::uint32_t>(core_pos.size());

  AtomicUnionFind uf(n);
  for (std::size_t c = 0; c < ncell; ++c)
    for (std::uint32_t k = core_start[c] + 1; k < core_start[c + 1]; ++k) uf.unite(core_pos[core_start[c]], core_pos[k]);

  // Pass 2: each pair of cells with core points, handled by the lower cell,
  // is linked by its first pair of core points within eps.
  auto link_pass = [&](std::uint64_t c) {
    if (core_start[c] == core_start[c + 1]) return;
    const std::uint32_t a0 = core_pos[core_start[c]];
    block(c, [&](std::uint32_t c0, std::uint32_t c1) {
      for (std::uint32_t e = std::max<std::uint32_t>(c0, static_cast<std::uint32_t>(c) + 1); e < c1; ++e) {
        if (core_start[e] == core_start[e + 1]) continue;
        const std::uint32_t e0 = core_pos[core_start[e]];
        if (uf.find_root(a0) == uf.find_root(e0)) continue;
        double least, most;
        box_to_box(c, e, least, most);
        if (least > eps2) continue;
        if (most <= eps2) {
          uf.unite(a0, e0);
          continue;
        }
        for (std::uint32_t i = core_start[c]; i < core_start[c + 1]; ++i) {
          const std::uint32_t p = core_pos[i];
          to_box(p, e, least, most);
          if (least > eps2) continue;
          bool linked = most <= eps2;
          for (std::uint32_t j = core_start[e]; j < core_start[e + 1] && !linked; ++j)
            linked = dist2(p, core_pos[j]) <= eps2;
          if (linked) {
            uf.unite(p, e0);
            break;
          }
        }
      }
    });
  };
  run_dbscan_pass(ncell, link_pass);

  std::vector<std::int32_t> by_pos(n, -1);
  auto label_pass = [&](std::uint64_t c) {
    for (std::uint32_t p = cell_start[c]; p < cell_start[c + 1]; ++p) {
      if (core[p]) {
        by_pos[p] = static_cast<std::int32_t>(uf.find_root(p));
        continue;
      }
      double best = std::numeric_limits<double>::infinity();
      std::uint32_t pick = 0;
      bool found = false;
      block(c, [&](std::uint32_t c0, std::uint32_t c1) {
        for (std::uint32_t e = c0; e < c1; ++e) {
          if (core_start[e] == core_start[e + 1]) continue;
          double least, most;
          to_box(p, e, least, most);
          // Nothing in the cell could be nearer than the pick so far.
          if (least > eps2 || least >= best) continue;
          for (std::uint32_t j = core_start[e]; j < core_start[e + 1]; ++j) {
            const double dd = dist2(p, core_pos[j]);
            if (dd < best && dd <= eps2) {
              best = dd;
              pick = core_pos[j];
              found = true;
            }
          }
        }
      });
      if (found) by_pos[p] = static_cast<std::int32_t>(uf.find_root(pick));
    }
  };
  run_dbscan_pass(ncell, label_pass);
  return by_pos;
}

// Labels by position back in input order, numbered.
DbscanResult in_input_order(const std::vector<std::int32_t>& by_pos, const std::vector<std::uint32_t>& sidx) {
  DbscanResult r;
  r.labels.assign(by_pos.size(), -1);
  for (std::size_t p = 0; p < by_pos.size(); ++p) r.labels[sidx[p]] = by_pos[p];
  r.n_clusters = renumber_clusters(r.labels);
  return r;
}

// A count above every possible neighbour count acts as that count: no
// point is core. Read whole, never cut to its low bits.
std::uint32_t capped_min_samples(std::uint64_t min_samples, std::size_t n) {
  return static_cast<std::uint32_t>(std::min<std::uint64_t>(min_samples, static_cast<std::uint64_t>(n) + 1));
}

// The 2-D grid's occupied cells, in row-major order, members in input
// order; a block of rows and columns around a cell is found per row. Only
// occupied cells are held: one point far from the rest adds one cell, not
// the empty rows and columns between them.
struct Grid {
  std::uint64_t nx = 0, ny = 0;           // dense grids: the bounding box in cells
  std::vector<std::uint64_t> dense_pos;   // dense grids: key -> first cell with key >= it
  std::vector<std::int64_t> cell_row, cell_col;
  std::vector<std::uint32_t> cell_start;  // cells + 1 entries into the sorted arrays

  // Calls f(first cell, end cell) for each of the five block rows around a
  // cell, rows ascending.
  template <class F>
  void for_block(std::size_t cell, F&& f) const {
    const std::int64_t r = cell_row[cell], c = cell_col[cell];
    if (!dense_pos.empty()) {
      const std::uint64_t ri = static_cast<std::uint64_t>(r), ci = static_cast<std::uint64_t>(c);
      const std::uint64_t r0 = ri >= 2 ? ri - 2 : 0, r1 = std::min(ri + 2, ny - 1);
      const std::uint64_t c0 = ci >= 2 ? ci - 2 : 0, c1 = std::min(ci + 2, nx - 1);
      for (std::uint64_t rr = r0; rr <= r1; ++rr)
        f(static_cast<std::uint32_t>(dense_pos[rr * nx + c0]), static_cast<std::uint32_t>(dense_pos[rr * nx + c1 + 1]));
      return;
    }
    const auto below = [&](std::size_t k, std::int64_t row, std::int64_t col) {
      return cell_row[k] < row || (cell_row[k] == row && cell_col[k] < col);
    };
    const std::size_t cells = cell_row.size();
    for (std::int64_t rr = r - 2; rr <= r + 2; ++rr) {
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
        if (below(m, rr, c + 3)) end = m + 1;
        else hi = m;
      }
      f(static_cast<std::uint32_t>(lo), static_cast<std::uint32_t>(end));
    }
  }
};

DbscanResult dbscan_sweep(const std::vector<std::vector<double>>& rows, double eps, std::uint32_t min_samples);

// Rows of one width copied into one block in a given order. The terms of a
// distance are added in column order; a sum of squares only grows, so once
// past eps2 the rest of the row cannot bring it back under.
class PackedRows {
 public:
  template <class Order>
  PackedRows(const std::vector<std::vector<double>>& rows, const Order& order, std::size_t d, double eps2)
      : v_(rows.size() * d), d_(d), eps2_(eps2) {
    for (std::size_t p = 0; p < rows.size(); ++p)
      std::copy(rows[order[p]].begin(), rows[order[p]].end(), v_.begin() + std::ptrdiff_t(p * d));
  }
  double dist2(std::size_t p, std::size_t q) const noexcept {
    const double* a = v_.data() + p * d_;
    const double* b = v_.data() + q * d_;
    double s = 0;
    std::size_t i = 0;
    for (; i + 4 <= d_; i += 4) {
      const double t0 = a[i] - b[i], t1 = a[i + 1] - b[i + 1], t2 = a[i + 2] - b[i + 2], t3 = a[i + 3] - b[i + 3];
      s += t0 * t0;
      s += t1 * t1;
      s += t2 * t2;
      s += t3 * t3;
      if (s > eps2_) return s;
    }
    for (; i < d_; ++i) {
      const double t = a[i] - b[i];
      s += t * t;
    }
    return s;
  }
  double at(std::size_t p, std::size_t k) const noexcept { return v_[p * d_ + k]; }

 private:
  std::vector<double> v_;
  std::size_t d_;
  double eps2_;
};

}  // namespace

DbscanResult dbscan_grid_2d(std::span<const double> x, std::span<const double> y, double eps,
                            std::uint64_t min_samples_in) {
  const std::size_t n = std::min(x.size(), y.size());
  if (n == 0 || !(eps > 0) || !std::isfinite(eps)) return {};
  if (n >= (std::size_t{1} << 31)) return {};
  // Coordinates must hold in single precision, as they are drawn; distances
  // are measured in double, on the values as given.
  for (std::size_t i = 0; i < n; ++i)
    if (!std::isfinite(static_cast<float>(x[i])) || !std::isfinite(static_cast<float>(y[i]))) return {};
  const std::uint32_t min_samples = capped_min_samples(min_samples_in, n);
  const double eps2 = eps * eps;
  const double inv = 2 * (1 - kCellMargin) / eps;
  Grid g;
  std::vector<std::int64_t> prow(n), pcol(n);
  const auto put_col = [&](std::uint32_t i, std::int64_t v) { pcol[i] = v; };
  const auto put_row = [&](std::uint32_t i, std::int64_t v) { prow[i] = v; };
  if (!grid_usable(eps, inv) || !axis_cells(n, [&](std::uint32_t i) { return x[i]; }, eps, inv, 2, put_col) ||
      !axis_cells(n, [&](std::uint32_t i) { return y[i]; }, eps, inv, 2, put_row)) {
    std::vector<std::vector<double>> rows(n);
    for (std::size_t i = 0; i < n; ++i) rows[i] = {x[i], y[i]};
    return dbscan_sweep(rows, eps, min_samples);
  }
  std::int64_t maxr = 0, maxc = 0;
  for (std::size_t i = 0; i < n; ++i) {
    maxr = std::max(maxr, prow[i]);
    maxc = std::max(maxc, pcol[i]);
  }
  std::vector<std::uint32_t> order(n);
  const double nxd = static_cast<double>(maxc) + 1, nyd = static_cast<double>(maxr) + 1;
  if (nxd * nyd <= 4 * static_cast<double>(n) + 65536) {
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
        g.cell_row.push_back(static_cast<std::int64_t>(k / g.nx));
        g.cell_col.push_back(static_cast<std::int64_t>(k % g.nx));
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
  std::vector<double> sx(n), sy(n);
  for (std::size_t p = 0; p < n; ++p) {
    sx[p] = x[order[p]];
    sy[p] = y[order[p]];
  }
  const auto dist2 = [&](std::uint32_t p, std::uint32_t q) {
    const double dx = sx[p] - sx[q], dy = sy[p] - sy[q];
    return dx * dx + dy * dy;
  };
  const auto block = [&](std::size_t c, const auto& f) { g.for_block(c, f); };
  const auto coord = [&](std::uint32_t p, std::size_t k) { return k == 0 ? sx[p] : sy[p]; };
  return in_input_order(grid_passes(n, g.cell_start, block, dist2, 2, coord, eps2, min_samples), order);
}

namespace {

// Rows of one length d other than 2, on a grid of every dimension. The
// occupied cells stand in lexicographic order of their coordinates, the
// axes taken in falling order of their span in cells, so that the first
// axes split the cells most; a block is found by descending that
// order axis by axis, and scanning once a range of cells is short.
constexpr std::size_t kScanCells = 128;

struct GridN {
  std::size_t d = 0;
  std::int64_t reach = 0;
  std::vector<std::int64_t> key;  // ncell x d, axes in search order
  std::vector<std::uint32_t> cell_start;

  std::int64_t at(std::size_t cell, std::size_t k) const { return key[cell * d + k]; }

  template <class F>
  void descend(const std::int64_t* q, std::size_t k, std::size_t lo, std::size_t hi, const F& f) const {
    if (hi - lo <= kScanCells || k == d) {
      // Runs of consecutive cells in the block go out as one range.
      std::size_t run = hi;
      for (std::size_t c = lo; c < hi; ++c) {
        bool in = true;
        for (std::size_t j = k; j < d && in; ++j) in = at(c, j) >= q[j] - reach && at(c, j) <= q[j] + reach;
        if (in && run == hi) run = c;
        if (!in && run != hi) {
          f(static_cast<std::uint32_t>(run), static_cast<std::uint32_t>(c));
          run = hi;
        }
      }
      if (run != hi) f(static_cast<std::uint32_t>(run), static_cast<std::uint32_t>(hi));
      return;
    }
    const auto first_at_least = [&](std::size_t a, std::size_t b, std::int64_t v) {
      while (a < b) {
        const std::size_t m = a + (b - a) / 2;
        if (at(m, k) < v) a = m + 1;
        else b = m;
      }
      return a;
    };
    std::size_t a = first_at_least(lo, hi, q[k] - reach);
    const std::size_t end = first_at_least(a, hi, q[k] + reach + 1);
    while (a < end) {
      const std::size_t b = first_at_least(a, end, at(a, k) + 1);
      descend(q, k + 1, a, b, f);
      a = b;
    }
  }

  template <class F>
  void for_block(std::size_t cell, const F& f) const {
    descend(key.data() + cell * d, 0, 0, cell_start.size() - 1, f);
  }
};

// Rows all of length d, finite, with eps usable for a grid; else nullopt
// (the sweep takes them).
std::optional<DbscanResult> dbscan_grid_n(const std::vector<std::vector<double>>& rows, double eps,
                                          std::uint32_t min_samples) {
  const std::size_t n = rows.size(), d = rows[0].size();
  for (const auto& row : rows) {
    if (row.size() != d) return std::nullopt;
    for (const double v : row)
      if (!std::isfinite(v)) return std::nullopt;
  }
  const std::uint32_t reach = block_reach(d);
  const double inv = reach * (1 - kCellMargin) / eps;
  if (!grid_usable(eps, inv)) return std::nullopt;
  // The sweep by the first value is near-linear where its windows are
  // short, or hardly longer than the grid's blocks (many dimensions, where
  // a block spans a whole cluster): the grid is for rows whose first value
  // leaves long windows that the other axes cut. Judged on a sample of rows.
  const std::size_t samples = std::min<std::size_t>(n, 256);
  const auto sampled = [&](std::size_t s) { return s * n / samples; };
  std::uint64_t window = 0;
  {
    std::vector<double> first(n);
    for (std::size_t i = 0; i < n; ++i) first[i] = rows[i][0];
    par::parallel_sort(first.begin(), first.end());
    for (std::size_t s = 0; s < samples; ++s) {
      const double x = rows[sampled(s)][0];
      window += static_cast<std::uint64_t>(std::upper_bound(first.begin(), first.end(), x + eps) -
                                           std::lower_bound(first.begin(), first.end(), x - eps));
    }
  }
  if (window <= 32 * samples) return std::nullopt;
  std::vector<std::int64_t> coord(n * d);
  std::vector<std::int64_t> span(d, 0);
  for (std::size_t k = 0; k < d; ++k) {
    const auto put = [&](std::uint32_t i, std::int64_t v) {
      coord[i * d + k] = v;
      span[k] = std::max(span[k], v);
    };
    if (!axis_cells(n, [&](std::uint32_t i) { return rows[i][k]; }, eps, inv, reach, put)) return std::nullopt;
  }
  std::vector<std::size_t> axes(d);
  for (std::size_t k = 0; k < d; ++k) axes[k] = k;
  std::stable_sort(axes.begin(), axes.end(), [&](std::size_t a, std::size_t b) { return span[a] > span[b]; });
  std::vector<std::uint32_t> order(n);
  for (std::size_t i = 0; i < n; ++i) order[i] = static_cast<std::uint32_t>(i);
  par::parallel_sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
    for (const std::size_t k : axes) {
      const std::int64_t u = coord[a * std::size_t{d} + k], v = coord[b * d + k];
      if (u != v) return u < v;
    }
    return a < b;
  });
  GridN g;
  g.d = d;
  g.reach = reach;
  const auto same_cell = [&](std::uint32_t a, std::uint32_t b) {
    for (std::size_t k = 0; k < d; ++k)
      if (coord[a * d + k] != coord[b * d + k]) return false;
    return true;
  };
  std::vector<std::uint32_t> cell_of(n);  // by row
  for (std::size_t p = 0; p < n; ++p) {
    if (p == 0 || !same_cell(order[p], order[p - 1])) {
      g.cell_start.push_back(static_cast<std::uint32_t>(p));
      for (const std::size_t k : axes) g.key.push_back(coord[order[p] * d + k]);
    }
    cell_of[order[p]] = static_cast<std::uint32_t>(g.cell_start.size() - 1);
  }
  g.cell_start.push_back(static_cast<std::uint32_t>(n));
  // The grid's work for a row: a box test per cell of its block, and the
  // block's rows besides where its own cell is too sparse to be core whole.
  std::uint64_t in_blocks = 0;
  for (std::size_t s = 0; s < samples; ++s) {
    const std::uint32_t c = cell_of[sampled(s)];
    const bool whole = g.cell_start[c + 1] - g.cell_start[c] >= min_samples;
    g.for_block(c, [&](std::uint32_t c0, std::uint32_t c1) {
      in_blocks += c1 - c0;
      if (!whole) in_blocks += g.cell_start[c1] - g.cell_start[c0];
    });
  }
  if (window <= 4 * in_blocks) return std::nullopt;
  std::vector<std::int64_t>().swap(coord);
  // One block in cell order, so that a cell's rows are read front to back.
  const double eps2 = eps * eps;
  const PackedRows packed(rows, order, d, eps2);
  const auto dist2 = [&](std::uint32_t p, std::uint32_t q) { return packed.dist2(p, q); };
  const auto block = [&](std::size_t c, const auto& f) { g.for_block(c, f); };
  const auto at = [&](std::uint32_t p, std::size_t k) { return packed.at(p, k); };
  return in_input_order(grid_passes(n, g.cell_start, block, dist2, d, at, eps2, min_samples), order);
}

}  // namespace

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
  // One block in sorted order, so that a window is read front to back.
  const PackedRows packed(rows, order, d, eps2);
  const auto dist2 = [&](std::size_t k, std::size_t j) { return packed.dist2(k, j); };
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
  const std::uint32_t ms = capped_min_samples(min_samples, n);
  if (std::optional<DbscanResult> r = dbscan_grid_n(rows, eps, ms)) return std::move(*r);
  return dbscan_sweep(rows, eps, ms);
}

}  // namespace korv::ml
