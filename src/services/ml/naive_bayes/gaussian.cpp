#include <algorithm>
#include <cmath>

#include "services/common/moments.hpp"
#include "services/ml/naive_bayes/naive_bayes.hpp"

namespace korv::ml {

FitStatus GaussianNB::fit(MatrixView x, std::span<const std::int32_t> labels) {
  if (labels.size() < x.rows) return FitStatus::too_few_targets;
  const auto pos = nb_detail::label_positions(labels, x.rows, classes);
  const std::size_t k = classes.size();
  const std::uint64_t p = x.cols;
  std::vector<std::uint64_t> count(k, 0);
  // Two passes: the class means, then the deviations from them (and those of
  // every row from the column means, whose largest variance scales the
  // smoothing), so a small spread far from zero keeps its digits.
  std::vector<double> s(k * p, 0.0), all(p, 0.0);
  for (std::uint64_t i = 0; i < x.rows; ++i) {
    const std::uint32_t c = pos[i];
    count[c] += 1;
    const double* row = x.row(i);
    for (std::uint64_t j = 0; j < p; ++j) {
      s[c * p + j] += row[j];
      all[j] += row[j];
    }
  }
  theta.assign(k * p, 0.0);
  for (std::size_t c = 0; c < k; ++c) {
    const double w = 1.0 / double(std::max<std::uint64_t>(count[c], 1));
    for (std::uint64_t j = 0; j < p; ++j) theta[c * p + j] = s[c * p + j] * w;
  }
  const double n = double(x.rows);
  for (double& v : all) v /= n;
  std::vector<Deviations> dev(k * p), col(p);
  for (std::uint64_t i = 0; i < x.rows; ++i) {
    const std::uint32_t c = pos[i];
    const double* row = x.row(i);
    for (std::uint64_t j = 0; j < p; ++j) {
      dev[c * p + j].add(row[j], theta[c * p + j]);
      col[j].add(row[j], all[j]);
    }
  }
  // The smoothing is a share of the largest feature variance, so features in
  // small units are not drowned by it; data without any spread take it as is.
  double widest = 0;
  for (std::uint64_t j = 0; j < p; ++j) {
    const double v = col[j].centred(n) / n;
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
      theta[i] = dev[i].mean(theta[i], double(count[c]));
      const double v = dev[i].centred(double(count[c])) / m;
      var[i] = (v > 0 ? v : 0.0) + epsilon;
      log_norm[i] = -0.5 * std::log(6.283185307179586 * var[i]);
      neg_half_inv_var[i] = -0.5 / var[i];
    }
    class_prior[c] = double(count[c]) / n;
    class_log_prior[c] = std::log(class_prior[c]);
  }
  n_features = p;
  return FitStatus::ok;
}

double GaussianNB::score_row(const double* row, std::uint64_t cols, std::size_t c) const noexcept {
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
  return classes[nb_detail::best_class(classes.size(), [&](std::size_t c) { return score_row(x.row(r), x.cols, c); })];
}

std::vector<std::int32_t> GaussianNB::predict(MatrixView x, std::uint64_t m) const {
  if (classes.empty()) return {};
  return nb_detail::predict_rows(std::min(m, x.rows), 128, [&](std::uint64_t r) { return predict_row(x, r); });
}

}  // namespace korv::ml
