/*
 * Computes column statistics, two-column correlations and summary tables from frames it only
 * reads; table results are new frames. Moments drop NaN, take a mean, sum the deviations from it,
 * then remove the rounding of that mean from the sums. Correlation and covariance share one route:
 * keep the complete pairs, centre both sides, sum the products, divide. Distinct values and counts
 * come from views into a column's texts, which must stay alive until strings are copied out. Pool
 * tasks take no lock: they write separate cells, return partial sums or raise one shared flag.
 */
#include "services/data/dframe/aggregate/column_stats.hpp"

#include <tbb/blocked_range.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <limits>
#include <unordered_map>

#include "platform/sync/chunked_reduce.hpp"
#include "services/common/moments.hpp"
#include "services/data/dframe/aggregate/reduce.hpp"
#include "services/data/dframe/aggregate/stats.hpp"
#include "services/data/dframe/construct/csv_input.hpp"
#include "services/data/dframe/series.hpp"
#include "services/data/dframe/text_codes.hpp"

namespace korv::data {

namespace {

std::vector<double> valid_values(const FrameData& f, std::string_view col) { return column_non_nan_values(f, col); }

double mean_of(const std::vector<double>& v) {
  const MinMaxSum m = column_min_max_sum(v);
  return korv::mean_of_sum(m.sum, m.count);
}

// Rows per chunk of the moment and pair sums: the chunks, not the pool's
// split, fix how the partial sums are grouped.
constexpr std::size_t kSumChunk = 16384;

// Sums of powers of deviations, chunk by chunk on the pool, added in order.
template <std::size_t K>
std::array<double, K> dev_sums(const std::vector<double>& v, double mean, const std::array<int, K>& powers) {
  // The powers stay paired with their slots: {1, 2, 3} puts Σd in slot 0, Σd² in slot 1 and Σd³ in
  // slot 2, the order in which column_skew hands them on. Any power other than 1, 2 or 3 is summed
  // as the fourth.
  return par::chunked_reduce(
      v.size(), kSumChunk,
      [&](std::size_t lo, std::size_t hi) {
        std::array<double, K> acc{};
        for (std::size_t i = lo; i < hi; ++i) {
          const double d = v[i] - mean;
          for (std::size_t k = 0; k < K; ++k)
            acc[k] += powers[k] == 1 ? d : powers[k] == 2 ? d * d : powers[k] == 3 ? d * d * d : d * d * d * d;
        }
        return acc;
      },
      [](std::array<double, K> a, const std::array<double, K>& b) {
        for (std::size_t k = 0; k < K; ++k) a[k] += b[k];
        return a;
      });
}

struct Paired {
  std::vector<double> own_a, own_b;
  const std::vector<double>* a;
  const std::vector<double>* b;
};

// A numeric column is returned by reference without a copy; other kinds are converted into own,
// and the reference then points there. So own must outlive the result, and two columns need two
// buffers.
const std::vector<double>& f64_view(const Column& c, std::vector<double>& own) {
  if (c.kind() == ColKind::Num) return c.nums();
  own = column_as_f64(c);
  return own;
}

// Σ da·db, Σ da², Σ db² of the deviations from the means, each less the
// rounding of its means (the deviations' own sums), over the first m pairs.
std::array<double, 3> pair_sums(const std::vector<double>& a, const std::vector<double>& b, std::size_t m, double ma,
                                double mb) {
  using Sums = std::array<double, 5>;  // Σ da db, Σ da², Σ db², Σ da, Σ db
  const Sums s = par::chunked_reduce(
      m, kSumChunk,
      [&](std::size_t lo, std::size_t hi) {
        Sums acc{};
        for (std::size_t i = lo; i < hi; ++i) {
          const double da = a[i] - ma, db = b[i] - mb;
          acc[0] += da * db;
          acc[1] += da * da;
          acc[2] += db * db;
          acc[3] += da;
          acc[4] += db;
        }
        return acc;
      },
      [](Sums x, const Sums& y) {
        for (std::size_t k = 0; k < x.size(); ++k) x[k] += y[k];
        return x;
      });
  const double n = double(m);
  auto clamp0 = [](double v) { return v < 0 ? 0.0 : v; };  // NaN stays NaN
  // With values 1, 2, 3 and a centre of 2.5 the deviations sum to -1.5 and their squares to 2.75;
  // 2.75 - 1.5²/3 = 2 is the sum around the true mean. Only the squares are clamped, as the
  // product sum may rightly be negative.
  return {s[0] - s[3] * (s[4] / n), clamp0(s[1] - s[3] * (s[3] / n)), clamp0(s[2] - s[4] * (s[4] / n))};
}

// A sum of squared deviations at the rounding of the values' own scale: no
// spread at all. (A fixed floor would call the spread of values in small
// units none.)
bool no_spread(double ss, const std::vector<double>& v, std::size_t m) {
  // An infinite value makes ss NaN. Answering false lets that NaN reach the caller's result
  // instead of turning into a correlation or skew of 0.
  if (std::isnan(ss)) return false;
  double scale = 0;
  for (std::size_t i = 0; i < m; ++i) scale = std::max(scale, std::fabs(v[i]));
  const double unit = 4 * std::numeric_limits<double>::epsilon() * scale;
  // The limit grows with the values: near 1e9 the unit is about 8.9e-7, so a typical deviation
  // below that counts as none. For all zeros both sides are 0, and the negated > still answers
  // true.
  return !(ss > double(m) * unit * unit);
}
bool no_spread(double ss, const std::vector<double>& v) { return no_spread(ss, v, v.size()); }

// The mean of the first m values; a copy only when m is short of the whole.
double mean_of_first(const std::vector<double>& v, std::size_t m) {
  if (m == v.size()) return mean_of(v);
  return mean_of({v.begin(), v.begin() + std::ptrdiff_t(m)});
}

// Whether deciding holds for some i in [0, n); false when n is 0. It is called from several
// threads at once and in no fixed order, so it must only read.
template <class IsTrue>
bool search(std::size_t n, IsTrue&& deciding) {
  std::atomic<bool> found{false};
  par::parallel_for(tbb::blocked_range<std::size_t>(0, n, 16384), [&](const tbb::blocked_range<std::size_t>& r) {
    for (std::size_t i = r.begin(); i < r.end(); ++i) {
      // Checked at each row so that other tasks stop soon after a hit. Relaxed order is enough:
      // the flag guards no other data, and parallel_for has finished before the final load.
      if (found.load(std::memory_order_relaxed)) return;
      if (deciding(i)) {
        found.store(true, std::memory_order_relaxed);
        return;
      }
    }
  });
  return found.load();
}

// Text is judged by length alone, so "0" and "false" are true.
bool truth(const Column& c, std::size_t i) {
  switch (c.kind()) {
    case ColKind::Num: return c.num_at(i) != 0.0;  // NaN is true
    case ColKind::Text: return !c.text_at(i).empty();
    case ColKind::Bool: return c.bool_at(i);
  }
  return false;
}

}  // namespace

std::vector<std::string> numeric_column_names(const FrameData& f) {
  std::vector<std::string> out;
  // at() throws for a name without a column, so names and columns must agree. The result keeps the
  // frame's column order.
  for (const std::string& n : f.names)
    if (f.columns.at(n).kind() == ColKind::Num) out.push_back(n);
  return out;
}

std::vector<std::string> column_unique(const FrameData& f, std::string_view col) {
  const ColumnTexts held = column_texts(column_by_name(f, col));  // the codes' views point here
  const TextCodes c = encode_texts(held, false);
  // Copies the views into strings, so the result no longer depends on held.
  return {c.distinct.begin(), c.distinct.end()};
}

FrameData column_value_counts(const FrameData& f, std::string_view col) {
  const ColumnTexts held = column_texts(column_by_name(f, col));  // the codes' views point here
  const TextCodes c = encode_texts(held, false);
  std::vector<std::uint32_t> order(c.distinct.size());
  for (std::size_t k = 0; k < order.size(); ++k) order[k] = std::uint32_t(k);
  // Sorts positions, not the counts themselves, so texts and counts can both be read through one
  // order. Being stable, it leaves equal counts in code order: counts {2, 5, 5} give 1, 2, 0.
  std::stable_sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) { return c.counts[b] < c.counts[a]; });
  std::vector<std::string> texts;
  std::vector<double> counts;
  texts.reserve(order.size());
  counts.reserve(order.size());
  for (const std::uint32_t k : order) {
    texts.emplace_back(c.distinct[k]);
    counts.push_back(double(c.counts[k]));
  }
  FrameData out;
  out.names = unique_names({std::string(col), "count"});
  // Stored under out.names rather than col, because unique_names may have changed a clashing name
  // and the two must match.
  out.columns.insert_or_assign(out.names[0], Column::text_owned(std::move(texts)));
  out.columns.insert_or_assign(out.names[1], Column::num(std::move(counts)));
  out.nrows = order.size();
  return out;
}

std::vector<std::string> column_mode(const FrameData& f, std::string_view col) {
  const ColumnTexts held = column_texts(column_by_name(f, col));  // the codes' views point here
  const TextCodes c = encode_texts(held, false);
  std::uint64_t top = 0;
  // The highest count has to be known before ties can be collected: counts {3, 1, 3} return the
  // first and third values. With no distinct value the result is empty.
  for (const std::uint64_t n : c.counts) top = std::max(top, n);
  std::vector<std::string> out;
  for (std::size_t k = 0; k < c.distinct.size(); ++k)
    if (c.counts[k] == top) out.emplace_back(c.distinct[k]);
  return out;
}

// The sample deviation over √n, where n counts only the values that are not NaN.
double column_sem(const FrameData& f, std::string_view col) {
  const std::vector<double> v = valid_values(f, col);
  if (!korv::defined_on(v.size(), 2)) return korv::kNoStatistic;
  return sample_std_dev(v, mean_of(v)) / std::sqrt(double(v.size()));
}

double column_skew(const FrameData& f, std::string_view col) {
  const std::vector<double> v = valid_values(f, col);
  const double n = double(v.size());
  if (!korv::defined_on(v.size(), 3)) return korv::kNoStatistic;
  // Powers of the deviations from the rounded mean, that rounding taken out
  // by the binomial terms: values far from zero keep the digits of their spread.
  const auto s = dev_sums<3>(v, mean_of(v), {1, 2, 3});
  // The fourth power sum is not taken here; 0.0 fills its place, so c.m4 has no meaning and must
  // not be read.
  const korv::CentralMoments c = korv::central_moments(s[0], s[1], s[2], 0.0, n);
  const double m2 = c.m2, m3 = c.m3;
  // no_spread expects a sum of squares, hence m2 times n. A constant column leaves here with 0
  // instead of dividing by a zero m2.
  if (no_spread(m2 * n, v)) return 0.0;
  // The n - 2 divisor is why three values are needed. For {0, 0, 3} m2 = 2 and m3 = 2, so 2 / 2.83
  // · √6 / 1 ≈ 1.73.
  return m3 / std::pow(m2, 1.5) * std::sqrt(n * (n - 1)) / (n - 2);
}

bool column_any(const FrameData& f, std::string_view col) {
  const Column& c = column_by_name(f, col);
  // An empty column gives false, and a single NaN is enough for true.
  return search(c.size(), [&](std::size_t i) { return truth(c, i); });
}

bool column_all(const FrameData& f, std::string_view col) {
  const Column& c = column_by_name(f, col);
  // Looks for one false row and negates the answer, which lets it stop at the first hit; an empty
  // column therefore gives true.
  return !search(c.size(), [&](std::size_t i) { return !truth(c, i); });
}

namespace {

// The pairs of the first positions of both lists where both values are
// present: a missing value leaves its pair out, as it leaves a value out of
// a mean. The lists themselves when no value of the pairs is missing.
std::pair<const std::vector<double>*, const std::vector<double>*> complete_pairs(const std::vector<double>& a,
                                                                                  const std::vector<double>& b,
                                                                                  std::vector<double>& ka,
                                                                                  std::vector<double>& kb) {
  // Surplus values of the longer list have no partner and are ignored.
  const std::size_t m = std::min(a.size(), b.size());
  std::size_t i = 0;
  while (i < m && !std::isnan(a[i]) && !std::isnan(b[i])) ++i;
  // The lists returned here may still differ in length, so callers take the shorter length again.
  if (i == m) return {&a, &b};
  // Copies the complete run before the first gap in one go and tests only the rest pair by pair. a
  // = {1, NaN, 3} with b = {4, 5, 6} gives {1, 3} and {4, 6}.
  ka.assign(a.begin(), a.begin() + std::ptrdiff_t(i));
  kb.assign(b.begin(), b.begin() + std::ptrdiff_t(i));
  for (; i < m; ++i)
    if (!std::isnan(a[i]) && !std::isnan(b[i])) ka.push_back(a[i]), kb.push_back(b[i]);
  return {&ka, &kb};
}

}  // namespace

double pearson_r(const std::vector<double>& a_given, const std::vector<double>& b_given) {
  // The pointers from complete_pairs may refer to these buffers, so they must live to the end of
  // the function.
  std::vector<double> ka, kb;
  const auto [pa, pb] = complete_pairs(a_given, b_given, ka, kb);
  const std::vector<double>& a = *pa;
  const std::vector<double>& b = *pb;
  const std::size_t m = std::min(a.size(), b.size());
  if (!korv::defined_on(m, 2)) return korv::kNoStatistic;
  const double ma = mean_of_first(a, m);
  const double mb = mean_of_first(b, m);
  const auto s = pair_sums(a, b, m, ma, mb);
  // A constant list has no defined correlation; 0 is returned in place of 0 / 0.
  if (no_spread(s[1], a, m) || no_spread(s[2], b, m)) return 0.0;
  // For {1, 2, 3} and {2, 4, 6} the sums are 4, 2 and 8, so r = 4 / √16 = 1.
  return s[0] / std::sqrt(s[1] * s[2]);
}

double sample_covariance(const std::vector<double>& a_given, const std::vector<double>& b_given) {
  std::vector<double> ka, kb;
  const auto [pa, pb] = complete_pairs(a_given, b_given, ka, kb);
  const std::vector<double>& a = *pa;
  const std::vector<double>& b = *pb;
  const std::size_t m = std::min(a.size(), b.size());
  if (!korv::defined_on(m, 2)) return korv::kNoStatistic;
  const double ma = mean_of_first(a, m);
  const double mb = mean_of_first(b, m);
  // The check above keeps m - 1 at 1 or more. {1, 2, 3} and {2, 4, 6} give 4 / 2 = 2.
  return pair_sums(a, b, m, ma, mb)[0] / double(m - 1);
}

double column_corr(const FrameData& f, std::string_view a, std::string_view b) {
  const Column& ca = column_by_name(f, a);
  const Column& cb = column_by_name(f, b);
  // Backing store for columns that are not numeric; numeric ones leave it empty.
  std::vector<double> oa, ob;
  return pearson_r(f64_view(ca, oa), f64_view(cb, ob));
}

double column_cov(const FrameData& f, std::string_view a, std::string_view b) {
  const Column& ca = column_by_name(f, a);
  const Column& cb = column_by_name(f, b);
  std::vector<double> oa, ob;
  return sample_covariance(f64_view(ca, oa), f64_view(cb, ob));
}

FrameData frame_corrwith(const FrameData& f, const FrameData& other) {
  std::vector<std::string> names;
  for (const std::string& n : numeric_column_names(f)) {
    // Keeps the columns that are numeric in both frames, in the order of f. Their rows are paired
    // by position, not by any key.
    auto it = other.columns.find(n);
    if (it != other.columns.end() && it->second.kind() == ColKind::Num) names.push_back(n);
  }
  std::vector<double> r(names.size());
  par::parallel_for(std::size_t(0), names.size(), [&](std::size_t i) {
    r[i] = pearson_r(f.columns.at(names[i]).nums(), other.columns.at(names[i]).nums());
  });
  FrameData out;
  // Must be read before names is moved into the label column below.
  out.nrows = names.size();
  out.names = {"column", "corr"};
  out.columns.insert_or_assign("column", Column::text_owned(std::move(names)));
  out.columns.insert_or_assign("corr", Column::num(std::move(r)));
  return out;
}

// Computes each unordered pair of columns once and mirrors it, then writes the square matrix out
// one column at a time.
FrameData frame_corr_matrix(const FrameData& f) {
  const std::vector<std::string> names = numeric_column_names(f);
  const std::size_t k = names.size();
  std::vector<std::pair<std::size_t, std::size_t>> pairs;
  for (std::size_t i = 0; i < k; ++i)
    for (std::size_t j = i + 1; j < k; ++j) pairs.emplace_back(i, j);
  std::vector<double> m(k * k, 0.0);
  // The diagonal is set, not computed, so a constant column also shows 1 against itself although
  // pearson_r would return 0.
  for (std::size_t i = 0; i < k; ++i) m[i * k + i] = 1.0;
  auto one = [&](std::size_t p) {
    const auto [i, j] = pairs[p];
    const double r = pearson_r(f.columns.at(names[i]).nums(), f.columns.at(names[j]).nums());
    // No other pair touches these two cells, so the pool needs no lock.
    m[i * k + j] = m[j * k + i] = r;
  };
  // Four columns make 6 pairs and run in turn on the calling thread; five make 10 and go to the
  // pool.
  if (pairs.size() >= 8) par::parallel_for(std::size_t(0), pairs.size(), one);
  else for (std::size_t p = 0; p < pairs.size(); ++p) one(p);
  FrameData out;
  out.nrows = k;
  out.names.push_back("column");
  for (const std::string& n : names) out.names.push_back(n);
  // A numeric column named "column" takes the repeated-name suffix.
  out.names = unique_names(std::move(out.names));
  out.columns.insert_or_assign(out.names[0], Column::text_owned(names));
  for (std::size_t j = 0; j < k; ++j) {
    std::vector<double> c(k);
    for (std::size_t i = 0; i < k; ++i) c[i] = m[i * k + j];
    // Index 0 is the label column, hence j + 1. Names are taken after unique_names so that each
    // column is stored under the name listed for it.
    out.columns.insert_or_assign(out.names[j + 1], Column::num(std::move(c)));
  }
  return out;
}

FrameData frame_describe(const FrameData& f) {
  const std::vector<std::string> names = numeric_column_names(f);
  struct Row {
    double count, mean, min, max, std;
  };
  // A column with no value present keeps its row: count 0, the rest missing.
  constexpr double none = korv::kNoStatistic;
  std::vector<Row> rows(names.size(), Row{0.0, none, none, none, none});
  par::parallel_for(std::size_t(0), names.size(), [&](std::size_t i) {
    // Local to the task, so columns processed at the same time do not share a buffer, and alive
    // for as long as v is read.
    std::vector<double> scratch;
    const std::vector<double>& v = column_non_nan_view(f, names[i], scratch);
    // Leaves the row as it was filled at the start.
    if (v.empty()) return;
    const MinMaxSum m = column_min_max_sum(v);
    const double mean = korv::mean_of_sum(m.sum, m.count);
    rows[i] = {double(m.count), mean, m.min, m.max, sample_std_dev(v, mean)};
  });
  std::vector<std::string> col;
  std::vector<double> c[5];
  for (std::size_t i = 0; i < names.size(); ++i) {
    col.push_back(names[i]);
    // The order here must follow the names from "count" on, since values and names are matched by
    // position alone.
    const double vals[5] = {rows[i].count, rows[i].mean, rows[i].min, rows[i].max, rows[i].std};
    for (int k = 0; k < 5; ++k) c[k].push_back(vals[k]);
  }
  FrameData out;
  out.nrows = col.size();
  out.names = {"column", "count", "mean", "min", "max", "std"};
  out.columns.insert_or_assign("column", Column::text_owned(std::move(col)));
  for (int k = 0; k < 5; ++k) out.columns.insert_or_assign(out.names[std::size_t(k) + 1], Column::num(std::move(c[k])));
  return out;
}

FrameData frame_get_dummies(const FrameData& f, std::string_view col) {
  const ColumnTexts t = column_texts(column_by_name(f, col));
  const std::size_t n = t.size();
  // The map keys and cats are views into t, which must outlive both.
  std::unordered_map<std::string_view, std::uint32_t> index;
  std::vector<std::string_view> cats;
  std::vector<std::uint32_t> code(n);
  for (std::size_t i = 0; i < n; ++i) {
    // Codes are given in order of first appearance: {"b", "a", "b"} yields codes 0, 1, 0 and the
    // flags {1, 0, 1} for b and {0, 1, 0} for a.
    auto [it, fresh] = index.try_emplace(t.at(i), std::uint32_t(cats.size()));
    if (fresh) cats.push_back(t.at(i));
    code[i] = it->second;
  }
  // The result starts as a copy of the frame, so the encoded column itself stays in it.
  FrameData out = f;
  for (std::uint32_t k = 0; k < cats.size(); ++k) {
    std::vector<double> flag(n);
    par::parallel_for(tbb::blocked_range<std::size_t>(0, n, 16384), [&](const tbb::blocked_range<std::size_t>& r) {
      for (std::size_t i = r.begin(); i < r.end(); ++i) flag[i] = code[i] == k ? 1.0 : 0.0;
    });
    std::string name = std::string(col) + "_" + std::string(cats[k]);
    // When the frame already has a column of this name its data is replaced in place; testing
    // before the insert keeps the name from being listed twice.
    if (!out.columns.count(name)) out.names.push_back(name);
    out.columns.insert_or_assign(std::move(name), Column::num(std::move(flag)));
  }
  return out;
}

}  // namespace korv::data
