#include "services/ml/linalg/centred.hpp"

#include <algorithm>

#include "services/common/moments.hpp"

#include "services/ml/linalg/chunks.hpp"
#include "services/ml/linalg/linalg.hpp"

namespace korv::ml {
namespace {

constexpr std::uint64_t kChunkRows = 2048;

void mirror_upper(std::vector<double>& g, std::uint64_t c) {
  for (std::uint64_t i = 0; i < c; ++i)
    for (std::uint64_t j = i + 1; j < c; ++j) g[j * c + i] = g[i * c + j];
}

// Column sums of X (and of y when given) by chunks from 1024 rows, combined
// in chunk order.
void column_sums(MatrixView x, std::span<const double> y, std::vector<double>& sx, double& sy) {
  const std::uint64_t c = x.cols;
  sx.assign(c, 0.0);
  sy = 0;
  auto add = [&](std::uint64_t b, std::uint64_t e, double* s, double* t) {
    for (std::uint64_t r = b; r < e; ++r) {
      const double* p = x.row(r);
      for (std::uint64_t j = 0; j < c; ++j) s[j] += p[j];
      if (!y.empty()) *t += y[r];
    }
  };
  if (x.rows <= 1023) return add(0, x.rows, sx.data(), &sy);
  const std::uint64_t chunks = (x.rows + kChunkRows - 1) / kChunkRows;
  std::vector<double> parts(std::size_t(chunks * (c + 1)), 0.0);
  for_each_chunk(x.rows, kChunkRows, [&](std::uint64_t k, std::uint64_t b, std::uint64_t e) {
    add(b, e, parts.data() + k * (c + 1), parts.data() + k * (c + 1) + c);
  });
  for (std::uint64_t k = 0; k < chunks; ++k) {
    for (std::uint64_t j = 0; j < c; ++j) sx[j] += parts[k * (c + 1) + j];
    sy += parts[k * (c + 1) + c];
  }
}

// The targets' side of the normal equations. A real target adds d·(y − shift)
// to R; class positions add d to their class's row of sums. No target adds
// nothing.
struct RealTarget {
  std::span<const double> y;
  double shift = 0;
  bool present = true;
  std::uint64_t width(std::uint64_t c) const { return present ? c : 0; }
  void add(std::uint64_t row, const double* d, std::uint64_t c, double* r, double& se) const {
    if (!present) return;
    const double e = y[row] - shift;
    for (std::uint64_t j = 0; j < c; ++j) r[j] += d[j] * e;
    se += e;
  }
};
struct ClassTarget {
  std::span<const std::uint32_t> pos;
  std::size_t classes = 0;
  std::uint64_t width(std::uint64_t c) const { return c * classes; }
  void add(std::uint64_t row, const double* d, std::uint64_t c, double* r, double&) const {
    double* cs = r + pos[row] * c;
    for (std::uint64_t j = 0; j < c; ++j) cs[j] += d[j];
  }
};

struct Accumulated {
  std::vector<double> g;   // upper triangle of Σ d·dᵀ
  std::vector<double> sd;  // Σ d
  std::vector<double> r;   // the target side
  double se = 0;           // Σ (y − shift) of a real target
};

// Rows [b, e) less `shift` into a, four rows at a time; `buf` holds four
// shifted rows. Every entry still receives its terms one row at a time.
template <class Target>
void add_shifted_rows(MatrixView x, const double* shift, const Target& t, std::uint64_t b, std::uint64_t e,
                      Accumulated& a, double* buf) {
  const std::uint64_t c = x.cols;
  double* g = a.g.data();
  double* d0 = buf;
  double* d1 = buf + c;
  double* d2 = buf + 2 * c;
  double* d3 = buf + 3 * c;
  auto load = [&](std::uint64_t row, double* d) {
    const double* p = x.row(row);
    for (std::uint64_t j = 0; j < c; ++j) {
      d[j] = p[j] - shift[j];
      a.sd[j] += d[j];
    }
    t.add(row, d, c, a.r.data(), a.se);
  };
  std::uint64_t row = b;
  for (; row + 4 <= e; row += 4) {
    load(row, d0);
    load(row + 1, d1);
    load(row + 2, d2);
    load(row + 3, d3);
    for (std::uint64_t i = 0; i < c; ++i) {
      const double v0 = d0[i], v1 = d1[i], v2 = d2[i], v3 = d3[i];
      double* gi = g + i * c;
      for (std::uint64_t j = i; j < c; ++j) {
        double s = gi[j];
        s += d0[j] * v0;
        s += d1[j] * v1;
        s += d2[j] * v2;
        s += d3[j] * v3;
        gi[j] = s;
      }
    }
  }
  for (; row < e; ++row) {
    load(row, d0);
    for (std::uint64_t i = 0; i < c; ++i) {
      const double v = d0[i];
      double* gi = g + i * c;
      for (std::uint64_t j = i; j < c; ++j) gi[j] += d0[j] * v;
    }
  }
}

// Σ d·dᵀ, Σ d and the target side over all rows, d = x − shift: chunks of
// 2048 rows on the pool from 1024 rows, combined in chunk order, so the sums
// do not depend on the worker count.
template <class Target>
Accumulated accumulate_shifted(MatrixView x, const std::vector<double>& shift, const Target& t) {
  const std::uint64_t c = x.cols, w = t.width(c);
  auto fresh = [&] {
    return Accumulated{std::vector<double>(c * c, 0.0), std::vector<double>(c, 0.0), std::vector<double>(w, 0.0), 0.0};
  };
  Accumulated all = fresh();
  if (x.rows <= 1023) {
    std::vector<double> buf(4 * c);
    add_shifted_rows(x, shift.data(), t, 0, x.rows, all, buf.data());
    return all;
  }
  std::vector<Accumulated> parts(std::size_t((x.rows + kChunkRows - 1) / kChunkRows));
  for_each_chunk(x.rows, kChunkRows, [&](std::uint64_t k, std::uint64_t b, std::uint64_t e) {
    parts[k] = fresh();
    std::vector<double> buf(4 * c);
    add_shifted_rows(x, shift.data(), t, b, e, parts[k], buf.data());
  });
  for (const Accumulated& p : parts) {
    for (std::uint64_t i = 0; i < c; ++i)
      for (std::uint64_t j = i; j < c; ++j) all.g[i * c + j] += p.g[i * c + j];
    for (std::uint64_t j = 0; j < c; ++j) all.sd[j] += p.sd[j];
    for (std::uint64_t j = 0; j < w; ++j) all.r[j] += p.r[j];
    all.se += p.se;
  }
  return all;
}

// G less the rounding of the shift (sd·sdᵀ/n), mirrored; the residual means.
void correct_gram(Accumulated& a, std::uint64_t c, double n, bool centre, CentredProblem& out) {
  out.g = std::move(a.g);
  out.x.residual.assign(c, 0.0);
  if (centre)
    for (std::uint64_t i = 0; i < c; ++i) {
      for (std::uint64_t j = i; j < c; ++j) out.g[i * c + j] -= a.sd[i] * (a.sd[j] / n);
      out.x.residual[i] = a.sd[i] / n;
    }
  mirror_upper(out.g, c);
}

}  // namespace

std::vector<double> ColumnCentre::means() const {
  std::vector<double> m(shift.size());
  for (std::uint64_t j = 0; j < m.size(); ++j) m[j] = mean(j);
  return m;
}

ColumnCentre column_centre(MatrixView x) {
  const std::uint64_t c = x.cols;
  const double n = double(x.rows);
  ColumnCentre out;
  double unused = 0;
  column_sums(x, {}, out.shift, unused);
  for (double& v : out.shift) v /= n;
  // The second pass: each column's deviations from its plain mean.
  std::vector<korv::Deviations> dev(c);
  auto add = [&](std::uint64_t b, std::uint64_t e, korv::Deviations* d) {
    for (std::uint64_t r = b; r < e; ++r) {
      const double* p = x.row(r);
      for (std::uint64_t j = 0; j < c; ++j) d[j].add(p[j], out.shift[j]);
    }
  };
  if (x.rows <= 1023) {
    add(0, x.rows, dev.data());
  } else {
    const std::uint64_t chunks = (x.rows + kChunkRows - 1) / kChunkRows;
    std::vector<korv::Deviations> parts(std::size_t(chunks * c));
    for_each_chunk(x.rows, kChunkRows,
                   [&](std::uint64_t k, std::uint64_t b, std::uint64_t e) { add(b, e, parts.data() + k * c); });
    for (std::uint64_t k = 0; k < chunks; ++k)
      for (std::uint64_t j = 0; j < c; ++j) dev[j].merge(parts[k * c + j]);
  }
  out.residual.resize(c);
  out.spread.resize(c);
  for (std::uint64_t j = 0; j < c; ++j) {
    out.residual[j] = dev[j].sum / n;
    out.spread[j] = dev[j].centred(n);
  }
  return out;
}

namespace {

CentredProblem centred_real(MatrixView x, std::span<const double> y, bool present, bool centre) {
  const std::uint64_t c = x.cols;
  const double n = double(x.rows);
  CentredProblem out;
  out.x.shift.assign(c, 0.0);
  double yshift = 0;
  if (centre) {
    column_sums(x, present ? y : std::span<const double>{}, out.x.shift, yshift);
    for (double& v : out.x.shift) v /= n;
    yshift /= n;
  }
  Accumulated a = accumulate_shifted(x, out.x.shift, RealTarget{y, yshift, present});
  if (present) {
    out.r = std::move(a.r);
    if (centre)
      for (std::uint64_t i = 0; i < c; ++i) out.r[i] -= a.sd[i] * (a.se / n);
    out.t_mean = {centre ? yshift + a.se / n : 0.0};
  }
  correct_gram(a, c, n, centre, out);
  return out;
}

}  // namespace

CentredProblem centred_normal_equations(MatrixView x, std::span<const double> y, bool centre) {
  return centred_real(x, y, true, centre);
}

CentredProblem centred_gram(MatrixView x) { return centred_real(x, {}, false, true); }

CentredProblem centred_class_equations(MatrixView x, std::span<const std::uint32_t> pos,
                                       std::span<const std::uint64_t> members, bool centre) {
  const std::uint64_t c = x.cols;
  const std::size_t nc = members.size();
  const double n = double(x.rows);
  CentredProblem out;
  out.x.shift.assign(c, 0.0);
  if (centre) {
    double unused = 0;
    column_sums(x, {}, out.x.shift, unused);
    for (double& v : out.x.shift) v /= n;
  }
  Accumulated a = accumulate_shifted(x, out.x.shift, ClassTarget{pos, nc});
  out.r.assign(c * nc, 0.0);
  out.t_mean.assign(nc, 0.0);
  for (std::size_t k = 0; k < nc; ++k) {
    const double count = double(members[k]);
    // A sum of ±1 in row order is exact at every step: the count says it.
    const double s = double(std::int64_t(2 * members[k]) - std::int64_t(x.rows));
    if (centre) out.t_mean[k] = s * (1.0 / n);
    for (std::uint64_t j = 0; j < c; ++j) {
      // Σ d·t = 2·Σ_class d − Σ d; centred, less Σ d times the mean of t.
      const double cs = a.r[k * c + j];
      out.r[j * nc + k] = centre ? 2.0 * (cs - a.sd[j] * (count / n)) : 2.0 * cs - a.sd[j];
    }
  }
  correct_gram(a, c, n, centre, out);
  return out;
}

std::vector<double> predict_centred(MatrixView x, std::span<const double> w, const ColumnCentre& m, double t_mean) {
  std::vector<double> out(x.rows);
  const std::uint64_t c = std::min<std::uint64_t>({x.cols, w.size(), m.shift.size(), m.residual.size()});
  auto run = [&](std::uint64_t b, std::uint64_t e) {
    for (std::uint64_t r = b; r < e; ++r) {
      const double* p = x.row(r);
      double s = t_mean;
      for (std::uint64_t j = 0; j < c; ++j) s += ((p[j] - m.shift[j]) - m.residual[j]) * w[j];
      out[r] = s;
    }
  };
  if (x.rows >= parallel_row_threshold())
    for_each_chunk(x.rows, kChunkRows, [&](std::uint64_t, std::uint64_t b, std::uint64_t e) { run(b, e); });
  else
    run(0, x.rows);
  return out;
}

}  // namespace korv::ml
