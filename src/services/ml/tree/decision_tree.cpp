/*
 * Grows binary trees over binned features and predicts with them on raw values. bin_features turns
 * each column into byte codes plus real-valued thresholds; the split searches build histograms
 * over the codes, and nodes store the matching threshold. The three recursive builders share one
 * path: push a leaf, draw candidate features, pick the best split, partition the node's samples in
 * place, then build the left and right parts. Binning, partitioning and prediction must agree on
 * which side a value falls, or rows would be routed differently from how they were fitted.
 * Histogram buffers are thread-local because the searches may run in parallel.
 */
#include "services/ml/tree/decision_tree.hpp"

#include "services/common/moments.hpp"

#include <algorithm>
#include <cmath>

#include "platform/sync/parallel.hpp"
#include "services/ml/linalg/linalg.hpp"

namespace korv::ml {

// Returns ascending cut points closed by kTopThreshold, at most 256 in all, so a bin index fits in
// a byte. NaN and infinities are left out, as a midpoint taken with them would not be a finite
// cut.
std::vector<double> feature_bin_thresholds(MatrixView x, std::uint64_t feature) {
  std::vector<double> v;
  v.reserve(std::size_t(x.rows));
  for (std::uint64_t r = 0; r < x.rows; ++r) {
    const double a = x.at(r, feature);
    if (std::isfinite(a)) v.push_back(a);
  }
  std::sort(v.begin(), v.end());
  v.erase(std::unique(v.begin(), v.end()), v.end());
  const std::uint64_t d = v.size();
  // With fewer than two distinct values there is nothing to separate; the single bin makes the
  // split searches return at once.
  if (x.rows < 2 || d < 2) return {kTopThreshold};
  const std::uint64_t n = std::min<std::uint64_t>(d, 256);
  std::vector<double> t;
  t.reserve(std::size_t(n));
  const double ratio = double(d) / double(n);
  for (std::uint64_t k = 1; k < n; ++k) {
    // ratio is at least 1, so j is at least 1 and v[j - 1] exists. Up to 256 distinct values get a
    // cut between each neighbouring pair; with 512 the ratio is 2, and the first cut lies between
    // v[1] and v[2].
    const std::uint64_t j = std::min<std::uint64_t>(std::uint64_t(ratio * double(k)), d - 1);
    t.push_back((v[j - 1] + v[j]) * 0.5);
  }
  t.push_back(kTopThreshold);
  return t;
}

// t must not be empty. The code is the index of the first threshold not below v, so a value equal
// to a threshold falls in that threshold's bin. With t = {2, 5, top}, 2 gets code 0, 3 gets code 1
// and 9 gets code 2.
std::uint8_t bin_code(std::span<const double> t, double v) noexcept {
  const std::size_t last = t.size() - 1;
  // NaN takes the last bin. The searches never cut after that bin, so NaN rows always go right, as
  // they do in prediction.
  if (std::isnan(v)) return std::uint8_t(last);
  const std::size_t below = std::size_t(std::lower_bound(t.begin(), t.end(), v) - t.begin());
  return std::uint8_t(std::min(below, last));
}

BinnedFeatures bin_features(MatrixView x) {
  BinnedFeatures b;
  b.n_features = x.cols;
  b.n_rows = x.rows;
  b.thresholds.resize(x.cols);
  b.n_bins.resize(x.cols);
  // All thresholds must be ready before the encoding below, which reads them. Each task writes
  // only its own feature's entry.
  par::parallel_for(std::uint64_t(0), x.cols, [&](std::uint64_t f) { b.thresholds[f] = feature_bin_thresholds(x, f); });
  for (std::uint64_t f = 0; f < x.cols; ++f) b.n_bins[f] = b.thresholds[f].size();
  b.codes.resize(x.rows * x.cols);
  auto feature = [&](std::uint64_t f) {
    // Codes are stored feature by feature, so a split search scans one contiguous block of n_rows
    // bytes.
    for (std::uint64_t r = 0; r < x.rows; ++r) b.codes[f * x.rows + r] = bin_code(b.thresholds[f], x.at(r, f));
  };
  if (x.cols < 4)
    for (std::uint64_t f = 0; f < x.cols; ++f) feature(f);
  else
    par::parallel_for(std::uint64_t(0), x.cols, feature);
  return b;
}

std::vector<std::uint64_t> draw_candidates(std::uint64_t f, std::optional<std::uint64_t> max_features, Xorshift64& gen) {
  const std::uint64_t m = max_features.value_or(f);
  std::vector<std::uint64_t> out;
  // When all features qualify they come back in ascending order and the generator does not
  // advance.
  if (m >= f) {
    out.resize(f);
    for (std::uint64_t i = 0; i < f; ++i) out[i] = i;
    return out;
  }
  out.reserve(std::size_t(m));
  // Repeats are drawn again; this ends because m is below f. The draw order is kept and matters,
  // since pick settles ties by candidate order.
  while (out.size() < m) {
    const std::uint64_t c = gen.next() % f;
    if (std::find(out.begin(), out.end(), c) == out.end()) out.push_back(c);
  }
  return out;
}

// Moves rows with a code up to bin to the front and returns their number. A row swapped in from
// the end is still unchecked, so i stays put. Codes {3, 0, 1} with bin 1 become {1, 0, 3}, and the
// result is 2. Row order within a side is not kept.
std::uint64_t partition_samples(const BinnedFeatures& b, std::uint64_t feature, std::uint64_t bin,
                                std::span<std::uint32_t> s) noexcept {
  std::uint64_t i = 0, e = s.size();
  while (i < e) {
    if (b.code(feature, s[i]) > bin) std::swap(s[i], s[--e]);
    else ++i;
  }
  return i;
}

void normalise_importances(std::vector<double>& imp) noexcept {
  double total = 0;
  for (double v : imp) total += v;
  // A tree that never split has all zeros, which stay zeros instead of being divided by zero.
  if (total > 0)
    for (double& v : imp) v /= total;
}

namespace {

struct MseScratch {
  // Indexed by bin code: the sum of deviations, the sum of their squares and the row count.
  std::vector<double> sum, sq;
  std::vector<std::uint32_t> count;
};

MseScratch& mse_scratch() {
  // 256 entries are enough because feature_bin_thresholds yields at most that many bins. Old
  // contents remain, so the caller clears the part it uses.
  thread_local MseScratch s{std::vector<double>(256), std::vector<double>(256), std::vector<std::uint32_t>(256)};
  return s;
}
std::vector<std::uint32_t>& gini_scratch(std::size_t cells) {
  thread_local std::vector<std::uint32_t> s;
  // The buffer only grows and keeps old counts between calls, so the caller must zero its cells
  // first.
  if (s.size() < cells) s.resize(cells);
  return s;
}

std::vector<double>& weighted_scratch(std::size_t cells) {
  thread_local std::vector<double> s;
  if (s.size() < cells) s.resize(cells);
  return s;
}

// Best of the candidates' results in candidate order; ties keep the earliest.
template <class Search>
std::pair<std::uint64_t, SplitResult> pick(const std::vector<std::uint64_t>& cand, std::uint64_t n, Search&& search) {
  std::vector<SplitResult> res(cand.size());
  // Small nodes and short candidate lists are searched on the calling thread. Either way results
  // land at their candidate's index, so the choice below does not depend on scheduling.
  if (n < 1000 || cand.size() < 8) {
    for (std::size_t i = 0; i < cand.size(); ++i) res[i] = search(cand[i]);
  } else {
    par::parallel_for(std::size_t(0), cand.size(), [&](std::size_t i) { res[i] = search(cand[i]); });
  }
  // Starting at gain 0 with a strict comparison means that a split without improvement, or with a
  // NaN gain, is never picked; the builders take a returned gain of 0 as the sign to stay a leaf.
  std::pair<std::uint64_t, SplitResult> best{0, {0, 0.0}};
  for (std::size_t i = 0; i < cand.size(); ++i)
    if (res[i].gain > best.second.gain) best = {cand[i], res[i]};
  return best;
}

}  // namespace

// sum and sum_sq must be the totals of y - centre and of its square over these samples, because
// the right side is obtained by subtracting the left side from them.
SplitResult best_split_mse(const BinnedFeatures& b, std::uint64_t f, std::span<const std::uint32_t> samples,
                           std::span<const double> y, double centre, double sum, double sum_sq, double parent,
                           std::uint64_t msl) {
  const std::uint64_t nb = b.n_bins[f];
  MseScratch& s = mse_scratch();
  std::fill_n(s.sum.begin(), nb, 0.0);
  std::fill_n(s.sq.begin(), nb, 0.0);
  std::fill_n(s.count.begin(), nb, 0u);
  const std::uint8_t* codes = b.codes.data() + f * b.n_rows;
  for (std::uint32_t i : samples) {
    const std::uint8_t c = codes[i];
    const double d = y[i] - centre;
    s.sum[c] += d;
    s.sq[c] += d * d;
    s.count[c] += 1;
  }
  SplitResult best;
  if (nb < 2) return best;
  const double n = double(samples.size());
  double ls = 0, lq = 0;
  std::uint64_t lc = 0;
  // The last bin is not tried as a cut, since it would send all rows left.
  for (std::uint64_t bin = 0; bin + 1 < nb; ++bin) {
    ls += s.sum[bin];
    lq += s.sq[bin];
    lc += s.count[bin];
    const std::uint64_t rc = samples.size() - lc;
    // The lc == 0 test guards the division by nl when msl is 0.
    if (lc == 0 || lc < msl || rc < msl) continue;
    const double nl = double(lc), nr = double(rc);
    const double rs = sum - ls, rq = sum_sq - lq;
    // Variance as the mean square less the squared mean. Targets 1, 1, 5, 5 around centre 3 give
    // deviations -2, -2, 2, 2 and parent 4; a cut in the middle leaves 4 - 4 = 0 on each side, so
    // the gain is 4.
    const double li = lq / nl - (ls / nl) * (ls / nl);
    const double ri = rq / nr - (rs / nr) * (rs / nr);
    const double gain = parent - (nl / n) * li - (nr / n) * ri;
    if (gain > best.gain) best = {bin, gain};
  }
  return best;
}

// totals must hold the class counts of exactly these samples, as the right side's counts are
// totals less left.
SplitResult best_split_gini(const BinnedFeatures& b, std::uint64_t f, std::span<const std::uint32_t> samples,
                            std::span<const std::uint32_t> codes, std::span<const std::uint32_t> totals, double parent,
                            std::uint64_t msl) {
  const std::uint64_t nb = b.n_bins[f], k = totals.size();
  auto& h = gini_scratch(std::size_t(nb * k));
  std::fill_n(h.begin(), nb * k, 0u);
  const std::uint8_t* bins = b.codes.data() + f * b.n_rows;
  // The histogram is laid out bin by bin with k class counters each, so one bin's classes are
  // adjacent.
  for (std::uint32_t i : samples) h[bins[i] * k + codes[i]] += 1;
  SplitResult best;
  if (nb < 2) return best;
  thread_local std::vector<std::uint32_t> left;
  left.assign(k, 0u);
  const double n = double(samples.size());
  std::uint64_t lc = 0;
  for (std::uint64_t bin = 0; bin + 1 < nb; ++bin) {
    std::uint64_t in_bin = 0;
    for (std::uint64_t c = 0; c < k; ++c) {
      left[c] += h[bin * k + c];
      in_bin += h[bin * k + c];
    }
    lc += in_bin;
    const std::uint64_t rc = samples.size() - lc;
    // An empty bin gives the same partition as the cut before it, so it could not score better.
    // Skipping it also ensures lc is above 0.
    if (in_bin == 0 || lc < msl || rc < msl) continue;
    const double il = 1.0 / double(lc), ir = 1.0 / double(rc);
    double gl = 0, gr = 0;
    for (std::uint64_t c = 0; c < k; ++c) {
      const double pl = double(left[c]) * il, pr = double(totals[c] - left[c]) * ir;
      gl += pl * pl;
      gr += pr * pr;
    }
    // Class counts {3, 1} have parent 0.375. Cutting off one row of the first class leaves {2, 1}
    // on the right with impurity 4/9, so the gain is 0.375 - 0.75 * 4/9, about 0.042.
    const double gain = parent - (double(lc) / n) * (1 - gl) - (double(rc) / n) * (1 - gr);
    if (gain > best.gain) best = {bin, gain};
  }
  return best;
}

SplitResult best_split_weighted_gini(const BinnedFeatures& b, std::uint64_t f, std::span<const std::uint32_t> samples,
                                     std::span<const std::uint32_t> codes, std::span<const double> weights,
                                     std::span<const double> totals, double total, double parent) {
  const std::uint64_t nb = b.n_bins[f], k = totals.size();
  // One buffer holds nb * k class weights followed by nb bin totals, which bin_weight points at.
  auto& h = weighted_scratch(std::size_t(nb * (k + 1)));
  std::fill_n(h.begin(), nb * (k + 1), 0.0);
  double* bin_weight = h.data() + nb * k;
  const std::uint8_t* bins = b.codes.data() + f * b.n_rows;
  for (std::uint32_t i : samples) {
    h[bins[i] * k + codes[i]] += weights[i];
    bin_weight[bins[i]] += weights[i];
  }
  SplitResult best;
  if (nb < 2) return best;
  thread_local std::vector<double> left;
  left.assign(k, 0.0);
  double wl = 0;
  for (std::uint64_t bin = 0; bin + 1 < nb; ++bin) {
    for (std::uint64_t c = 0; c < k; ++c) left[c] += h[bin * k + c];
    wl += bin_weight[bin];
    const double wr = total - wl;
    // The conditions are negated so that NaN weights are skipped as well. Sides lighter than 1e-15
    // are refused because their reciprocals would swamp the shares.
    if (!(bin_weight[bin] > 0) || !(wl >= 1e-15) || !(wr >= 1e-15)) continue;
    const double il = 1.0 / wl, ir = 1.0 / wr;
    double gl = 0, gr = 0;
    for (std::uint64_t c = 0; c < k; ++c) {
      const double pl = left[c] * il, pr = (totals[c] - left[c]) * ir;
      gl += pl * pl;
      gr += pr * pr;
    }
    const double gain = parent - (wl / total) * (1 - gl) - (wr / total) * (1 - gr);
    if (gain > best.gain) best = {bin, gain};
  }
  return best;
}

// ---- regressor

FitStatus DecisionTreeRegressor::fit(std::span<const double> y, const BinnedFeatures& binned) {
  // Returns before anything is cleared, so an earlier tree survives a short target list, whereas a
  // fit on zero rows leaves no nodes.
  if (y.size() < binned.n_rows) return FitStatus::too_few_targets;
  nodes.clear();
  feature_importances.assign(binned.n_features, 0.0);
  if (binned.n_rows == 0) return FitStatus::no_rows;
  std::vector<std::uint32_t> samples(binned.n_rows);
  for (std::uint32_t i = 0; i < samples.size(); ++i) samples[i] = i;
  // The fixed seed repeats the candidate draws, so the same data and settings lead to the same
  // draws.
  Xorshift64 gen(0x0123456789ABCDEFULL);
  build_regression_tree(binned, y, samples, 0, gen);
  normalise_importances(feature_importances);
  return FitStatus::ok;
}

// s is this node's slice of a single index array and gets reordered here. The return value is the
// node's index in nodes.
std::uint64_t DecisionTreeRegressor::build_regression_tree(const BinnedFeatures& b, std::span<const double> y,
                                                           std::span<std::uint32_t> s, std::uint64_t depth,
                                                           Xorshift64& gen) {
  // The node's targets as deviations from their rounded mean: the split
  // search's sums of squares then keep the digits of targets far from zero
  // (a sum of y² less n·mean² would cancel them).
  double total = 0;
  for (std::uint32_t i : s) total += y[i];
  const double n = double(s.size());
  const double centre = total / n;
  Deviations dv;
  for (std::uint32_t i : s) dv.add(y[i], centre);
  const double mean = dv.mean(centre, n);
  // The node is pushed before its children, which puts the root at index 0, where prediction
  // starts. The early returns below leave it as a finished leaf.
  const std::uint64_t id = nodes.size();
  RegressionNode leaf;
  leaf.value = mean;
  leaf.n_samples = s.size();
  nodes.push_back(leaf);
  if (depth >= max_depth || s.size() < min_samples_split) return id;
  const double var = dv.centred(n) / n;
  // Targets that are equal up to rounding leave no variance to reduce.
  if (var < 1e-15) return id;
  const auto cand = draw_candidates(b.n_features, max_features, gen);
  const auto [feature, res] = pick(cand, s.size(), [&](std::uint64_t f) {
    return best_split_mse(b, f, s, y, centre, dv.sum, dv.sq, var, min_samples_leaf);
  });
  if (!(res.gain > 0)) return id;
  // The variance drop is scaled by the node's row count, so a split near the root counts for more
  // than the same drop in a small node.
  feature_importances[feature] += res.gain * n;
  const std::uint64_t nl = partition_samples(b, feature, res.bin, s);
  // The two slices do not overlap, so building the left subtree cannot disturb the right one's
  // rows.
  const std::uint64_t left = build_regression_tree(b, y, s.first(nl), depth + 1, gen);
  const std::uint64_t right = build_regression_tree(b, y, s.subspan(nl), depth + 1, gen);
  // Taken only after both children are built: the recursion pushes to nodes and may reallocate it,
  // which would leave an earlier reference dangling.
  RegressionNode& node = nodes[id];
  node.kind = RegressionNode::Kind::split;
  node.feature = feature;
  node.threshold = b.thresholds[feature][res.bin];
  node.left = left;
  node.right = right;
  return id;
}

double DecisionTreeRegressor::predict_row(std::span<const double> x, std::uint64_t nf, std::uint64_t row) const noexcept {
  if (nodes.empty()) return std::nan("");
  std::uint64_t i = 0;
  const double* p = x.data() + row * nf;
  while (nodes[i].kind == RegressionNode::Kind::split) {
    const auto& nd = nodes[i];
    // A feature beyond the row's width is treated as NaN instead of being read.
    const double v = nd.feature < nf ? p[nd.feature] : std::nan("");
    // Comparing as threshold >= v is false for NaN and sends it right, and it sends a value equal
    // to the threshold left, both in line with bin_code.
    i = nd.threshold >= v ? nd.left : nd.right;
  }
  return nodes[i].value;
}

std::vector<double> DecisionTreeRegressor::predict(std::span<const double> x, std::uint64_t n_rows,
                                                   std::uint64_t nf) const {
  // Limits the count to the whole rows x really holds, so the result may be shorter than asked.
  // Without features there is no such limit.
  if (nf) n_rows = std::min<std::uint64_t>(n_rows, x.size() / nf);
  std::vector<double> out(n_rows);
  if (n_rows < 256)
    for (std::uint64_t r = 0; r < n_rows; ++r) out[r] = predict_row(x, nf, r);
  else
    par::parallel_for(std::uint64_t(0), n_rows, [&](std::uint64_t r) { out[r] = predict_row(x, nf, r); });
  return out;
}

// ---- classifier

FitStatus DecisionTreeClassifier::fit(std::span<const std::int32_t> y, const BinnedFeatures& binned) {
  if (y.size() < binned.n_rows) return FitStatus::too_few_targets;
  nodes.clear();
  feature_importances.assign(binned.n_features, 0.0);
  if (binned.n_rows == 0) {
    // Classes go as well, so predict_row answers 0 after a fit on no rows.
    classes.clear();
    n_classes = 0;
    return FitStatus::no_rows;
  }
  const auto labels = y.first(binned.n_rows);
  classes = unique_class_labels(labels);
  n_classes = classes.size();
  std::vector<std::uint32_t> codes(labels.size());
  // The builder works on positions in classes, which index its count arrays directly; leaves
  // translate back to labels.
  for (std::size_t i = 0; i < labels.size(); ++i) codes[i] = std::uint32_t(class_index(classes, labels[i]));
  std::vector<std::uint32_t> samples(binned.n_rows);
  for (std::uint32_t i = 0; i < samples.size(); ++i) samples[i] = i;
  Xorshift64 gen(0x0123456789ABCDEFULL);
  build_class_tree(binned, codes, samples, 0, gen);
  normalise_importances(feature_importances);
  return FitStatus::ok;
}

std::uint64_t DecisionTreeClassifier::build_class_tree(const BinnedFeatures& b, std::span<const std::uint32_t> codes,
                                                       std::span<std::uint32_t> s, std::uint64_t depth, Xorshift64& gen) {
  std::vector<std::uint32_t> count(n_classes, 0);
  for (std::uint32_t i : s) count[codes[i]] += 1;
  const std::uint64_t id = nodes.size();
  ClassificationNode leaf;
  leaf.n_samples = s.size();
  nodes.push_back(std::move(leaf));
  std::size_t major = 0, present = 0;
  for (std::size_t c = 0; c < n_classes; ++c) {
    // >= gives a tie to the later class: counts {2, 2} yield the second one.
    if (count[c] >= count[major]) major = c;
    present += count[c] > 0;
  }
  // A node with a single class present is already pure and stays a leaf.
  if (depth < max_depth && s.size() >= min_samples_split && present >= 2) {
    const double inv = 1.0 / double(s.size());
    double g = 0;
    for (std::size_t c = 0; c < n_classes; ++c) g += (double(count[c]) * inv) * (double(count[c]) * inv);
    const double parent = 1 - g;
    const auto cand = draw_candidates(b.n_features, max_features, gen);
    const auto [feature, res] = pick(cand, s.size(), [&](std::uint64_t f) {
      return best_split_gini(b, f, s, codes, count, parent, min_samples_leaf);
    });
    if (res.gain > 0) {
      feature_importances[feature] += res.gain * double(s.size());
      const std::uint64_t nl = partition_samples(b, feature, res.bin, s);
      const std::uint64_t left = build_class_tree(b, codes, s.first(nl), depth + 1, gen);
      const std::uint64_t right = build_class_tree(b, codes, s.subspan(nl), depth + 1, gen);
      // Fetched after the recursion because growing nodes may move its storage.
      ClassificationNode& node = nodes[id];
      node.split = true;
      node.feature = feature;
      node.threshold = b.thresholds[feature][res.bin];
      node.left = left;
      node.right = right;
      return id;
    }
  }
  // Reached by leaves only, including nodes whose best split brought no gain; split nodes have
  // returned above without a label being set.
  ClassificationNode& node = nodes[id];
  if (need_dist) node.distribution.assign(count.begin(), count.end());
  node.majority = n_classes ? double(count[major]) : 0.0;
  node.label = n_classes ? classes[major] : 0;
  return id;
}

// The caller must set classes beforehand, with codes as positions in that list and one weight per
// row. Keeping the list fixed lets successive boosting trees share the same codes.
void DecisionTreeClassifier::fit_weighted(std::span<const std::uint32_t> codes, std::span<const double> weights,
                                          const BinnedFeatures& binned) {
  nodes.clear();
  feature_importances.assign(binned.n_features, 0.0);
  n_classes = classes.size();
  std::vector<std::uint32_t> samples(binned.n_rows);
  for (std::uint32_t i = 0; i < samples.size(); ++i) samples[i] = i;
  Xorshift64 gen(0x0123456789ABCDEFULL);
  build_weighted_class_tree(binned, codes, weights, samples, 0, gen);
  normalise_importances(feature_importances);
}

std::uint64_t DecisionTreeClassifier::build_weighted_class_tree(const BinnedFeatures& b,
                                                                std::span<const std::uint32_t> codes,
                                                                std::span<const double> weights,
                                                                std::span<std::uint32_t> s, std::uint64_t depth,
                                                                Xorshift64& gen) {
  std::vector<double> cw(n_classes, 0.0);
  double total = 0;
  for (std::uint32_t i : s) {
    cw[codes[i]] += weights[i];
    total += weights[i];
  }
  const std::uint64_t id = nodes.size();
  ClassificationNode leaf;
  leaf.n_samples = s.size();
  nodes.push_back(std::move(leaf));
  // A NaN weight sum never wins the majority and never counts as present.
  std::size_t major = 0, present = 0;
  for (std::size_t c = 0; c < n_classes; ++c) {
    if (cw[c] >= cw[major] || std::isnan(cw[major])) major = c;
    // Weight at rounding level does not make a class present; the split search refuses a side
    // below the same 1e-15.
    present += cw[c] > 1e-15;
  }
  if (depth < max_depth && s.size() >= min_samples_split && present >= 2) {
    double parent = 0;
    if (total > 0) {
      const double inv = 1.0 / total;
      double g = 0;
      for (std::size_t c = 0; c < n_classes; ++c) g += (cw[c] * inv) * (cw[c] * inv);
      parent = 1 - g;
    }
    const auto cand = draw_candidates(b.n_features, max_features, gen);
    const auto [feature, res] = pick(cand, s.size(), [&](std::uint64_t f) {
      return best_split_weighted_gini(b, f, s, codes, weights, cw, total, parent);
    });
    if (res.gain > 0) {
      // Scaled by the node's weight rather than its row count, so heavily weighted rows shape the
      // importances.
      feature_importances[feature] += res.gain * total;
      const std::uint64_t nl = partition_samples(b, feature, res.bin, s);
      const std::uint64_t left = build_weighted_class_tree(b, codes, weights, s.first(nl), depth + 1, gen);
      const std::uint64_t right = build_weighted_class_tree(b, codes, weights, s.subspan(nl), depth + 1, gen);
      // As in the other builders, the reference is taken once the children can no longer grow
      // nodes.
      ClassificationNode& node = nodes[id];
      node.split = true;
      node.feature = feature;
      node.threshold = b.thresholds[feature][res.bin];
      node.left = left;
      node.right = right;
      return id;
    }
  }
  ClassificationNode& node = nodes[id];
  // In a weighted tree the majority is the winning class's weight, not a count of rows.
  node.majority = n_classes ? cw[major] : 0.0;
  node.label = n_classes ? classes[major] : 0;
  // cw is given away last because majority is read from it above. Each leaf keeps its class
  // weights here, whatever need_dist says.
  node.distribution = std::move(cw);
  return id;
}

std::int32_t DecisionTreeClassifier::predict_row(std::span<const double> x, std::uint64_t nf,
                                                 std::uint64_t row) const noexcept {
  // Without nodes the first class is answered, or 0 if there are no classes either.
  if (nodes.empty()) return classes.empty() ? 0 : classes[0];
  std::uint64_t i = 0;
  const double* p = x.data() + row * nf;
  while (nodes[i].split) {
    const auto& nd = nodes[i];
    const double v = nd.feature < nf ? p[nd.feature] : std::nan("");
    i = nd.threshold >= v ? nd.left : nd.right;
  }
  return nodes[i].label;
}

std::vector<std::int32_t> DecisionTreeClassifier::predict(std::span<const double> x, std::uint64_t n_rows,
                                                          std::uint64_t nf) const {
  // Unlike predict_row, which falls back to a default label, a tree without nodes gives an empty
  // result here.
  if (nodes.empty()) return {};
  if (nf) n_rows = std::min<std::uint64_t>(n_rows, x.size() / nf);
  std::vector<std::int32_t> out(n_rows);
  if (n_rows < 256)
    for (std::uint64_t r = 0; r < n_rows; ++r) out[r] = predict_row(x, nf, r);
  else
    par::parallel_for(std::uint64_t(0), n_rows, [&](std::uint64_t r) { out[r] = predict_row(x, nf, r); });
  return out;
}

}  // namespace korv::ml
