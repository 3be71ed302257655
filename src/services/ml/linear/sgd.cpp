#include "services/ml/linear/sgd.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <stdexcept>

#include <immintrin.h>

#include "platform/sync/parallel.hpp"
#include "services/ml/linalg/chunks.hpp"
#include "services/ml/linalg/linalg.hpp"
#include "services/ml/linear/lbfgs.hpp"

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

namespace {

constexpr std::uint64_t kBatchChunk = 1024;

// Rows [from, to) of the plain loop onto the sums: g = loss'(dot(row, w) + b
// - y), out[j] += row[j] * g, gb += g, l += loss, in row order.
template <SGDRegLoss loss>
void add_rows(const double* x, std::uint64_t cols, const double* y, std::uint64_t from, std::uint64_t to,
              const double* w, std::uint64_t wn, double b, double eps, double* out, double& gb, double& l) noexcept {
  for (std::uint64_t r = from; r < to; ++r) {
    const double* row = x + r * cols;
    const LossG e = reg_loss(loss, dot(row, w, wn) + b - y[r], eps);
    for (std::uint64_t j = 0; j < cols; ++j) out[j] += row[j] * e.g;
    gb += e.g;
    l += e.l;
  }
}

// One chunk's gradient sums into out[0, cols + 2): the column sums, then the
// g sum and the loss sum.
template <SGDRegLoss loss>
void chunk_gradient(const double* x, std::uint64_t cols, const double* y, std::uint64_t n, const double* w,
                    std::uint64_t wn, double b, double eps, double* out) noexcept {
  std::fill(out, out + cols, 0.0);
  double gb = 0, l = 0;
  add_rows<loss>(x, cols, y, 0, n, w, wn, b, eps, out, gb, l);
  out[cols] = gb;
  out[cols + 1] = l;
}

// The same sums with four-wide registers, for processors that have them:
// additions and multiplications of the same operands in the same order, and
// no fused multiply-add, so the bits are those of the loop above. Four rows
// are taken at a time; their dots overlap, and their products are added to
// the column sums while the rows are still in the nearest cache.
[[gnu::target("avx"), gnu::always_inline]] inline double dot_quads(const double* a, const double* w,
                                                                  std::uint64_t n) noexcept {
  __m256d l0123 = _mm256_setzero_pd(), l4567 = l0123;
  std::uint64_t i = 0;
  for (; i + 8 <= n; i += 8) {
    l0123 = _mm256_add_pd(l0123, _mm256_mul_pd(_mm256_loadu_pd(a + i), _mm256_loadu_pd(w + i)));
    l4567 = _mm256_add_pd(l4567, _mm256_mul_pd(_mm256_loadu_pd(a + i + 4), _mm256_loadu_pd(w + i + 4)));
  }
  alignas(32) double l[8];
  _mm256_store_pd(l, l0123);
  _mm256_store_pd(l + 4, l4567);
  double l0 = l[0];
  for (; i < n; ++i) l0 += a[i] * w[i];
  return (((l0 + l[1]) + l[2]) + l[3]) + (((l[4] + l[5]) + l[6]) + l[7]);
}

template <SGDRegLoss loss>
[[gnu::target("avx")]] void chunk_gradient_avx(const double* x, std::uint64_t cols, const double* y, std::uint64_t n,
                                               const double* w, std::uint64_t wn, double b, double eps,
                                               double* out) noexcept {
  std::fill(out, out + cols, 0.0);
  double gb = 0, l = 0;
  const std::uint64_t quads = cols & ~std::uint64_t(3);
  std::uint64_t r = 0;
  for (; r + 4 <= n; r += 4) {
    const double* r0 = x + r * cols;
    const double *r1 = r0 + cols, *r2 = r1 + cols, *r3 = r2 + cols;
    const LossG e0 = reg_loss(loss, dot_quads(r0, w, wn) + b - y[r], eps);
    const LossG e1 = reg_loss(loss, dot_quads(r1, w, wn) + b - y[r + 1], eps);
    const LossG e2 = reg_loss(loss, dot_quads(r2, w, wn) + b - y[r + 2], eps);
    const LossG e3 = reg_loss(loss, dot_quads(r3, w, wn) + b - y[r + 3], eps);
    gb += e0.g;
    gb += e1.g;
    gb += e2.g;
    gb += e3.g;
    l += e0.l;
    l += e1.l;
    l += e2.l;
    l += e3.l;
    const __m256d g0 = _mm256_set1_pd(e0.g), g1 = _mm256_set1_pd(e1.g), g2 = _mm256_set1_pd(e2.g),
                  g3 = _mm256_set1_pd(e3.g);
    for (std::uint64_t j = 0; j < quads; j += 4) {
      __m256d v = _mm256_loadu_pd(out + j);
      v = _mm256_add_pd(v, _mm256_mul_pd(_mm256_loadu_pd(r0 + j), g0));
      v = _mm256_add_pd(v, _mm256_mul_pd(_mm256_loadu_pd(r1 + j), g1));
      v = _mm256_add_pd(v, _mm256_mul_pd(_mm256_loadu_pd(r2 + j), g2));
      v = _mm256_add_pd(v, _mm256_mul_pd(_mm256_loadu_pd(r3 + j), g3));
      _mm256_storeu_pd(out + j, v);
    }
    for (std::uint64_t j = quads; j < cols; ++j) {
      double v = out[j];
      v += r0[j] * e0.g;
      v += r1[j] * e1.g;
      v += r2[j] * e2.g;
      v += r3[j] * e3.g;
      out[j] = v;
    }
  }
  add_rows<loss>(x, cols, y, r, n, w, wn, b, eps, out, gb, l);  // the last chunk's odd rows
  out[cols] = gb;
  out[cols + 1] = l;
}

using ChunkGradient = void (*)(const double*, std::uint64_t, const double*, std::uint64_t, const double*,
                               std::uint64_t, double, double, double*) noexcept;

template <SGDRegLoss loss>
ChunkGradient chunk_gradient_for(bool wide) noexcept {
  static const bool avx = __builtin_cpu_supports("avx");
  return wide && avx ? &chunk_gradient_avx<loss> : &chunk_gradient<loss>;
}

ChunkGradient chunk_gradient_for(SGDRegLoss loss, bool wide) noexcept {
  switch (loss) {  // one loop per loss: the row loop then has no branch on it
    case SGDRegLoss::squared_error:
      return chunk_gradient_for<SGDRegLoss::squared_error>(wide);
    case SGDRegLoss::huber:
      return chunk_gradient_for<SGDRegLoss::huber>(wide);
    default:
      return chunk_gradient_for<SGDRegLoss::epsilon_insensitive>(wide);
  }
}

// The full-batch gradient, epoch after epoch, over fixed chunks of rows. The
// partitioner gives each chunk back to the worker that ran it the epoch
// before, whose cache still holds its rows.
class BatchGradient {
 public:
  BatchGradient(MatrixView x, std::span<const double> y, SGDRegLoss loss, double eps, bool wide)
      : x_(x), y_(y), kernel_(chunk_gradient_for(loss, wide)), eps_(eps), stride_(x.cols + 2),
        chunks_((x.rows + kBatchChunk - 1) / kBatchChunk), parts_(chunks_ * stride_), gw_(x.cols) {}

  // Sums of the gradient at (w, b) into gw(), gb(), loss().
  void at(const double* w, std::uint64_t wn, double b) {
    for_each_chunk(
        x_.rows, kBatchChunk,
        [&](std::uint64_t k, std::uint64_t s, std::uint64_t e) {
          kernel_(x_.row(s), x_.cols, y_.data() + s, e - s, w, wn, b, eps_, parts_.data() + k * stride_);
        },
        replay_);
    std::fill(gw_.begin(), gw_.end(), 0.0);
    gb_ = loss_sum_ = 0;
    for (std::size_t k = 0; k < chunks_; ++k) {  // fixed chunks added in order: the same sums on any worker count
      const double* p = parts_.data() + k * stride_;
      for (std::uint64_t j = 0; j < x_.cols; ++j) gw_[j] += p[j];
      gb_ += p[x_.cols];
      loss_sum_ += p[x_.cols + 1];
    }
  }
  std::vector<double>& gw() noexcept { return gw_; }
  double gb() const noexcept { return gb_; }
  double loss() const noexcept { return loss_sum_; }

 private:
  MatrixView x_;
  std::span<const double> y_;
  ChunkGradient kernel_;
  double eps_;
  std::uint64_t stride_;
  std::size_t chunks_;
  std::vector<double> parts_, gw_;
  double gb_ = 0, loss_sum_ = 0;
  tbb::affinity_partitioner replay_;
};

}  // namespace

SgdGradient sgd_regressor_gradient_par(MatrixView x, std::span<const double> y, std::span<const double> w, double b,
                                       SGDRegLoss loss, double epsilon, bool wide) {
  if (y.size() < x.rows) throw std::invalid_argument("fewer targets than the matrix has rows");
  BatchGradient batch(x, y, loss, epsilon, wide);
  batch.at(w.data(), std::min<std::uint64_t>(w.size(), x.cols), b);
  return {std::move(batch.gw()), batch.gb(), batch.loss()};
}

namespace {

// Column means and spreads (root mean square about the mean) and those of
// the targets, in fixed chunks added in order; without an intercept nothing
// is centred. Two passes, so a large mean costs the spread no digits.
struct BatchScales {
  std::vector<double> mean, spread;  // the columns, then the targets
};

BatchScales batch_scales(MatrixView x, std::span<const double> y, bool center) {
  const std::uint64_t d = x.cols, k = d + 1;
  const double inv_rows = 1.0 / double(x.rows);
  std::vector<double> parts(((x.rows + kBatchChunk - 1) / kBatchChunk) * k);
  auto pass = [&](const std::vector<double>& about, bool squares) {
    for_each_chunk(x.rows, kBatchChunk, [&](std::uint64_t c, std::uint64_t s, std::uint64_t e) {
      double* p = parts.data() + c * k;
      std::fill(p, p + k, 0.0);
      for (std::uint64_t r = s; r < e; ++r) {
        const double* row = x.row(r);
        for (std::uint64_t j = 0; j <= d; ++j) {
          const double v = (j < d ? row[j] : y[r]) - about[j];
          p[j] += squares ? v * v : v;
        }
      }
    });
    std::vector<double> total(k, 0.0);
    for (std::size_t c = 0; c < parts.size(); c += k)
      for (std::uint64_t j = 0; j < k; ++j) total[j] += parts[c + j];
    for (double& v : total) v *= inv_rows;
    return total;
  };
  BatchScales out;
  out.mean.assign(k, 0.0);
  if (center) out.mean = pass(out.mean, false);
  out.spread = pass(out.mean, true);
  for (double& v : out.spread) v = std::sqrt(v);
  return out;
}

// The penalised mean loss over all rows, F = (1/n) sum loss(r) + alpha/2 |w|^2,
// seen in standardised coordinates: w_j = v_j * sy / s_j and, with an
// intercept, b = ybar + sy * v_d - sum_j mean_j * w_j, so that every direction
// has about the same curvature whatever the columns' scales and means. F is
// divided by the scale the caller sets. Each value comes with its gradient
// from one full-batch pass.
class BatchObjective final : public LbfgsObjective {
 public:
  BatchObjective(MatrixView x, std::span<const double> y, const BatchScales& sc, SGDRegLoss loss, double eps,
                 double alpha, bool fit_intercept)
      : batch_(x, y, loss, eps, true), d_(x.cols), alpha_(alpha), intercept_(fit_intercept),
        // The squared error's value is r^2 but its slope r: the slope is that of half the value.
        loss_factor_((loss == SGDRegLoss::squared_error ? 0.5 : 1.0) / double(x.rows)),
        inv_rows_(1.0 / double(x.rows)),
        mean_(sc.mean), factor_(d_), w_(d_) {
    const double ys = sc.spread[d_], ym = std::fabs(sc.mean[d_]);
    y_spread_ = ys > 1e-12 * ym ? ys : (ym > 0 ? 1e-12 * ym : 1.0);
    y_mean_ = fit_intercept ? sc.mean[d_] : 0.0;
    for (std::uint64_t j = 0; j < d_; ++j) {
      // A column without spread is held at 0: an intercept takes its place,
      // and the penalty wants it at 0.
      const double s = sc.spread[j];
      factor_[j] = s > 1e-12 * std::fabs(sc.mean[j]) && s > 0 ? y_spread_ / s : 0.0;
    }
  }
  std::size_t size() const noexcept { return d_ + (intercept_ ? 1 : 0); }
  void set_scale(double s) noexcept { scale_ = s; }

  double value_and_gradient(std::span<const double> v, std::vector<double>& g) override {
    const double f = value(v);
    gradient_of_last_value(g);
    return f;
  }
  double value(std::span<const double> v) override {
    place(v);
    batch_.at(w_.data(), d_, b_);
    double pen = 0;
    for (double w : w_) pen += w * w;
    return (batch_.loss() * loss_factor_ + 0.5 * alpha_ * pen) / scale_;
  }
  void gradient_of_last_value(std::vector<double>& g) override {
    g.resize(size());
    const double gb = batch_.gb() * inv_rows_;
    const std::vector<double>& gw = batch_.gw();
    for (std::uint64_t j = 0; j < d_; ++j) {
      const double slope = gw[j] * inv_rows_ + alpha_ * w_[j] - (intercept_ ? gb * mean_[j] : 0.0);
      g[j] = factor_[j] == 0 ? 0.0 : slope * factor_[j] / scale_;
    }
    if (intercept_) g[d_] = gb * y_spread_ / scale_;
  }
  // The weights and intercept at v.
  void place(std::span<const double> v) noexcept {
    double shift = 0;
    for (std::uint64_t j = 0; j < d_; ++j) {
      w_[j] = v[j] * factor_[j];
      shift += mean_[j] * w_[j];
    }
    b_ = intercept_ ? (y_mean_ + y_spread_ * v[d_]) - shift : 0.0;
  }
  const std::vector<double>& w() const noexcept { return w_; }
  double b() const noexcept { return b_; }

 private:
  BatchGradient batch_;
  std::uint64_t d_;
  double alpha_;
  bool intercept_;
  double loss_factor_, inv_rows_;
  std::vector<double> mean_, factor_, w_;
  double y_mean_ = 0, y_spread_ = 1, b_ = 0, scale_ = 1;
};

}  // namespace

FitStatus SGDRegressor::fit(MatrixView x, std::span<const double> y) {
  if (y.size() < x.rows) return FitStatus::too_few_targets;
  coef.assign(x.cols, 0.0);
  intercept = 0;
  n_iter = 0;
  if (x.rows == 0) return FitStatus::ok;
  if (x.rows > 99999) {
    fit_batch(x, y);
    return FitStatus::ok;
  }
  double t_start = 1;
  Stopper stop;
  while (n_iter < max_iter) {
    double sum = 0;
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
    ++n_iter;
    t_start += double(x.rows);
    if (stop.after_epoch(sum / double(x.rows), tol)) break;
  }
  return FitStatus::ok;
}

// Full-batch descent on the penalised mean loss: quasi-Newton directions with
// a backtracking line search, in standardised coordinates, each value and
// gradient one parallel pass over the rows. (A fixed step schedule on the
// mean gradient would need about as many epochs as the per-sample road takes
// steps.) The Huber and epsilon-insensitive losses start from the squared
// error's minimiser: far from it their slope is flat and shows no distance.
// The fit stops when the objective's relative fall or its gradient gets tiny,
// or after max_iter iterations over all stages.
void SGDRegressor::fit_batch(MatrixView x, std::span<const double> y) {
  if (max_iter == 0) return;
  const BatchScales sc = batch_scales(x, y, fit_intercept);
  // Columns whose spread overflows when squared give no coordinates to
  // descend in (read as no spread, they were held at 0): the weights are
  // not numbers, as those of a fit that overflowed.
  for (std::size_t j = 0; j < sc.spread.size(); ++j)
    if (std::isinf(sc.spread[j]) || std::isinf(sc.mean[j])) {
      coef.assign(x.cols, std::numeric_limits<double>::quiet_NaN());
      intercept = std::numeric_limits<double>::quiet_NaN();
      return;
    }
  std::vector<double> v, g0, g1;
  auto stage = [&](SGDRegLoss kind) {
    BatchObjective f(x, y, sc, kind, epsilon, alpha, fit_intercept);
    v.resize(f.size(), 0.0);
    f.place(v);
    coef = f.w();
    intercept = f.b();
    const double start = f.value_and_gradient(v, g0);
    if (!std::isfinite(start) || !(start > 0)) return false;  // nothing to lower, or sums that are not numbers
    // The minimiser's first step is the gradient itself, and its tests are
    // relative to a value of about one: the objective is divided by its start
    // (the squared error's curvature is then about one in these coordinates),
    // or, for the other losses, whose curvature may be far from their value,
    // by the curvature met along the gradient over a short probe.
    double scale = start;
    double gg = 0;
    for (double g : g0) gg += g * g;
    if (kind != SGDRegLoss::squared_error && gg > 0) {
      const double probe = 1e-3 / std::sqrt(gg);
      std::vector<double> w(v);
      for (std::size_t j = 0; j < w.size(); ++j) w[j] -= probe * g0[j];
      f.value_and_gradient(w, g1);
      double bend = 0;
      for (std::size_t j = 0; j < g0.size(); ++j) bend += (g0[j] - g1[j]) * g0[j];
      bend /= probe * gg;
      if (std::isfinite(bend) && bend > 0) scale = bend;
    }
    f.set_scale(scale);
    LbfgsResult r = lbfgs_minimize(f, v, max_iter - n_iter, 1e-10);
    n_iter += r.n_iter;
    v = std::move(r.x);
    f.place(v);
    coef = f.w();
    intercept = f.b();
    return true;
  };
  if (stage(SGDRegLoss::squared_error) && loss != SGDRegLoss::squared_error && n_iter < max_iter) stage(loss);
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
