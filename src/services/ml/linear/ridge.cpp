#include "services/ml/linear/ridge.hpp"

#include <cstdio>
#include <limits>

#include "services/ml/linalg/chunks.hpp"
#include "services/ml/linalg/linalg.hpp"

namespace korv::ml {
namespace {

// Adds the rows [b, e) into the upper triangle g and r, four rows per step;
// every entry still receives its terms one row at a time in row order.
void add_rows(MatrixView x, std::span<const double> y, std::uint64_t b, std::uint64_t e, double* g, double* r) {
  const std::uint64_t c = x.cols;
  auto one = [&](std::uint64_t row) {
    const double* p = x.row(row);
    const double t = y[row];
    for (std::uint64_t i = 0; i < c; ++i) {
      const double v = p[i];
      double* gi = g + i * c;
      for (std::uint64_t j = i; j < c; ++j) gi[j] += p[j] * v;
      r[i] += v * t;
    }
  };
  std::uint64_t row = b;
  for (; row + 4 <= e; row += 4) {
    const double *p0 = x.row(row), *p1 = x.row(row + 1), *p2 = x.row(row + 2), *p3 = x.row(row + 3);
    const double t0 = y[row], t1 = y[row + 1], t2 = y[row + 2], t3 = y[row + 3];
    for (std::uint64_t i = 0; i < c; ++i) {
      const double v0 = p0[i], v1 = p1[i], v2 = p2[i], v3 = p3[i];
      double* gi = g + i * c;
      for (std::uint64_t j = i; j < c; ++j) {
        double s = gi[j];
        s += p0[j] * v0;
        s += p1[j] * v1;
        s += p2[j] * v2;
        s += p3[j] * v3;
        gi[j] = s;
      }
      double s = r[i];
      s += v0 * t0;
      s += v1 * t1;
      s += v2 * t2;
      s += v3 * t3;
      r[i] = s;
    }
  }
  for (; row < e; ++row) one(row);
}

struct Centre {
  std::vector<double> m;
  double ybar = 0;
};

// Column sums and the target sum in row order, times 1/rows.
Centre centre_of(MatrixView x, std::span<const double> y) {
  Centre c{std::vector<double>(x.cols, 0.0), 0.0};
  const double inv = 1.0 / double(x.rows);
  double ys = 0;
  for (std::uint64_t r = 0; r < x.rows; ++r) {
    const double* p = x.row(r);
    for (std::uint64_t j = 0; j < x.cols; ++j) c.m[j] += p[j];
    ys += y[r];
  }
  for (double& v : c.m) v *= inv;
  c.ybar = inv * ys;
  return c;
}

std::vector<double> column_mean_rows(MatrixView x) {
  std::vector<double> m(x.cols, 0.0);
  const double inv = 1.0 / double(x.rows);
  for (std::uint64_t r = 0; r < x.rows; ++r)
    for (std::uint64_t j = 0; j < x.cols; ++j) m[j] += x.at(r, j);
  for (double& v : m) v *= inv;
  return m;
}

// Least squares of the centred problem (or of X, y as given without means).
std::vector<double> centred_lstsq(MatrixView x, std::span<const double> y, const Centre* c) {
  if (!c) return lstsq_qr(x, y.first(x.rows));
  Matrix xc(x.rows, x.cols);
  std::vector<double> yc(x.rows);
  for (std::uint64_t r = 0; r < x.rows; ++r) {
    for (std::uint64_t j = 0; j < x.cols; ++j) xc.at(r, j) = x.at(r, j) - c->m[j];
    yc[r] = y[r] - c->ybar;
  }
  return lstsq_qr(xc, yc);
}

void mirror_upper(std::vector<double>& g, std::uint64_t c) {
  for (std::uint64_t i = 0; i < c; ++i)
    for (std::uint64_t j = i + 1; j < c; ++j) g[j * c + i] = g[i * c + j];
}

}  // namespace

NormalEquations accumulate_normal_equations(MatrixView x, std::span<const double> y) {
  const std::uint64_t c = x.cols;
  NormalEquations ne{std::vector<double>(c * c, 0.0), std::vector<double>(c, 0.0)};
  if (x.rows <= 1023) {
    add_rows(x, y, 0, x.rows, ne.g.data(), ne.r.data());
    return ne;
  }
  const std::uint64_t chunk = std::min<std::uint64_t>(x.rows, 2048);
  std::vector<NormalEquations> parts(std::size_t((x.rows + chunk - 1) / chunk));
  for_each_chunk(x.rows, chunk, [&](std::uint64_t k, std::uint64_t b, std::uint64_t e) {
    parts[k].g.assign(c * c, 0.0);
    parts[k].r.assign(c, 0.0);
    add_rows(x, y, b, e, parts[k].g.data(), parts[k].r.data());
  });
  for (const auto& p : parts) {
    for (std::uint64_t i = 0; i < c; ++i) {
      for (std::uint64_t j = i; j < c; ++j) ne.g[i * c + j] += p.g[i * c + j];
      ne.r[i] += p.r[i];
    }
  }
  return ne;
}

std::vector<double> predict_linear(MatrixView x, std::span<const double> coef, double intercept) {
  std::vector<double> out(x.rows);
  mat_vec(x, coef, out);
  if (!(intercept == 0))
    for (double& v : out) v += intercept;
  return out;
}

FitStatus Ridge::fit(MatrixView x, std::span<const double> y) {
  if (y.size() < x.rows) return FitStatus::too_few_targets;
  const std::uint64_t c = x.cols;
  const double rows = double(x.rows);
  Centre ctr;
  if (fit_intercept) ctr = centre_of(x, y);
  NormalEquations ne = accumulate_normal_equations(x, y);
  if (fit_intercept) {
    for (std::uint64_t i = 0; i < c; ++i) {
      for (std::uint64_t j = i; j < c; ++j) ne.g[i * c + j] -= (ctr.m[i] * rows) * ctr.m[j];
      ne.r[i] -= ctr.m[i] * (ctr.ybar * rows);
    }
  }
  mirror_upper(ne.g, c);
  for (std::uint64_t i = 0; i < c; ++i) ne.g[i * c + i] += alpha;
  if (auto w = solve_cholesky(ne.g, c, ne.r)) {
    coef = std::move(*w);
  } else {
    std::fputs("Ridge: normal-equation solve failed (ill-conditioned design matrix), falling back to QR least-squares\n",
               stderr);
    coef = centred_lstsq(x, y, fit_intercept ? &ctr : nullptr);
  }
  intercept = fit_intercept ? ctr.ybar - dot(coef, ctr.m) : 0.0;
  return FitStatus::ok;
}

std::vector<double> Ridge::predict(MatrixView x) const { return predict_linear(x, coef, intercept); }

FitStatus RidgeClassifier::fit(MatrixView x, std::span<const std::int32_t> labels) {
  if (labels.size() < x.rows) return FitStatus::too_few_targets;
  if (labels.empty()) return FitStatus::no_classes;
  labels = labels.first(x.rows);
  classes = unique_class_labels(labels);
  coefs.clear();
  intercepts.clear();
  const std::uint64_t c = x.cols;
  if (classes.size() <= 2) {
    const std::int32_t positive = classes.size() == 2 ? classes[1] : classes[0];
    std::vector<double> t(x.rows);
    for (std::uint64_t r = 0; r < x.rows; ++r) t[r] = labels[r] == positive ? 1.0 : -1.0;
    ridge.fit(x, t);
    coefs.push_back(ridge.coef);
    intercepts.push_back(ridge.intercept);
    return FitStatus::ok;
  }
  const double rows = double(x.rows);
  const double inv = 1.0 / rows;
  std::vector<double> m;
  if (ridge.fit_intercept) m = column_mean_rows(x);
  std::vector<double> g(c * c, 0.0);
  for (std::uint64_t r = 0; r < x.rows; ++r) {
    const double* p = x.row(r);
    for (std::uint64_t i = 0; i < c; ++i)
      for (std::uint64_t j = i; j < c; ++j) g[i * c + j] += p[j] * p[i];
  }
  if (ridge.fit_intercept)
    for (std::uint64_t i = 0; i < c; ++i)
      for (std::uint64_t j = i; j < c; ++j) g[i * c + j] -= (m[i] * rows) * m[j];
  mirror_upper(g, c);
  for (std::uint64_t i = 0; i < c; ++i) g[i * c + i] += ridge.alpha;
  auto l = cholesky_factor(g, c);
  if (!l) {
    coefs.assign(classes.size(), std::vector<double>(c, 0.0));
    intercepts.assign(classes.size(), 0.0);
    return FitStatus::ok;
  }
  std::vector<double> b(c);
  for (const std::int32_t cls : classes) {
    std::fill(b.begin(), b.end(), 0.0);
    double s = 0;
    for (std::uint64_t r = 0; r < x.rows; ++r) {
      const double t = labels[r] == cls ? 1.0 : -1.0;
      const double* p = x.row(r);
      for (std::uint64_t j = 0; j < c; ++j) b[j] += t * p[j];
      s += t;
    }
    if (ridge.fit_intercept)
      for (std::uint64_t j = 0; j < c; ++j) b[j] -= m[j] * ((s * inv) * rows);
    std::vector<double> w(c, 0.0);
    cholesky_substitute(*l, c, b, w);
    intercepts.push_back(ridge.fit_intercept ? s * inv - dot(w, m) : 0.0);
    coefs.push_back(std::move(w));
  }
  return FitStatus::ok;
}

std::vector<std::int32_t> RidgeClassifier::predict(MatrixView x) const {
  std::vector<std::int32_t> out(x.rows, classes.empty() ? 0 : classes[0]);
  if (classes.empty() || coefs.empty()) return out;
  auto score = [&](const double* p, std::size_t k) {
    double s = intercepts[k];
    const auto& w = coefs[k];
    const std::uint64_t n = std::min<std::uint64_t>(w.size(), x.cols);
    for (std::uint64_t j = 0; j < n; ++j) s += p[j] * w[j];
    return s;
  };
  for (std::uint64_t r = 0; r < x.rows; ++r) {
    const double* p = x.row(r);
    if (classes.size() <= 2) {
      out[r] = score(p, 0) >= 0 ? classes.back() : classes[0];
      continue;
    }
    double best = -std::numeric_limits<double>::infinity();
    std::int32_t label = classes[0];
    for (std::size_t k = 0; k < coefs.size() && k < classes.size(); ++k) {
      const double s = score(p, k);
      if (s > best) {
        best = s;
        label = classes[k];
      }
    }
    out[r] = label;
  }
  return out;
}

FitStatus LinearRegression::fit(MatrixView x, std::span<const double> y) {
  if (y.size() < x.rows) return FitStatus::too_few_targets;
  const std::uint64_t c = x.cols;
  if (fit_intercept) {
    const double rows = double(x.rows);
    Centre ctr = centre_of(x, y);
    NormalEquations ne = accumulate_normal_equations(x, y);
    for (std::uint64_t i = 0; i < c; ++i) {
      for (std::uint64_t j = i; j < c; ++j) {
        const double v = ne.g[i * c + j] - (ctr.m[i] * rows) * ctr.m[j];
        ne.g[i * c + j] = v;
        ne.g[j * c + i] = v;
      }
      ne.r[i] -= (ctr.ybar * rows) * ctr.m[i];
    }
    if (auto w = solve_cholesky(ne.g, c, ne.r)) coef = std::move(*w);
    else coef = centred_lstsq(x, y, &ctr);
    intercept = ctr.ybar - dot(coef, ctr.m);
    return FitStatus::ok;
  }
  std::span<const double> yr = y.first(x.rows);
  if (x.rows >= sat_mul(4, c)) {
    std::vector<double> g(c * c), r(c);
    gram_matrix(x, g);
    mat_t_vec(x, yr, r);
    if (auto w = solve_cholesky(g, c, r)) coef = std::move(*w);
    else coef = lstsq_qr(x, yr);
  } else {
    coef = lstsq_qr(x, yr);
  }
  intercept = 0;
  return FitStatus::ok;
}

std::vector<double> LinearRegression::predict(MatrixView x) const { return predict_linear(x, coef, intercept); }

}  // namespace korv::ml
