/*
 * Exercises nearest-neighbour regression and classification, a nearest-centroid classifier, and
 * the bounded heap and ball tree beneath them. Queries offer candidate rows to the heap, which
 * keeps the k closest, and the kept rows then supply votes or averages. The tree and the full scan
 * must lead to the same answers, so several tests run both paths or run the tree with its box
 * bounds removed. Tie order matters throughout, since a different choice among equal distances can
 * change a prediction.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "ml_test_util.hpp"
#include "services/ml/neighbors/neighbors.hpp"

using namespace korv::ml;
using korv::ml::testing::random_matrix;
using korv::ml::testing::Reference;

namespace {

TEST(MlNeighbors, MatchPeerOnGeneratedData) {
  const Reference ref("neighbors");
  const Matrix& x = ref["x"];
  const Matrix& xt = ref["x_test"];
  for (const auto& [name, w] : {std::pair{std::string("uniform"), KnnWeights::uniform},
                                std::pair{std::string("distance"), KnnWeights::distance}}) {
    KNeighborsRegressor r;
    r.weights = w;
    ASSERT_EQ(r.fit(x, ref.vec("y")), FitStatus::ok);
    const auto got = r.predict(xt);
    // The name picks the reference list that was made with the same weighting, such as
    // knn_reg_distance.
    const auto& want = ref.vec("knn_reg_" + name);
    for (std::size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], want[i], 1e-12) << name << " " << i;
    KNeighborsClassifier c;
    c.k = 7;
    c.weights = w;
    ASSERT_EQ(c.fit(x, ref.labels("labels")), FitStatus::ok);
    EXPECT_EQ(c.predict(xt), ref.labels("knn_clf_" + name)) << name;
  }
  NearestCentroid nc;
  ASSERT_EQ(nc.fit(x, ref.labels("labels")), FitStatus::ok);
  EXPECT_EQ(nc.predict(xt), ref.labels("centroid"));
}

// Order and tie rules of the candidate heap: an equal distance never displaces
// the candidate examined first.
TEST(MlNeighbors, HeapKeepsTheFirstOfEqualDistances) {
  struct Case {
    std::vector<double> d2;
    std::size_t limit;
    std::vector<std::uint32_t> kept;  // sorted
  };
  // In the first case 5 and 1 fill the heap, 3 replaces 5, and the second 1 replaces 3. Then 0.5
  // must push out one of the two equal distances, and the later one, index 3, goes, leaving 1 and
  // 4. A limit of 0 keeps nothing, and a limit above the number of offers keeps them all.
  const std::vector<Case> cases = {
      {{5, 1, 3, 1, 0.5}, 2, {1, 4}},
      {{2, 2, 2, 2}, 2, {0, 1}},
      {{9, 8, 7}, 5, {0, 1, 2}},
      {{4, 3, 4, 1, 3}, 3, {1, 3, 4}},
      {{1, 2}, 0, {}},
  };
  for (const auto& c : cases) {
    NeighborHeap h(c.limit);
    for (std::size_t i = 0; i < c.d2.size(); ++i) h.offer(c.d2[i], std::uint32_t(i));
    std::vector<std::uint32_t> got;
    for (const auto& e : h.entries()) got.push_back(e.index);
    // Entries are listed in the heap's own order, so the indices are sorted before the comparison.
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, c.kept);
  }
}

TEST(MlNeighbors, TreeAndScanAgree) {
  // The tree needs at least 5000 rows and between 1 and 12 columns. The matrix below has exactly
  // 5000 rows, so that fit builds a tree and both prediction paths can be called.
  EXPECT_FALSE(uses_ball_tree(4999, 3));
  EXPECT_TRUE(uses_ball_tree(5000, 12));
  EXPECT_FALSE(uses_ball_tree(5000, 13));
  EXPECT_FALSE(uses_ball_tree(6000, 0));
  Matrix x = random_matrix(5000, 3, 17);
  std::vector<double> y(x.rows);
  std::vector<std::int32_t> labels(x.rows);
  for (std::uint64_t i = 0; i < x.rows; ++i) {
    y[i] = x.at(i, 0) * 2 + x.at(i, 2);
    labels[i] = x.at(i, 1) > 0 ? 4 : (x.at(i, 0) > 0 ? 2 : 0);
  }
  Matrix q = random_matrix(300, 3, 18, -1.2, 1.2);
  for (KnnWeights w : {KnnWeights::uniform, KnnWeights::distance}) {
    KNeighborsRegressor r;
    r.weights = w;
    r.fit(x, y);
    ASSERT_TRUE(r.tree.has_value());
    KNeighborsClassifier c;
    c.weights = w;
    c.fit(x, labels);
    for (std::uint64_t i = 0; i < q.rows; ++i) {
      // Regression allows for rounding in the averages, while the predicted class must be
      // identical.
      EXPECT_NEAR(r.predict_row_tree(q, i), r.predict_row_brute(q, i), 1e-12);
      EXPECT_EQ(c.predict_row_tree(q, i), c.predict_row_brute(q, i));
    }
  }
  // Tree invariants: children follow their parent, leaves hold at most 40 points.
  BallTree t = build_ball_tree(x);
  for (std::size_t i = 0; i < t.nodes.size(); ++i) {
    const auto& n = t.nodes[i];
    // A negative left child marks a leaf, whose points are the half-open range from start to end.
    if (n.left < 0) {
      EXPECT_LE(n.end - n.start, 40u);
    } else {
      EXPECT_GT(n.left, std::int32_t(i));
      EXPECT_GT(n.right, n.left);
    }
  }
  // k above the rows: every row is a neighbour on both paths.
  KNeighborsRegressor all;
  // With k at 6000 and only 5000 rows, uniform weights reduce the prediction to the plain mean of
  // y, whatever the query is.
  all.k = 6000;
  all.fit(x, y);
  double mean = 0;
  for (double v : y) mean += v;
  mean /= double(y.size());
  EXPECT_NEAR(all.predict_row_tree(q, 0), mean, 1e-12);
  EXPECT_NEAR(all.predict_row_brute(q, 0), mean, 1e-12);
}

// The box bound may only skip nodes whose every candidate the heap refuses:
// the kept entries, their order included, match a search without it, on data
// with repeated rows, a NaN cell and queries sitting on training rows.
TEST(MlNeighbors, BoxBoundKeepsTheSameHeap) {
  Matrix x = random_matrix(8000, 4, 29);
  // Rows 4000 to 5499 repeat rows 0 to 1499, which gives exact distance ties between rows far
  // apart in the matrix.
  for (std::uint64_t i = 0; i < 1500; ++i)
    for (std::uint64_t j = 0; j < 4; ++j) x.at(4000 + i, j) = x.at(i, j);
  // The copies survive this rounding: 4000 is a multiple of 5, so a row and its copy are either
  // both rounded or both left alone.
  for (std::uint64_t i = 0; i < 8000; i += 5) x.at(i, 3) = std::round(x.at(i, 3) * 2) / 2;
  // Set after the copying, so row 4077 keeps its finite value. Query 11 below is copied from row 7
  // * 11 = 77, so it holds the NaN too and all its distances are NaN.
  x.at(77, 2) = std::nan("");
  Matrix q = random_matrix(400, 4, 30, -1.5, 1.5);
  for (std::uint64_t i = 0; i < 100; ++i)
    for (std::uint64_t j = 0; j < 4; ++j) q.at(i, j) = x.at(i * 7, j);
  const BallTree with = build_ball_tree(x);
  // Without bounds in the first tree, both searches would be the same and the comparison would
  // prove nothing.
  ASSERT_FALSE(with.bounds.empty());
  BallTree without = with;
  without.bounds.clear();
  for (std::size_t k : {1u, 5u, 30u}) {
    for (std::uint64_t i = 0; i < q.rows; ++i) {
      NeighborHeap a(k), b(k);
      with.query(q.view().row(i), 0, a);
      without.query(q.view().row(i), 0, b);
      ASSERT_EQ(a.entries().size(), b.entries().size());
      for (std::size_t e = 0; e < a.entries().size(); ++e) {
        EXPECT_EQ(a.entries()[e].index, b.entries()[e].index) << "query " << i << " k " << k;
        const double da = a.entries()[e].d2, db = b.entries()[e].d2;
        // NaN is not equal to itself, so a pair of NaN distances has to be accepted separately.
        EXPECT_TRUE(da == db || (std::isnan(da) && std::isnan(db))) << da << " vs " << db;
      }
    }
  }
}

// Large subtrees build their halves side by side; the numbering, the row
// order and every node's numbers are those of one sequential build.
TEST(MlNeighbors, TreeBuildIndependentOfWorkers) {
  Matrix x = random_matrix(70000, 3, 41);
  // Rounding a third of column 1 to whole numbers creates many equal values, so the build has to
  // order ties the same way at any worker count.
  for (std::uint64_t i = 0; i < 70000; i += 3) x.at(i, 1) = std::round(x.at(i, 1));
  const auto runs = korv::ml::testing::on_worker_counts([&] {
    const BallTree t = build_ball_tree(x);
    std::vector<double> out(t.centroids);
    out.insert(out.end(), t.bounds.begin(), t.bounds.end());
    for (const auto& n : t.nodes) {
      out.push_back(n.radius);
      // Child numbers, range ends and row indices are 32-bit or small enough to be exact as
      // doubles, so one bit comparison covers the whole tree.
      out.push_back(double(n.left));
      out.push_back(double(n.right));
      out.push_back(double(n.start));
      out.push_back(double(n.end));
    }
    for (std::uint32_t i : t.index) out.push_back(double(i));
    return out;
  });
  EXPECT_TRUE(korv::ml::testing::same_bits(runs[0], runs[1]));
  EXPECT_TRUE(korv::ml::testing::same_bits(runs[0], runs[2]));
  // Preorder: the left child follows its parent and the right one follows the left subtree.
  const BallTree t = build_ball_tree(x);
  for (std::size_t i = 0; i < t.nodes.size(); ++i) {
    const auto& n = t.nodes[i];
    if (n.left < 0) continue;
    EXPECT_EQ(n.left, std::int32_t(i + 1));
    // The left child begins where its parent's range begins, and the right child ends where it
    // ends.
    EXPECT_EQ(t.nodes[std::size_t(n.left)].start, n.start);
    EXPECT_EQ(t.nodes[std::size_t(n.right)].end, n.end);
  }
}

TEST(MlNeighbors, TiesWeightsAndEmptyTraining) {
  Matrix x({0, 1, 2, 3}, 4, 1);
  KNeighborsClassifier c;
  c.k = 2;
  c.fit(x, std::vector<std::int32_t>{9, 5, 5, 9});
  EXPECT_EQ(c.predict(Matrix({0.5}, 1, 1)), std::vector<std::int32_t>{5});  // one vote each: the smaller label
  KNeighborsRegressor d;
  d.k = 3;
  d.weights = KnnWeights::distance;
  d.fit(x, std::vector<double>{10, 20, 30, 40});
  EXPECT_NEAR(d.predict(Matrix({1.0}, 1, 1))[0], 20.0, 1e-6);  // exact match weighs 1e10
  KNeighborsRegressor none;
  // Fitting on no rows is accepted, and the missing average shows up as NaN at prediction.
  none.fit(Matrix(0, 1), {});
  EXPECT_TRUE(std::isnan(none.predict(Matrix({1.0}, 1, 1))[0]));
  KNeighborsClassifier unlabelled;
  // Labels without rows still make classes, sorted to 3 and 7. No neighbour votes, so the first
  // class answers each query.
  unlabelled.fit(Matrix(0, 1), std::vector<std::int32_t>{7, 3});
  EXPECT_EQ(unlabelled.predict(Matrix({1.0, 2.0}, 2, 1)), (std::vector<std::int32_t>{3, 3}));
  NearestCentroid nc;
  // The centroids are 0 for label 6 and 2 for label 2, both at distance 1 from the query. First
  // means first in label order, not in row order.
  nc.fit(Matrix({0, 2}, 2, 1), std::vector<std::int32_t>{6, 2});
  EXPECT_EQ(nc.predict(Matrix({1.0}, 1, 1)), std::vector<std::int32_t>{2});  // equal distance: first class
}

TEST(MlNeighbors, ManyClassesExtremeLabelsAndGuards) {
  // 300 classes: positions past 255 keep their own class.
  Matrix x(300, 1);
  std::vector<std::int32_t> labels(300);
  for (int i = 0; i < 300; ++i) {
    x.at(i, 0) = i;
    // Labels run from -700 to 795. With k = 1 each row is its own nearest neighbour at distance 0,
    // so predictions must return the labels unchanged.
    labels[i] = 5 * i - 700;
  }
  KNeighborsClassifier c;
  c.k = 1;
  c.fit(x, labels);
  EXPECT_EQ(c.predict(x), labels);
  NearestCentroid nc;
  nc.fit(x, labels);
  EXPECT_EQ(nc.predict(x), labels);
  const std::int32_t lo = std::numeric_limits<std::int32_t>::min(), hi = std::numeric_limits<std::int32_t>::max();
  KNeighborsClassifier wide;
  wide.k = 1;
  wide.fit(Matrix({0, 1}, 2, 1), std::vector<std::int32_t>{hi, lo});
  EXPECT_EQ(wide.predict(Matrix({0.1, 0.9}, 2, 1)), (std::vector<std::int32_t>{hi, lo}));
  // Guards.
  KNeighborsClassifier zero;
  zero.k = 0;
  EXPECT_EQ(zero.fit(x, labels), FitStatus::bad_count);
  // A refused fit leaves no classes, so the result is an empty list and not 300 default labels.
  EXPECT_TRUE(zero.predict(x).empty());
  KNeighborsRegressor rz;
  rz.k = 0;
  EXPECT_EQ(rz.fit(x, std::vector<double>(300, 1.0)), FitStatus::bad_count);
  EXPECT_EQ(KNeighborsRegressor{}.fit(x, std::vector<double>{1.0}), FitStatus::too_few_targets);
  EXPECT_EQ(KNeighborsClassifier{}.fit(x, std::vector<std::int32_t>{1}), FitStatus::too_few_targets);
  // Zero labels are enough for zero rows, so the length check passes and the lack of classes is
  // what gets reported.
  EXPECT_EQ(NearestCentroid{}.fit(Matrix(0, 1), {}), FitStatus::no_classes);
}

}  // namespace
