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
  const std::uint64_t n = x.rows;
  const std::size_t nc = classes.size();
  std::vector<std::uint32_t> pos(n);
  for (std::uint64_t r = 0; r < n; ++r) pos[r] = std::uint32_t(class_index(classes, labels[r]));
  // Each column's mean, its row of the upper triangle of X'X and its entry of
  // every class's X't are sums over the rows in order, one chain per entry;
  // columns run side by side on the pool, so the sums are the same at any
  // worker count and equal to one sequential pass.
  std::vector<double> m(ridge.fit_intercept ? c : 0), g(c * c, 0.0), bt(nc * c, 0.0);
  auto column = [&](std::uint64_t i) {
    std::vector<double> acc(c - i + nc, 0.0);
    double* __restrict gi = acc.data();
    double* __restrict bi = gi + (c - i);
    const std::uint64_t width = c - i;
    double msum = 0;
    // The first pass also takes the first four classes; their sums stay in
    // registers. Further classes take four a pass.
    for (std::size_t k0 = 0; k0 == 0 || k0 < nc; k0 += 4) {
      double s0 = 0, s1 = 0, s2 = 0, s3 = 0;
      const std::uint32_t k = std::uint32_t(k0);
      for (std::uint64_t r = 0; r < n; ++r) {
        const double* __restrict p = x.row(r) + i;
        const double v = p[0];
        if (k0 == 0) {
          msum += v;
          for (std::uint64_t j = 0; j < width; ++j) gi[j] += p[j] * v;
        }
        const std::uint32_t own = pos[r];
        s0 += (own == k ? 1.0 : -1.0) * v;
        s1 += (own == k + 1 ? 1.0 : -1.0) * v;
        s2 += (own == k + 2 ? 1.0 : -1.0) * v;
        s3 += (own == k + 3 ? 1.0 : -1.0) * v;
      }
      const double got[4] = {s0, s1, s2, s3};
      for (std::size_t t = 0; t < 4 && k0 + t < nc; ++t) bi[k0 + t] = got[t];
    }
    std::copy(gi, gi + width, g.begin() + std::ptrdiff_t(i * c + i));
    for (std::size_t k = 0; k < nc; ++k) bt[k * c + i] = bi[k];
    if (ridge.fit_intercept) m[i] = msum * inv;
  };
  if (n >= 1024 && c > 1)
    par::parallel_for(tbb::blocked_range<std::uint64_t>(0, c, 1),
                      [&](const tbb::blocked_range<std::uint64_t>& rg) {
                        for (std::uint64_t i = rg.begin(); i < rg.end(); ++i) column(i);
                      });
  else
    for (std::uint64_t i = 0; i < c; ++i) column(i);
  // A sum of ±1 in row order is exact at every step: the count says it.
  std::vector<std::uint64_t> members(nc, 0);
  for (std::uint64_t r = 0; r < n; ++r) members[pos[r]] += 1;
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
  for (std::size_t k = 0; k < nc; ++k) {
    std::copy(bt.begin() + std::ptrdiff_t(k * c), bt.begin() + std::ptrdiff_t((k + 1) * c), b.begin());
    const double s = double(std::int64_t(2 * members[k]) - std::int64_t(n));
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
  auto one = [&](std::uint64_t r) {
    const double* p = x.row(r);
    if (classes.size() <= 2) {
      out[r] = score(p, 0) >= 0 ? classes.back() : classes[0];
      return;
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
  };
  // Rows are independent; chunks on the pool from 2048 rows.
  if (x.rows >= 2048)
    for_each_chunk(x.rows, 2048, [&](std::uint64_t, std::uint64_t b, std::uint64_t e) {
      for (std::uint64_t r = b; r < e; ++r) one(r);
    });
  else
    for (std::uint64_t r = 0; r < x.rows; ++r) one(r);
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
