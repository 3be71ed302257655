#pragma once
// k-nearest-neighbour regression and classification (scan or ball tree) and
// the nearest centroid. Class positions are 32-bit and the vote table is
// sized by the classes, so any number of classes works.
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "services/ml/common.hpp"

namespace korv::ml {

enum class KnnWeights : std::uint8_t { uniform, distance };

// Max-heap of the best k candidates by squared distance; the root is the farthest kept.
class NeighborHeap {
 public:
  struct Entry {
    double d2;
    std::uint32_t index;
  };
  explicit NeighborHeap(std::size_t limit) : limit_(limit) { items_.reserve(limit); }
  void offer(double d2, std::uint32_t index);
  bool full() const noexcept { return items_.size() >= limit_; }
  double root() const noexcept { return items_.front().d2; }
  const std::vector<Entry>& entries() const noexcept { return items_; }

 private:
  void sink(std::size_t i) noexcept;
  std::size_t limit_;
  std::vector<Entry> items_;
};

struct BallNode {
  double radius;
  std::int32_t left, right;
  std::uint32_t start, end;
};

struct BallTree {
  std::vector<BallNode> nodes;
  std::vector<double> centroids;
  std::vector<std::uint32_t> index;
  std::vector<double> points;
  std::uint64_t n_features = 0;
  // Per node the smallest then the largest value of each feature over its
  // points: a second, box-shaped bound that only skips nodes whose every
  // candidate the heap would refuse, so it never changes an answer.
  std::vector<double> bounds;

  std::int32_t build_node(MatrixView x, std::uint32_t start, std::uint32_t end);
  void query(const double* row, std::int32_t node, NeighborHeap& heap) const;
  // As query, with d2c the squared distance from row to the node's centroid.
  void query_from(const double* row, std::int32_t node, double d2c, NeighborHeap& heap) const;
};

BallTree build_ball_tree(MatrixView x);
// Whether a training set of this shape is searched through a tree.
constexpr bool uses_ball_tree(std::uint64_t rows, std::uint64_t cols) noexcept {
  return rows >= 5000 && cols <= 12 && cols > 0;
}

struct KNeighborsRegressor {
  std::uint64_t k = 5;
  KnnWeights weights = KnnWeights::uniform;
  std::vector<double> train_x;
  std::uint64_t n_features = 0, n_rows = 0;
  std::vector<double> train_y;
  std::optional<BallTree> tree;

  // bad_count for k = 0, too_few_targets when y is shorter than the rows.
  FitStatus fit(MatrixView x, std::span<const double> y);
  double predict_row_brute(MatrixView q, std::uint64_t r) const;
  double predict_row_tree(MatrixView q, std::uint64_t r) const;
  std::vector<double> predict(MatrixView q) const;
};

struct KNeighborsClassifier {
  std::uint64_t k = 5;
  KnnWeights weights = KnnWeights::uniform;
  std::vector<double> train_x;
  std::uint64_t n_features = 0, n_rows = 0;
  std::vector<std::int32_t> classes;
  std::vector<std::uint32_t> class_index;
  std::optional<BallTree> tree;

  // bad_count for k = 0, too_few_targets for fewer labels than rows, no_classes without labels.
  FitStatus fit(MatrixView x, std::span<const std::int32_t> labels);
  std::int32_t predict_row_brute(MatrixView q, std::uint64_t r) const;
  std::int32_t predict_row_tree(MatrixView q, std::uint64_t r) const;
  // Empty when the model has no class.
  std::vector<std::int32_t> predict(MatrixView q) const;
};

struct NearestCentroid {
  std::vector<std::int32_t> classes;
  std::vector<double> centroids;
  std::uint64_t n_features = 0;

  FitStatus fit(MatrixView x, std::span<const std::int32_t> labels);
  std::int32_t predict_row(MatrixView q, std::uint64_t r) const noexcept;
  std::vector<std::int32_t> predict(MatrixView q) const;
};

}  // namespace korv::ml
