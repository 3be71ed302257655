/*
 * Fits one normal distribution per class and feature, and predicts the class with the greatest log
 * prior plus summed log densities. fit finds the means first, then the deviations from them, and
 * stores logarithms and reciprocals so that scoring needs neither a log nor a division. predict
 * passes rows to predict_row, which compares score_row across the classes; these read tables laid
 * out as class times n_features plus feature, so fit has to come first.
 */
#include <algorithm>
#include <cmath>

#include "services/common/moments.hpp"
#include "services/ml/linalg/chunks.hpp"
#include "services/ml/naive_bayes/naive_bayes.hpp"

namespace korv::ml {

FitStatus GaussianNB::fit(MatrixView x, std::span<const std::int32_t> labels) {
  // Returns before any member is written, so a refused fit leaves the earlier model in place.
  if (labels.size() < x.rows) return FitStatus::too_few_targets;
  const auto pos = nb_detail::label_positions(labels, x.rows, classes);
  const std::size_t k = classes.size();
  const std::uint64_t p = x.cols;
  std::vector<std::uint64_t> count(k, 0);
  // Two passes: the class means, then the deviations from them (and those of
  // every row from the column means, whose largest variance scales the
  // smoothing), so a small spread far from zero keeps its digits. From 50,000
  // rows both run on the pool in chunks of 4096 rows, added in chunk order.
  const std::uint64_t n_rows = x.rows;
  const bool chunked = n_rows >= 50000;
  constexpr std::uint64_t kChunk = 4096;
  // Rounds up so a partial last chunk has its own slot: 50,000 rows give 54,095 / 4096 = 13
  // chunks.
  const std::uint64_t chunks = chunked ? (n_rows + kChunk - 1) / kChunk : 1;
  auto sums = [&](std::uint64_t b, std::uint64_t e, std::uint64_t* cnt, double* s, double* all) {
    for (std::uint64_t i = b; i < e; ++i) {
      const std::uint32_t c = pos[i];
      cnt[c] += 1;
      const double* row = x.row(i);
      for (std::uint64_t j = 0; j < p; ++j) {
        s[c * p + j] += row[j];
        all[j] += row[j];
      }
    }
  };
  std::vector<double> s(k * p, 0.0), all(p, 0.0);
  if (chunked) {
    // Chunk t writes only slice t of these tables, so workers share no cell; the cost is chunks *
    // k * p doubles for ps.
    std::vector<std::uint64_t> pc(chunks * k, 0);
    std::vector<double> ps(chunks * k * p, 0.0), pa(chunks * p, 0.0);
    for_each_chunk(n_rows, kChunk, [&](std::uint64_t t, std::uint64_t b, std::uint64_t e) {
      sums(b, e, pc.data() + t * k, ps.data() + t * k * p, pa.data() + t * p);
    });
    for (std::uint64_t t = 0; t < chunks; ++t) {
      for (std::size_t c = 0; c < k; ++c) count[c] += pc[t * k + c];
      for (std::uint64_t i = 0; i < k * p; ++i) s[i] += ps[t * k * p + i];
      for (std::uint64_t j = 0; j < p; ++j) all[j] += pa[t * p + j];
    }
  } else {
    sums(0, n_rows, count.data(), s.data(), all.data());
  }
  theta.assign(k * p, 0.0);
  for (std::size_t c = 0; c < k; ++c) {
    // A class whose labels all lie past the last row has count 0; dividing by 1 leaves its means
    // at 0 instead of NaN.
    const double w = 1.0 / double(std::max<std::uint64_t>(count[c], 1));
    for (std::uint64_t j = 0; j < p; ++j) theta[c * p + j] = s[c * p + j] * w;
  }
  const double n = double(n_rows);
  // From here on all holds the column means, which deviate takes as the reference for col.
  for (double& v : all) v /= n;
  auto deviate = [&](std::uint64_t b, std::uint64_t e, Deviations* dev, Deviations* col) {
    for (std::uint64_t i = b; i < e; ++i) {
      const std::uint32_t c = pos[i];
      const double* row = x.row(i);
      for (std::uint64_t j = 0; j < p; ++j) {
        dev[c * p + j].add(row[j], theta[c * p + j]);
        col[j].add(row[j], all[j]);
      }
    }
  };
  std::vector<Deviations> dev(k * p), col(p);
  if (chunked) {
    std::vector<Deviations> pd(chunks * k * p), pcol(chunks * p);
    for_each_chunk(n_rows, kChunk, [&](std::uint64_t t, std::uint64_t b, std::uint64_t e) {
      deviate(b, e, pd.data() + t * k * p, pcol.data() + t * p);
    });
    for (std::uint64_t t = 0; t < chunks; ++t) {
      for (std::uint64_t i = 0; i < k * p; ++i) dev[i].merge(pd[t * k * p + i]);
      for (std::uint64_t j = 0; j < p; ++j) col[j].merge(pcol[t * p + j]);
    }
  } else {
    deviate(0, n_rows, dev.data(), col.data());
  }
  // The smoothing is a share of the largest feature variance, so features in
  // small units are not drowned by it; data without any spread take it as is.
  double widest = 0;
  for (std::uint64_t j = 0; j < p; ++j) {
    const double v = col[j].centred(n) / n;
    // A NaN variance fails this comparison and so cannot become the scale.
    if (v > widest) widest = v;
  }
  const double epsilon = widest > 0 ? var_smoothing * widest : var_smoothing;
  var.assign(k * p, 0.0);
  class_prior.assign(k, 0.0);
  class_log_prior.assign(k, 0.0);
  log_norm.assign(k * p, 0.0);
  neg_half_inv_var.assign(k * p, 0.0);
  for (std::size_t c = 0; c < k; ++c) {
    const double m = double(std::max<std::uint64_t>(count[c], 1));
    for (std::uint64_t j = 0; j < p; ++j) {
      const std::size_t i = c * p + j;
      // dev was measured from the first-pass theta, so that value has to go into mean before it is
      // overwritten.
      theta[i] = dev[i].mean(theta[i], double(count[c]));
      const double v = dev[i].centred(double(count[c])) / m;
      // A negative or NaN v counts as 0, so a constant feature gets exactly epsilon and the
      // division below has a nonzero divisor while epsilon is positive.
      var[i] = (v > 0 ? v : 0.0) + epsilon;
      log_norm[i] = -0.5 * std::log(6.283185307179586 * var[i]);
      // A variance of 0.5 gives -1 here, so a value 2 away from the mean lowers the score by 4.
      neg_half_inv_var[i] = -0.5 / var[i];
    }
    class_prior[c] = double(count[c]) / n;
    // A class without rows gets log(0) = -inf, and best_class never prefers it to a class with a
    // finite score.
    class_log_prior[c] = std::log(class_prior[c]);
  }
  n_features = p;
  return FitStatus::ok;
}

double GaussianNB::score_row(const double* row, std::uint64_t cols, std::size_t c) const noexcept {
  // Columns beyond the fit are ignored and missing ones add nothing; base still steps by
  // n_features, the width of the stored tables.
  const std::uint64_t p = std::min(cols, n_features);
  double s = class_log_prior[c];
  const std::size_t base = c * n_features;
  for (std::uint64_t j = 0; j < p; ++j) {
    const double d = row[j] - theta[base + j];
    s += (neg_half_inv_var[base + j] * d) * d + log_norm[base + j];
  }
  return s;
}

std::int32_t GaussianNB::predict_row(MatrixView x, std::uint64_t r) const noexcept {
  // Needs at least one class, since best_class answers 0 even for none; predict checks this before
  // it starts.
  return classes[nb_detail::best_class(classes.size(), [&](std::size_t c) { return score_row(x.row(r), x.cols, c); })];
}

std::vector<std::int32_t> GaussianNB::predict(MatrixView x, std::uint64_t m) const {
  if (classes.empty()) return {};
  return nb_detail::predict_rows(std::min(m, x.rows), 128, [&](std::uint64_t r) { return predict_row(x, r); });
}

}  // namespace korv::ml
