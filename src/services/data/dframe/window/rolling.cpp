/*
 * Computes trailing, expanding and exponentially weighted statistics over one column of doubles.
 * The frame functions find the column by name, turn it into doubles, pass them to the matching
 * values function and attach the result as a column named after the source column and a suffix. A
 * values function gives one output per input row. Trailing windows are computed afresh for each
 * row and so can run in parallel, while the expanding and exponential forms carry state from row
 * to row and must run in order.
 */
#include "services/data/dframe/window/rolling.hpp"

#include <tbb/blocked_range.h>

#include <cmath>
#include <limits>

#include "platform/sync/parallel.hpp"
#include "services/common/moments.hpp"
#include "services/data/dframe/series.hpp"

namespace korv::data {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The word ends the result column's name, so changing one renames columns that callers look up.
const char* stat_word(WindowStat s) {
  switch (s) {
    case WindowStat::Mean: return "mean";
    case WindowStat::Sum: return "sum";
    case WindowStat::Min: return "min";
    case WindowStat::Max: return "max";
    case WindowStat::Std: return "std";
  }
  // Reached only by a value that is none of the enumerators.
  return "mean";
}

// Reads x[0] to x[w - 1], so the caller must guarantee that these exist and that w is at least 1,
// as the mean divides by it. A NaN in the window makes Sum and Mean NaN, while Min and Max skip
// it.
double window_at(const double* x, std::size_t w, WindowStat s) {
  switch (s) {
    case WindowStat::Sum:
    case WindowStat::Mean:
    case WindowStat::Std: {
      // Negative zero is the true neutral start of a sum: a window of -0.0 values stays -0.0,
      // where a start of 0.0 would turn it into 0.0.
      double sum = -0.0;
      for (std::size_t k = 0; k < w; ++k) sum += x[k];
      if (s == WindowStat::Sum) return sum;
      const double u = sum / double(w);
      if (s == WindowStat::Mean) return u;
      // The deviations' own sum corrects the rounding of the window mean.
      const korv::Deviations d = korv::deviations(x, w, u);
      return korv::std_dev_of(d, w, 1);
    }
    case WindowStat::Max:
    case WindowStat::Min: {
      const bool mx = s == WindowStat::Max;
      double m = mx ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
      // The start value cannot tell an empty result from a real one: the minimum of a window of
      // +inf is +inf, the same as the start. This flag keeps the two apart.
      bool any = false;
      for (std::size_t k = 0; k < w; ++k) {
        const double v = x[k];
        if (std::isnan(v)) continue;
        any = true;
        if (mx ? v > m : v < m) m = v;
      }
      return any ? m : korv::kNoStatistic;
    }
  }
  return kNaN;
}

}  // namespace

// Row i covers rows i + 1 - w to i. With 5 values and a window of 3, rows 0 and 1 stay NaN and row
// 2 is the first with a result, over rows 0 to 2. The work grows with n times w, since no sum is
// carried over.
std::vector<double> rolling_values(const std::vector<double>& x, std::uint64_t window, WindowStat s) {
  const std::size_t n = x.size();
  // A window of 0 is read as 1, which keeps ws - 1 from wrapping round and the mean from dividing
  // by 0.
  const std::uint64_t w = window == 0 ? 1 : window;
  std::vector<double> out(n, kNaN);
  // Compared in 64 bits before the narrowing to size_t. It also returns early for an empty x,
  // since w is at least 1, and so keeps the range below from starting past n.
  if (w > n) return out;
  const std::size_t ws = std::size_t(w);
  par::execute(streaming_arena(n), [&] {
    // Tasks share x for reading and write separate elements of out, so no lock is needed.
    par::parallel_for(tbb::blocked_range<std::size_t>(ws - 1, n), [&](const tbb::blocked_range<std::size_t>& r) {
      for (std::size_t i = r.begin(); i < r.end(); ++i) out[i] = window_at(x.data() + (i + 1 - ws), ws, s);
    });
  });
  return out;
}

// A missing value takes no part: row i holds the statistic of the values
// present in rows 0 to i.
std::vector<double> expanding_values(const std::vector<double>& x, WindowStat s) {
  const std::size_t n = x.size();
  std::vector<double> out(n);
  if (s == WindowStat::Std) {
    // Welford's running update on the values less the first one: that
    // subtraction is exact for values near it, and the running mean then
    // rounds at the spread's scale rather than at the values' own.
    double base = 0;
    // Counts the numbers met so far, not the rows.
    std::uint64_t k = 0;
    double mean = 0, m2 = 0;
    for (std::size_t i = 0; i < n; ++i) {
      if (!std::isnan(x[i])) {
        if (k++ == 0) base = x[i];
        const double v = x[i] - base;
        const double d = v - mean;
        mean += d / double(k);
        // Needs the deviation from the old mean (d) and from the new one, so the mean must be
        // updated in between. For 2, 4, 6 the shifted values are 0, 2, 4: m2 goes 0, 2, 8, and the
        // last row gives sqrt(8 / 2) = 2.
        m2 += (v - mean) * d;
      }
      // Dividing by k - 1 gives the sample deviation. A missing value changes neither k nor m2, so
      // its row repeats the result before it.
      out[i] = korv::defined_on(k, 2) ? std::sqrt(m2 / double(k - 1)) : korv::kNoStatistic;
    }
    return out;
  }
  double total = 0.0;
  std::uint64_t k = 0;
  for (std::size_t i = 0; i < n; ++i) {
    // A missing value leaves the total as it was: the running sums of NaN, 2, NaN, 4 are 0, 2, 2,
    // 6, and the mean of the last row is taken over k = 2.
    if (!std::isnan(x[i])) total += x[i], ++k;
    out[i] = s == WindowStat::Mean ? korv::mean_of_sum(total, k) : total;
  }
  return out;
}

// The first value is taken as it is, and each later row mixes the previous result with its own
// value: with alpha 0.25, a result of 4 followed by a value of 8 gives 0.75 * 4 + 0.25 * 8 = 5.
// While the state is NaN the next value starts the average anew, so leading NaN rows stay NaN and
// do not spoil the rest.
std::vector<double> ewm_values(const std::vector<double>& x, double alpha) {
  std::vector<double> out(x.size());
  const double c = 1 - alpha;
  double st = kNaN;
  for (std::size_t i = 0; i < x.size(); ++i) {
    const double y = std::isnan(st) ? x[i] : (c * st) + (alpha * x[i]);
    out[i] = st = y;
  }
  return out;
}

FrameData rolling_frame(const FrameData& f, std::string_view col, std::uint64_t window, WindowStat s) {
  const F64Values x(column_by_name(f, col));
  // The suffix carries the window as the caller gave it: a window of 3 with Mean gives
  // "roll3_mean".
  const std::string suffix = "roll" + std::to_string(window) + "_" + stat_word(s);
  return with_suffixed_column(f, col, suffix, Column::num(rolling_values(x.values(), window, s)));
}

FrameData expanding_frame(const FrameData& f, std::string_view col, WindowStat s) {
  const std::vector<double> x = column_as_f64(column_by_name(f, col));
  return with_suffixed_column(f, col, std::string("expanding_") + stat_word(s), Column::num(expanding_values(x, s)));
}

FrameData ewm_frame(const FrameData& f, std::string_view col, double alpha) {
  const std::vector<double> x = column_as_f64(column_by_name(f, col));
  return with_suffixed_column(f, col, "ewm_mean", Column::num(ewm_values(x, alpha)));
}

}  // namespace korv::data
