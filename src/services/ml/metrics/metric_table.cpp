/*
 * Scores predictions, rankings and clusterings, and finds each scoring function by name. A caller
 * looks up the function and the mask of lists it reads, fills a MetricArgs, and gets one double
 * back. Paired loops stop at the shorter of their two lists, and a zero denominator is mostly
 * answered with a fixed value rather than a division. The classification scores share per-class
 * counts, the ranking scores integrate curves, the geometric scores work on labelled matrix rows,
 * and the partition scores work on a contingency of two labelings. The lookup table is built once
 * and only read afterwards.
 */
#include "services/ml/metrics/metric_table.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <mutex>
#include <string>
#include <unordered_map>

#include "platform/sync/parallel.hpp"
#include "services/common/moments.hpp"
#include "services/ml/metrics/classification.hpp"
#include "services/ml/metrics/clustering.hpp"

namespace korv::ml {

// Turns a double into a class label by truncating toward zero, so 2.9 becomes 2 and -2.9 becomes
// -2. NaN becomes 0 and values outside the 32-bit range stick to its ends. These tests must come
// before the cast, because converting NaN or an out-of-range double to an integer is undefined.
std::int32_t metric_class(double v) noexcept {
  if (std::isnan(v)) return 0;
  if (v <= -2147483648.0) return std::numeric_limits<std::int32_t>::min();
  if (v >= 2147483647.0) return std::numeric_limits<std::int32_t>::max();
  return std::int32_t(v);
}

namespace {

using Labels = std::vector<std::int32_t>;

std::size_t pairs(const Labels& t, const Labels& p) { return std::min(t.size(), p.size()); }

// The share of a in a + b, with 0 for an empty denominator. Precision and recall rely on this for
// classes that were never predicted or never present.
double ratio(std::uint64_t a, std::uint64_t b) { return a + b == 0 ? 0.0 : double(a) / double(a + b); }

struct ClassCounts {
  std::uint64_t tp = 0, fp = 0, fn = 0, support = 0;
};
// Counts class c against all the others. Truth {1,1,0} and predictions {1,0,1} with c = 1 give tp
// 1, fp 1, fn 1 and support 2.
ClassCounts counts_of(const MetricArgs& m, std::int32_t c) {
  const Labels &t = m.y_true_class, &p = m.y_pred_class;
  const std::size_t n = pairs(t, p);
  ClassCounts k;
  for (std::size_t i = 0; i < n; ++i) {
    const bool tc = t[i] == c, pc = p[i] == c;
    k.tp += tc && pc;
    k.fp += pc && !tc;
    k.fn += tc && !pc;
  }
  // Support covers the whole truth list, including labels beyond the last pair, while tp, fp and
  // fn cover the pairs only.
  for (std::int32_t v : t) k.support += v == c;
  return k;
}

double precision_of(const ClassCounts& k) { return ratio(k.tp, k.fp); }
double recall_of(const ClassCounts& k) { return ratio(k.tp, k.fn); }
// The harmonic mean of precision and recall, 0 when both vanish, where the formula would be 0 / 0.
double f1_of(const ClassCounts& k) {
  const double p = precision_of(k), r = recall_of(k);
  return p + r < 1e-15 ? 0.0 : 2 * p * r / (p + r);
}

template <class Score>
double averaged(const MetricArgs& m, Score&& score) {
  // Binary mode looks at pos_label alone and never builds the class union.
  if (m.average == AverageMode::Binary) return score(counts_of(m, m.pos_label));
  const Labels classes = union_class_labels(m.y_true_class, m.y_pred_class);
  double sum = 0;
  for (std::int32_t c : classes) {
    const ClassCounts k = counts_of(m, c);
    // Weighted mode multiplies by support here and divides by the truth length below. Each true
    // label belongs to one class of the union, so the weights add up to 1.
    sum += m.average == AverageMode::Weighted ? double(k.support) * score(k) : score(k);
  }
  if (m.average == AverageMode::Macro) return classes.empty() ? 0.0 : sum / double(classes.size());
  return sum / double(m.y_true_class.size());
}

double accuracy_score(const MetricArgs& m) {
  const std::size_t n = pairs(m.y_true_class, m.y_pred_class);
  if (n == 0) return 0;
  std::size_t hit = 0;
  for (std::size_t i = 0; i < n; ++i) hit += m.y_true_class[i] == m.y_pred_class[i];
  return double(hit) / double(n);
}

double balanced_accuracy_score(const MetricArgs& m) {
  const Labels classes = union_class_labels(m.y_true_class, m.y_pred_class);
  double sum = 0;
  std::size_t used = 0;
  for (std::int32_t c : classes) {
    const ClassCounts k = counts_of(m, c);
    // A class that appears only in the predictions has no recall. It is left out of the mean's
    // divisor too, so it does not pull the score down.
    if (k.support == 0) continue;
    sum += double(k.tp) / double(k.support);
    ++used;
  }
  return used ? sum / double(used) : 0.0;
}

double precision_score(const MetricArgs& m) { return averaged(m, precision_of); }
double recall_score(const MetricArgs& m) { return averaged(m, recall_of); }
double f1_score(const MetricArgs& m) { return averaged(m, f1_of); }
// Beta enters squared, so values above 1 favour recall. With beta 2, precision 0.5 and recall 1,
// the result is 5 * 0.5 * 1 / (4 * 0.5 + 1) = 0.83.
double fbeta_score(const MetricArgs& m) {
  const double b = m.beta * m.beta;
  return averaged(m, [b](const ClassCounts& k) {
    const double p = precision_of(k), r = recall_of(k);
    return b * p + r < 1e-15 ? 0.0 : (1 + b) * p * r / (b * p + r);
  });
}

// Intersection over union for pos_label. True negatives take no part, and the average mode is not
// consulted.
double jaccard_score(const MetricArgs& m) {
  const ClassCounts k = counts_of(m, m.pos_label);
  const std::uint64_t d = k.tp + k.fp + k.fn;
  return d == 0 ? 0.0 : double(k.tp) / double(d);
}

// Binary search for the index of v. The list must be sorted and must hold v: for a value not in it
// the result is an insertion point, which can equal the list's size and so lie past its end.
std::size_t locate(const Labels& classes, std::int32_t v) {
  return std::size_t(std::lower_bound(classes.begin(), classes.end(), v) - classes.begin());
}

// The multiclass correlation coefficient, worked out from the label totals and the number of
// matches without storing a confusion matrix. Truth {1,1,0,0} and predictions {1,0,0,0} give c =
// 3, s = 4, tp = 2*3 + 2*1 = 8, pp = 10 and tt = 8, so the score is 4 / sqrt(6 * 8) = 0.58.
double matthews_corrcoef(const MetricArgs& m) {
  const Labels &t = m.y_true_class, &p = m.y_pred_class;
  const std::size_t n = pairs(t, p);
  const Labels classes = union_class_labels(t, p);
  if (classes.size() < 2 || n == 0) return 0;
  std::vector<double> tc(classes.size(), 0.0), pc(classes.size(), 0.0);
  double c = 0;
  for (std::size_t i = 0; i < n; ++i) {
    tc[locate(classes, t[i])] += 1;
    pc[locate(classes, p[i])] += 1;
    c += t[i] == p[i];
  }
  const double s = double(n);
  double tp = 0, pp = 0, tt = 0;
  for (std::size_t k = 0; k < classes.size(); ++k) {
    tp += tc[k] * pc[k];
    pp += pc[k] * pc[k];
    tt += tc[k] * tc[k];
  }
  const double num = c * s - tp, den = std::sqrt((s * s - pp) * (s * s - tt));
  // If all pairs share one true label or one predicted label, a factor under the root is zero and
  // the score is 0.
  return den < 1e-15 ? 0.0 : num / den;
}

// Agreement beyond what the label frequencies alone would give. Truth {1,1,0,0} and predictions
// {1,0,0,0} agree on po = 0.75, chance gives pe = 0.5, and the score is 0.25 / 0.5 = 0.5.
double cohen_kappa_score(const MetricArgs& m) {
  const Labels &t = m.y_true_class, &p = m.y_pred_class;
  const std::size_t n = pairs(t, p);
  const Labels classes = union_class_labels(t, p);
  const std::size_t k = classes.size();
  if (k == 0 || n == 0) return 0;
  // Row and column sums and the diagonal are all the rule needs of the table.
  std::vector<double> row(k, 0.0), col(k, 0.0);
  double diag = 0;
  for (std::size_t i = 0; i < n; ++i) {
    row[locate(classes, t[i])] += 1;
    col[locate(classes, p[i])] += 1;
    diag += t[i] == p[i];
  }
  const double total = double(n);
  const double po = diag / total;
  double pe = 0;
  for (std::size_t c = 0; c < k; ++c) pe += (col[c] / total) * (row[c] / total);
  // Chance agreement reaches 1 when both sides hold the same single label, and the quotient would
  // be 0 / 0.
  return std::fabs(1 - pe) < 1e-15 ? 0.0 : (po - pe) / (1 - pe);
}

double hamming_loss(const MetricArgs& m) {
  const std::size_t n = pairs(m.y_true_class, m.y_pred_class);
  if (n == 0) return 0;
  std::size_t miss = 0;
  for (std::size_t i = 0; i < n; ++i) miss += m.y_true_class[i] != m.y_pred_class[i];
  return double(miss) / double(n);
}

double zero_one_loss(const MetricArgs& m) { return 1 - accuracy_score(m); }

// The mean negative log likelihood of the labels. The label itself is used as the weight y, so the
// formula expects labels 0 and 1.
double binary_log_loss(const MetricArgs& m) {
  const std::size_t n = std::min(m.y_true_class.size(), m.y_pred.size());
  if (n == 0) return 0;
  double s = 0;
  for (std::size_t i = 0; i < n; ++i) {
    double q = m.y_pred[i];
    // Clamping to [eps, 1 - eps] keeps both logarithms finite, provided eps is positive and large
    // enough for 1 - eps to differ from 1. NaN is tested first and takes eps.
    q = std::isnan(q) ? m.eps : std::max(m.eps, q);
    q = std::min(1 - m.eps, q);
    const double y = double(m.y_true_class[i]);
    s += y * std::log(q) + (1 - y) * std::log(1 - q);
  }
  return -(1.0 / double(n)) * s;
}

double brier_score_loss(const MetricArgs& m) {
  const std::size_t n = std::min(m.y_true_class.size(), m.y_pred.size());
  if (n == 0) return 0;
  double s = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const double d = m.y_pred[i] - double(m.y_true_class[i]);
    s += d * d;
  }
  return s / double(n);
}

double hinge_loss(const MetricArgs& m) {
  const std::size_t n = std::min(m.y_true_class.size(), m.y_pred.size());
  if (n == 0) return 0;
  double s = 0;
  for (std::size_t i = 0; i < n; ++i) {
    // Any label of 1 or more is the positive side and everything else the negative, so both {0, 1}
    // and {-1, 1} labels work.
    const double y = m.y_true_class[i] >= 1 ? 1.0 : -1.0;
    // With 0.0 as its first argument std::max returns 0.0 for a NaN, so a NaN prediction adds
    // nothing but its row still counts in n.
    const double term = std::max(0.0, 1 - y * m.y_pred[i]);
    if (!std::isnan(term)) s += term;
  }
  return s / double(n);
}

double roc_auc_score(const MetricArgs& m) {
  const Curve c = compute_roc_curve(m.y_true_class, m.y_score, m.pos_label);
  if (c.a.size() < 2) return 0;
  double area = 0;
  // Trapezoids between neighbouring points, so a group of tied scores contributes a slanted
  // segment. Labels {1,0,1,0} in falling score order give 0.25 + 0.5 = 0.75, which is the share of
  // positive-negative pairs ranked the right way round.
  for (std::size_t i = 0; i + 1 < c.a.size(); ++i) area += (c.b[i] + c.b[i + 1]) * (c.a[i + 1] - c.a[i]) / 2;
  return area;
}

// Sums precision over the steps in recall, with no interpolation. Labels {1,0,1,0} in falling
// score order give 0.5 * 1 + 0.5 * 2/3 = 0.83.
double average_precision_score(const MetricArgs& m) {
  const Curve c = compute_precision_recall_curve(m.y_true_class, m.y_score, m.pos_label);
  if (c.a.size() < 2) return 0;
  double ap = 0, prev = 0;
  // The bound stops before the curve's closing point (1, 0), whose drop in recall would otherwise
  // be subtracted. The single-point curve of a list without positives has already returned 0.
  for (std::size_t k = 0; k + 1 < c.a.size(); ++k) {
    ap += (c.b[k] - prev) * c.a[k];
    prev = c.b[k];
  }
  return ap;
}

// ---- regression

std::size_t rpairs(const MetricArgs& m) { return std::min(m.y_true.size(), m.y_pred.size()); }

// Takes a copy because it sorts. The list must not be empty, as the even branch would index before
// its start; callers check this first. NaN sorts last, which keeps the ordering valid, and an even
// count averages the two middle values, so {4,1,3,2} gives 2.5.
double median_of(std::vector<double> v) {
  std::sort(v.begin(), v.end(), [](double a, double b) { return a < b || (!std::isnan(a) && std::isnan(b)); });
  const std::size_t k = v.size();
  return k % 2 ? v[k / 2] : (v[k / 2 - 1] + v[k / 2]) / 2;
}

double mean_squared_error(const MetricArgs& m) {
  const std::size_t n = rpairs(m);
  if (n == 0) return 0;
  double s = 0;
  for (std::size_t i = 0; i < n; ++i) s += (m.y_true[i] - m.y_pred[i]) * (m.y_true[i] - m.y_pred[i]);
  return s / double(n);
}
double root_mean_squared_error(const MetricArgs& m) { return std::sqrt(mean_squared_error(m)); }
double mean_absolute_error(const MetricArgs& m) {
  const std::size_t n = rpairs(m);
  if (n == 0) return 0;
  double s = 0;
  for (std::size_t i = 0; i < n; ++i) s += std::fabs(m.y_true[i] - m.y_pred[i]);
  return s / double(n);
}
double median_absolute_error(const MetricArgs& m) {
  const std::size_t n = rpairs(m);
  if (n == 0) return 0;
  std::vector<double> e(n);
  for (std::size_t i = 0; i < n; ++i) e[i] = std::fabs(m.y_true[i] - m.y_pred[i]);
  return median_of(std::move(e));
}

// The mean of the pairs' targets: lists of unequal length pair up first.
double pair_mean(const MetricArgs& m, std::size_t n) {
  double s = 0;
  for (std::size_t i = 0; i < n; ++i) s += m.y_true[i];
  return s / double(n);
}

// The largest magnitude of the first n values: the scale a spread is
// measured against.
double magnitude(const double* v, std::size_t n, std::size_t stride = 1) {
  double a = 0;
  // std::max keeps its first argument when the second is NaN, so NaN values do not affect the
  // scale.
  for (std::size_t i = 0; i < n; ++i) a = std::max(a, std::fabs(v[i * stride]));
  return a;
}

// A sum of n squared deviations at the rounding of values of that scale:
// no spread at all. A fixed floor (1e-15) would also call the spread of
// values in small units (1e-9 and below) none.
bool no_spread(double ss, std::size_t n, double scale) {
  const double unit = 4 * std::numeric_limits<double>::epsilon() * scale;
  // The negated comparison also reports no spread for a NaN sum and for all-zero values, where
  // both sides are 0. At scale 1e6 the unit is about 8.9e-10, so the floor for 100 values is about
  // 7.9e-17.
  return !(ss > double(n) * unit * unit);
}

// One minus the squared error relative to that of always predicting the mean. It is 1 for exact
// predictions, 0 for predicting the mean, and negative for anything worse. Targets without spread
// give 0.
double r2_score(const MetricArgs& m) {
  const std::size_t n = rpairs(m);
  if (n == 0) return 0;
  const double mu = pair_mean(m, n);
  double res = 0;
  for (std::size_t i = 0; i < n; ++i) res += (m.y_true[i] - m.y_pred[i]) * (m.y_true[i] - m.y_pred[i]);
  // Two passes, the mean's rounding corrected: targets far from zero keep the
  // digits of their spread.
  const double tot = korv::deviations(m.y_true.data(), n, mu).centred(double(n));
  return no_spread(tot, n, magnitude(m.y_true.data(), n)) ? 0.0 : 1 - res / tot;
}

// Like r2_score, except that the mean residual is removed first, so a constant offset costs
// nothing: predictions that are all 5 too high still score about 1. The residual mean has to be
// known before the deviations can be gathered, hence the two loops.
double explained_variance_score(const MetricArgs& m) {
  const std::size_t n = rpairs(m);
  if (n == 0) return 0;
  double rs = 0;
  for (std::size_t i = 0; i < n; ++i) rs += m.y_true[i] - m.y_pred[i];
  const double rbar = rs / double(n), mu = pair_mean(m, n);
  korv::Deviations r;
  for (std::size_t i = 0; i < n; ++i) r.add(m.y_true[i] - m.y_pred[i], rbar);
  const double vt_sum = korv::deviations(m.y_true.data(), n, mu).centred(double(n));
  const double vr = r.centred(double(n)) / double(n), vt = vt_sum / double(n);
  return no_spread(vt_sum, n, magnitude(m.y_true.data(), n)) ? 0.0 : 1 - vr / vt;
}

double max_error(const MetricArgs& m) {
  double best = 0;
  for (std::size_t i = 0; i < rpairs(m); ++i) {
    const double d = std::fabs(m.y_true[i] - m.y_pred[i]);
    // A NaN difference fails this comparison and leaves the maximum as it was.
    if (d > best) best = d;
  }
  return best;
}

double mean_absolute_percentage_error(const MetricArgs& m) {
  const std::size_t n = rpairs(m);
  if (n == 0) return 0;
  double s = 0;
  // The floor under the divisor is the double epsilon, so a zero target gives a very large but
  // finite term: target 0 with prediction 1 adds about 4.5e15. The result is a fraction, not a
  // value out of 100.
  for (std::size_t i = 0; i < n; ++i)
    s += std::fabs((m.y_true[i] - m.y_pred[i]) / std::max(std::fabs(m.y_true[i]), 2.220446049250313e-16));
  return s / double(n);
}

double mean_squared_log_error(const MetricArgs& m) {
  const std::size_t n = rpairs(m);
  if (n == 0) return 0;
  double s = 0;
  for (std::size_t i = 0; i < n; ++i) {
    // A pair with a negative value adds nothing to the sum, while the divisor n still counts it.
    // Adding 1 inside the logarithms lets zeros through.
    if (m.y_true[i] < 0 || m.y_pred[i] < 0) continue;
    const double d = std::log(m.y_pred[i] + 1) - std::log(m.y_true[i] + 1);
    s += d * d;
  }
  return s / double(n);
}
double root_mean_squared_log_error(const MetricArgs& m) { return std::sqrt(mean_squared_log_error(m)); }

// Quantile loss at level alpha. With alpha 0.9, a prediction 2 too low costs 1.8 and one 2 too
// high costs 0.2.
double mean_pinball_loss(const MetricArgs& m) {
  const std::size_t n = rpairs(m);
  if (n == 0) return 0;
  double s = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const double d = m.y_true[i] - m.y_pred[i];
    s += d >= 0 ? m.alpha * d : (m.alpha - 1) * d;
  }
  return s / double(n);
}

// One minus the mean absolute error relative to that of always predicting the median. The baseline
// is taken over all the targets, the error over the pairs.
double d2_absolute_error_score(const MetricArgs& m) {
  if (m.y_true.empty()) return 0;
  const double med = median_of(m.y_true);
  const std::size_t n = rpairs(m);
  double num = 0;
  for (std::size_t i = 0; i < n; ++i) num += std::fabs(m.y_true[i] - m.y_pred[i]);
  num = n ? num / double(n) : 0.0;
  double d = 0;
  for (double v : m.y_true) d += std::fabs(v - med);
  d /= double(m.y_true.size());
  const double unit = 4 * std::numeric_limits<double>::epsilon() * magnitude(m.y_true.data(), m.y_true.size());
  // Here d is a mean, so it is compared with the rounding unit directly rather than through
  // no_spread, which expects a sum of squares. A NaN d also ends in 0.
  return !(d > unit) ? 0.0 : 1 - num / d;
}

// ---- clustering

double dist(const MetricArgs& m, std::uint64_t i, std::uint64_t j) {
  double s = 0;
  for (std::uint64_t k = 0; k < m.n_cols; ++k) {
    const double d = m.x[i * m.n_cols + k] - m.x[j * m.n_cols + k];
    s += d * d;
  }
  return std::sqrt(s);
}

// The geometric metrics read one label per row: the first min(rows, labels).
std::uint64_t labelled_rows(const MetricArgs& m) { return std::min<std::uint64_t>(m.n_rows, m.labels.size()); }

// Compares each row's mean distance a to its own cluster with its mean distance b to the nearest
// other cluster, then averages (b - a) / max(a, b). With a = 1 and b = 3 a row scores 2/3. Every
// pair of rows is measured, so the cost grows with the square of the row count.
double silhouette_score(const MetricArgs& m) {
  const std::uint64_t rows = labelled_rows(m);
  if (rows <= 1) return 0;
  const Labels lab(m.labels.begin(), m.labels.begin() + std::ptrdiff_t(rows));
  const Labels clusters = union_class_labels(lab, {});
  if (clusters.size() < 2) return 0;
  std::vector<std::vector<std::uint64_t>> members(clusters.size());
  std::vector<std::size_t> of(rows);
  // Records the row's cluster index and files the row under it in one step; the loop below needs
  // both directions.
  for (std::uint64_t i = 0; i < rows; ++i) members[of[i] = locate(clusters, lab[i])].push_back(i);
  std::vector<double> s(rows, 0.0);
  // Distances at the rounding of the coordinates' scale are none.
  const double unit = 4 * std::numeric_limits<double>::epsilon() * magnitude(m.x.data(), m.x.size());
  // Each task writes only its own s[i], and the sum is taken afterwards in row order, so
  // scheduling cannot change the result.
  par::parallel_for(std::uint64_t(0), rows, [&](std::uint64_t i) {
    const auto& own = members[of[i]];
    // A row alone in its cluster has no inner distance. It keeps the score 0 and still counts in
    // the final mean.
    if (own.size() <= 1) return;
    double a = 0;
    for (std::uint64_t j : own)
      if (j != i) a += dist(m, i, j);
    a /= double(own.size() - 1);
    double b = std::numeric_limits<double>::infinity();
    for (std::size_t c = 0; c < members.size(); ++c) {
      if (c == of[i] || members[c].empty()) continue;
      double t = 0;
      for (std::uint64_t j : members[c]) t += dist(m, i, j);
      b = std::min(b, t / double(members[c].size()));
    }
    // b is still infinite when no other cluster gave a finite mean distance, since std::min passes
    // over NaN. The row then keeps 0.
    if (std::isinf(b)) return;
    const double g = std::isnan(a) ? b : std::max(a, b);
    s[i] = !(g > unit) && !std::isnan(g) ? 0.0 : (b - a) / g;
  });
  double sum = 0;
  for (double v : s) sum += v;
  return sum / double(rows);
}

// Centroids in coordinates less `shift`, the plain column means: a
// centroid far from zero, rounded at its own scale, would carry an error as
// large as the spread of a cluster in small units. Distances are the same.
struct Centroids {
  Labels clusters;
  // One row of n_cols values per cluster, in the order of `clusters`; `of` holds each matrix row's
  // index into that order.
  std::vector<double> c;
  std::vector<std::uint64_t> count;
  std::vector<std::size_t> of;
  std::vector<double> shift;
  double at(const MetricArgs& m, std::uint64_t i, std::uint64_t j) const { return m.x[i * m.n_cols + j] - shift[j]; }
};
Centroids centroids_of(const MetricArgs& m, std::uint64_t rows) {
  Centroids r;
  r.clusters = union_class_labels(Labels(m.labels.begin(), m.labels.begin() + std::ptrdiff_t(rows)), {});
  const std::size_t k = r.clusters.size();
  // The shift must be complete before the second pass, because at() subtracts it from every
  // coordinate.
  r.shift.assign(m.n_cols, 0.0);
  for (std::uint64_t i = 0; i < rows; ++i)
    for (std::uint64_t j = 0; j < m.n_cols; ++j) r.shift[j] += m.x[i * m.n_cols + j];
  if (rows)
    for (double& v : r.shift) v /= double(rows);
  r.c.assign(k * m.n_cols, 0.0);
  r.count.assign(k, 0);
  r.of.resize(rows);
  for (std::uint64_t i = 0; i < rows; ++i) {
    const std::size_t c = r.of[i] = locate(r.clusters, m.labels[i]);
    ++r.count[c];
    for (std::uint64_t j = 0; j < m.n_cols; ++j) r.c[c * m.n_cols + j] += r.at(m, i, j);
  }
  // Until here c holds sums. The clusters come from these same rows, so each count is at least 1.
  for (std::size_t c = 0; c < k; ++c)
    if (r.count[c])
      for (std::uint64_t j = 0; j < m.n_cols; ++j) r.c[c * m.n_cols + j] /= double(r.count[c]);
  return r;
}

// For each cluster, finds the other one it is hardest to tell from, by the ratio of their summed
// scatters to the distance of their centroids, and averages these worst ratios. Two clusters of
// scatter 1 with centroids 4 apart score 0.5; lower means better separated.
double davies_bouldin_score(const MetricArgs& m) {
  const std::uint64_t rows = labelled_rows(m);
  const Centroids c = centroids_of(m, rows);
  const std::size_t k = c.clusters.size();
  if (k <= 1 || m.n_cols == 0) return 0;
  std::vector<double> scatter(k, 0.0);
  // Centroids apart by the rounding of the coordinates' scale coincide.
  const double unit = 4 * std::numeric_limits<double>::epsilon() * magnitude(m.x.data(), m.x.size());
  for (std::uint64_t i = 0; i < rows; ++i) {
    double s = 0;
    for (std::uint64_t j = 0; j < m.n_cols; ++j) {
      const double d = c.at(m, i, j) - c.c[c.of[i] * m.n_cols + j];
      s += d * d;
    }
    scatter[c.of[i]] += std::sqrt(s);
  }
  // Turns the summed distances into each cluster's mean distance to its centroid.
  for (std::size_t a = 0; a < k; ++a)
    if (c.count[a]) scatter[a] /= double(c.count[a]);
  double sum = 0;
  for (std::size_t a = 0; a < k; ++a) {
    double r = 0;
    for (std::size_t b = 0; b < k; ++b) {
      if (a == b) continue;
      double s = 0;
      for (std::uint64_t j = 0; j < m.n_cols; ++j) {
        const double d = c.c[a * m.n_cols + j] - c.c[b * m.n_cols + j];
        s += d * d;
      }
      const double d = std::sqrt(s);
      // A coinciding pair is passed over instead of dividing by almost nothing. The negated test
      // also passes over a NaN distance.
      if (!(d > unit)) continue;
      r = std::max(r, (scatter[a] + scatter[b]) / d);
    }
    sum += r;
  }
  return sum / double(k);
}

// Spread between clusters over spread within them, each divided by its degrees of freedom. Values
// {0, 2} and {10, 12} in one column have centroids 1 and 11 around a mean of 6, so bss = 100, wss
// = 4 and the score is 100 / (4 / 2) = 50.
double calinski_harabasz_score(const MetricArgs& m) {
  const std::uint64_t rows = labelled_rows(m);
  const Centroids c = centroids_of(m, rows);
  const std::size_t k = c.clusters.size();
  // Both bounds protect the divisors k - 1 and rows - k in the return below.
  if (!(k > 1 && k < rows)) return 0;
  // Taken in shifted coordinates to match the centroids. It is close to zero, and subtracting it
  // removes what rounding left in the shift.
  std::vector<double> mean(m.n_cols, 0.0);
  for (std::uint64_t i = 0; i < rows; ++i)
    for (std::uint64_t j = 0; j < m.n_cols; ++j) mean[j] += c.at(m, i, j);
  for (double& v : mean) v /= double(rows);
  double bss = 0, wss = 0;
  for (std::size_t a = 0; a < k; ++a) {
    double s = 0;
    for (std::uint64_t j = 0; j < m.n_cols; ++j) s += (c.c[a * m.n_cols + j] - mean[j]) * (c.c[a * m.n_cols + j] - mean[j]);
    bss += double(c.count[a]) * s;
  }
  for (std::uint64_t i = 0; i < rows; ++i)
    for (std::uint64_t j = 0; j < m.n_cols; ++j) {
      const double d = c.at(m, i, j) - c.c[c.of[i] * m.n_cols + j];
      wss += d * d;
    }
  // Every cluster a single point: no spread within them to compare the
  // spread between them with. (The ratio grows without bound; 1, as the
  // peer libraries answer.)
  if (no_spread(wss, rows * m.n_cols, magnitude(m.x.data(), m.x.size()))) return 1;
  return (bss / double(k - 1)) / (wss / double(rows - k));
}

// The overlap of two labelings: a and b hold the row counts per true and per predicted label, and
// cells holds only the combinations that occur, so its size is bounded by n and not by the product
// of the label counts.
struct Contingency {
  std::vector<std::uint64_t> a, b;
  std::vector<std::pair<std::uint64_t, std::uint64_t>> cells;  // (cell code, count)
  std::uint64_t n = 0;
};
Contingency contingency(const MetricArgs& m) {
  Contingency t;
  t.n = std::min(m.labels_true.size(), m.labels_pred.size());
  const Labels classes = union_class_labels(m.labels_true, {}), clusters = union_class_labels(m.labels_pred, {});
  t.a.assign(classes.size(), 0);
  t.b.assign(clusters.size(), 0);
  std::vector<std::uint64_t> codes(t.n);
  const std::uint64_t nk = clusters.size();
  for (std::uint64_t i = 0; i < t.n; ++i) {
    const std::uint64_t c = locate(classes, m.labels_true[i]), k = locate(clusters, m.labels_pred[i]);
    ++t.a[c];
    ++t.b[k];
    // One integer per combination. With nk = 3, class 2 and cluster 1 give 7, and readers recover
    // them as 7 / nk and 7 % nk, so nk must be the size of b.
    codes[i] = c * nk + k;
  }
  // Equal codes become neighbours, and the loop below turns each run into one cell with its
  // length.
  std::sort(codes.begin(), codes.end());
  for (std::uint64_t i = 0; i < t.n;) {
    std::uint64_t j = i;
    while (j < t.n && codes[j] == codes[i]) ++j;
    t.cells.push_back({codes[i], j - i});
    i = j;
  }
  return t;
}

// The number of unordered pairs among v rows: 4 rows make 6. The product is formed in 64-bit
// integers, which holds for v up to 2^32, and only the result becomes a double.
double c2(std::uint64_t v) { return v < 2 ? 0.0 : double(v * (v - 1) / 2); }
// The same count kept as an integer, so that adjusted_rand_score can test for equality without
// rounding.
std::uint64_t pairs_in(std::uint64_t v) { return v < 2 ? 0 : v * (v - 1) / 2; }

// Pair agreement corrected for chance. Truth {0,0,1,1} and prediction {0,0,1,2} give index 1, sa 2
// and sb 1 out of 6 pairs, so expected is 1/3, maximum is 1.5 and the score is 0.57.
double adjusted_rand_score(const MetricArgs& m) {
  const Contingency t = contingency(m);
  // Labelings that put the same pairs together (every row alone in both,
  // all rows together in both, a single row) agree perfectly: the index's
  // 0 / 0, counted exactly.
  std::uint64_t together = 0, in_a = 0, in_b = 0;
  for (const auto& cell : t.cells) together += pairs_in(cell.second);
  for (std::uint64_t v : t.a) in_a += pairs_in(v);
  for (std::uint64_t v : t.b) in_b += pairs_in(v);
  // Rows sharing a cell share both labels, so `together` cannot exceed either total, and equality
  // with both means identical pairings. Empty lists also arrive here with three zeros and score 1.
  if (in_a == together && in_b == together) return 1;
  double index = 0, sa = 0, sb = 0;
  for (const auto& cell : t.cells) index += c2(cell.second);
  for (std::uint64_t v : t.a) sa += c2(v);
  for (std::uint64_t v : t.b) sb += c2(v);
  const double expected = sa * sb / std::max(c2(t.n), 1e-15), maximum = (sa + sb) / 2;
  return std::fabs(maximum - expected) < 1e-15 ? 0.0 : (index - expected) / (maximum - expected);
}

double normalized_mutual_info_score(const MetricArgs& m) {
  const Contingency t = contingency(m);
  if (t.n == 0) return 0;
  // One cluster in both: the same labeling, with no information to share.
  if (t.a.size() == 1 && t.b.size() == 1) return 1;
  const double n = double(t.n);
  const std::uint64_t nk = t.b.size();
  double mi = 0;
  for (const auto& cell : t.cells) {
    const double v = double(cell.second);
    // Only occupied cells are visited, so the logarithm never sees zero.
    mi += (v / n) * std::log(n * v / (double(t.a[cell.first / nk]) * double(t.b[cell.first % nk])));
  }
  auto entropy = [&](const std::vector<std::uint64_t>& c) {
    double h = 0;
    for (std::uint64_t v : c)
      if (v) h -= (double(v) / n) * std::log(double(v) / n);
    return h;
  };
  // Normalised by the geometric mean of the two entropies. If just one side has a single cluster,
  // its entropy and so the norm are 0, and the score is 0.
  const double norm = std::sqrt(entropy(t.a) * entropy(t.b));
  return norm < 1e-15 ? 0.0 : mi / norm;
}

// The geometric mean of pairwise precision and recall. Truth {0,0,1,1} and prediction {0,0,1,2}
// share one pair, with 2 and 1 pairs on the two sides, so the score is 1 / sqrt(2) = 0.71.
double fowlkes_mallows_score(const MetricArgs& m) {
  // Pair counts from the contingency: the same numbers as the direct count
  // over all i < j, without the quadratic loop.
  const Contingency t = contingency(m);
  if (t.n < 2) return 0;
  double tp = 0, sa = 0, sb = 0;
  for (const auto& cell : t.cells) tp += c2(cell.second);
  for (std::uint64_t v : t.a) sa += c2(v);
  for (std::uint64_t v : t.b) sb += c2(v);
  if (tp == 0) return 0;
  const double norm = std::sqrt(sa * sb);  // (TP + FN) (TP + FP)
  return norm < 1e-15 ? 0.0 : tp / norm;
}

double homogeneity_score(const MetricArgs& m) {
  if (std::min(m.labels_true.size(), m.labels_pred.size()) == 0) return 0;
  return homogeneity_completeness(m.labels_true, m.labels_pred).first;
}
double completeness_score(const MetricArgs& m) {
  if (std::min(m.labels_true.size(), m.labels_pred.size()) == 0) return 0;
  return homogeneity_completeness(m.labels_true, m.labels_pred).second;
}
double v_measure_score(const MetricArgs& m) {
  if (std::min(m.labels_true.size(), m.labels_pred.size()) == 0) return 0;
  const auto [h, c] = homogeneity_completeness(m.labels_true, m.labels_pred);
  // The harmonic mean, which stays near the weaker of the two: 1 and 0.5 give 0.67.
  return h + c < 1e-15 ? 0.0 : 2 * h * c / (h + c);
}

// One lookup entry: the public name, the function behind it, and the mask of the input lists that
// function reads.
struct Row {
  std::string_view name;
  MetricFn fn;
  std::uint16_t inputs;
};
// Each mask covers the lists a family of metrics reads. Scalar settings such as pos_label, beta,
// average, eps and alpha have no bit in them.
constexpr std::uint16_t kClasses = kTrueClasses | kPredClasses;
constexpr std::uint16_t kProbabilities = kTrueClasses | kPredValues;
constexpr std::uint16_t kRanking = kTrueClasses | kScores;
constexpr std::uint16_t kRegression = kTrueValues | kPredValues;
constexpr std::uint16_t kGeometry = kMatrix | kLabels;
constexpr std::uint16_t kPartitions = kLabelsTrue | kLabelsPred;
// The single place that registers a metric. Lookup by name, input masks and the name listing all
// derive from it, and the listing keeps this order. The mask must match the fields the function
// reads.
constexpr Row kTable[] = {
    {"accuracy_score", accuracy_score, kClasses},
    {"balanced_accuracy_score", balanced_accuracy_score, kClasses},
    {"precision_score", precision_score, kClasses},
    {"recall_score", recall_score, kClasses},
    {"f1_score", f1_score, kClasses},
    {"fbeta_score", fbeta_score, kClasses},
    {"jaccard_score", jaccard_score, kClasses},
    {"matthews_corrcoef", matthews_corrcoef, kClasses},
    {"cohen_kappa_score", cohen_kappa_score, kClasses},
    {"hamming_loss", hamming_loss, kClasses},
    {"zero_one_loss", zero_one_loss, kClasses},
    {"binary_log_loss", binary_log_loss, kProbabilities},
    {"brier_score_loss", brier_score_loss, kProbabilities},
    {"hinge_loss", hinge_loss, kProbabilities},
    {"roc_auc_score", roc_auc_score, kRanking},
    {"average_precision_score", average_precision_score, kRanking},
    {"mean_squared_error", mean_squared_error, kRegression},
    {"root_mean_squared_error", root_mean_squared_error, kRegression},
    {"mean_absolute_error", mean_absolute_error, kRegression},
    {"median_absolute_error", median_absolute_error, kRegression},
    {"r2_score", r2_score, kRegression},
    {"explained_variance_score", explained_variance_score, kRegression},
    {"max_error", max_error, kRegression},
    {"mean_absolute_percentage_error", mean_absolute_percentage_error, kRegression},
    {"mean_squared_log_error", mean_squared_log_error, kRegression},
    {"root_mean_squared_log_error", root_mean_squared_log_error, kRegression},
    {"mean_pinball_loss", mean_pinball_loss, kRegression},
    {"d2_absolute_error_score", d2_absolute_error_score, kRegression},
    {"silhouette_score", silhouette_score, kGeometry},
    {"davies_bouldin_score", davies_bouldin_score, kGeometry},
    {"calinski_harabasz_score", calinski_harabasz_score, kGeometry},
    {"adjusted_rand_score", adjusted_rand_score, kPartitions},
    {"normalized_mutual_info_score", normalized_mutual_info_score, kPartitions},
    {"fowlkes_mallows_score", fowlkes_mallows_score, kPartitions},
    {"homogeneity_score", homogeneity_score, kPartitions},
    {"completeness_score", completeness_score, kPartitions},
    {"v_measure_score", v_measure_score, kPartitions},
};

// Built on first use; initialisation of a local static is thread-safe, and the map is not changed
// afterwards. Its keys and pointers refer to kTable and its string literals, which live as long as
// the program.
const std::unordered_map<std::string_view, const Row*>& table() {
  static const std::unordered_map<std::string_view, const Row*> t = [] {
    std::unordered_map<std::string_view, const Row*> m;
    for (const Row& r : kTable) m.emplace(r.name, &r);
    return m;
  }();
  return t;
}

}  // namespace

// An unknown name gives nullptr, so the result must be checked before it is called. The match is
// exact, including case.
MetricFn find_metric(std::string_view name) {
  auto it = table().find(name);
  return it == table().end() ? nullptr : it->second->fn;
}

// An unknown name gives 0, an empty mask.
std::uint16_t metric_inputs(std::string_view name) {
  auto it = table().find(name);
  return it == table().end() ? 0 : it->second->inputs;
}

// The views point at string literals, so they stay valid after the vector is gone.
std::vector<std::string_view> metric_names() {
  std::vector<std::string_view> out;
  for (const Row& r : kTable) out.push_back(r.name);
  return out;
}

}  // namespace korv::ml
