#include "services/ml/linear/sgd.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

#include "platform/sync/parallel.hpp"
#include "services/ml/linalg/chunks.hpp"
#include "services/ml/linalg/linalg.hpp"

namespace korv::ml {
namespace {

struct LossG {
  double l, g;
};

LossG class_loss(SGDLoss loss, double m, double y) noexcept {
  if (loss == SGDLoss::log) {
    const double p = m >= 0 ? 1.0 / (1.0 + std::exp(-m)) : std::exp(m) / (std::exp(m) + 1.0);
    return {-std::log(std::max(p, 1e-15)), (1 - p) * -y};
  }
  if (!(m < 1)) return {0, 0};  // m >= 1, and NaN
  switch (loss) {
    case SGDLoss::hinge:
      return {1 - m, -y};
    case SGDLoss::squared_hinge:
      return {(1 - m) * (1 - m), -2 * y * (1 - m)};
    default:  // modified Huber
      return {(1 - m) * (1 - m), m < -1 ? -4 * y : -2 * y * (1 - m)};
  }
}

[[gnu::always_inline]] inline LossG reg_loss(SGDRegLoss loss, double r, double eps) noexcept {
  const double a = std::fabs(r);
  const double sign = std::isnan(r) ? r : (std::signbit(r) ? -1.0 : 1.0);
  switch (loss) {
    case SGDRegLoss::squared_error:
      return {r * r, r};
    case SGDRegLoss::huber:
      return a <= eps ? LossG{(r * 0.5) * r, r} : LossG{(eps * -0.5 + a) * eps, sign * eps};
    default:
      return a <= eps ? LossG{0, 0} : LossG{a - eps, sign};
  }
}

// The stopping rules shared by both models; true when training stops.
struct Stopper {
  double best = std::numeric_limits<double>::max();
  int stale = 0;
  bool after_epoch(double mean, double tol) {
    if (tol > mean) return true;
    if (mean < best - tol) {
      best = mean;
      stale = 0;
    } else if (stale > 3) {
      return true;
    } else {
      ++stale;
    }
    return false;
  }
};

}  // namespace

SgdBinaryResult sgd_fit_binary(MatrixView x, std::span<const double> y, SGDLoss loss, double alpha,
                               std::uint64_t max_iter, double tol, double eta0, bool fit_intercept,
                               std::uint64_t seed) {
  SgdBinaryResult res{std::vector<double>(x.cols, 0.0), 0.0, 0};
  if (max_iter == 0 || x.rows == 0) return res;
  const std::uint64_t bsize = std::min<std::uint64_t>(x.rows, 1024);
  const std::uint64_t nblocks = (x.rows + bsize - 1) / bsize;
  std::vector<std::uint64_t> order(nblocks);
  std::iota(order.begin(), order.end(), std::uint64_t(0));
  Xorshift64 gen(seed);
  Stopper stop;
  auto& w = res.w;
  double& b = res.b;
  for (std::uint64_t e = 1;; ++e) {
    if (nblocks >= 2)
      for (std::uint64_t j = nblocks - 1; j >= 1; --j) std::swap(order[j], order[gen.next() % (j + 1)]);
    const double t = double(e - 1) * double(x.rows);
    const double eta = eta0 / ((alpha * eta0) * t + 1);
    double sum = 0;
    for (std::uint64_t blk : order) {
      const std::uint64_t end = std::min(x.rows, (blk + 1) * bsize);
      for (std::uint64_t r = blk * bsize; r < end; ++r) {
        const double* row = x.row(r);
        const double m = (dot(w.data(), row, x.cols) + b) * y[r];
        const LossG lg = class_loss(loss, m, y[r]);
        for (std::uint64_t j = 0; j < x.cols; ++j) w[j] = w[j] - (alpha * w[j] + lg.g * row[j]) * eta;
        if (fit_intercept) b = b - lg.g * eta;
        sum += lg.l;
      }
    }
    res.epochs = e;
    if (stop.after_epoch(sum / double(x.rows), tol) || e == max_iter) break;
  }
  return res;
}

FitStatus SGDClassifier::fit(MatrixView x, std::span<const std::int32_t> labels) {
  if (labels.size() < x.rows) return FitStatus::too_few_targets;
  if (x.rows == 0) return FitStatus::no_rows;
  labels = labels.first(x.rows);
  classes = unique_class_labels(labels);
  auto targets = [&](std::int32_t pos) {
    std::vector<double> t(x.rows);
    for (std::uint64_t i = 0; i < x.rows; ++i) t[i] = labels[i] == pos ? 1.0 : -1.0;
    return t;
  };
  constexpr std::uint64_t kSeed = 0xDEADBEEFCAFEULL;
  if (classes.size() <= 2) {
    auto r = sgd_fit_binary(x, targets(classes.back()), loss, alpha, max_iter, tol, learning_rate, fit_intercept, kSeed);
    coef = std::move(r.w);
    intercept = r.b;
    n_iter = r.epochs;
    multi_coef.clear();
    multi_intercept.clear();
    return FitStatus::ok;
  }
  const std::size_t k = classes.size();
  std::vector<SgdBinaryResult> res(k);
  par::parallel_for(std::size_t(0), k, [&](std::size_t a) {
    res[a] = sgd_fit_binary(x, targets(classes[a]), loss, alpha, max_iter, tol, learning_rate, fit_intercept,
                            kSeed - a * 0x61C8864680B583EBULL);
  });
  multi_coef.resize(k);
  multi_intercept.resize(k);
  n_iter = 0;
  for (std::size_t a = 0; a < k; ++a) {
    multi_coef[a] = std::move(res[a].w);
    multi_intercept[a] = res[a].b;
    n_iter = std::max(n_iter, res[a].epochs);
  }
  coef.clear();
  intercept = 0;
  return FitStatus::ok;
}

std::vector<std::int32_t> SGDClassifier::predict(MatrixView x) const {
  if (classes.empty()) return {};
  std::vector<std::int32_t> out(x.rows);
  auto one = [&](std::uint64_t r) {
    const std::span<const double> row = x.row_span(r);
    if (!multi_coef.empty()) {
      double best = -std::numeric_limits<double>::infinity();
      std::size_t win = 0;
      for (std::size_t j = 0; j < multi_coef.size(); ++j) {
        const double s = dot(row, multi_coef[j]) + multi_intercept[j];
        if (s > best) {
          best = s;
          win = j;
        }
      }
      out[r] = classes[win];
    } else {
      out[r] = dot(row, coef) + intercept >= 0 ? classes.back() : classes[0];
    }
  };
  if (x.rows < 256)
    for (std::uint64_t r = 0; r < x.rows; ++r) one(r);
  else
    par::parallel_for(std::uint64_t(0), x.rows, one);
  return out;
}

SgdGradient sgd_regressor_gradient_par(MatrixView x, std::span<const double> y, std::span<const double> w, double b,
                                       SGDRegLoss loss, double epsilon) {
  SgdGradient total{std::vector<double>(x.cols, 0.0), 0, 0};
  if (x.rows == 0) return total;
  const std::uint64_t chunk = std::min<std::uint64_t>(x.rows, 1024);
  const std::size_t chunks = std::size_t((x.rows + chunk - 1) / chunk);
  // Each chunk's column sums, g sum and loss sum side by side in one block.
  const std::size_t stride = x.cols + 2;
  std::vector<double> parts(chunks * stride, 0.0);
  const double* const wd = w.data();
  for_each_chunk(x.rows, chunk, [&](std::uint64_t k, std::uint64_t s, std::uint64_t e) {
    double* const gw = parts.data() + k * stride;
    double gb = 0, l = 0;
    for (std::uint64_t r = s; r < e; ++r) {
      const double* row = x.row(r);
      const LossG lg = reg_loss(loss, dot(row, wd, x.cols) + b - y[r], epsilon);
      for (std::uint64_t j = 0; j < x.cols; ++j) gw[j] += row[j] * lg.g;
      gb += lg.g;
      l += lg.l;
    }
    gw[x.cols] = gb;
    gw[x.cols + 1] = l;
  });
  for (std::size_t k = 0; k < chunks; ++k) {  // fixed chunks added in order: the same sums on any worker count
    const double* p = parts.data() + k * stride;
    for (std::uint64_t j = 0; j < x.cols; ++j) total.gw[j] += p[j];
    total.gb += p[x.cols];
    total.loss += p[x.cols + 1];
  }
  return total;
}

FitStatus SGDRegressor::fit(MatrixView x, std::span<const double> y) {
  if (y.size() < x.rows) return FitStatus::too_few_targets;
  coef.assign(x.cols, 0.0);
  intercept = 0;
  n_iter = 0;
  if (x.rows == 0) return FitStatus::ok;
  double t_start = 1;
  Stopper stop;
  const double inv_rows = 1.0 / double(x.rows);
  while (n_iter < max_iter) {
    double sum = 0;
    if (x.rows <= 99999) {
      for (std::uint64_t i = 0; i < x.rows; ++i) {
        const double* row = x.row(i);
        double s = intercept;
        for (std::uint64_t j = 0; j < x.cols; ++j) s += row[j] * coef[j];
        const LossG lg = reg_loss(loss, s - y[i], epsilon);
        const double eta = learning_rate / std::sqrt(std::sqrt(t_start + double(i)));
        for (std::uint64_t j = 0; j < x.cols; ++j) coef[j] = coef[j] * (1 - alpha * eta) - (eta * lg.g) * row[j];
        if (fit_intercept) intercept = intercept - eta * lg.g;
        sum += lg.l;
      }
    } else {
      const SgdGradient g = sgd_regressor_gradient_par(x, y, coef, intercept, loss, epsilon);
      const double eta = learning_rate / std::sqrt(std::sqrt(t_start));
      for (std::uint64_t j = 0; j < x.cols; ++j) coef[j] = coef[j] - (alpha * coef[j] + g.gw[j] * inv_rows) * eta;
      if (fit_intercept) intercept = intercept - inv_rows * (eta * g.gb);
      sum = g.loss;
    }
    ++n_iter;
    t_start += double(x.rows);
    if (stop.after_epoch(sum / double(x.rows), tol)) break;
  }
  return FitStatus::ok;
}

std::vector<double> SGDRegressor::predict(MatrixView x) const {
  std::vector<double> out(x.rows, intercept);
  if (x.rows == 0 || x.cols == 0 || coef.empty()) return out;
  if (sat_mul(x.rows, x.cols) < 8192) {
    for (std::uint64_t r = 0; r < x.rows; ++r) out[r] = dot(x.row_span(r), coef) + intercept;
    return out;
  }
  const std::uint64_t n = std::min<std::uint64_t>(x.cols, coef.size());
  kernel_multiply(StridedOperand{x.data, x.rows, n, std::int64_t(x.cols), 1}, StridedOperand{coef.data(), n, 1, 1, 1},
                  out.data());
  if (!(intercept == 0))
    for (double& v : out) v += intercept;
  return out;
}

}  // namespace korv::ml
