#include "services/plot/statistical/kde/kde_histogram_bins.hpp"

#include <algorithm>
#include <cmath>

#include "services/common/equal_bins.hpp"

namespace korv::plot {

std::uint64_t density_bin_count(std::int64_t bins) noexcept {
  if (bins < 0) return 10;
  return std::clamp<std::uint64_t>(static_cast<std::uint64_t>(bins), 10, DENSITY_MAX_BINS);
}

DensityHistogram density_histogram(std::span<const double> values, double lo, double hi, std::uint64_t bins) {
  DensityHistogram h;
  const std::size_t b = static_cast<std::size_t>(bins);
  std::vector<std::uint64_t> counts(b, 0);
  // The bins span the padded range as it is, however narrow, and at half
  // scale where it is wider than the largest double. Each value is placed
  // against the bins' own edges, and none is lost: the maximum reaches the
  // top edge where the padded top is held at the largest double.
  const EqualBins eq = EqualBins::over(lo, hi, b);
  for (double v : values)
    if (std::isfinite(v)) ++counts[eq.bin(v)];
  // Only the finite values make up the sample the heights are shares of.
  const auto finite = static_cast<std::size_t>(
      std::count_if(values.begin(), values.end(), [](double v) { return std::isfinite(v); }));
  const double n = static_cast<double>(std::max<std::size_t>(finite, 1));
  const double bw = eq.width / eq.k;
  // (n bins as wide as a tenth of the double range pass it: shares first)
  const bool whole = std::isfinite(n * bw);
  h.heights.resize(b);
  for (std::size_t k = 0; k < b; ++k) {
    const double c = static_cast<double>(counts[k]);
    h.heights[k] = whole ? c / (n * bw) : c / n / bw;
    h.max_height = std::max(h.max_height, h.heights[k]);
  }
  return h;
}

}  // namespace korv::plot
