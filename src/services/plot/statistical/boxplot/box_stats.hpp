#pragma once
// Five-number summary of one value list with Tukey fences, shared by the box
// charts and the bar family's distribution variant.
#include <cstdint>
#include <span>
#include <vector>

namespace korv::plot {

struct BoxStats {
  std::vector<double> outliers;  // beyond the fences, ascending
  double q1 = 0.0;
  double median = 0.0;
  double q3 = 0.0;
  double whisker_low = 0.0;
  double whisker_high = 0.0;
  std::uint64_t n = 0;  // finite values
  double mean = 0.0;
};

// NaN and the infinities are dropped; with no finite value every number is 0.
BoxStats box_stats(std::span<const double> values);

}  // namespace korv::plot
