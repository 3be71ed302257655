/*
 * Checks data splitting and scoring helpers against three kinds of truth: small cases worked by
 * hand, values stored from a peer implementation, and invariants such as one test fold per sample.
 * Fold lists made by the splitter feed straight into the ridge cross-validation calls, so the fold
 * assignment is verified before the peer's scores are compared. Both curve functions return
 * parallel arrays: a and b hold the coordinates, and thresholds is shorter because the added end
 * points have no score of their own. Where work may run in parallel, results must match bit for
 * bit on different worker counts.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "ml_test_util.hpp"
#include "services/ml/common.hpp"
#include "services/ml/metrics/classification.hpp"
#include "services/ml/metrics/clustering.hpp"
#include "services/ml/model_selection/cross_val.hpp"
#include "services/ml/model_selection/split.hpp"

using namespace korv::ml;
using korv::ml::testing::on_worker_counts;
using korv::ml::testing::Reference;
using korv::ml::testing::same_bits;

namespace {

TEST(MlGenerators, PinnedSequences) {
  Xorshift64 x(1);
  // Three shift-and-xor steps from state 1 give this: left 13 makes 0x2001, right 7 makes 0x2041,
  // left 17 makes 0x40822041. A changed shift or order would alter sequences for existing seeds.
  EXPECT_EQ(x.next(), 0x40822041ULL);
  SplitMix64 s(0);  // the first draw is the textbook one; the output becomes the state
  EXPECT_EQ(s.next(), 0xE220A8397B1DCDAFULL);
  EXPECT_EQ(s.state, 0xE220A8397B1DCDAFULL);
  Xorshift64 c(0x0123456789ABCDEFULL);
  const double v = c.centred();
  EXPECT_GE(v, -0.5);
  EXPECT_LE(v, 0.5);
}

TEST(MlKFold, FoldShapes) {
  struct Case {
    std::uint64_t n, k;
    std::vector<std::size_t> test_sizes;
  };
  // The base size is n / k rounded down and the last fold takes the remainder: 10 over 3 gives 3,
  // 3, 4. With k above n the base is 0, so the last fold holds all the samples.
  for (const Case& c : {Case{10, 3, {3, 3, 4}}, Case{3, 5, {0, 0, 0, 0, 3}}, Case{7, 1, {7}}, Case{0, 3, {0, 0, 0}}}) {
    const auto folds = kfold_split_indices(c.n, c.k, 42);
    ASSERT_EQ(folds.size(), c.k);
    // Counts how often a sample lands in a test list. Exactly once means the folds neither overlap
    // nor drop a row, which the size checks alone would miss.
    std::vector<int> seen(c.n, 0);
    for (std::size_t f = 0; f < folds.size(); ++f) {
      EXPECT_EQ(folds[f].test.size(), c.test_sizes[f]);
      EXPECT_EQ(folds[f].train.size() + folds[f].test.size(), c.n);
      for (auto i : folds[f].test) ++seen[i];
    }
    for (int v : seen) EXPECT_EQ(v, 1);
  }
  EXPECT_TRUE(kfold_split_indices(10, 0, 42).empty());  // k = 0: no folds
  const auto a = kfold_split_indices(50, 4, 7), b = kfold_split_indices(50, 4, 7);
  for (int f = 0; f < 4; ++f) EXPECT_EQ(a[f].test, b[f].test);
}

TEST(MlCrossVal, MatchesPeerOnTheSameFolds) {
  const Reference ref("model_selection");
  const Matrix& x = ref["x"];
  const auto folds = kfold_split_indices(x.rows, 5, 42);
  const auto& fold_of = ref.vec("fold_of");
  // The stored scores only mean something on identical folds, so a changed shuffle shows up here
  // first and not as a puzzling score difference.
  for (std::size_t f = 0; f < folds.size(); ++f)
    for (auto i : folds[f].test) EXPECT_EQ(fold_of[i], double(f));
  auto scores = cross_val_ridge_folds_par(folds, x.data, x.cols, ref.vec("y"), 0.8);
  const auto& want = ref.vec("ridge_scores");
  for (std::size_t f = 0; f < 5; ++f) EXPECT_NEAR(scores[f], want[f], 1e-9);
  auto acc = cross_val_ridge_classifier_folds_par(folds, x.data, x.cols, ref.labels("labels"), 0.8);
  EXPECT_EQ(acc, ref.vec("clf_scores"));
  auto runs = on_worker_counts([&] { return cross_val_ridge_folds_par(folds, x.data, x.cols, ref.vec("y"), 0.8); });
  EXPECT_TRUE(same_bits(runs[0], runs[1]));
  EXPECT_TRUE(same_bits(runs[0], runs[2]));
}

TEST(MlCrossVal, EmptyFoldsAndConstantTargets) {
  std::vector<double> x = {0, 1, 2, 3, 4, 5};
  std::vector<double> y = {1, 1, 1, 1, 1, 1};
  // Six rows over eight folds leave the first seven test lists empty and put all six rows in the
  // last, whose training list is then empty.
  const auto folds = kfold_split_indices(6, 8, 42);  // k > n
  auto s = cross_val_ridge_folds_par(folds, x, 1, y, 1.0);
  for (double v : s) EXPECT_EQ(v, 0.0);  // empty test lists and constant targets both score 0
  auto a = cross_val_ridge_classifier_folds_par(folds, x, 1, std::vector<std::int32_t>{1, 2, 1, 2, 1, 2}, 1.0);
  // Stops before the last fold, the one with test rows but nothing to train on; its classifier
  // score is not pinned.
  for (std::size_t f = 0; f + 1 < a.size(); ++f) EXPECT_EQ(a[f], 0.0);
}

TEST(MlCurves, WorkedExamples) {
  EXPECT_EQ(union_class_labels(std::vector<std::int32_t>{3, 1, 3}, std::vector<std::int32_t>{2, 1}),
            (std::vector<std::int32_t>{1, 2, 3}));
  // The first three results describe the ROC curve and the last three the precision-recall curve,
  // in the order a, b, thresholds.
  struct Case {
    std::vector<std::int32_t> y;
    std::vector<double> s;
    std::vector<double> fpr, tpr, thr, prec, rec, pthr;
  };
  // With both classes present, ROC has two opening zeros and then a point per distinct score, so
  // three tied scores add one point. Precision-recall keeps an entry per sample: labels 1, 0, 1
  // give precision 1, 1/2, 2/3, followed by the closing pair 1 and 0. A single class reduces ROC
  // to its two corners.
  const std::vector<Case> cases = {
      {{1, 0}, {0.9, 0.1}, {0, 0, 0, 1}, {0, 0, 1, 1}, {0.9, 0.1}, {1, 0.5, 1}, {1, 1, 0}, {0.9, 0.1}},
      {{1, 0, 1}, {0.4, 0.4, 0.4}, {0, 0, 1}, {0, 0, 1}, {0.4}, {1, 0.5, 2.0 / 3, 1}, {0.5, 0.5, 1, 0}, {0.4, 0.4, 0.4}},
      {{1, 1}, {0.3, 0.2}, {0, 1}, {0, 1}, {}, {1, 1, 1}, {0.5, 1, 0}, {0.3, 0.2}},
      {{0, 0}, {0.3, 0.2}, {0, 1}, {0, 1}, {}, {1}, {0}, {}},
      {{1, 0}, {}, {}, {}, {}, {}, {}, {}},
  };
  for (const auto& c : cases) {
    const auto roc = compute_roc_curve(c.y, c.s, 1);
    EXPECT_EQ(roc.a, c.fpr);
    EXPECT_EQ(roc.b, c.tpr);
    EXPECT_EQ(roc.thresholds, c.thr);
    const auto pr = compute_precision_recall_curve(c.y, c.s, 1);
    EXPECT_EQ(pr.a, c.prec);
    EXPECT_EQ(pr.b, c.rec);
    EXPECT_EQ(pr.thresholds, c.pthr);
  }
}

// y_true longer than y_score: positives come from the swept pairs only, so
// the rates close at 1 and nothing counts below zero.
TEST(MlCurves, UnequalLengthsAndStableTies) {
  // Two scores mean two pairs, (1, 0.8) and (0, 0.3). Counting all five positives in y would leave
  // recall stuck at 1/5.
  const std::vector<std::int32_t> y = {1, 0, 1, 1, 1, 1};
  const std::vector<double> s = {0.8, 0.3};
  const auto roc = compute_roc_curve(y, s, 1);
  EXPECT_EQ(roc.a, (std::vector<double>{0, 0, 0, 1}));
  EXPECT_EQ(roc.b, (std::vector<double>{0, 0, 1, 1}));
  const auto pr = compute_precision_recall_curve(y, s, 1);
  EXPECT_EQ(pr.b, (std::vector<double>{1, 1, 0}));
  // Forty tied scores: entries follow input order on every run.
  std::vector<std::int32_t> ty(40);
  std::vector<double> ts(40, 0.5);
  // Multiples of 3 are positive, so precision in input order starts 1, 1/2, 1/3, 2/4. An unstable
  // sort of the ties would break this pattern.
  for (int i = 0; i < 40; ++i) ty[i] = (i * 7) % 3 == 0;
  const auto p = compute_precision_recall_curve(ty, ts, 1);
  std::uint64_t tp = 0;
  for (int i = 0; i < 40; ++i) {
    tp += ty[i];
    EXPECT_EQ(p.a[i], double(tp) / double(i + 1));
  }
  // A NaN score sorts after every number.
  const auto nan_pr = compute_precision_recall_curve(std::vector<std::int32_t>{1, 0, 1},
                                                     std::vector<double>{std::nan(""), 0.2, 0.7}, 1);
  EXPECT_EQ(nan_pr.thresholds[0], 0.7);
  EXPECT_EQ(nan_pr.thresholds[1], 0.2);
}

TEST(MlCurves, MatchPeer) {
  const Reference ref("curves");
  const auto y = ref.labels("y");
  const auto& s = ref.vec("score");
  const auto roc = compute_roc_curve(y, s, 5);
  // The peer's curve is ours without the extra opening point.
  auto fpr = ref.vec("roc_fpr"), tpr = ref.vec("roc_tpr");
  fpr.insert(fpr.begin(), 0.0);
  tpr.insert(tpr.begin(), 0.0);
  ASSERT_EQ(roc.a.size(), fpr.size());
  for (std::size_t i = 0; i < fpr.size(); ++i) {
    EXPECT_NEAR(roc.a[i], fpr[i], 1e-12);
    EXPECT_NEAR(roc.b[i], tpr[i], 1e-12);
  }
  // Thresholds are compared exactly because they are input scores passed through, while the rates
  // come from divisions and get a tolerance.
  EXPECT_EQ(roc.thresholds, ref.vec("roc_thr"));
  // The peer lists ascending thresholds and stops at full recall; ours runs
  // descending over every sample. Compare over the peer's entries.
  const auto pr = compute_precision_recall_curve(y, s, 5);
  const auto& prec = ref.vec("pr_precision");
  const auto& rec = ref.vec("pr_recall");
  const auto& thr = ref.vec("pr_thr");
  // Index m - 1 - i walks the peer's list backwards, pairing our highest threshold with its last
  // one.
  const std::size_t m = thr.size();
  for (std::size_t i = 0; i < m; ++i) {
    EXPECT_NEAR(pr.a[i], prec[m - 1 - i], 1e-12);
    EXPECT_NEAR(pr.b[i], rec[m - 1 - i], 1e-12);
    EXPECT_EQ(pr.thresholds[i], thr[m - 1 - i]);
  }
  EXPECT_EQ(pr.a.back(), 1.0);
  EXPECT_EQ(pr.b.back(), 0.0);
  const auto [h, c] = homogeneity_completeness(ref.labels("labels_true"), ref.labels("labels_pred"));
  EXPECT_NEAR(h, ref.vec("homogeneity")[0], 1e-12);
  EXPECT_NEAR(c, ref.vec("completeness")[0], 1e-12);
}

TEST(MlCurves, HomogeneityEdgeCases) {
  const std::vector<std::int32_t> a = {1, 1, 2, 2}, one = {4, 4, 4};
  EXPECT_EQ(homogeneity_completeness(a, a), std::make_pair(1.0, 1.0));
  // One cluster has zero entropy, which would make the ratio 0/0; the result is defined as 1.
  // Empty input gives 0 instead.
  EXPECT_EQ(homogeneity_completeness(one, one), std::make_pair(1.0, 1.0));
  EXPECT_EQ(homogeneity_completeness({}, a), std::make_pair(0.0, 0.0));
  // The gap between these labels is 2^32 - 1, too wide for a 32-bit difference or a table indexed
  // by label range. Swapping them still scores 1, since only the grouping counts.
  const std::int32_t lo = std::numeric_limits<std::int32_t>::min(), hi = std::numeric_limits<std::int32_t>::max();
  const auto wide = homogeneity_completeness(std::vector<std::int32_t>{lo, hi}, std::vector<std::int32_t>{hi, lo});
  EXPECT_NEAR(wide.first, 1.0, 1e-15);
}

}  // namespace
