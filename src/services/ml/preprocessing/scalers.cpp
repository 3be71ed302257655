#include "services/ml/preprocessing/scalers.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/sync/parallel.hpp"
#include "services/common/moments.hpp"
#include "services/ml/linalg/chunks.hpp"

namespace korv::ml {
namespace {

constexpr std::uint64_t kRowThreshold = 50000;
constexpr double kFloor = 1e-15;

// Rows the list can really hold: a short list never gets read past its end.
std::uint64_t usable_rows(std::span<const double> v, std::uint64_t rows, std::uint64_t cols) {
  if (cols == 0) return rows;
  return std::min<std::uint64_t>(rows, v.size() / cols);
}

std::uint64_t to_index(double p) noexcept {
  if (!(p > 0)) return 0;
  if (p >= 18446744073709551615.0) return std::numeric_limits<std::uint64_t>::max();
  return static_cast<std::uint64_t>(p);
}

// out = f(value, column) over rows x cols; columns past the fitted count pass
// through and rows past the list come out 0. Every entry of out is written,
// so it may start unset. Chunked on the pool from the thresholds.
template <class F>
void map_values(std::span<const double> v, std::uint64_t rows, std::uint64_t cols, std::uint64_t fitted,
                double* out, F&& f) {
  const std::uint64_t n = usable_rows(v, rows, cols);
  const std::uint64_t used = std::min(cols, fitted);
  auto run = [&](std::uint64_t b, std::uint64_t e) {
    for (std::uint64_t r = b; r < e; ++r) {
      const double* in = v.data() + r * cols;
      double* o = out + r * cols;
      for (std::uint64_t c = 0; c < used; ++c) o[c] = f(in[c], c);
      for (std::uint64_t c = used; c < cols; ++c) o[c] = in[c];
    }
  };
  // Each value on its own: any chunking gives the same values, so a wide
  // matrix of few rows is shared out too, in chunks of about kMapChunk values.
  constexpr std::uint64_t kMapChunk = std::uint64_t(1) << 14;
  if (n >= kRowThreshold || n * cols >= 8 * kMapChunk)
    for_each_chunk(n, std::max<std::uint64_t>(1, kMapChunk / std::max<std::uint64_t>(cols, 1)),
                   [&](std::uint64_t, std::uint64_t b, std::uint64_t e) { run(b, e); });
  else
    run(0, n);
  std::fill(out + n * cols, out + rows * cols, 0.0);
}

// Per-chunk column vectors merged in chunk order on the calling thread.
template <class Init, class Scan, class Merge>
void chunked_scan(std::uint64_t rows, std::uint64_t chunk, Init&& init, Scan&& scan, Merge&& merge) {
  using Part = decltype(init());
  std::vector<Part> parts(std::size_t((rows + chunk - 1) / chunk));
  for_each_chunk(rows, chunk, [&](std::uint64_t k, std::uint64_t b, std::uint64_t e) {
    parts[k] = init();
    scan(parts[k], b, e);
  });
  for (const auto& p : parts) merge(p);
}

// Puts the values of the sorted positions [pos, pos_end) of v[lo, hi) in
// place, as a full sort would: selection on the middle position, then each
// side on its own positions.
template <class Less>
void select_positions(double* v, std::uint64_t lo, std::uint64_t hi, const std::uint64_t* pos,
                      const std::uint64_t* pos_end, const Less& less) {
  if (pos == pos_end || hi - lo < 2) return;
  const std::uint64_t* mid = pos + (pos_end - pos) / 2;
  std::nth_element(v + lo, v + *mid, v + hi, less);
  select_positions(v, lo, *mid, pos, mid, less);
  select_positions(v, *mid + 1, hi, mid + 1, pos_end, less);
}

}  // namespace

double sorted_quantile_from(std::span<const double> s, double p, double base) noexcept {
  const std::uint64_t n = s.size();
  const std::uint64_t a = to_index(std::floor(p)), b = to_index(std::ceil(p));
  const double sa = s[std::min(a, n - 1)];
  if (a == b) return sa - base;
  const double f = p - double(a);
  return (sa - base) + f * (s[std::min(b, n - 1)] - sa);
}

double sorted_quantile(std::span<const double> s, double p) noexcept {
  const std::uint64_t n = s.size();
  const std::uint64_t a = to_index(std::floor(p)), b = to_index(std::ceil(p));
  const double sa = s[std::min(a, n - 1)];
  if (a == b) return sa;
  const double f = p - double(a);
  return f * s[std::min(b, n - 1)] + (1 - f) * sa;
}

void StandardScaler::fit(std::span<const double> values, std::uint64_t rows, std::uint64_t cols) {
  rows = usable_rows(values, rows, cols);
  mean.assign(cols, 0.0);
  centre.clear();
  centre_residual.clear();
  scale.assign(cols, 1.0);
  m2.assign(cols, 0.0);
  n_samples_seen = rows;
  n_features = cols;
  const double inv = 1.0 / double(rows);
  // A column is constant when every value equals the first row's.
  std::vector<char> varies(cols, 0);
  if (with_std) {
    const std::uint64_t chunk = std::max<std::uint64_t>(4096, cols);
    const bool chunked = rows >= kRowThreshold && rows > chunk;
    std::vector<double> sum(cols, 0.0);
    // First pass: sums and the constant-column test.
    auto add = [&](double* s, char* v, std::uint64_t b, std::uint64_t e) {
      const double* first = values.data();
      for (std::uint64_t r = b; r < e; ++r) {
        const double* row = values.data() + r * cols;
        for (std::uint64_t c = 0; c < cols; ++c) {
          const double x = row[c];
          s[c] += x;
          v[c] |= char(!(x == first[c]));
        }
      }
    };
    // Second pass: deviations from the rounded means, whose own sum corrects
    // that rounding. One pass of x and x² would cancel every digit of a small
    // spread far from zero (scale 1e-15 for values near 1.7e9).
    auto dev = [&](Deviations* d, std::uint64_t b, std::uint64_t e) {
      for (std::uint64_t r = b; r < e; ++r) {
        const double* row = values.data() + r * cols;
        for (std::uint64_t c = 0; c < cols; ++c) d[c].add(row[c], mean[c]);
      }
    };
    std::vector<Deviations> d(cols);
    if (chunked) {
      struct Part {
        std::vector<double> s;
        std::vector<char> v;
      };
      chunked_scan(
          rows, chunk, [&] { return Part{std::vector<double>(cols, 0.0), std::vector<char>(cols, 0)}; },
          [&](Part& p, std::uint64_t b, std::uint64_t e) { add(p.s.data(), p.v.data(), b, e); },
          [&](const Part& p) {
            for (std::uint64_t c = 0; c < cols; ++c) {
              sum[c] += p.s[c];
              varies[c] |= p.v[c];
            }
          });
    } else {
      add(sum.data(), varies.data(), 0, rows);
    }
    for (std::uint64_t c = 0; c < cols; ++c) mean[c] = sum[c] * inv;
    if (chunked)
      chunked_scan(
          rows, chunk, [&] { return std::vector<Deviations>(cols); },
          [&](std::vector<Deviations>& p, std::uint64_t b, std::uint64_t e) { dev(p.data(), b, e); },
          [&](const std::vector<Deviations>& p) {
            for (std::uint64_t c = 0; c < cols; ++c) d[c].merge(p[c]);
          });
    else
      dev(d.data(), 0, rows);
    centre.assign(mean.begin(), mean.end());
    centre_residual.assign(cols, 0.0);
    for (std::uint64_t c = 0; c < cols; ++c) {
      double var = d[c].centred(double(rows)) * inv;
      if (std::isnan(var)) var = 0;
      centre_residual[c] = d[c].sum * inv;
      mean[c] = d[c].mean(mean[c], double(rows));
      // A column that varies keeps its own spread, however small its units.
      const double sd = std::sqrt(var);
      scale[c] = varies[c] && sd > 0 ? sd : 1.0;
    }
  } else if (with_mean) {
    std::vector<double> sum(cols, 0.0);
    for (std::uint64_t r = 0; r < rows; ++r)
      for (std::uint64_t c = 0; c < cols; ++c) sum[c] += values[r * cols + c];
    for (std::uint64_t c = 0; c < cols; ++c) mean[c] = sum[c] * inv;
  }
  inv_scale.resize(cols);
  for (std::uint64_t c = 0; c < cols; ++c) {
    m2[c] = scale[c] * scale[c] * double(rows);
    inv_scale[c] = 1.0 / scale[c];
  }
}

void StandardScaler::transform_to(std::span<const double> values, std::uint64_t rows, std::uint64_t cols,
                                  double* out) const {
  const std::uint64_t fitted = std::min<std::uint64_t>({n_features, mean.size(), inv_scale.size()});
  if (with_mean && with_std && centre.size() >= fitted && centre_residual.size() >= fitted)
    map_values(values, rows, cols, fitted, out, [&](double x, std::uint64_t c) {
      return ((x - centre[c]) - centre_residual[c]) * inv_scale[c];
    });
  else if (with_mean && with_std)
    map_values(values, rows, cols, fitted, out, [&](double x, std::uint64_t c) { return (x - mean[c]) * inv_scale[c]; });
  else if (with_mean)
    map_values(values, rows, cols, fitted, out, [&](double x, std::uint64_t c) { return x - mean[c]; });
  else if (with_std)
    map_values(values, rows, cols, fitted, out, [&](double x, std::uint64_t c) { return x * inv_scale[c]; });
  else
    map_values(values, rows, cols, fitted, out, [](double x, std::uint64_t) { return x; });
}

std::vector<double> StandardScaler::transform(std::span<const double> values, std::uint64_t rows,
                                     std::uint64_t cols) const {
  std::vector<double> out(rows * cols);
  transform_to(values, rows, cols, out.data());
  return out;
}

void MinMaxScaler::fit(std::span<const double> values, std::uint64_t rows, std::uint64_t cols) {
  rows = usable_rows(values, rows, cols);
  constexpr double big = std::numeric_limits<double>::max();
  min.assign(cols, big);
  max.assign(cols, -big);
  // x < lo ? x : lo keeps lo for a missing x and the first of equal ones
  // (0 and -0), as the min instruction does: two columns at a time.
  auto scan = [&](std::vector<double>& low, std::vector<double>& high, std::uint64_t b, std::uint64_t e) {
    double* const lo = low.data();
    double* const hi = high.data();
    const double* row = values.data() + b * cols;
    for (std::uint64_t r = b; r < e; ++r, row += cols) {
      std::uint64_t c = 0;
#if defined(__SSE2__)
      for (; c + 2 <= cols; c += 2) {
        const __m128d x = _mm_loadu_pd(row + c);
        _mm_storeu_pd(lo + c, _mm_min_pd(x, _mm_loadu_pd(lo + c)));
        _mm_storeu_pd(hi + c, _mm_max_pd(x, _mm_loadu_pd(hi + c)));
      }
#endif
      for (; c < cols; ++c) {
        const double x = row[c];
        if (x < lo[c]) lo[c] = x;
        if (x > hi[c]) hi[c] = x;
      }
    }
  };
  if (rows >= kRowThreshold) {
    using Part = std::pair<std::vector<double>, std::vector<double>>;
    // Any chunking gives the same extremes: chunks small enough to share out.
    chunked_scan(
        rows, 1024, [&] { return Part{std::vector<double>(cols, big), std::vector<double>(cols, -big)}; },
        [&](Part& p, std::uint64_t b, std::uint64_t e) { scan(p.first, p.second, b, e); },
        [&](const Part& p) {
          for (std::uint64_t c = 0; c < cols; ++c) {
            if (p.first[c] < min[c]) min[c] = p.first[c];
            if (p.second[c] > max[c]) max[c] = p.second[c];
          }
        });
  } else {
    scan(min, max, 0, rows);
  }
  range.resize(cols);
  for (std::uint64_t c = 0; c < cols; ++c) {
    const double d = max[c] - min[c];
    range[c] = d > kFloor ? d : kFloor;
  }
  n_samples_seen = rows;
  n_features = cols;
}

void MinMaxScaler::transform_to(std::span<const double> values, std::uint64_t rows, std::uint64_t cols,
                                  double* out) const {
  const std::uint64_t fitted = std::min<std::uint64_t>({n_features, min.size(), range.size()});
  const auto [lower, upper] = feature_range;
  std::vector<double> factor(fitted);
  for (std::uint64_t c = 0; c < fitted; ++c) factor[c] = (upper - lower) / range[c];
  map_values(values, rows, cols, fitted, out,
                    [&](double x, std::uint64_t c) { return (x - min[c]) * factor[c] + lower; });
}

std::vector<double> MinMaxScaler::transform(std::span<const double> values, std::uint64_t rows,
                                     std::uint64_t cols) const {
  std::vector<double> out(rows * cols);
  transform_to(values, rows, cols, out.data());
  return out;
}

void MaxAbsScaler::fit(std::span<const double> values, std::uint64_t rows, std::uint64_t cols) {
  rows = usable_rows(values, rows, cols);
  max_abs.assign(cols, 0.0);
  auto scan = [&](std::vector<double>& m, std::uint64_t b, std::uint64_t e) {
    for (std::uint64_t r = b; r < e; ++r)
      for (std::uint64_t c = 0; c < cols; ++c) {
        const double a = std::fabs(values[r * cols + c]);
        if (a > m[c]) m[c] = a;
      }
  };
  if (rows >= kRowThreshold) {
    chunked_scan(
        rows, 4096, [&] { return std::vector<double>(cols, 0.0); },
        [&](std::vector<double>& p, std::uint64_t b, std::uint64_t e) { scan(p, b, e); },
        [&](const std::vector<double>& p) {
          for (std::uint64_t c = 0; c < cols; ++c)
            if (p[c] > max_abs[c]) max_abs[c] = p[c];
        });
  } else {
    scan(max_abs, 0, rows);
  }
  for (double& m : max_abs)
    if (m < kFloor) m = 1.0;
  n_samples_seen = rows;
  n_features = cols;
}

void MaxAbsScaler::transform_to(std::span<const double> values, std::uint64_t rows, std::uint64_t cols,
                                  double* out) const {
  const std::uint64_t fitted = std::min<std::uint64_t>(n_features, max_abs.size());
  std::vector<double> factor(fitted);
  for (std::uint64_t c = 0; c < fitted; ++c) factor[c] = 1.0 / max_abs[c];
  map_values(values, rows, cols, fitted, out, [&](double x, std::uint64_t c) { return x * factor[c]; });
}

std::vector<double> MaxAbsScaler::transform(std::span<const double> values, std::uint64_t rows,
                                     std::uint64_t cols) const {
  std::vector<double> out(rows * cols);
  transform_to(values, rows, cols, out.data());
  return out;
}

void RobustScaler::fit(std::span<const double> values, std::uint64_t rows, std::uint64_t cols) {
  rows = usable_rows(values, rows, cols);
  center.assign(cols, 0.0);
  scale.assign(cols, 1.0);
  n_features = cols;
  const auto [lower, upper] = quantile_range;
  center_base.assign(cols, 0.0);
  center_residual.assign(cols, 0.0);
  struct Fitted {
    double base = 0, residual = 0, scale = 1.0;
  };
  // Quantiles are taken as offsets from one data value, the median's lower
  // neighbour: differences of nearby values are exact, so the centre (that
  // value plus a small offset) and the spread (a difference of offsets) keep
  // the digits of data far from zero.
  auto one = [&](std::uint64_t c) -> Fitted {
    Fitted f;
    if (rows == 0) {
      f.scale = with_scaling ? kFloor : 1.0;
      return f;
    }
    std::vector<double> s(rows);
    bool negative_zero = false;
    for (std::uint64_t r = 0; r < rows; ++r) {
      const double x = values[r * cols + c];
      negative_zero |= x == 0.0 && std::signbit(x);
      s[r] = x;
    }
    const double n1 = double(rows - 1);
    // NaN after every number, so the quantiles come from the numbers first.
    const auto before = [](double a, double b) { return a < b || (!std::isnan(a) && std::isnan(b)); };
    if (negative_zero) {
      // -0.0 and 0.0 tie, and which of them a position holds shows in the
      // reply: the full sort keeps the order that has always been answered.
      std::sort(s.begin(), s.end(), before);
    } else {
      // Only a few positions are read: each is put in place by selection,
      // and ties are then equal in every bit (NaNs are all written null).
      std::uint64_t at[8] = {0, rows - 1};
      std::size_t k = 2;
      for (const double q : {0.5, lower / 100, upper / 100}) {
        const double t = q * n1;
        at[k++] = std::min(to_index(std::floor(t)), rows - 1);
        at[k++] = std::min(to_index(std::ceil(t)), rows - 1);
      }
      std::sort(at, at + k);
      select_positions(s.data(), 0, rows, at, at + std::distance(at, std::unique(at, at + k)), before);
    }
    const double base = s[std::min<std::uint64_t>(to_index(std::floor(0.5 * n1)), rows - 1)];
    if (with_centering) {
      f.base = base;
      f.residual = sorted_quantile_from(s, 0.5 * n1, base);
    }
    if (with_scaling) {
      const double lo = sorted_quantile_from(s, lower / 100 * n1, base), hi = sorted_quantile_from(s, upper / 100 * n1, base);
      const bool constant = s.front() == s.back();
      f.scale = constant ? 1.0 : std::max(hi - lo, kFloor);
    }
    return f;
  };
  std::vector<Fitted> res(cols);
  if (cols <= 3 || rows <= 999) {
    for (std::uint64_t c = 0; c < cols; ++c) res[c] = one(c);
  } else {
    par::parallel_for(std::uint64_t(0), cols, [&](std::uint64_t c) { res[c] = one(c); });
  }
  for (std::uint64_t c = 0; c < cols; ++c) {
    center_base[c] = res[c].base;
    center_residual[c] = res[c].residual;
    center[c] = res[c].base + res[c].residual;
    scale[c] = res[c].scale;
  }
}

void RobustScaler::transform_to(std::span<const double> values, std::uint64_t rows, std::uint64_t cols,
                                  double* out) const {
  const std::uint64_t fitted = std::min<std::uint64_t>({n_features, center.size(), scale.size()});
  std::vector<double> factor(fitted);
  for (std::uint64_t c = 0; c < fitted; ++c) factor[c] = 1.0 / scale[c];
  const bool cen = with_centering, sca = with_scaling;
  const bool parts = center_base.size() >= fitted && center_residual.size() >= fitted;
  // The centre subtracted in its two parts when the fit left them.
  auto centred = [&](double x, std::uint64_t c) {
    return parts ? (x - center_base[c]) - center_residual[c] : x - center[c];
  };
  map_values(values, rows, cols, fitted, out, [&](double x, std::uint64_t c) {
    if (cen && sca) return centred(x, c) * factor[c];
    if (sca) return x * factor[c];
    if (cen) return centred(x, c);
    return x;
  });
}

std::vector<double> RobustScaler::transform(std::span<const double> values, std::uint64_t rows,
                                     std::uint64_t cols) const {
  std::vector<double> out(rows * cols);
  transform_to(values, rows, cols, out.data());
  return out;
}

}  // namespace korv::ml
