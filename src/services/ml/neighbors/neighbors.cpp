/*
 * Finds the nearest training rows by a full scan or a ball tree and averages or votes over them; a
 * separate classifier compares rows with per-class mean points. Both searches feed a NeighborHeap,
 * whose root lets the tree skip subtrees once the heap is full. fit copies the training data and
 * builds a tree only for shapes uses_ball_tree accepts, and predict picks the search by whether
 * that tree exists. Scan entries carry training row numbers but tree entries carry tree positions,
 * which regress and vote translate through BallTree::index.
 */
#include "services/ml/neighbors/neighbors.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/sync/parallel.hpp"
#include "services/ml/linalg/linalg.hpp"

namespace korv::ml {
namespace {

// Terms are added in column order; sq_dist_capped and box_dist keep the same order so that their
// results can be compared with this one.
inline double sq_dist(const double* a, const double* b, std::uint64_t n) noexcept {
  double s = 0;
  for (std::uint64_t j = 0; j < n; ++j) {
    const double d = a[j] - b[j];
    s += d * d;
  }
  return s;
}

// sq_dist, stopping once the partial sum reaches cap: the terms are never
// negative, so the full sum would be at least cap as well.
inline double sq_dist_capped(const double* a, const double* b, std::uint64_t n, double cap) noexcept {
  double s = 0;
  std::uint64_t j = 0;
  for (; j + 4 <= n; j += 4) {
    for (std::uint64_t t = j; t < j + 4; ++t) {
      const double d = a[t] - b[t];
      s += d * d;
    }
    // Tested once per four terms: with 12 features the loop can stop after 4, 8 or 12. A NaN sum
    // never passes the test and runs to the end.
    if (s >= cap) return s;
  }
  for (; j < n; ++j) {
    const double d = a[j] - b[j];
    s += d * d;
  }
  return s;
}

// Squared distance from a to the box lo[0..n), hi[0..n), summed as sq_dist sums.
inline double box_dist(const double* a, const double* lo, std::uint64_t n) noexcept {
  const double* hi = lo + n;
  double s = 0;
  for (std::uint64_t j = 0; j < n; ++j) {
    // A value inside the range adds nothing; for the range 2 to 5, a value of 7 adds 4 and a value
    // of 1 adds 1.
    const double d = a[j] < lo[j] ? a[j] - lo[j] : (a[j] > hi[j] ? a[j] - hi[j] : 0.0);
    s += d * d;
  }
  return s;
}

// The floor keeps an exact match finite: d2 = 0 weighs 1e10, while d2 = 4 weighs 0.5.
inline double weight_of(double d2) noexcept { return 1.0 / std::max(std::sqrt(d2), 1e-10); }

// Each row writes its own element, so T must not be bool: std::vector<bool> packs elements
// together and parallel writes would collide.
template <class T, class F>
std::vector<T> rows_in_pool(std::uint64_t rows, std::uint64_t threshold, F&& one) {
  std::vector<T> out(rows);
  if (rows < threshold) {
    for (std::uint64_t r = 0; r < rows; ++r) out[r] = one(r);
  } else {
    par::parallel_for(std::uint64_t(0), rows, [&](std::uint64_t r) { out[r] = one(r); });
  }
  return out;
}

// Query row r of q clipped to the fitted width; missing columns are not read
// (a row narrower than the fit reads zeros in their place).
struct QueryRow {
  // Filled only for narrow queries. p points either into q, which must outlive this object, or
  // into owned, so a copied QueryRow would still point at the source's buffer.
  std::vector<double> owned;
  const double* p;
  QueryRow(MatrixView q, std::uint64_t r, std::uint64_t width) {
    if (q.cols >= width) {
      p = q.row(r);
    } else {
      owned.assign(width, 0.0);
      std::copy(q.row(r), q.row(r) + q.cols, owned.begin());
      p = owned.data();
    }
  }
};

NeighborHeap brute_search(const std::vector<double>& train, std::uint64_t rows, std::uint64_t f, const double* q,
                          std::size_t limit) {
  NeighborHeap heap(limit);
  // The cast loses nothing because both fit methods refuse more rows than 32 bits can number.
  for (std::uint64_t i = 0; i < rows; ++i) heap.offer(sq_dist(q, train.data() + i * f, f), std::uint32_t(i));
  return heap;
}

NeighborHeap tree_search(const BallTree& t, const double* q, std::size_t limit) {
  NeighborHeap heap(limit);
  if (!t.nodes.empty()) t.query(q, 0, heap);
  return heap;
}

}  // namespace

// Moves entry i down until neither child is farther than it. The children of i sit at 2i + 1 and
// 2i + 2, and of two equally far children the left one moves up.
void NeighborHeap::sink(std::size_t i) noexcept {
  const std::size_t n = items_.size();
  for (;;) {
    const std::size_t l = 2 * i + 1, r = l + 1;
    std::size_t best = i;
    if (l < n && items_[l].d2 > items_[best].d2) best = l;
    if (r < n && items_[r].d2 > items_[best].d2 && !(l < n && items_[r].d2 == items_[l].d2 && best == l)) best = r;
    if (best == i) return;
    std::swap(items_[i], items_[best]);
    i = best;
  }
}

// Entries stay in arrival order until the heap holds limit_ of them, so root() is the farthest
// entry only once full() is true.
void NeighborHeap::offer(double d2, std::uint32_t index) {
  if (limit_ == 0) return;
  if (items_.size() < limit_) {
    items_.push_back({d2, index});
    // The push that fills the heap orders it from the last parent back to the root: for a limit of
    // 5, sink runs on 1 and then 0, as 2 to 4 have no children.
    if (items_.size() == limit_ && limit_ >= 2)
      for (std::size_t i = limit_ / 2; i-- > 0;) sink(i);
    return;
  }
  // Only a strictly closer candidate replaces the root; a tie or a NaN distance leaves the kept
  // entries alone.
  if (d2 < items_[0].d2) {
    items_[0] = {d2, index};
    sink(0);
  }
}

namespace {

// Nodes of the subtree over count points: fixed by the count alone, so each
// subtree's numbers are known before it is built.
std::uint32_t subtree_nodes(std::uint32_t count) noexcept {
  // 100 points split into 50 and 50, and each of those into two leaves of 25, giving 1 + 3 + 3 = 7
  // nodes. build_at must use the same leaf limit and the same halves, or subtrees would overwrite
  // each other's nodes.
  return count <= 40 ? 1 : 1 + subtree_nodes(count / 2) + subtree_nodes(count - count / 2);
}

// Builds the subtree over positions [start, end) as node id and its
// successors, in the order one pass of appends would number them; subtrees
// over many points build their two halves side by side.
void build_at(BallTree& t, MatrixView x, std::uint32_t id, std::uint32_t start, std::uint32_t end) {
  const std::uint64_t f = t.n_features;
  const std::uint32_t count = end - start;
  // The vectors already have their final size from build_node. Nothing below may resize them,
  // since parallel halves hold pointers into them.
  double* cen = t.centroids.data() + std::size_t(id) * f;
  std::fill(cen, cen + f, 0.0);
  for (std::uint32_t i = start; i < end; ++i) {
    const double* row = x.row(t.index[i]);
    for (std::uint64_t j = 0; j < f; ++j) cen[j] += row[j];
  }
  const double inv = 1.0 / double(count);
  for (std::uint64_t j = 0; j < f; ++j) cen[j] *= inv;
  double r2 = 0;
  // The radius reaches the farthest point of the range, which is what the ball test in query_from
  // relies on.
  for (std::uint32_t i = start; i < end; ++i) r2 = std::max(r2, sq_dist(cen, x.row(t.index[i]), f));
  // The feature ranges serve both the split choice and the box bound.
  double* lo = t.bounds.data() + std::size_t(id) * 2 * f;
  double* hi = lo + f;
  for (std::uint64_t j = 0; j < f; ++j) {
    // Starting from an inverted range lets the first number of each column set both ends.
    lo[j] = std::numeric_limits<double>::infinity();
    hi[j] = -lo[j];
  }
  for (std::uint32_t i = start; i < end; ++i) {
    const double* row = x.row(t.index[i]);
    for (std::uint64_t j = 0; j < f; ++j) {
      lo[j] = std::min(lo[j], row[j]);
      hi[j] = std::max(hi[j], row[j]);
    }
  }
  if (count <= 40) {
    // A left child of -1 is how query_from recognises a leaf.
    t.nodes[id] = {std::sqrt(r2), -1, -1, start, end};
    return;
  }
  // If no feature has any spread, as with identical points, feature 0 is used.
  std::uint64_t split = 0;
  double best = 0;
  for (std::uint64_t j = 0; j < f; ++j)
    if (hi[j] - lo[j] > best) {
      best = hi[j] - lo[j];
      split = j;
    }
  // The split goes by count and not by value, so duplicates cannot stop the recursion; a range
  // that splits has at least 41 points, so each half gets 20 or more.
  const std::uint32_t mid = count / 2;
  // Only partitions around mid, with no full sort: nothing in the first half orders after anything
  // in the second, and equal values may land in both.
  std::nth_element(t.index.begin() + start, t.index.begin() + start + mid, t.index.begin() + end,
                   [&](std::uint32_t a, std::uint32_t b) {
                     const double va = x.at(a, split), vb = x.at(b, split);
                     // NaN is ordered after every number, because nth_element requires a strict
                     // weak ordering and plain < with NaN does not give one.
                     return va < vb || (!std::isnan(va) && std::isnan(vb));
                   });
  // The left subtree takes the ids right after its parent: for id 0 over 100 points, left is 1 and
  // right is 1 + 3 = 4.
  const std::uint32_t left = id + 1, right = left + subtree_nodes(mid);
  t.nodes[id] = {std::sqrt(r2), std::int32_t(left), std::int32_t(right), start, end};
  if (count >= 16384) {
    // The halves own disjoint ranges of index and disjoint node ids, so they need no locking.
    par::parallel_invoke([&] { build_at(t, x, left, start, start + mid); },
                         [&] { build_at(t, x, right, start + mid, end); });
  } else {
    build_at(t, x, left, start, start + mid);
    build_at(t, x, right, start + mid, end);
  }
}

}  // namespace

// Needs n_features set and index filled for the range. All node storage is grown here in one step,
// before build_at starts writing, and the id of the new subtree's root is returned.
std::int32_t BallTree::build_node(MatrixView x, std::uint32_t start, std::uint32_t end) {
  const std::uint32_t id = std::uint32_t(nodes.size());
  const std::uint32_t added = subtree_nodes(end - start);
  nodes.resize(std::size_t(id) + added);
  centroids.resize((std::size_t(id) + added) * n_features);
  bounds.resize((std::size_t(id) + added) * 2 * n_features);
  build_at(*this, x, id, start, end);
  return std::int32_t(id);
}

void BallTree::query(const double* row, std::int32_t node, NeighborHeap& heap) const {
  query_from(row, node, sq_dist(row, centroids.data() + std::size_t(node) * n_features, n_features), heap);
}

// Searches depth first, dropping a node when its ball or its box shows that no point in it can
// beat the root. The heap's limit must be at least 1: with 0, full() is true while there is no
// root to read.
void BallTree::query_from(const double* row, std::int32_t node, double d2c, NeighborHeap& heap) const {
  const BallNode& nd = nodes[std::size_t(node)];
  const std::uint64_t f = n_features;
  if (heap.full()) {
    const double root = heap.root();
    const double reach = std::sqrt(root) + nd.radius;
    // By the triangle inequality a point in the ball is at least the centroid distance minus the
    // radius away. With root 4 and radius 3, reach is 5, so a centroid at d2c 25 has no point
    // nearer than 2, which could only tie.
    if (reach * reach <= d2c) return;
    // Every point's computed distance is at least the box's (rounding is
    // monotonic), so a box at the root's distance or beyond holds nothing
    // the heap would take.
    if (!bounds.empty() && box_dist(row, bounds.data() + std::size_t(node) * 2 * f, f) >= root) return;
  }
  if (nd.left < 0) {
    for (std::uint32_t i = nd.start; i < nd.end; ++i) {
      const double* p = points.data() + std::size_t(i) * f;
      if (heap.full()) {
        const double d2 = sq_dist_capped(row, p, f, heap.root());
        // A capped result may be a partial sum, but then it is at least the root and is dropped
        // here, so the heap receives only full distances.
        if (d2 < heap.root()) heap.offer(d2, i);
      } else {
        heap.offer(sq_dist(row, p, f), i);
      }
    }
    return;
  }
  // Each child's centroid distance is computed once here, for the visiting order, and handed down
  // for the child's own ball test.
  const double dl = sq_dist(row, centroids.data() + std::size_t(nd.left) * f, f);
  const double dr = sq_dist(row, centroids.data() + std::size_t(nd.right) * f, f);
  const bool right_first = f > 0 && !(dl <= dr);
  // Visiting the nearer centroid first tends to shrink the root early, and the second child is
  // tested against the root the first one left behind.
  if (right_first) {
    query_from(row, nd.right, dr, heap);
    query_from(row, nd.left, dl, heap);
  } else {
    query_from(row, nd.left, dl, heap);
    query_from(row, nd.right, dr, heap);
  }
}

// x.rows must fit in 32 bits, which both fit methods check before calling.
BallTree build_ball_tree(MatrixView x) {
  BallTree t;
  t.n_features = x.cols;
  const std::uint32_t n = std::uint32_t(x.rows);
  t.index.resize(n);
  for (std::uint32_t i = 0; i < n; ++i) t.index[i] = i;
  t.build_node(x, 0, n);
  t.points.resize(std::size_t(n) * x.cols);
  // Copied only after the build, which permutes index. Position i then holds training row
  // index[i], and a leaf's points lie side by side in memory.
  for (std::uint32_t i = 0; i < n; ++i) std::copy(x.row(t.index[i]), x.row(t.index[i]) + x.cols, t.points.begin() + std::ptrdiff_t(std::size_t(i) * x.cols));
  return t;
}

// ---- regressor

FitStatus KNeighborsRegressor::fit(MatrixView x, std::span<const double> y) {
  // All checks come before the first write, so a refused fit keeps the previous model.
  if (k == 0) return FitStatus::bad_count;
  if (y.size() < x.rows) return FitStatus::too_few_targets;
  if (x.rows > std::numeric_limits<std::uint32_t>::max()) return FitStatus::bad_count;
  train_x.assign(x.data, x.data + x.rows * x.cols);
  train_y.assign(y.begin(), y.begin() + std::ptrdiff_t(x.rows));
  n_features = x.cols;
  n_rows = x.rows;
  // Without the reset, a refit on a shape that is scanned would leave predict searching the old
  // tree.
  tree.reset();
  if (uses_ball_tree(x.rows, x.cols)) tree = build_ball_tree(x);
  return FitStatus::ok;
}

namespace {
double regress(const NeighborHeap& h, KnnWeights w, const std::vector<double>& y, const BallTree* t) {
  const auto& e = h.entries();
  if (e.empty()) return std::nan("");
  // Targets stay in training order, so a tree position goes through index first.
  auto target = [&](std::uint32_t i) { return y[t ? t->index[i] : i]; };
  if (w == KnnWeights::uniform) {
    double s = 0;
    for (const auto& c : e) s += target(c.index);
    return s / double(e.size());
  }
  double num = 0, den = 0;
  for (const auto& c : e) {
    const double wt = weight_of(c.d2);
    num += wt * target(c.index);
    den += wt;
  }
  // Targets 10 and 40 at distances 1 and 2 weigh 1 and 0.5, giving 30 / 1.5 = 20.
  return num / den;
}
}  // namespace

double KNeighborsRegressor::predict_row_brute(MatrixView q, std::uint64_t r) const {
  QueryRow row(q, r, n_features);
  // A k above the row count is cut to it, so the prediction then uses every training row.
  return regress(brute_search(train_x, n_rows, n_features, row.p, std::size_t(std::min(k, n_rows))), weights, train_y,
                 nullptr);
}

double KNeighborsRegressor::predict_row_tree(MatrixView q, std::uint64_t r) const {
  QueryRow row(q, r, n_features);
  return regress(tree_search(*tree, row.p, std::size_t(std::min(k, n_rows))), weights, train_y, &*tree);
}

std::vector<double> KNeighborsRegressor::predict(MatrixView q) const {
  return rows_in_pool<double>(q.rows, 64, [&](std::uint64_t r) { return tree ? predict_row_tree(q, r) : predict_row_brute(q, r); });
}

// ---- classifier

FitStatus KNeighborsClassifier::fit(MatrixView x, std::span<const std::int32_t> labels) {
  if (k == 0) return FitStatus::bad_count;
  if (labels.size() < x.rows) return FitStatus::too_few_targets;
  // Reached only with zero rows, since fewer labels than rows has already returned.
  if (labels.empty()) return FitStatus::no_classes;
  if (x.rows > std::numeric_limits<std::uint32_t>::max()) return FitStatus::bad_count;
  train_x.assign(x.data, x.data + x.rows * x.cols);
  n_features = x.cols;
  n_rows = x.rows;
  classes = unique_class_labels(labels);
  class_index.resize(x.rows);
  // The member vector class_index hides the function of the same name, hence the qualified call.
  for (std::uint64_t i = 0; i < x.rows; ++i) class_index[i] = std::uint32_t(korv::ml::class_index(classes, labels[i]));
  tree.reset();
  if (uses_ball_tree(x.rows, x.cols)) tree = build_ball_tree(x);
  return FitStatus::ok;
}

namespace {
std::int32_t vote(const NeighborHeap& h, KnnWeights w, const std::vector<std::uint32_t>& cls,
                  const std::vector<std::int32_t>& classes, const BallTree* t) {
  const std::size_t nc = classes.size();
  // Small class counts vote on the stack; larger ones on a table of their own size.
  double stack_votes[256];
  std::vector<double> heap_votes;
  double* votes = stack_votes;
  if (nc > 256) {
    heap_votes.assign(nc, 0.0);
    votes = heap_votes.data();
  } else {
    // Only the first nc slots are cleared, and only those are read below.
    std::fill(stack_votes, stack_votes + nc, 0.0);
  }
  for (const auto& c : h.entries()) {
    const std::uint32_t pos = cls[t ? t->index[c.index] : c.index];
    votes[pos] += w == KnnWeights::uniform ? 1.0 : weight_of(c.d2);
  }
  // A class needs strictly more votes to take the lead, so the earlier position wins a tie: two
  // votes each for positions 1 and 3 give 1. Without any positive vote the first class is
  // returned.
  double best = 0;
  std::size_t win = 0;
  for (std::size_t i = 0; i < nc; ++i)
    if (votes[i] > best) {
      best = votes[i];
      win = i;
    }
  return classes[win];
}
}  // namespace

std::int32_t KNeighborsClassifier::predict_row_brute(MatrixView q, std::uint64_t r) const {
  QueryRow row(q, r, n_features);
  // With k above the row count the heap never fills, and every training row votes.
  return vote(brute_search(train_x, n_rows, n_features, row.p, std::size_t(k)), weights, class_index, classes, nullptr);
}

std::int32_t KNeighborsClassifier::predict_row_tree(MatrixView q, std::uint64_t r) const {
  QueryRow row(q, r, n_features);
  return vote(tree_search(*tree, row.p, std::size_t(k)), weights, class_index, classes, &*tree);
}

std::vector<std::int32_t> KNeighborsClassifier::predict(MatrixView q) const {
  if (classes.empty()) return {};
  return rows_in_pool<std::int32_t>(q.rows, 64,
                                    [&](std::uint64_t r) { return tree ? predict_row_tree(q, r) : predict_row_brute(q, r); });
}

// ---- nearest centroid

FitStatus NearestCentroid::fit(MatrixView x, std::span<const std::int32_t> labels) {
  if (labels.size() < x.rows) return FitStatus::too_few_targets;
  if (labels.empty()) return FitStatus::no_classes;
  classes = unique_class_labels(labels);
  n_features = x.cols;
  const std::size_t nc = classes.size();
  centroids.assign(nc * x.cols, 0.0);
  std::vector<std::uint64_t> count(nc, 0);
  for (std::uint64_t i = 0; i < x.rows; ++i) {
    const std::size_t c = std::size_t(class_index(classes, labels[i]));
    count[c] += 1;
    const double* row = x.row(i);
    for (std::uint64_t j = 0; j < x.cols; ++j) centroids[c * x.cols + j] += row[j];
  }
  for (std::size_t c = 0; c < nc; ++c) {
    // A class found only in labels past the last row has count 0, so its sums of 0 times infinity
    // become NaN. The NaN distance then fails the comparison in predict_row and the class is not
    // chosen.
    const double inv = 1.0 / double(count[c]);
    for (std::uint64_t j = 0; j < x.cols; ++j) centroids[c * x.cols + j] *= inv;
  }
  return FitStatus::ok;
}

std::int32_t NearestCentroid::predict_row(MatrixView q, std::uint64_t r) const noexcept {
  // Distances cover only the columns both sides have, while the centroid offset keeps the fitted
  // width.
  const std::uint64_t f = std::min(n_features, q.cols);
  double best = std::numeric_limits<double>::max();
  std::size_t pos = 0;
  for (std::size_t c = 0; c < classes.size(); ++c) {
    const double d = sq_dist(q.row(r), centroids.data() + c * n_features, f);
    // The first of equally near centroids wins, and position 0 stands if no distance is below the
    // starting maximum.
    if (d < best) {
      best = d;
      pos = c;
    }
  }
  return classes[pos];
}

std::vector<std::int32_t> NearestCentroid::predict(MatrixView q) const {
  // predict_row reads classes[pos] unconditionally, so a model without classes has to stop here.
  if (classes.empty()) return {};
  return rows_in_pool<std::int32_t>(q.rows, 256, [&](std::uint64_t r) { return predict_row(q, r); });
}

}  // namespace korv::ml
