/*
 * Builds label unions and threshold curves from parallel label and score lists. Both curves count
 * the positives, then walk the rows from highest to lowest score with running true and false
 * positive counts, turning these into rates. Only the first min(labels, scores) rows take part.
 */
#include "services/ml/metrics/classification.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

#include "platform/sync/parallel.hpp"

namespace korv::ml {
namespace {

// Indices by descending score, equal scores in input order, NaN last.
std::vector<std::uint64_t> sweep_order(std::span<const double> s, std::uint64_t n) {
  // Each score beside its index, and the index breaking ties: a total order,
  // so the pool's sort gives the one stable order.
  struct Keyed {
    double score;
    std::uint64_t at;
  };
  std::vector<Keyed> keyed(n);
  for (std::uint64_t i = 0; i < n; ++i) keyed[i] = {s[i], i};
  par::parallel_sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
    // A NaN must be ranked by hand, since comparing it with != and > would break the strict
    // ordering a sort needs. Scores {0.2, NaN, 0.9, 0.2} give the order 2, 0, 3, 1.
    const bool na = std::isnan(a.score), nb = std::isnan(b.score);
    if (na != nb) return nb;
    if (!na && a.score != b.score) return a.score > b.score;
    return a.at < b.at;
  });
  std::vector<std::uint64_t> idx(n);
  for (std::uint64_t i = 0; i < n; ++i) idx[i] = keyed[i].at;
  return idx;
}

std::uint64_t count_positives(std::span<const std::int32_t> y, std::uint64_t n, std::int32_t pos) {
  std::uint64_t p = 0;
  for (std::uint64_t i = 0; i < n; ++i) p += y[i] == pos;
  return p;
}

}  // namespace

std::vector<std::int32_t> union_class_labels(std::span<const std::int32_t> a, std::span<const std::int32_t> b) {
  std::vector<std::int32_t> out(a.begin(), a.end());
  out.insert(out.end(), b.begin(), b.end());
  // Sorting makes unique() drop every duplicate, and the ascending result can be binary searched.
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

Curve compute_roc_curve(std::span<const std::int32_t> y_true, std::span<const double> y_score, std::int32_t pos_label) {
  const std::uint64_t n = std::min(y_true.size(), y_score.size());
  Curve c;
  if (n == 0) return c;
  const std::uint64_t p = count_positives(y_true, n, pos_label), neg = n - p;
  // With one class absent a rate would divide by zero, so the diagonal stands in, with no
  // thresholds.
  if (p == 0 || neg == 0) return Curve{{0, 1}, {0, 1}, {}};
  const auto order = sweep_order(y_score, n);
  c.a.push_back(0);
  c.b.push_back(0);
  // No score before the first: +inf scores take their own point too.
  bool first = true;
  double last = 0;
  std::uint64_t tp = 0, fp = 0;
  for (std::uint64_t i : order) {
    const double s = y_score[i];
    // The point goes in before the row is counted, so tied rows move the curve in one step.
    if (first || s != last) {
      first = false;
      c.a.push_back(double(fp) / double(neg));
      c.b.push_back(double(tp) / double(p));
      c.thresholds.push_back(s);
      last = s;
    }
    if (y_true[i] == pos_label) ++tp;
    else ++fp;
  }
  c.a.push_back(1);
  c.b.push_back(1);
  return c;
}

Curve compute_precision_recall_curve(std::span<const std::int32_t> y_true, std::span<const double> y_score,
                                     std::int32_t pos_label) {
  const std::uint64_t n = std::min(y_true.size(), y_score.size());
  Curve c;
  if (n == 0) return c;
  const std::uint64_t p = count_positives(y_true, n, pos_label);
  // Recall has no denominator without positives, so a single point is returned.
  if (p == 0) return Curve{{1}, {0}, {}};
  const auto order = sweep_order(y_score, n);
  c.a.reserve(n + 1);
  c.b.reserve(n + 1);
  c.thresholds.reserve(n);
  std::uint64_t tp = 0, fp = 0;
  for (std::uint64_t i : order) {
    if (y_true[i] == pos_label) ++tp;
    else ++fp;
    c.a.push_back(double(tp) / double(tp + fp));
    c.b.push_back(double(tp) / double(p));
    c.thresholds.push_back(y_score[i]);
  }
  // The closing point has no threshold, leaving the points one longer than the thresholds.
  c.a.push_back(1);
  c.b.push_back(0);
  return c;
}

}  // namespace korv::ml
