/*
 * Boosts weak learners by raising the weight of rows that earlier learners got wrong. The
 * classifier fits either stumps found by a sorted sweep (depth 1) or binned weighted trees; both
 * feed one round loop that fills a shared prediction buffer, lets samme_update turn it into new
 * row weights, and stores the learner unless that step refuses it. The regressor bins the rows
 * once, then in each round draws rows by weight and fits an unweighted tree on the draw. A learner
 * and its weight are pushed together, and prediction relies on the two vectors staying parallel.
 */
#include "services/ml/tree/adaboost.hpp"

#include <algorithm>
#include <cmath>

#include "platform/sync/parallel.hpp"
#include "services/ml/linalg/linalg.hpp"
#include "services/ml/tree/random_forest.hpp"

namespace korv::ml {

std::vector<std::uint32_t> presort_feature_indices(MatrixView x, std::uint64_t f) {
  std::vector<std::uint32_t> idx(x.rows);
  for (std::uint32_t i = 0; i < idx.size(); ++i) idx[i] = i;
  // NaN ranks above every number and equal to another NaN. That keeps this a strict weak ordering,
  // which std::stable_sort requires and a bare va < vb would not give with NaNs present.
  auto less = [&](std::uint32_t a, std::uint32_t b) {
    const double va = x.at(a, f), vb = x.at(b, f);
    if (std::isnan(vb)) return !std::isnan(va);
    return va < vb;
  };
  if (idx.size() <= 20) {
    // The insertion sort swaps on strict less only, so equal values keep their row order just as
    // they do under stable_sort.
    for (std::size_t i = 1; i < idx.size(); ++i)
      for (std::size_t j = i; j > 0 && less(idx[j], idx[j - 1]); --j) std::swap(idx[j], idx[j - 1]);
  } else {
    std::stable_sort(idx.begin(), idx.end(), less);
  }
  return idx;
}

namespace {

// One sweep over a feature in sorted order: v and c are the feature's values
// and the rows' class positions in that order, order maps back to the rows
// for their weights.
StumpCandidate stump_search(std::span<const double> v, std::span<const std::uint32_t> c,
                            std::span<const std::uint32_t> order, std::span<const double> w,
                            std::span<const double> class_weights, double total, double parent,
                            std::vector<double>& left, std::vector<double>& right) {
  const std::size_t k = class_weights.size();
  // All weight starts on the right, and each row passed moves its weight to the left.
  left.assign(k, 0.0);
  right.assign(class_weights.begin(), class_weights.end());
  StumpCandidate best;
  double s = 0;
  std::size_t i = 0;
  const std::size_t n = order.size();
  while (i < n) {
    const double t = v[i];
    if (std::isnan(t)) break;
    // A threshold cannot separate equal values, so the whole run moves before a cut is scored.
    // With values 1, 1, 3 the first cut has both 1s on the left and a threshold of 2.
    do {
      const double wi = w[order[i]];
      left[c[i]] += wi;
      right[c[i]] -= wi;
      s += wi;
      ++i;
    } while (i < n && v[i] == t);
    if (i >= n) break;
    const double u = v[i];
    // NaNs are sorted last, so once the next value is NaN no cut between two numbers remains.
    if (std::isnan(u)) break;
    // A side with almost no weight would make its reciprocal blow up. The sweep goes on, as later
    // runs may still bring enough weight to the left.
    if (s < 1e-15 || total - s < 1e-15) continue;
    const double il = 1.0 / s, ir = 1.0 / (total - s);
    double gl = 0, gr = 0;
    for (std::size_t j = 0; j < k; ++j) {
      gl += (left[j] * il) * (left[j] * il);
      gr += (right[j] * ir) * (right[j] * ir);
    }
    // Gain is the parent's Gini impurity less the weighted impurity of both sides. Four rows of
    // weight 0.25, two per class and cleanly separated, give parent 0.5, gl = gr = 1 and a gain of
    // 0.5.
    const double gain = parent - (s / total) * (1 - gl) - ((total - s) / total) * (1 - gr);
    // best.gain starts at -1, so the first cut scored is taken even at zero gain; the strict
    // comparison then keeps the lowest threshold among equal gains.
    if (gain > best.gain) {
      std::size_t lc = 0, rc = 0;
      for (std::size_t j = 0; j < k; ++j) {
        if (left[j] >= left[lc]) lc = j;
        if (right[j] >= right[rc]) rc = j;
      }
      best = {gain, (t + u) * 0.5, lc, rc};
    }
  }
  return best;
}

// A feature's values and class positions laid out in its sorted order, so
// each sweep reads memory in sequence.
struct SortedFeature {
  // values[i] and codes[i] belong to row order[i]. Row weights are not laid out here because they
  // change in every boosting round, so the sweep looks them up through order.
  std::vector<std::uint32_t> order;
  std::vector<double> values;
  std::vector<std::uint32_t> codes;
};

SortedFeature lay_out(std::vector<std::uint32_t> order, MatrixView x, std::uint64_t f,
                      std::span<const std::uint32_t> codes) {
  SortedFeature s;
  s.values.resize(order.size());
  s.codes.resize(order.size());
  for (std::size_t i = 0; i < order.size(); ++i) {
    s.values[i] = x.at(order[i], f);
    s.codes[i] = codes[order[i]];
  }
  // Moved only after the loop, which still reads the row indices.
  s.order = std::move(order);
  return s;
}

std::vector<StumpCandidate> search_sorted(const std::vector<SortedFeature>& feats, std::span<const double> w,
                                          std::span<const double> class_weights, double total, double parent) {
  std::vector<StumpCandidate> out(feats.size());
  // Each task writes only its own slot of out, so the result order does not depend on scheduling.
  par::parallel_for(std::size_t(0), feats.size(), [&](std::size_t f) {
    // Reused by a thread across features and rounds; stump_search refills both buffers before
    // reading them.
    thread_local std::vector<double> left, right;
    out[f] = stump_search(feats[f].values, feats[f].codes, feats[f].order, w, class_weights, total, parent, left,
                          right);
  });
  return out;
}

}  // namespace

// Lays the features out afresh on each call, whereas the classifier's fit does so once and calls
// search_sorted directly. presorted[f] must be the order for column f, and total and parent must
// match class_weights.
std::vector<StumpCandidate> weighted_gini_split_search_par(const std::vector<std::vector<std::uint32_t>>& presorted,
                                                           MatrixView x, std::span<const double> w,
                                                           std::span<const std::uint32_t> codes,
                                                           std::span<const double> class_weights, double total,
                                                           double parent) {
  std::vector<SortedFeature> feats(presorted.size());
  for (std::size_t f = 0; f < presorted.size(); ++f) feats[f] = lay_out(presorted[f], x, f, codes);
  return search_sorted(feats, w, class_weights, total, parent);
}

// ---- classifier (SAMME)

namespace {

// ln(10^15): ln((1 - err) / err) at err = 1e-15.
constexpr double kPerfectLogOdds = 34.538776394910684;

// drop_stop discards the learner just fitted, keep_stop stores it as the last one, and
// keep_continue also means the weights have been rescaled for another round.
enum class Update { keep_continue, keep_stop, drop_stop };

// Applies the SAMME step to the weights; the estimator weight lands in alpha.
Update samme_update(std::span<const std::int32_t> pred, std::span<const std::int32_t> y, std::vector<double>& w,
                    double thr, double c, double rate, double& alpha) {
  const std::size_t n = w.size();
  // The weights sum to 1 on entry (1/n at first, rescaled at the end of each step), so the weight
  // of the misses is already the error rate.
  double err = 0;
  for (std::size_t i = 0; i < n; ++i)
    if (pred[i] != y[i]) err += w[i];
  if (err >= thr) return Update::drop_stop;
  // Near zero error the log odds would run to infinity, so alpha uses their value at 1e-15, and
  // boosting ends because there are no misses left to stress.
  if (err <= 1e-15) {
    alpha = (c + kPerfectLogOdds) * rate;
    return Update::keep_stop;
  }
  // With two classes (c = 0), rate 1 and err = 0.2, alpha is ln 4, about 1.386. Missed rows are
  // multiplied by 4, and after rescaling they hold 0.8 / 1.6, half of the total weight.
  alpha = (std::log((1 - err) / err) + c) * rate;
  // Written as a negation so that a NaN alpha is refused too.
  if (!(alpha > 0)) return Update::drop_stop;
  const double boost = std::exp(alpha);
  for (std::size_t i = 0; i < n; ++i)
    if (pred[i] != y[i]) w[i] *= boost;
  double t = -0.0;
  for (double v : w) t += v;
  if (!(t > 0)) return Update::drop_stop;
  const double inv = 1.0 / t;
  for (double& v : w) v *= inv;
  return Update::keep_continue;
}

}  // namespace

FitStatus AdaBoostClassifier::fit(MatrixView x, std::span<const std::int32_t> labels) {
  // Cleared before the checks, so a failed fit leaves no learners from an earlier one.
  estimators.clear();
  estimator_weights.clear();
  if (labels.size() < x.rows) return FitStatus::too_few_targets;
  const std::uint64_t n = x.rows;
  const auto y = labels.first(n);
  classes = unique_class_labels(y);
  const std::size_t k = classes.size();
  if (k == 0) return FitStatus::no_classes;
  std::vector<std::uint32_t> codes(n);
  for (std::size_t i = 0; i < n; ++i) codes[i] = std::uint32_t(class_index(classes, y[i]));
  std::vector<double> w(n, 1.0 / double(n));
  // With three classes thr is 2/3, the error of even guessing, and c = ln 2 brings alpha to
  // exactly 0 there at any rate. With one class thr is 0, so the first round stops without a
  // learner and predict_row answers the lone class.
  const double thr = -1.0 / double(k) + 1.0;
  const double c = std::log(double(k) - 1.0);
  std::vector<std::int32_t> pred(n);

  // fit_one must leave its learner's predictions for all n rows in pred, since samme_update scores
  // the round from that buffer.
  auto run = [&](auto&& fit_one) {
    for (std::uint64_t r = 0; r < n_estimators; ++r) {
      AdaBoostEstimator e = fit_one();
      double alpha = 0;
      const Update u = samme_update(pred, y, w, thr, c, learning_rate, alpha);
      if (u == Update::drop_stop) break;
      estimators.push_back(std::move(e));
      estimator_weights.push_back(alpha);
      if (u == Update::keep_stop) break;
    }
  };

  if (max_depth == 1) {
    // Sorting and layout are done once, before the rounds, because a round changes only w.
    std::vector<SortedFeature> sorted(x.cols);
    par::parallel_for(std::uint64_t(0), x.cols,
                      [&](std::uint64_t f) { sorted[f] = lay_out(presort_feature_indices(x, f), x, f, codes); });
    std::vector<double> cw(k);
    run([&]() -> AdaBoostEstimator {
      std::fill(cw.begin(), cw.end(), 0.0);
      double total = 0;
      for (std::size_t i = 0; i < n; ++i) {
        cw[codes[i]] += w[i];
        total += w[i];
      }
      double parent = 0;
      if (total > 0) {
        const double inv = 1.0 / total;
        double g = 0;
        for (double v : cw) g += (v * inv) * (v * inv);
        parent = 1 - g;
      }
      const auto cands = search_sorted(sorted, w, cw, total, parent);
      // If no feature offers a cut, the defaults stand: an infinite threshold and class 0 on both
      // sides. Equal gains keep the lowest feature.
      StumpCandidate best;
      std::uint64_t feature = 0;
      for (std::uint64_t f = 0; f < cands.size(); ++f)
        if (cands[f].gain > best.gain) {
          best = cands[f];
          feature = f;
        }
      Stump s{feature, best.threshold, classes[best.left_class], classes[best.right_class]};
      // Without columns there is no value to compare, so the right label is used, as predict_row
      // does when the feature is out of range.
      for (std::size_t i = 0; i < n; ++i) pred[i] = x.cols ? s.label(x.row(i)) : s.right_label;
      return s;
    });
  } else {
    const BinnedFeatures binned = bin_features(x);
    const std::span<const double> flat(x.data, x.rows * x.cols);
    run([&]() -> AdaBoostEstimator {
      DecisionTreeClassifier t;
      t.max_depth = max_depth;
      t.need_dist = true;
      // fit_weighted takes the classes as given, and codes are positions in this list, so it must
      // be set before the call.
      t.classes = classes;
      t.fit_weighted(codes, w, binned);
      auto one = [&](std::uint64_t i) { pred[i] = t.predict_row(flat, x.cols, i); };
      if (n < 256)
        for (std::uint64_t i = 0; i < n; ++i) one(i);
      else
        par::parallel_for(std::uint64_t(0), n, one);
      return t;
    });
  }
  return FitStatus::ok;
}

std::int32_t AdaBoostClassifier::predict_row(std::span<const double> x, std::uint64_t nf, std::uint64_t row) const {
  const std::size_t k = classes.size();
  if (k == 1) return classes[0];
  std::vector<double> votes(k, 0.0);
  const double* p = x.data() + row * nf;
  for (std::size_t e = 0; e < estimators.size(); ++e) {
    // A stump whose feature lies beyond the row's width answers with its right label, as it would
    // for a NaN, without reading the row.
    std::int32_t label;
    if (const Stump* s = std::get_if<Stump>(&estimators[e]))
      label = s->feature < nf ? s->label(p) : s->right_label;
    else
      label = std::get<DecisionTreeClassifier>(estimators[e]).predict_row(x, nf, row);
    const std::int64_t pos = class_index(classes, label);
    if (pos >= 0) votes[std::size_t(pos)] += estimator_weights[e];
  }
  std::size_t best = 0;
  for (std::size_t c = 0; c < k; ++c)
    if (votes[c] >= votes[best]) best = c;
  return classes[best];
}

std::vector<std::int32_t> AdaBoostClassifier::predict(MatrixView x) const {
  // predict_row ends by indexing classes, so an empty list has to be answered here.
  if (classes.empty()) return {};
  std::vector<std::int32_t> out(x.rows);
  const std::span<const double> flat(x.data, x.rows * x.cols);
  auto one = [&](std::uint64_t r) { out[r] = predict_row(flat, x.cols, r); };
  if (x.rows < 64)
    for (std::uint64_t r = 0; r < x.rows; ++r) one(r);
  else
    par::parallel_for(std::uint64_t(0), x.rows, one);
  return out;
}

// ---- regressor (R2, linear loss)

std::vector<std::uint32_t> weighted_resample(std::span<const double> w, SplitMix64& gen) {
  const std::size_t n = w.size();
  std::vector<std::uint32_t> out(n);
  if (n == 0) return out;
  double s = -0.0;
  for (double v : w) s += v;
  // Scales the weights to a mean of 1. Each of the n slots then stands for an equal share of the
  // draw, split between its own index and one alias.
  const double scale = double(n) / s;
  std::vector<double> q(n);
  std::vector<std::uint32_t> alias(n), small, large;
  small.reserve(n);
  large.reserve(n);
  for (std::uint32_t i = 0; i < n; ++i) {
    q[i] = w[i] * scale;
    // An index left in either list when the other runs out keeps itself as alias, so rounding
    // leftovers still answer with their own index.
    alias[i] = i;
    (q[i] < 1 ? small : large).push_back(i);
  }
  while (!small.empty() && !large.empty()) {
    const std::uint32_t sm = small.back();
    small.pop_back();
    const std::uint32_t lg = large.back();
    alias[sm] = lg;
    // The large slot fills the small one's gap and loses that much. Weights {0.75, 0.25} scale to
    // {1.5, 0.5}: slot 1 gets alias 0 and q[0] drops to 1, so index 0 is drawn with probability
    // 1/2 + 1/4.
    q[lg] = q[lg] - (1 - q[sm]);
    if (q[lg] < 1) {
      large.pop_back();
      small.push_back(lg);
    }
  }
  for (std::size_t k = 0; k < n; ++k) {
    const std::uint64_t z = gen.next();
    // One draw serves both choices from separate bits: the top 31 pick the slot, scaled to 0..n-1,
    // and the low 21 give u in [0, 1), the factor being 2^-21.
    const std::uint64_t j = std::min<std::uint64_t>(n - 1, (std::uint64_t(n) * (z >> 33)) >> 31);
    const double u = double(z & 0x1FFFFF) * 4.76837158203125e-7;
    out[k] = q[j] > u ? std::uint32_t(j) : alias[j];
  }
  return out;
}

FitStatus AdaBoostRegressor::fit(MatrixView x, std::span<const double> y) {
  trees.clear();
  estimator_weights.clear();
  if (y.size() < x.rows) return FitStatus::too_few_targets;
  const std::uint64_t n = x.rows;
  std::vector<double> w(n, 1.0 / double(n));
  const BinnedFeatures binned = bin_features(x);
  const std::span<const double> flat(x.data, x.rows * x.cols);
  // The constant seed makes the resampling draws start from the same state in each fit.
  SplitMix64 gen(0xCAFEBABE12345678ULL);
  std::vector<double> ys(n), loss(n);
  for (std::uint64_t r = 0; r < n_estimators; ++r) {
    const auto idx = weighted_resample(w, gen);
    // Targets and gathered rows must follow the same idx, or the tree would be fitted on
    // mismatched pairs.
    for (std::size_t k = 0; k < n; ++k) ys[k] = y[idx[k]];
    DecisionTreeRegressor t;
    t.max_depth = max_depth;
    t.fit(ys, gather_binned(binned, idx));
    // Predicts the original rows rather than the drawn ones, because the weights being updated
    // belong to the original rows.
    const auto p = t.predict(flat, n, x.cols);
    double e = 0;
    for (std::size_t i = 0; i < n; ++i) {
      const double d = std::fabs(y[i] - p[i]);
      if (d > e) e = d;
    }
    // A practically exact fit would divide by about zero below, so its tree is kept with weight 1
    // and boosting ends.
    if (n == 0 || e < 1e-15) {
      trees.push_back(std::move(t));
      estimator_weights.push_back(1.0);
      break;
    }
    const double inv_e = 1.0 / e;
    double err = 0;
    for (std::size_t i = 0; i < n; ++i) {
      loss[i] = std::fabs(y[i] - p[i]) * inv_e;
      err += w[i] * loss[i];
    }
    // Stopping at 0.5 keeps beta below 1 for the stored trees, so their weight ln(1 / beta) is
    // positive.
    if (err >= 0.5) break;
    const double beta = err / (1 - err);
    // With err = 0.2 beta is 0.25. At rate 1 a perfectly predicted row (loss 0) shrinks to a
    // quarter, while the worst row (loss 1) keeps its weight and so gains share after rescaling.
    for (std::size_t i = 0; i < n; ++i) w[i] = std::pow(beta, (1 - loss[i]) * learning_rate) * w[i];
    double s = -0.0;
    for (double v : w) s += v;
    for (double& v : w) v /= s;
    trees.push_back(std::move(t));
    estimator_weights.push_back(std::log(1.0 / beta));
  }
  return FitStatus::ok;
}

std::vector<double> adaboost_regressor_combine_par(const std::vector<std::vector<double>>& per, std::span<const double> w,
                                                   double factor) {
  // The row count comes from the first estimator, so the other inner vectors must be at least as
  // long, and w must cover all estimators.
  const std::size_t rows = per.empty() ? 0 : per[0].size();
  std::vector<double> out(rows);
  auto one = [&](std::size_t r) {
    double s = 0.0;
    for (std::size_t k = 0; k < per.size(); ++k) s += w[k] * per[k][r];
    out[r] = s * factor;
  };
  if (rows < 64)
    for (std::size_t r = 0; r < rows; ++r) one(r);
  else
    par::parallel_for(std::size_t(0), rows, one);
  return out;
}

std::vector<double> AdaBoostRegressor::predict(MatrixView x) const {
  if (trees.empty()) return std::vector<double>(x.rows, 0.0);
  double a = -0.0;
  for (double v : estimator_weights) a += v;
  const std::span<const double> flat(x.data, x.rows * x.cols);
  std::vector<std::vector<double>> per(trees.size());
  for (std::size_t k = 0; k < trees.size(); ++k) {
    per[k] = trees[k].predict(flat, x.rows, x.cols);
    // Gives each inner vector x.rows entries, the length the combining step relies on.
    per[k].resize(x.rows, std::nan(""));
  }
  return adaboost_regressor_combine_par(per, estimator_weights, 1.0 / a);
}

}  // namespace korv::ml
