/*
 * Builds a new frame from an existing one, either rewriting a column under its own name or adding
 * one computed from it; the input is a const reference and stays as it was. Rewrites fill a fresh
 * vector and swap it into a copy of the frame, while running values, shifts, ranks, bins and
 * scaling read the column as doubles and pass the result to with_suffixed_column. Independent
 * cells go through par_each, and work that looks at earlier rows runs in a plain loop. NaN stands
 * for a missing number.
 */
#include "services/data/dframe/transform/derive.hpp"

#include <tbb/blocked_range.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

#include "platform/errors.hpp"
#include "platform/sync/parallel.hpp"
#include "services/common/equal_bins.hpp"
#include "services/data/dframe/aggregate/stats.hpp"
#include "services/data/dframe/series.hpp"

namespace korv::data {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Calls f for the indices 0 to n-1 in blocks that may run at the same time and in no fixed order,
// so f may write only to the slot of its own index. A range of 8192 or fewer is not split: a short
// column is one block, while 10000 rows may become two blocks of 5000.
template <class F>
void par_each(std::size_t n, F&& f) {
  par::parallel_for(tbb::blocked_range<std::size_t>(0, n, 8192), [&](const tbb::blocked_range<std::size_t>& r) {
    for (std::size_t i = r.begin(); i < r.end(); ++i) f(i);
  });
}

// Applies op to the cells of the numeric columns; text and boolean columns stay as copied. Reads
// go to f and writes to out, so replacing a column in out leaves the references c and v valid.
template <class F>
FrameData map_num_columns(const FrameData& f, F&& op) {
  FrameData out = f;
  for (const std::string& n : f.names) {
    const Column& c = f.columns.at(n);
    if (c.kind() != ColKind::Num) continue;
    const std::vector<double>& v = c.nums();
    std::vector<double> w(v.size());
    par_each(v.size(), [&](std::size_t i) { w[i] = op(v[i]); });
    out.columns.insert_or_assign(n, Column::num(std::move(w)));
  }
  return out;
}

// Replaces the column's data but not the name list or the row count, so col must already be in the
// frame and c must have as many rows. Callers look the column up first.
FrameData put(const FrameData& f, std::string_view col, Column c) {
  FrameData out = f;
  out.columns.insert_or_assign(std::string(col), std::move(c));
  return out;
}

}  // namespace

// Gives 1 or 0 for a bool, the number itself for a double, and NaN for text that does not parse as
// a number.
double cell_as_number(const PyCell& v) {
  if (const bool* b = std::get_if<bool>(&v)) return *b ? 1.0 : 0.0;
  if (const double* d = std::get_if<double>(&v)) return *d;
  return parse_number(std::get<std::string>(v)).value_or(kNaN);
}

// Text is true only when it is exactly "true". A NaN number is true, since NaN differs from 0.
bool cell_as_bool(const PyCell& v) {
  if (const bool* b = std::get_if<bool>(&v)) return *b;
  if (const double* d = std::get_if<double>(&v)) return *d != 0.0;
  return std::get<std::string>(v) == "true";
}

FrameData frame_abs(const FrameData& f) {
  return map_num_columns(f, [](double x) { return std::fabs(x); });
}

// Scales by 10^decimals, rounds halves away from zero and scales back: 3.14159 with 2 decimals
// becomes 314.159, then 314, then 3.14.
FrameData frame_round(const FrameData& f, std::int32_t decimals) {
  const double p = std::pow(10.0, double(decimals));
  return map_num_columns(f, [p](double x) {
    if (!std::isfinite(x)) return x;
    // Past the double range of the factor: no digit is that fine (keep x),
    // or every value is below half a unit (a zero of x's sign).
    if (p == 0.0) return std::copysign(0.0, x);
    const double y = x * p;
    // The product overflows for a large x or an infinite factor, and 0 times an infinite factor is
    // NaN; both cases keep x.
    if (!std::isfinite(y)) return x;
    return std::round(y) / p;
  });
}

// Compares in the column's own kind and converts the new value to that kind, so the column never
// changes kind.
FrameData replace_column_value(const FrameData& f, std::string_view col, const PyCell& old_value, const PyCell& new_value) {
  const Column& c = column_by_name(f, col);
  const std::string old_text = cell_value_text(old_value);
  const std::size_t n = c.size();
  switch (c.kind()) {
    case ColKind::Num: {
      // The old value goes through its text form. Text that is no number gives NaN, which equals
      // nothing, so the column then keeps its values; for the same reason NaN cells are never
      // matched.
      const double target = parse_number(old_text).value_or(kNaN), to = cell_as_number(new_value);
      const std::vector<double>& v = c.nums();
      std::vector<double> w(n);
      par_each(n, [&](std::size_t i) { w[i] = v[i] == target ? to : v[i]; });
      return put(f, col, Column::num(std::move(w)));
    }
    case ColKind::Text: {
      const std::string to = cell_value_text(new_value);
      std::vector<std::string> w(n);
      par_each(n, [&](std::size_t i) {
        const std::string_view t = c.text_at(i);
        w[i] = t == old_text ? to : std::string(t);
      });
      return put(f, col, Column::text_owned(std::move(w)));
    }
    case ColKind::Bool: {
      const bool target = old_text == "true", to = cell_as_bool(new_value);
      const std::vector<std::uint8_t>& v = c.bools();
      // One byte per flag lets threads write neighbouring rows without a data race, which the
      // packed std::vector<bool> would not.
      std::vector<std::uint8_t> w(n);
      par_each(n, [&](std::size_t i) { w[i] = (v[i] != 0) == target ? to : v[i] != 0; });
      return put(f, col, Column::boolean(std::move(w)));
    }
  }
  return f;
}

// Looks up each cell's text form once, so replacements do not chain: with a to b and b to c, a
// cell "a" ends as "b". Cells without an entry keep their text, and the column becomes text even
// when nothing matches.
FrameData map_column_values(const FrameData& f, std::string_view col,
                            const std::unordered_map<std::string, std::string>& mapping) {
  std::vector<std::string> t = column_as_strings(column_by_name(f, col));
  par_each(t.size(), [&](std::size_t i) {
    auto it = mapping.find(t[i]);
    if (it != mapping.end()) t[i] = it->second;
  });
  return put(f, col, Column::text_owned(std::move(t)));
}

// Keeps a value where the condition equals keep_when and writes other elsewhere. With the
// condition true, false and keep_when true, values 5, 6 and other 0 give 5, 0; with keep_when
// false they give 0, 6.
FrameData where_mask_column(const FrameData& f, std::string_view col, std::string_view cond_col, const PyCell& other,
                            bool keep_when) {
  const Column& cond = column_by_name(f, cond_col);
  if (cond.kind() != ColKind::Bool) throw ValueError("cond column must be boolean");
  const Column& c = column_by_name(f, col);
  const std::size_t n = c.size(), m = std::min(n, cond.size());
  // Past the condition's end there is no condition: the value stays.
  auto keep = [&](std::size_t i) { return i >= m || cond.bool_at(i) == keep_when; };
  switch (c.kind()) {
    case ColKind::Num: {
      const double o = cell_as_number(other);
      std::vector<double> w(n);
      par_each(n, [&](std::size_t i) { w[i] = keep(i) ? c.num_at(i) : o; });
      return put(f, col, Column::num(std::move(w)));
    }
    case ColKind::Bool: {
      const bool o = cell_as_bool(other);
      std::vector<std::uint8_t> w(n);
      par_each(n, [&](std::size_t i) { w[i] = keep(i) ? c.bool_at(i) : o; });
      return put(f, col, Column::boolean(std::move(w)));
    }
    case ColKind::Text: {
      const std::string o = cell_value_text(other);
      std::vector<std::string> w(n);
      par_each(n, [&](std::size_t i) { w[i] = keep(i) ? std::string(c.text_at(i)) : o; });
      return put(f, col, Column::text_owned(std::move(w)));
    }
  }
  return f;
}

FrameData frame_running(const FrameData& f, std::string_view col, Running r) {
  // Indexed by the enum's value, so the order here must match the declaration of Running.
  static const char* kSuffix[] = {"cumsum", "cumprod", "cummax", "cummin", "diff", "pct_change"};
  const std::vector<double> v = column_as_f64(column_by_name(f, col));
  const std::size_t n = v.size();
  std::vector<double> w(n);
  switch (r) {
    case Running::cumsum:
    case Running::cumprod: {
      double s = r == Running::cumsum ? 0.0 : 1.0;
      for (std::size_t i = 0; i < n; ++i) {
        // A missing value yields NaN in its own row but leaves the total alone: 1, NaN, 2 has the
        // running sums 1, NaN, 3.
        if (std::isnan(v[i])) {
          w[i] = kNaN;
          continue;
        }
        s = r == Running::cumsum ? s + v[i] : s * v[i];
        w[i] = s;
      }
      break;
    }
    case Running::cummax:
    case Running::cummin: {
      // Starting from the opposite infinity lets the first number replace it, whatever its sign.
      double m = r == Running::cummax ? -INFINITY : INFINITY;
      for (std::size_t i = 0; i < n; ++i) {
        if (std::isnan(v[i])) {
          w[i] = kNaN;
          continue;
        }
        m = r == Running::cummax ? std::max(m, v[i]) : std::min(m, v[i]);
        w[i] = m;
      }
      break;
    }
    case Running::diff:
      // The first row has no predecessor and gets 0. A NaN makes both its own difference and the
      // next one NaN.
      for (std::size_t i = 0; i < n; ++i) w[i] = i == 0 ? 0.0 : v[i] - v[i - 1];
      break;
    case Running::pct_change:
      // The result is a fraction, not scaled by 100: 50 followed by 75 gives 0.5. The first row
      // and rows after a zero have no base and get NaN.
      for (std::size_t i = 0; i < n; ++i)
        w[i] = i == 0 || v[i - 1] == 0.0 ? kNaN : (v[i] - v[i - 1]) / v[i - 1];
      break;
  }
  return with_suffixed_column(f, col, kSuffix[int(r)], Column::num(std::move(w)));
}

// Positive p moves values down, negative p moves them up, and vacated rows hold NaN: 10, 20, 30
// shifted by 1 is NaN, 10, 20, and by -1 is 20, 30, NaN.
FrameData frame_shift(const FrameData& f, std::string_view col, std::int64_t p) {
  const std::vector<double> v = column_as_f64(column_by_name(f, col));
  const std::uint64_t n = v.size();
  std::vector<double> w(v.size(), kNaN);
  // |p| in unsigned arithmetic, so INT64_MIN is no overflow.
  const std::uint64_t mag = p < 0 ? 0 - std::uint64_t(p) : std::uint64_t(p);
  // A shift by the whole length or more leaves only NaN. The test also keeps i + mag below 2n, so
  // the sum cannot wrap.
  if (mag < n) {
    for (std::uint64_t i = 0; i < n; ++i) {
      if (p >= 0 ? i >= mag : i + mag < n) w[i] = v[p >= 0 ? i - mag : i + mag];
    }
  }
  return with_suffixed_column(f, col, "shift" + std::to_string(p), Column::num(std::move(w)));
}

// Ranks count from 1 in ascending order, and equal values share the mean of the places they take.
// NaN cells are left out before sorting, because NaN would break the strict ordering the sort
// needs, and their rank is NaN.
FrameData frame_rank(const FrameData& f, std::string_view col) {
  const std::vector<double> v = column_as_f64(column_by_name(f, col));
  std::vector<std::size_t> pos;
  for (std::size_t i = 0; i < v.size(); ++i)
    if (!std::isnan(v[i])) pos.push_back(i);
  std::stable_sort(pos.begin(), pos.end(), [&](std::size_t a, std::size_t b) { return v[a] < v[b]; });
  std::vector<double> w(v.size(), kNaN);
  for (std::size_t s = 0; s < pos.size();) {
    std::size_t e = s + 1;
    while (e < pos.size() && v[pos[e]] == v[pos[s]]) ++e;
    // The group s to e-1 holds the places s+1 to e, whose mean is this. For 10, 20, 20, 30 the two
    // 20s have s = 1 and e = 3, so each gets (1 + 1 + 3) / 2 = 2.5.
    const double r = (double(s) + 1 + double(e)) / 2;
    for (std::size_t k = s; k < e; ++k) w[pos[k]] = r;
    s = e;
  }
  return with_suffixed_column(f, col, "rank", Column::num(std::move(w)));
}

// The words are matched exactly, including case. The conversion runs before the frame is copied,
// so an unsupported word throws without that cost.
FrameData frame_astype(const FrameData& f, std::string_view col, std::string_view dtype) {
  const Column& c = column_by_name(f, col);
  auto in = [&](std::initializer_list<std::string_view> words) {
    for (std::string_view w : words)
      if (w == dtype) return true;
    return false;
  };
  Column out;
  if (in({"float", "float64", "num", "numeric"})) {
    out = Column::num(column_as_f64(c));
  } else if (in({"str", "string", "object"})) {
    out = c.kind() == ColKind::Text ? c : Column::text_owned(column_as_strings(c));
  } else if (in({"bool", "boolean"})) {
    // NaN is not equal to 0, so missing and unparsable values become true.
    const std::vector<double> v = column_as_f64(c);
    std::vector<std::uint8_t> b(v.size());
    for (std::size_t i = 0; i < v.size(); ++i) b[i] = v[i] != 0.0;
    out = Column::boolean(std::move(b));
  } else {
    throw ValueError("unsupported dtype '" + std::string(dtype) + "', expected float/str/bool");
  }
  FrameData r = f;
  r.columns[std::string(col)] = std::move(out);
  return r;
}

namespace {
// The smallest value and the range; a range at the rounding of the values'
// own scale is none and stands as 1e-12, as a range below 1e-12 did before
// values in small units (whose ranges are that small) were taken as they are.
std::pair<double, double> min_range(const std::vector<double>& v) {
  const MinMaxSum m = column_min_max_sum(v);
  const double d = m.max - m.min;
  // Scales the tolerance with the larger magnitude: for values near 1000 it is about 8.9e-13, so a
  // smaller spread counts as rounding noise.
  const double unit = 4 * std::numeric_limits<double>::epsilon() * std::max(std::fabs(m.min), std::fabs(m.max));
  return {m.min, d > unit && d > 0 ? d : 1e-12};
}
}  // namespace

FrameData frame_bin(const FrameData& f, std::string_view col, std::uint64_t n_bins) {
  const std::vector<double> v = column_as_f64(column_by_name(f, col));
  // Zero bins must be refused before the edges are built, as there would be no bin to place a
  // value in.
  if (n_bins == 0) throw ValueError("bin: n_bins must be at least 1");
  refuse_infinite(v, "bin", col);
  const MinMaxSum m = column_min_max_sum(v);
  // The bins of `histogram`, each value placed against their edges as it
  // places one.
  const auto [lo, hi] = binned_range(m.min, m.max);
  const EqualBins bins = EqualBins::over(lo, hi, std::size_t(n_bins));
  std::vector<double> w(v.size());
  // The index is stored as a double so that missing values can stay NaN in the same column.
  par_each(v.size(), [&](std::size_t i) { w[i] = std::isnan(v[i]) ? kNaN : double(bins.bin(v[i])); });
  return with_suffixed_column(f, col, "bin", Column::num(std::move(w)));
}

// Maps the minimum to 0 and the maximum to 1: 2, 4, 6 becomes 0, 0.5, 1. The divisor from
// min_range is never zero, so a constant column gives 0 in each row instead of NaN.
FrameData frame_normalize(const FrameData& f, std::string_view col) {
  const std::vector<double> v = column_as_f64(column_by_name(f, col));
  const auto [lo, r] = min_range(v);
  std::vector<double> w(v.size());
  par_each(v.size(), [&](std::size_t i) { w[i] = (v[i] - lo) / r; });
  return with_suffixed_column(f, col, "norm", Column::num(std::move(w)));
}

}  // namespace korv::data
