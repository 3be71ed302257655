#pragma once
// Density clustering (DBSCAN), shared by the cluster charts and the
// machine-learning operations. Both entries are exact: every core decision
// and every link between core points is the one measured distances give (a
// cell's bounding box stands for its pairs only where it decides them all).
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace korv::ml {

struct DbscanResult {
  // One label per point, -1 for noise; clusters 0, 1, ... in order of their
  // lowest point index. Empty when no clustering could be made.
  std::vector<std::int32_t> labels;
  std::uint64_t n_clusters = 0;
};

// Lock-free union-find; roots are always the smallest member of their set.
class AtomicUnionFind {
 public:
  explicit AtomicUnionFind(std::size_t n);
  std::uint32_t find_root(std::uint32_t i) noexcept;
  void unite(std::uint32_t a, std::uint32_t b) noexcept;

 private:
  std::vector<std::atomic<std::uint32_t>> parent_;
};

// min(16, logical processors), 4 when unknown.
unsigned dbscan_thread_count() noexcept;

// Runs body(item) for item 0..count-1 on dbscan_thread_count() scoped
// threads sharing one work counter; returns after all have joined. A worker
// failure is rethrown after the join.
void run_dbscan_pass(std::uint64_t count, void (*body)(void*, std::uint64_t), void* ctx);
template <class F>
void run_dbscan_pass(std::uint64_t count, F& f) {
  run_dbscan_pass(
      count, [](void* c, std::uint64_t i) { (*static_cast<F*>(c))(i); }, &f);
}

// Labels that hold root indices become 0, 1, ... in index order of first
// appearance; -1 stays. Returns the number of clusters.
std::uint64_t renumber_clusters(std::vector<std::int32_t>& labels);

// Two-dimensional points on a grid of cells of about eps/2, of which only
// the occupied ones are held, so that the work stays near-linear however
// far apart the points lie; distances are measured in double. Empty result
// for no points, eps not finite and above 0, or a coordinate that is not
// finite in single precision. Border points join the nearest core point
// within eps (the first met in row, column, cell order). min_samples is
// read whole: a count above n makes every point noise.
DbscanResult dbscan_grid_2d(std::span<const double> x, std::span<const double> y, double eps,
                            std::uint64_t min_samples);

// Rows of any dimension (the first row's length): two columns go to the
// grid above; others to a grid of every dimension where the first value
// alone leaves long windows, else to an exact sweep over the rows sorted by
// their first value.
DbscanResult dbscan_fit(const std::vector<std::vector<double>>& rows, double eps, std::uint64_t min_samples);

}  // namespace korv::ml
