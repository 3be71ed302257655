#include "services/data/dframe/combine/reshape.hpp"

#include <tbb/blocked_range.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <limits>
#include <unordered_map>

#include "platform/errors.hpp"
#include "platform/sync/parallel.hpp"
#include "platform/text/numtext.hpp"
#include "services/common/moments.hpp"
#include "services/data/dframe/construct/csv_input.hpp"
#include "services/data/dframe/select/sort.hpp"
#include "services/data/dframe/series.hpp"
#include "services/data/dframe/text_codes.hpp"

namespace korv::data {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

struct Labels {
  std::vector<std::string> texts;
  std::vector<std::uint32_t> at;  // per row, the label's position
};

// Labels in first-appearance order through the shared distinct-text kernel.
Labels labels_of(const Column& c) {
  const ColumnTexts t = column_texts(c);
  TextCodes codes = encode_texts(t, true);
  Labels l;
  l.texts.assign(codes.distinct.begin(), codes.distinct.end());
  l.at = std::move(codes.ids);
  return l;
}

// Label column first, then one Num column per column label; a label equal to
// an earlier name takes the repeated-name suffix.
FrameData wide_frame(std::string_view label_name, const Labels& rows, const Labels& cols, std::vector<double> cells) {
  const std::size_t R = rows.texts.size(), C = cols.texts.size();
  FrameData out;
  out.nrows = R;
  out.names.emplace_back(label_name);
  for (const std::string& c : cols.texts) out.names.push_back(c);
  out.names = unique_names(std::move(out.names));
  out.columns.insert_or_assign(out.names[0], Column::text_owned(rows.texts));
  for (std::size_t c = 0; c < C; ++c) {
    std::vector<double> v(R);
    for (std::size_t r = 0; r < R; ++r) v[r] = cells[r * C + c];
    out.columns.insert_or_assign(out.names[c + 1], Column::num(std::move(v)));
  }
  return out;
}

}  // namespace

FrameData frame_pivot(const FrameData& f, std::string_view index, std::string_view columns, std::string_view values,
                      std::string_view agg) {
  enum { mean, sum, count, min, max } a;
  if (agg == "mean") a = mean;
  else if (agg == "sum") a = sum;
  else if (agg == "count") a = count;
  else if (agg == "min") a = min;
  else if (agg == "max") a = max;
  else throw ValueError("pivot: unknown agg '" + std::string(agg) + "', expected one of mean/sum/count/min/max");
  const Column& ci = column_by_name(f, index);
  const Column& cc = column_by_name(f, columns);
  const std::vector<double> v = column_as_f64(column_by_name(f, values));
  const Labels rows = labels_of(ci), cols = labels_of(cc);
  const std::size_t R = rows.texts.size(), C = cols.texts.size();
  // rows: the rows of each cell; n: its present values, the only ones that
  // take part (a missing value is neither summed, counted nor averaged).
  std::vector<double> s(R * C, 0.0), rows_in(R * C, 0.0), lo(R * C, INFINITY), hi(R * C, -INFINITY);
  std::vector<std::uint64_t> n(R * C, 0);
  const std::size_t m = std::min({rows.at.size(), cols.at.size(), v.size()});
  for (std::size_t i = 0; i < m; ++i) {
    const std::size_t k = std::size_t(rows.at[i]) * C + cols.at[i];
    rows_in[k] += 1;
    if (std::isnan(v[i])) continue;
    s[k] += v[i];
    n[k] += 1;
    if (v[i] < lo[k]) lo[k] = v[i];
    if (v[i] > hi[k]) hi[k] = v[i];
  }
  std::vector<double> cells(R * C);
  for (std::size_t k = 0; k < R * C; ++k) {
    // A pair of labels no row holds is no cell: missing.
    if (rows_in[k] == 0) {
      cells[k] = kNaN;
      continue;
    }
    const bool none = n[k] == 0;
    switch (a) {
      case count: cells[k] = double(n[k]); break;
      case sum: cells[k] = s[k]; break;
      case min: cells[k] = none ? korv::kNoStatistic : lo[k]; break;
      case max: cells[k] = none ? korv::kNoStatistic : hi[k]; break;
      case mean: cells[k] = korv::mean_of_sum(s[k], n[k]); break;
    }
  }
  return wide_frame(index, rows, cols, std::move(cells));
}

FrameData frame_crosstab(const FrameData& f, std::string_view row_col, std::string_view col_col) {
  const Column& a = column_by_name(f, row_col);
  const Column& b = column_by_name(f, col_col);
  const Labels rows = labels_of(a), cols = labels_of(b);
  const std::size_t C = cols.texts.size();
  std::vector<double> cells(rows.texts.size() * C, 0.0);
  const std::size_t m = std::min(rows.at.size(), cols.at.size());
  for (std::size_t i = 0; i < m; ++i) cells[std::size_t(rows.at[i]) * C + cols.at[i]] += 1.0;
  return wide_frame(row_col, rows, cols, std::move(cells));
}

std::pair<std::vector<std::uint64_t>, std::vector<std::string>> column_factorize(const FrameData& f, std::string_view col) {
  Labels l = labels_of(column_by_name(f, col));
  return {std::vector<std::uint64_t>(l.at.begin(), l.at.end()), std::move(l.texts)};
}

FrameData frame_melt(const FrameData& f, const std::vector<std::string>& id_vars, const std::vector<std::string>& value_vars) {
  std::vector<const Column*> ids, vals;
  for (const std::string& n : id_vars) ids.push_back(&column_by_name(f, n));
  for (const std::string& n : value_vars) vals.push_back(&column_by_name(f, n));
  const std::size_t N = std::size_t(f.nrows), K = vals.size();
  bool num = true;
  for (const Column* c : vals) num = num && c->kind() == ColKind::Num;
  // The variable column views K shared names: no text per row.
  auto names = std::make_shared<const std::vector<std::string>>(value_vars);
  TextData variable;
  variable.keep.push_back(names);
  variable.values.resize(N * K);
  par::parallel_for(std::size_t(0), K, [&](std::size_t j) {
    const std::string_view name((*names)[j]);
    par::parallel_for(tbb::blocked_range<std::size_t>(0, N), [&](const tbb::blocked_range<std::size_t>& r) {
      std::fill(variable.values.begin() + std::ptrdiff_t(j * N + r.begin()),
                variable.values.begin() + std::ptrdiff_t(j * N + r.end()), name);
    });
  });
  FrameData out;
  out.nrows = N * K;
  out.names = id_vars;
  out.names.push_back("variable");
  out.names.push_back("value");
  // An id named "variable" or "value" (or given twice) keeps its name; the
  // later column takes the repeated-name suffix.
  out.names = unique_names(std::move(out.names));
  // Each id column repeated K times: row j*N + i reads row i.
  for (std::size_t k = 0; k < ids.size(); ++k) out.columns.insert_or_assign(out.names[k], column_tile(*ids[k], N, K));
  out.columns.insert_or_assign(out.names[ids.size()], Column::text(std::move(variable)));
  if (num) {
    std::vector<double> v(N * K);
    par::parallel_for(std::size_t(0), K, [&](std::size_t j) {
      const Column& c = *vals[j];
      const std::vector<double>& src = c.nums();
      const std::size_t have = std::min(N, src.size());
      double* dst = v.data() + j * N;
      par::parallel_for(tbb::blocked_range<std::size_t>(0, N), [&](const tbb::blocked_range<std::size_t>& r) {
        for (std::size_t i = r.begin(); i < r.end(); ++i) dst[i] = i < have ? src[i] : c.num_at(i);
      });
    });
    out.columns.insert_or_assign(out.names[ids.size() + 1], Column::num(std::move(v)));
  } else {
    std::vector<std::string> v;
    v.reserve(N * K);
    for (const Column* c : vals) {
      std::vector<std::string> t = column_as_strings(*c);
      t.resize(N);
      for (auto& s : t) v.push_back(std::move(s));
    }
    out.columns.insert_or_assign(out.names[ids.size() + 1], Column::text_owned(std::move(v)));
  }
  return out;
}

namespace {
// The quantile p of ascending values by linear interpolation between the
// two nearest ranks, in numpy's arithmetic (the weight taken from the far
// end past one half), so that edges equal the peers' to the last bit.
double linear_quantile(const std::vector<double>& sorted, double p) {
  const double at = double(sorted.size() - 1) * p;
  if (at >= double(sorted.size() - 1)) return sorted.back();
  const double below = std::floor(at);
  const double t = at - below;
  const double a = sorted[std::size_t(below)], b = sorted[std::size_t(below) + 1];
  const double d = b - a;
  if (std::isfinite(d)) return t >= 0.5 ? b - d * (1 - t) : a + d * t;
  // Neighbours further apart than the largest double: the same at half scale.
  const double h = b * 0.5 - a * 0.5;
  return (t >= 0.5 ? b * 0.5 - h * (1 - t) : a * 0.5 + h * t) * 2;
}
}  // namespace

FrameData frame_qcut(const FrameData& f, std::string_view col, std::uint64_t q) {
  const std::vector<double> v = column_as_f64(column_by_name(f, col));
  if (q == 0) throw ValueError("qcut: q must be at least 1");
  // The edges live in memory: a count beyond what can be held is refused.
  if (q > (std::uint64_t(1) << 28)) throw ValueError("qcut: too many bins (" + std::to_string(q) + ")");
  refuse_infinite(v, "qcut", col);
  std::vector<double> sorted;
  sorted.reserve(v.size());
  for (const double x : v)
    if (!std::isnan(x)) sorted.push_back(x);
  std::vector<double> bins(v.size(), kNaN);
  if (!sorted.empty()) {
    // Edges at the quantiles k / q of the present values; a value's bin is
    // the interval (edge j, edge j + 1] it lies in, the lowest edge
    // included, so equal values share a bin and missing rows stay missing.
    par::parallel_sort(sorted.begin(), sorted.end());
    const double step = 1.0 / double(q);
    std::vector<double> edges(std::size_t(q) + 1);
    for (std::size_t k = 0; k < q; ++k) edges[k] = linear_quantile(sorted, double(k) * step);
    edges[std::size_t(q)] = sorted.back();
    // Repeated edges leave a bin that no value can fall in: refused, where
    // one bin of a constant column (edges v, v) is no repeat.
    const auto dup = std::adjacent_find(edges.begin(), edges.end());
    if (q > 1 && dup != edges.end()) {
      std::string e = "qcut: bin edges must be unique, and the quantiles of column '";
      e.append(col);
      e += "' at q=";
      text::append_uint(e, q);
      e += " repeat ";
      text::append_derived(e, *dup);
      e += " (edges ";
      for (std::size_t k = 0; k < edges.size() && k < 12; ++k) {
        if (k) e += ", ";
        text::append_derived(e, edges[k]);
      }
      if (edges.size() > 12) e += ", ...";
      e += "); use fewer bins";
      throw ValueError(e);
    }
    par::parallel_for(tbb::blocked_range<std::size_t>(0, v.size()), [&](const tbb::blocked_range<std::size_t>& r) {
      for (std::size_t i = r.begin(); i < r.end(); ++i) {
        if (std::isnan(v[i])) continue;
        const auto j = std::size_t(std::lower_bound(edges.begin(), edges.end(), v[i]) - edges.begin());
        bins[i] = double(j == 0 ? 0 : j - 1);
      }
    });
  }
  return with_suffixed_column(f, col, "qbin", Column::num(std::move(bins)));
}

FrameData frame_interpolate(const FrameData& f, std::string_view col) {
  std::vector<double> v = column_as_f64(column_by_name(f, col));
  const std::size_t n = v.size();
  for (std::size_t i = 0; i < n;) {
    if (!std::isnan(v[i])) {
      ++i;
      continue;
    }
    std::size_t e = i;
    while (e < n && std::isnan(v[e])) ++e;
    const bool before = i > 0, after = e < n;
    for (std::size_t k = i; k < e; ++k) {
      if (before && after) {
        const double a = double(i - 1), b = double(e);
        v[k] = ((double(k) - a) / (b - a)) * (v[e] - v[i - 1]) + v[i - 1];
      } else if (after) {
        v[k] = v[e];
      } else if (before) {
        v[k] = v[i - 1];
      }
    }
    i = e;
  }
  FrameData out = f;
  out.columns.insert_or_assign(std::string(col), Column::num(std::move(v)));
  return out;
}

}  // namespace korv::data
