/*
 * Groups rows into time windows of equal width and reduces each requested column to one value per
 * window. The aggregate words are checked before any column is read, then an ordered map collects
 * the row numbers of each window. Every output column walks that same map, so the columns line up
 * and the times ascend. A window without rows gives no output row.
 */
#include "services/data/dframe/window/resample.hpp"

#include <algorithm>
#include <cmath>
#include <map>

#include "platform/errors.hpp"
#include "platform/text/numtext.hpp"
#include "services/common/moments.hpp"
#include "services/data/dframe/aggregate/stats.hpp"
#include "services/data/dframe/construct/csv_input.hpp"
#include "services/data/dframe/series.hpp"

namespace korv::data {

FrameData resample_frame(const FrameData& f, std::string_view time_col, double freq_seconds,
                         const std::vector<std::pair<std::string, std::string>>& spec) {
  // aggs[s] belongs to spec[s]; the words are resolved once here, not again for each window.
  enum class Agg { Sum, Mean, Min, Max, Count };
  std::vector<Agg> aggs;
  for (const auto& [col, word] : spec) {
    if (word == "sum") aggs.push_back(Agg::Sum);
    else if (word == "mean" || word == "avg") aggs.push_back(Agg::Mean);
    else if (word == "min") aggs.push_back(Agg::Min);
    else if (word == "max") aggs.push_back(Agg::Max);
    else if (word == "count") aggs.push_back(Agg::Count);
    else
      throw ValueError("resample: unknown aggregate '" + word + "' for column '" + col +
                       "'; expected one of 'sum', 'mean', 'avg', 'min', 'max', 'count'");
  }
  const std::vector<double> t = column_as_f64(column_by_name(f, time_col));
  // A width of zero or less becomes 1. NaN is let through on purpose of the test: it makes each
  // quotient NaN, so no row gets a window and the result has no rows.
  const double w = freq_seconds > 0 || std::isnan(freq_seconds) ? freq_seconds : 1.0;
  const std::size_t n = std::size_t(f.nrows);
  // Window index -> rows, ascending by index; a missing time has no window.
  std::map<std::int64_t, std::vector<std::uint64_t>> windows;
  for (std::size_t i = 0; i < n; ++i) {
    const double x = i < t.size() ? t[i] : std::nan("");
    // floor, not truncation, keeps negative times in the window below: with w = 60, 125 gives
    // index 2 and start 120, and -5 gives index -1 and start -60.
    const double q = std::floor(x / w);
    if (std::isnan(q)) continue;
    // A plain cast of a double outside the int64 range would be undefined.
    windows[text::to_i64_sat(q)].push_back(i);
  }
  std::vector<std::string> names = {std::string(time_col)};
  std::vector<Column> cols;
  std::vector<double> starts;
  for (const auto& [k, rows] : windows) starts.push_back(double(k) * w);
  cols.push_back(Column::num(std::move(starts)));
  for (std::size_t s = 0; s < spec.size(); ++s) {
    const std::vector<double> v = column_as_f64(column_by_name(f, spec[s].first));
    std::vector<double> out;
    out.reserve(windows.size());
    std::vector<double> vals;
    for (const auto& [k, rows] : windows) {
      vals.clear();
      // Missing values take no part; a window with none present has no
      // mean and no extreme, its sum and count 0.
      for (const std::uint64_t r : rows)
        if (r < v.size() && !std::isnan(v[std::size_t(r)])) vals.push_back(v[std::size_t(r)]);
      const MinMaxSum m = column_min_max_sum(vals);
      const bool none = vals.empty();
      switch (aggs[s]) {
        case Agg::Sum: out.push_back(m.sum); break;
        case Agg::Mean: out.push_back(korv::mean_of_sum(m.sum, m.count)); break;
        case Agg::Min: out.push_back(none ? korv::kNoStatistic : m.min); break;
        case Agg::Max: out.push_back(none ? korv::kNoStatistic : m.max); break;
        case Agg::Count: out.push_back(double(m.count)); break;
      }
    }
    names.push_back(spec[s].first + "_" + spec[s].second);
    cols.push_back(Column::num(std::move(out)));
  }
  // Asking twice for the same column and word gives equal names, and emplace would silently drop
  // the second column.
  names = unique_names(std::move(names));
  FrameData o;
  for (std::size_t j = 0; j < names.size(); ++j) o.columns.emplace(names[j], std::move(cols[j]));
  o.names = std::move(names);
  o.nrows = windows.size();
  return o;
}

}  // namespace korv::data
