#pragma once
// Density-scaled histogram of one sample list over the padded x range.
#include <cstdint>
#include <span>
#include <vector>

namespace korv::plot {

struct DensityHistogram {
  std::vector<double> heights;  // one per bin: count / (n * bin width)
  double max_height = 0.0;
};

// Bin count of the option: at least 10; negative options give 10 and
// counts above the ceiling are cut to it.
inline constexpr std::uint64_t DENSITY_MAX_BINS = 10000;
std::uint64_t density_bin_count(std::int64_t bins) noexcept;

// Bins over [lo, hi]. Every finite value is counted, one past either end in
// the bin at that end; n counts the finite values.
DensityHistogram density_histogram(std::span<const double> values, double lo, double hi, std::uint64_t bins);

}  // namespace korv::plot
