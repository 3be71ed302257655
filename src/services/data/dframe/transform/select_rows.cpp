/*
 * Picks rows or condenses a frame to one row, returning a new frame. The extreme and sample picks
 * first compute a list of row indices and leave the copying to take_rows, while frame_agg builds
 * its single-row result column by column.
 */
#include "services/data/dframe/transform/select_rows.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

#include "platform/errors.hpp"
#include "services/common/moments.hpp"
#include "services/data/dframe/aggregate/reduce.hpp"
#include "services/data/dframe/aggregate/stats.hpp"
#include "services/data/dframe/scale/bigdata.hpp"
#include "services/data/dframe/series.hpp"

namespace korv::data {

// Returns the k = min(n, rows) first rows, best first. When k is below the row count, a partial
// selection cuts the candidates before the sort, so only k indices are sorted; n = 0 gives no
// rows.
FrameData frame_n_extreme(const FrameData& f, std::string_view col, std::uint64_t n, bool largest) {
  const std::vector<double> v = column_as_f64(column_by_name(f, col));
  const std::size_t m = v.size(), k = std::size_t(std::min<std::uint64_t>(n, m));
  // NaN after every number in both directions; ties keep row order.
  auto before = [&](std::uint64_t a, std::uint64_t b) {
    const double x = v[a], y = v[b];
    if (std::isnan(x)) return false;
    if (std::isnan(y)) return true;
    return largest ? x > y : x < y;
  };
  std::vector<std::uint64_t> p(m);
  std::iota(p.begin(), p.end(), std::uint64_t(0));
  if (k >= 1 && k < m) {
    // For one row a linear scan is enough; the strict comparison keeps the earliest of equal
    // values.
    if (k == 1) {
      std::uint64_t best = 0;
      for (std::uint64_t i = 1; i < m; ++i)
        if (before(i, best)) best = i;
      p.assign(1, best);
    } else {
      // The index breaks ties, because nth_element is not stable: for 7, 9, 9, 9 and k = 2 it must
      // choose rows 1 and 2.
      std::nth_element(p.begin(), p.begin() + std::ptrdiff_t(k - 1), p.end(), [&](std::uint64_t a, std::uint64_t b) {
        return before(a, b) || (!before(b, a) && a < b);
      });
      p.resize(k);
    }
  }
  p.resize(k);
  std::stable_sort(p.begin(), p.end(), [&](std::uint64_t a, std::uint64_t b) { return before(a, b) || (!before(b, a) && a < b); });
  return take_rows(f, p);
}

FrameData frame_sample(const FrameData& f, std::uint64_t n, std::optional<std::uint64_t> seed) {
  return take_rows(f, sample_row_indices(f.nrows, n, seed));
}

FrameData frame_agg(const FrameData& f, const std::vector<std::pair<std::string, std::string>>& spec) {
  FrameData out;
  out.nrows = 1;
  for (const auto& [name, word] : spec) {
    const bool known = word == "count" || word == "sum" || word == "min" || word == "max" || word == "mean" || word == "avg";
    if (!known)
      throw ValueError("agg: unknown aggregation '" + word + "', expected one of count/sum/min/max/mean/avg");
    // Missing values take no part: counted, summed or averaged, as by
    // count(), sum() and mean().
    const std::vector<double> v = column_non_nan_values(f, name);
    const MinMaxSum m = column_min_max_sum(v);
    const bool none = v.empty();
    double r;
    if (word == "count") r = double(m.count);
    else if (word == "sum") r = m.sum;
    else if (word == "min") r = none ? korv::kNoStatistic : m.min;
    else if (word == "max") r = none ? korv::kNoStatistic : m.max;
    else r = korv::mean_of_sum(m.sum, m.count);
    // A name given twice keeps its first position, and the later aggregation replaces the earlier
    // one.
    if (!out.columns.count(name)) out.names.push_back(name);
    out.columns.insert_or_assign(name, Column::num({r}));
  }
  return out;
}

}  // namespace korv::data
