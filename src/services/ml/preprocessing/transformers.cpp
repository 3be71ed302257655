/*
 * Fits and applies power, polynomial and quantile transforms on flat row-major matrices. The power
 * transform searches one lambda per column, which its transform then reads back. The polynomial
 * one needs its exponent table built first; that table is reduced to sparse terms once per call
 * and evaluated row by row. Quantile fitting yields an ascending list per column, and each cell is
 * then placed by binary search in its column's list. When cols is not zero, row counts are cut to
 * the whole rows the input holds.
 */
#include "services/ml/preprocessing/transformers.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/sync/parallel.hpp"

namespace korv::ml {

// The logarithms stand in where the power formula would become 0 / 0: at l = 0, and at l = 2 for
// negative x under yeo-johnson. For example, x = 3 with l = 0.5 gives (4^0.5 - 1) / 0.5 = 2.
// Box-cox takes only positive x and maps the rest to 0; an unknown method returns x unchanged.
double PowerTransformer::apply(double x, double l) const noexcept {
  if (method == "yeo-johnson") {
    if (x >= 0) return std::fabs(l) < 1e-10 ? std::log(x + 1) : (std::pow(x + 1, l) - 1) / l;
    return std::fabs(l - 2) < 1e-10 ? -std::log(1 - x) : -(std::pow(1 - x, 2 - l) - 1) / (2 - l);
  }
  if (method == "box-cox") {
    if (x <= 0) return 0.0;
    return std::fabs(l) < 1e-10 ? std::log(x) : (std::pow(x, l) - 1) / l;
  }
  return x;
}

// Tries 41 lambdas from -2 to 2 and keeps the one whose transformed column has the smallest finite
// variance; an exact tie keeps the lower lambda. A NaN in the column makes every variance NaN, so
// its lambda stays 1.0.
void PowerTransformer::fit(std::span<const double> values, std::uint64_t rows, std::uint64_t cols) {
  if (cols) rows = std::min<std::uint64_t>(rows, values.size() / cols);
  lambdas.assign(cols, 1.0);
  if (rows == 0) return;
  std::vector<double> t(rows);
  for (std::uint64_t c = 0; c < cols; ++c) {
    double best = std::numeric_limits<double>::infinity(), best_l = 1.0;
    // An integer counter avoids accumulated rounding and makes the middle step exactly 0, the
    // logarithm case.
    for (int i = -20; i <= 20; ++i) {
      const double l = double(i) * 0.1;
      double s = 0;
      for (std::uint64_t r = 0; r < rows; ++r) s += (t[r] = apply(values[r * cols + c], l));
      const double mean = s / double(rows);
      double v = 0;
      for (std::uint64_t r = 0; r < rows; ++r) v += (t[r] - mean) * (t[r] - mean);
      v /= double(rows);
      if (std::isfinite(v) && v < best) {
        best = v;
        best_l = l;
      }
    }
    lambdas[c] = best_l;
  }
}

std::vector<double> PowerTransformer::transform(std::span<const double> values, std::uint64_t rows,
                                                std::uint64_t cols) const {
  if (cols) rows = std::min<std::uint64_t>(rows, values.size() / cols);
  std::vector<double> out(rows * cols);
  for (std::uint64_t r = 0; r < rows; ++r)
    for (std::uint64_t c = 0; c < cols; ++c) {
      const double x = values[r * cols + c];
      // Columns beyond the fitted ones pass through unchanged.
      out[r * cols + c] = c < lambdas.size() ? apply(x, lambdas[c]) : x;
    }
  return out;
}

// Appends one exponent vector per product of d features, repeats allowed. With n = 2 and d = 2,
// seq runs through 00, 01, 11 and gives {2,0}, {1,1}, {0,2}; interaction_only keeps just {1,1}.
void polynomial_powers(PolynomialFeatures& m, std::uint64_t n, std::uint64_t d) {
  if (n == 0 || d == 0) return;
  std::vector<std::uint64_t> seq(d, 0);
  for (;;) {
    std::vector<std::uint64_t> e(n, 0);
    bool repeat = false;
    for (std::uint64_t f : seq) repeat |= ++e[f] >= 2;
    if (!(m.interaction_only && repeat)) m.powers.push_back(std::move(e));
    // Next non-decreasing sequence: bump the last index that can grow, reset the tail to it.
    std::uint64_t i = d;
    while (i > 0 && seq[i - 1] == n - 1) --i;
    // Every index is at n - 1, so the last sequence is done. Otherwise, with n = 3, {0,2} becomes
    // {1,1}: the first index is bumped and the tail follows it, which avoids listing the same
    // product twice.
    if (i == 0) return;
    const std::uint64_t v = ++seq[i - 1];
    for (std::uint64_t j = i; j < d; ++j) seq[j] = v;
  }
}

// Must run before terms() or transform(), as the order of powers is the order of output columns:
// bias, then rising degree. The bias row has all exponents 0, so its term is empty and evaluates
// to 1.0.
void PolynomialFeatures::build_powers(std::uint64_t n) {
  n_input_features = n;
  powers.clear();
  if (include_bias) powers.emplace_back(n, 0);
  for (std::uint64_t d = 1; d <= degree; ++d) polynomial_powers(*this, n, d);
}

std::vector<PolynomialFeatures::Term> PolynomialFeatures::terms() const {
  std::vector<Term> out(powers.size());
  for (std::size_t t = 0; t < powers.size(); ++t)
    for (std::uint64_t f = 0; f < powers[t].size(); ++f)
      if (powers[t][f]) out[t].emplace_back(f, powers[t][f]);
  return out;
}

// Exponents must be at least 1, which terms() ensures by dropping zeros: p starts at xv, so 0
// would act as 1. A feature index past cols reads as 0.0. out needs room for one value per term.
void PolynomialFeatures::transform_row(std::span<const double> values, std::uint64_t cols, std::uint64_t row,
                                       std::span<const Term> terms, std::span<double> out) noexcept {
  const double* x = values.data() + row * cols;
  for (std::size_t t = 0; t < terms.size(); ++t) {
    double v = 1.0;
    for (const auto& [f, e] : terms[t]) {
      const double xv = f < cols ? x[f] : 0.0;
      double p = xv;
      for (std::uint64_t k = 1; k < e; ++k) p = p * xv;
      v *= p;
    }
    out[t] = v;
  }
}

std::vector<double> PolynomialFeatures::transform(std::span<const double> values, std::uint64_t rows,
                                                  std::uint64_t cols) const {
  if (cols) rows = std::min<std::uint64_t>(rows, values.size() / cols);
  const auto ts = terms();
  const std::size_t k = ts.size();
  std::vector<double> out(rows * k);
  // Each row writes only its own k cells, so rows can run in parallel without a lock.
  auto one = [&](std::uint64_t r) { transform_row(values, cols, r, ts, std::span<double>(out.data() + r * k, k)); };
  if (rows < 1024)
    for (std::uint64_t r = 0; r < rows; ++r) one(r);
  else
    par::parallel_for(std::uint64_t(0), rows, one);
  return out;
}

std::vector<double> quantile_fit_column(std::span<const double> values, std::uint64_t rows, std::uint64_t cols,
                                        std::uint64_t column, std::uint64_t n_quantiles) {
  if (cols) rows = std::min<std::uint64_t>(rows, values.size() / cols);
  if (rows == 0 || column >= cols) return {};
  std::vector<double> s(rows);
  for (std::uint64_t r = 0; r < rows; ++r) s[r] = values[r * cols + column];
  // NaNs sort after all numbers; a plain < would not give std::sort a valid ordering with NaNs
  // present.
  std::sort(s.begin(), s.end(), [](double a, double b) { return a < b || (!std::isnan(a) && std::isnan(b)); });
  std::vector<double> q(n_quantiles);
  // The floor of 2 avoids dividing by zero for a single quantile, which then takes the smallest
  // value. For 5 rows and 3 quantiles the positions are 0, 2 and 4.
  const double denom = double(std::max<std::uint64_t>(n_quantiles, 2) - 1);
  for (std::uint64_t i = 0; i < n_quantiles; ++i) {
    const double pos = std::round(double(i) / denom * double(rows - 1));
    const std::uint64_t idx = pos > 0 ? std::min<std::uint64_t>(std::uint64_t(pos), rows - 1) : 0;
    q[i] = s[idx];
  }
  return q;
}

// Uses one ratio of polynomials for the middle range and another for the tails; the upper tail is
// the lower one mirrored, through 1 - p and a sign change. p must lie strictly between 0 and 1,
// since the tails take its logarithm.
double inverse_normal(double p) noexcept {
  static constexpr double a[] = {-3.969683028665376e+01, 2.209460984245205e+02, -2.759285104469687e+02,
                                 1.383577518672690e+02,  -3.066479806614716e+01, 2.506628277459239e+00};
  static constexpr double b[] = {-5.447609879822406e+01, 1.615858368580409e+02, -1.556989798598866e+02,
                                 6.680131188771972e+01, -1.328068155288572e+01};
  static constexpr double c[] = {-7.784894002430293e-03, -3.223964580411365e-01, -2.400758277161838e+00,
                                 -2.549732539343734e+00, 4.374664141464968e+00,  2.938163982698783e+00};
  static constexpr double d[] = {7.784695709041462e-03, 3.224671290700398e-01, 2.445134137142996e+00,
                                 3.754408661907416e+00};
  auto tail = [&](double q) {
    return (((((c[0] * q + c[1]) * q + c[2]) * q + c[3]) * q + c[4]) * q + c[5]) /
           ((((d[0] * q + d[1]) * q + d[2]) * q + d[3]) * q + 1);
  };
  if (p < 0.02425) return tail(std::sqrt(-2 * std::log(p)));
  if (p <= 0.97575) {
    const double q = p - 0.5, r = q * q;
    return (((((a[0] * r + a[1]) * r + a[2]) * r + a[3]) * r + a[4]) * r + a[5]) * q /
           (((((b[0] * r + b[1]) * r + b[2]) * r + b[3]) * r + b[4]) * r + 1);
  }
  return -tail(std::sqrt(-2 * std::log(1 - p)));
}

double quantile_value(std::span<const double> q, bool normal, double x) noexcept {
  const std::size_t l = q.size();
  std::size_t u = 0;
  if (l > 0) {
    std::size_t base = 0, size = l;
    // Narrows to the last entry not above x, so equal entries all count. For q = {1, 2, 2, 5} and
    // x = 2, base ends at 2, u is 3 and the share is 0.75. A NaN x fails each comparison and gets
    // share 0.
    while (size > 1) {
      const std::size_t half = size / 2;
      if (x >= q[base + half]) base += half;
      size -= half;
    }
    u = base + (x >= q[base] ? 1 : 0);
  }
  double p = double(u) / double(std::max<std::size_t>(l, 1));
  if (!normal) return p;
  // Keeps shares of 0 and 1 out of inverse_normal, where they would give infinities.
  p = std::clamp(p, 1e-7, 0.9999999);
  return inverse_normal(p);
}

void quantile_transform_par(const std::vector<std::vector<double>>& quantiles, const std::string& output_distribution,
                            std::span<const double> values, std::uint64_t rows, std::uint64_t cols,
                            std::span<double> out) {
  // Bounded by out as well as by values, so cells of out past the last row processed are left
  // untouched.
  if (cols) rows = std::min<std::uint64_t>({rows, values.size() / cols, out.size() / cols});
  const bool normal = output_distribution == "normal";
  auto one = [&](std::uint64_t r) {
    for (std::uint64_t c = 0; c < cols; ++c) {
      const double x = values[r * cols + c];
      out[r * cols + c] = c < quantiles.size() ? quantile_value(quantiles[c], normal, x) : x;
    }
  };
  if (rows * cols < 50000)
    for (std::uint64_t r = 0; r < rows; ++r) one(r);
  else
    par::parallel_for(std::uint64_t(0), rows, one);
}

}  // namespace korv::ml
