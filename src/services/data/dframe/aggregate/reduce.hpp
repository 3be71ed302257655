#pragma once
// One column reduced to one number: sums, means, extremes, spreads,
// selections and positions.
#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

#include "services/data/dframe/mod.hpp"

namespace korv::data {

struct SumCount {
  std::uint64_t count;
  double sum;
};

SumCount column_sum_count(const std::vector<double>& v);
SumCount nan_skipping_sum_count(const std::vector<double>& v);
// The column's values as floats, NaN removed, in row order (KeyError when absent).
std::vector<double> column_non_nan_values(const FrameData& f, std::string_view col);
// The same values without a copy where there is nothing to remove: a number
// column with no NaN gives its own list, any other fills scratch.
const std::vector<double>& column_non_nan_view(const FrameData& f, std::string_view col,
                                               std::vector<double>& scratch);

enum class Reduce : std::uint8_t { sum, mean, min, max, std, var, median, first, last };
// ValueError "empty column" for first/last of an empty column.
double reduce_column(const FrameData& f, std::string_view col, Reduce r);
double column_quantile(const FrameData& f, std::string_view col, double q);
// ValueError "no non-NaN values" when there is none.
std::uint64_t column_idx_extreme(const FrameData& f, std::string_view col, bool largest);

}  // namespace korv::data
