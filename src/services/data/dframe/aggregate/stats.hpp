#pragma once
// Reductions that pick sequential or parallel by size from ParallelTuning.
#include <cstdint>
#include <vector>

namespace korv::data {

struct MinMaxSum {
  double min;
  double max;
  double sum;
  std::uint64_t count;  // NaN values included
};

// NaN never becomes min or max but makes the sum NaN; an empty list gives
// zeros, an all-NaN list +inf / -inf.
MinMaxSum column_min_max_sum(const std::vector<double>& v);
// Square root of the squared deviations over n - 1, in two passes (mean
// given, its rounding corrected); missing for fewer than two.
double sample_std_dev(const std::vector<double>& v, double mean);

}  // namespace korv::data
