/*
 * Fits two-class and softmax logistic regression and scores rows with the result. The fit centres
 * and scales the columns into a working copy, then hands the L-BFGS minimiser one of two
 * objectives, which turn a flat weight vector into a mean loss plus penalty and its gradient. Each
 * objective keeps the probabilities of its latest evaluation, so a gradient asked for after a
 * value reuses them. The weights found are divided by the column scales, and the intercept is kept
 * both for centred rows and for raw ones. Prediction uses the centred form when a centre is
 * stored.
 */
#include "services/ml/linear/logistic.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/sync/parallel.hpp"
#include "services/ml/linalg/centred.hpp"
#include "services/ml/linalg/chunks.hpp"
#include "services/ml/linalg/linalg.hpp"
#include "services/ml/linear/lbfgs.hpp"

namespace korv::ml {
namespace {

// Row sums in fixed pieces of 2048 rows, each in row order, pieces added in
// order: the same bits on any number of workers.
template <class Term>
double piece_sum(std::uint64_t n, Term&& term) {
  constexpr std::uint64_t kPiece = 2048;
  if (n <= kPiece) {
    // Negative zero is the exact identity of addition: -0.0 + x is x even when x is itself -0.0,
    // while 0.0 + -0.0 would lose the sign.
    double s = -0.0;
    for (std::uint64_t i = 0; i < n; ++i) s += term(i);
    return s;
  }
  // Rounds up, so 5000 rows give 7047 / 2048 = 3 pieces, the last one short. Each piece writes
  // only its own slot, which is why the workers need no lock.
  std::vector<double> parts(std::size_t((n + kPiece - 1) / kPiece), -0.0);
  for_each_chunk(n, kPiece, [&](std::uint64_t k, std::uint64_t b, std::uint64_t e) {
    double s = -0.0;
    for (std::uint64_t i = b; i < e; ++i) s += term(i);
    parts[k] = s;
  });
  double s = -0.0;
  for (double v : parts) s += v;
  return s;
}

// The weight vector holds one weight per column and then, with a bias, the intercept at index p.
// Evaluations overwrite prob_, so one object serves one evaluation at a time.
class BinaryObjective final : public LbfgsObjective {
 public:
  // lambda holds each weight's penalty (the weights of scaled columns carry
  // scaled penalties).
  BinaryObjective(MatrixView x, std::vector<double> t, double inv_n, std::vector<double> lambda, bool bias)
      : x_(x), t_(std::move(t)), inv_n_(inv_n), lambda_(std::move(lambda)), bias_(bias), prob_(x.rows, 0.0),
        resid_(x.rows, 0.0) {}

  double value_and_gradient(std::span<const double> w, std::vector<double>& g) override {
    probabilities(w);
    // The residuals are filled as a side effect of the loss pass, so this sum must finish before
    // gradient reads resid_.
    const double loss = piece_sum(x_.rows, [&](std::uint64_t i) {
      resid_[i] = prob_[i] - t_[i];
      return term(i);
    });
    gradient(w, resid_, g);
    return finish(loss, w);
  }

  double value(std::span<const double> w) override {
    probabilities(w);
    last_w_.assign(w.begin(), w.end());
    return finish(piece_sum(x_.rows, [&](std::uint64_t i) { return term(i); }), w);
  }

  // Valid only straight after value(): it combines the probabilities and the weights that call
  // stored. value_and_gradient refreshes prob_ but leaves last_w_ alone, so it does not prepare
  // for this one.
  void gradient_of_last_value(std::vector<double>& g) override {
    std::vector<double> r(x_.rows);
    for (std::uint64_t i = 0; i < x_.rows; ++i) r[i] = prob_[i] - t_[i];
    gradient(last_w_, r, g);
  }

 private:
  void probabilities(std::span<const double> w) {
    const std::uint64_t p = x_.cols;
    // Only the first p entries multiply the columns; the intercept slot behind them is left out
    // and added below. prob_ first receives the raw scores and is then turned into probabilities
    // in place.
    mat_vec(x_, w.first(std::min<std::uint64_t>(p, w.size())), prob_);
    const double b = bias_ ? w[p] : 0.0;
    auto one = [&](std::uint64_t i) { prob_[i] = sigmoid(bias_ ? prob_[i] + b : prob_[i]); };
    if (x_.rows < 2048) {
      for (std::uint64_t i = 0; i < x_.rows; ++i) one(i);
    } else {
      par::parallel_for(std::uint64_t(0), x_.rows, one);
    }
  }
  double term(std::uint64_t i) const noexcept {
    double pt = prob_[i];
    pt = std::isnan(pt) ? 1e-300 : std::min(std::max(pt, 1e-300), 1.0);
    return -(std::log(1 - pt) * (1 - t_[i]) + std::log(pt) * t_[i]);
  }
  double finish(double loss, std::span<const double> w) const noexcept {
    double v = loss * inv_n_;
    // Adds lambda_j / 2 · w_j² for the column weights only. The loop ends before index p, so the
    // intercept goes unpenalised, matching gradient, which adds no penalty to g[p].
    for (std::uint64_t j = 0; j < x_.cols; ++j) v += ((lambda_[j] * 0.5) * w[j]) * w[j];
    return v;
  }
  // For the mean log loss the slope in the score is just probability minus target, so the weight
  // part is Xᵀr / n plus lambda_j · w_j, and the intercept's part is the mean residual.
  void gradient(std::span<const double> w, const std::vector<double>& r, std::vector<double>& g) const {
    const std::uint64_t p = x_.cols;
    g.assign(w.size(), 0.0);
    std::vector<double> gx(p);
    mat_t_vec(x_, r, gx);
    for (std::uint64_t j = 0; j < p; ++j) g[j] = lambda_[j] * w[j] + gx[j] * inv_n_;
    if (bias_) g[p] = piece_sum(x_.rows, [&](std::uint64_t i) { return r[i]; }) * inv_n_;
  }

  MatrixView x_;
  std::vector<double> t_;
  double inv_n_;
  std::vector<double> lambda_;
  bool bias_;
  std::vector<double> prob_, resid_, last_w_;
};

// The weights lie in k blocks of p + 1, each a class's column weights followed by its intercept,
// and prob_ holds k probabilities per row. There is no switch for the intercept here, so fit
// centres the columns whenever it uses this objective.
class SoftmaxObjective final : public LbfgsObjective {
 public:
  SoftmaxObjective(MatrixView x, std::vector<std::uint32_t> y, std::uint64_t k, double inv_n, std::vector<double> lambda)
      : x_(x), y_(std::move(y)), k_(k), inv_n_(inv_n), lambda_(std::move(lambda)), prob_(x.rows * k, 0.0) {}

  double value_and_gradient(std::span<const double> w, std::vector<double>& g) override {
    probabilities(w);
    const double s = piece_sum(x_.rows, [&](std::uint64_t i) { return log_term(i); });
    gradient(w, g);
    return finish(-s, w);
  }
  double value(std::span<const double> w) override {
    probabilities(w);
    last_w_.assign(w.begin(), w.end());
    double s = -0.0;
    for (std::uint64_t i = 0; i < x_.rows; ++i) s += log_term(i);
    return finish(-s, w);
  }
  // Needs value() to have been the last evaluation, since it reads both prob_ and last_w_ from it.
  void gradient_of_last_value(std::vector<double>& g) override { gradient(last_w_, g); }

 private:
  // The floor keeps the logarithm finite when the probability of the row's own class underflows to
  // 0: the term is then about -690.8 rather than minus infinity.
  double log_term(std::uint64_t i) const noexcept { return std::log(std::max(prob_[i * k_ + y_[i]], 1e-300)); }

  void probabilities(std::span<const double> w) {
    const std::uint64_t p = x_.cols, k = k_, stride = p + 1;
    auto rows = [&](std::uint64_t, std::uint64_t b, std::uint64_t e) {
      for (std::uint64_t i = b; i < e; ++i) {
        const double* xi = x_.row(i);
        double* pr = prob_.data() + i * k;
        double m = -std::numeric_limits<double>::infinity();
        for (std::uint64_t c = 0; c < k; ++c) {
          const double* wc = w.data() + c * stride;
          double s = wc[p];
          for (std::uint64_t j = 0; j < p; ++j) s += wc[j] * xi[j];
          pr[c] = s;
          if (s > m) m = s;
        }
        double sum = 0;
        for (std::uint64_t c = 0; c < k; ++c) {
          // Taking off the row's largest score leaves the ratios unchanged but makes the largest
          // exponential 1, so finite scores cannot overflow and the sum is at least 1. Scores 1000
          // and 999 become 1 and 0.368, giving 0.731 and 0.269, where exp(1000) would be infinite.
          pr[c] = std::exp(pr[c] - m);
          sum += pr[c];
        }
        const double inv = 1.0 / sum;
        for (std::uint64_t c = 0; c < k; ++c) pr[c] *= inv;
      }
    };
    if (x_.rows <= 2048) rows(0, 0, x_.rows);
    else for_each_chunk(x_.rows, 2048, rows);
  }

  // Adds to gsum without clearing it, so the caller must pass k · (p + 1) zeroed values. Each
  // class's slope is its probability less 1 for the row's own class: 0.7 and 0.3 with class 0 true
  // give -0.3 and +0.3.
  void add_gradient(std::uint64_t b, std::uint64_t e, double* gsum) const noexcept {
    const std::uint64_t p = x_.cols, stride = p + 1;
    for (std::uint64_t i = b; i < e; ++i) {
      const double* xi = x_.row(i);
      for (std::uint64_t c = 0; c < k_; ++c) {
        const double delta = prob_[i * k_ + c] - (c == y_[i] ? 1.0 : 0.0);
        double* gc = gsum + c * stride;
        for (std::uint64_t j = 0; j < p; ++j) gc[j] += delta * xi[j];
        gc[p] += delta;
      }
    }
  }

  void gradient(std::span<const double> w, std::vector<double>& g) const {
    const std::uint64_t p = x_.cols, stride = p + 1, size = k_ * stride;
    std::vector<double> gs(size, 0.0);
    if (x_.rows < 4096) {
      add_gradient(0, x_.rows, gs.data());
    } else {
      // Each chunk sums into a buffer of its own, since all rows touch the same gradient entries.
      // Adding the buffers in index order afterwards keeps the result independent of which worker
      // finishes first.
      std::vector<std::vector<double>> parts(std::size_t((x_.rows + 2047) / 2048));
      for_each_chunk(x_.rows, 2048, [&](std::uint64_t t, std::uint64_t b, std::uint64_t e) {
        parts[t].assign(size, 0.0);
        add_gradient(b, e, parts[t].data());
      });
      for (const auto& part : parts)
        for (std::uint64_t i = 0; i < size; ++i) gs[i] += part[i];
    }
    g.assign(size, 0.0);
    for (std::uint64_t c = 0; c < k_; ++c) {
      for (std::uint64_t j = 0; j < p; ++j) g[c * stride + j] = lambda_[j] * w[c * stride + j] + gs[c * stride + j] * inv_n_;
      g[c * stride + p] = gs[c * stride + p] * inv_n_;
    }
  }

  double finish(double neg_sum, std::span<const double> w) const noexcept {
    double v = neg_sum * inv_n_;
    const std::uint64_t p = x_.cols, stride = p + 1;
    for (std::uint64_t c = 0; c < k_; ++c)
      for (std::uint64_t j = 0; j < p; ++j) v += ((lambda_[j] * 0.5) * w[c * stride + j]) * w[c * stride + j];
    return v;
  }

  MatrixView x_;
  std::vector<std::uint32_t> y_;
  std::uint64_t k_;
  double inv_n_;
  std::vector<double> lambda_;
  std::vector<double> prob_, last_w_;
};

}  // namespace

// Reads the layout of SoftmaxObjective: with k = 3 and p = 2, class 1 has its weights at w[3] and
// w[4] and its intercept at w[5]. w must hold at least k · (p + 1) values.
void unpack_class_weights(std::span<const double> w, std::uint64_t k, std::uint64_t p,
                          std::vector<std::vector<double>>& coef, std::vector<double>& intercept) {
  coef.assign(k, {});
  intercept.assign(k, 0.0);
  for (std::uint64_t c = 0; c < k; ++c) {
    coef[c].assign(w.begin() + std::ptrdiff_t(c * (p + 1)), w.begin() + std::ptrdiff_t(c * (p + 1) + p));
    intercept[c] = w[c * (p + 1) + p];
  }
}

// Exactly two classes use the binary objective and fill coef; any other count, even one, uses
// softmax and fills multi_coef. The fields of the other kind are not cleared, so readers must
// choose by classes.size(), as predict_row does.
FitStatus LogisticRegression::fit(MatrixView x, std::span<const std::int32_t> labels) {
  if (labels.size() < x.rows) return FitStatus::too_few_targets;
  if (labels.empty()) return FitStatus::no_classes;
  classes = unique_class_labels(labels);
  const std::uint64_t k = classes.size(), p = x.cols, n = x.rows;
  const double inv_n = 1.0 / double(n);
  // The loss is a mean over rows, so the penalty is divided by n as well: 100 rows with c = 1 give
  // 0.01. A larger c means a weaker penalty.
  const double lambda = inv_n / c;
  // The weights are fitted on rows centred (with an intercept) and each
  // column divided by d_j, proportional to sqrt(var_j / 4 + lambda), about
  // the square root of its weight's curvature: the optimum is the same (the
  // intercept takes up the shift, a scaled weight carries a scaled penalty),
  // but columns far from zero no longer couple every weight to the intercept
  // and columns of very different units no longer leave the minimiser far
  // from it.
  const bool centre = (k == 2 ? fit_intercept : true) && n > 0 && p > 0;
  // Without an intercept nothing could take up the shift and centring would change the model, so a
  // two-class fit with fit_intercept off keeps its rows as they are.
  x_centre = centre ? column_centre(x) : ColumnCentre{};
  // The columns' mean squares: their spreads from the centring pass, or one
  // pass of squares without it.
  std::vector<double> ms(p, 0.0);
  if (centre) {
    for (std::uint64_t j = 0; j < p; ++j) ms[j] = x_centre.spread[j] * inv_n;
  } else {
    for (std::uint64_t i = 0; i < n; ++i)
      for (std::uint64_t j = 0; j < p; ++j) ms[j] += x.at(i, j) * x.at(i, j);
    for (double& v : ms) v *= inv_n;
  }
  // Only the ratios of the d_j matter: divided by their geometric mean,
  // columns alike in scale are left as they are, and so is the minimiser's
  // path (its stopping test reads the gradient in these units).
  std::vector<double> d(p, 1.0), inv_d(p, 1.0), penalty(p, lambda);
  double log_sum = 0;
  for (std::uint64_t j = 0; j < p; ++j) {
    const double dj = std::sqrt(ms[j] / 4 + lambda);
    // A zero or non-finite scale becomes 1, which keeps the logarithm and the divisions below
    // finite for that column.
    d[j] = dj > 0 && std::isfinite(dj) ? dj : 1.0;
    log_sum += std::log(d[j]);
  }
  // The geometric mean, taken through logarithms so that a long product cannot overflow. Scales 1
  // and 100 have the mean 10 and become 0.1 and 10.
  const double mid = p ? std::exp(log_sum / double(p)) : 1.0;
  for (std::uint64_t j = 0; j < p; ++j) {
    d[j] = std::isfinite(mid) && mid > 0 ? d[j] / mid : d[j];
    inv_d[j] = 1.0 / d[j];
    // The minimiser sees v = w · d, so lambda · w² equals lambda / d² · v². A column with d = 10
    // carries a hundredth of the penalty.
    penalty[j] = lambda / (d[j] * d[j]);
  }
  Matrix z(n, p);
  for_each_chunk(n, 2048, [&](std::uint64_t, std::uint64_t b, std::uint64_t e) {
    // The mean comes off in two parts, shift first and then residual; predict_row repeats the same
    // order so that fitting and scoring see the same centred values.
    for (std::uint64_t i = b; i < e; ++i)
      for (std::uint64_t j = 0; j < p; ++j)
        z.at(i, j) = (centre ? (x.at(i, j) - x_centre.shift[j]) - x_centre.residual[j] : x.at(i, j)) * inv_d[j];
  });
  // The view only points into z, so z has to outlive the objective that holds it.
  const MatrixView xv = z.view();
  const std::vector<double> m = centre ? x_centre.means() : std::vector<double>(p, 0.0);
  if (k == 2) {
    std::vector<double> t(n);
    // The second class is the positive one, and predict_row relies on that when it maps a score of
    // at least 0 to classes[1].
    for (std::uint64_t i = 0; i < n; ++i) t[i] = labels[i] == classes[1] ? 1.0 : 0.0;
    BinaryObjective obj(xv, std::move(t), inv_n, penalty, fit_intercept);
    auto res = lbfgs_minimize(obj, std::vector<double>(fit_intercept ? p + 1 : p, 0.0), max_iter, tol,
                              budget ? &*budget : nullptr);
    cut = res.cut;
    coef.assign(res.x.begin(), res.x.begin() + std::ptrdiff_t(p));
    // The weights must be back in the units of x before the dot product below, because m holds
    // unscaled means. With weight 2, mean 5 and centred intercept 1 the plain intercept is 1 - 10
    // = -9, and a row at 5 scores 1 either way.
    for (std::uint64_t j = 0; j < p; ++j) coef[j] /= d[j];
    centred_intercept = fit_intercept ? res.x[p] : 0.0;
    intercept = fit_intercept ? centred_intercept - dot(coef, m) : 0.0;
    n_iter = res.n_iter;
    return FitStatus::ok;
  }
  std::vector<std::uint32_t> y(n);
  for (std::uint64_t i = 0; i < n; ++i) y[i] = std::uint32_t(class_index(classes, labels[i]));
  SoftmaxObjective obj(xv, std::move(y), k, inv_n, penalty);
  auto res = lbfgs_minimize(obj, std::vector<double>(k * (p + 1), 0.0), max_iter, tol, budget ? &*budget : nullptr);
  cut = res.cut;
  unpack_class_weights(res.x, k, p, multi_coef, multi_centred_intercept);
  multi_intercept = multi_centred_intercept;
  for (std::uint64_t c2 = 0; c2 < multi_coef.size(); ++c2) {
    for (std::uint64_t j = 0; j < p; ++j) multi_coef[c2][j] /= d[j];
    multi_intercept[c2] -= dot(multi_coef[c2], m);
  }
  n_iter = res.n_iter;
  return FitStatus::ok;
}

std::int32_t LogisticRegression::predict_row(std::span<const double> values, std::uint64_t cols,
                                             std::uint64_t index) const noexcept {
  if (classes.empty()) return 0;
  // The caller must keep index within the rows held in values: subspan does not check its bounds.
  std::span<const double> row = values.subspan(std::size_t(index * cols), std::size_t(cols));
  // A fitted model scores the row less its training means, from the
  // centred intercept; X·w + intercept would cancel for rows far from zero.
  const std::uint64_t fitted = x_centre.shift.size();
  auto score = [&](std::span<const double> w, double centred, double plain) {
    // No stored centre means a model built from weights alone or fitted uncentred; the plain
    // intercept is then the right one.
    if (fitted == 0) return dot(row, w) + plain;
    double s = centred;
    const std::uint64_t n = std::min<std::uint64_t>({row.size(), w.size(), fitted});
    for (std::uint64_t j = 0; j < n; ++j) s += ((row[j] - x_centre.shift[j]) - x_centre.residual[j]) * w[j];
    return s;
  };
  if (classes.size() == 2) {
    const double s = score(coef, centred_intercept, intercept);
    return s >= 0 ? classes[1] : classes[0];
  }
  const std::size_t kk = std::min(multi_coef.size(), multi_intercept.size());
  double best = -std::numeric_limits<double>::infinity();
  std::size_t choice = 0;
  for (std::size_t k = 0; k < kk; ++k) {
    const double s = score(multi_coef[k], k < multi_centred_intercept.size() ? multi_centred_intercept[k] : 0.0,
                           multi_intercept[k]);
    // The strict comparison gives a tie to the earlier class. A NaN score never wins, and if no
    // score does, the first class is returned.
    if (s > best) {
      best = s;
      choice = k;
    }
  }
  return classes[std::min(choice, classes.size() - 1)];
}

}  // namespace korv::ml
