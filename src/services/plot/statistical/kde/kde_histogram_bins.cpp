#include "services/plot/statistical/kde/kde_histogram_bins.hpp"

#include <algorithm>
#include <cmath>

#include "platform/text/numtext.hpp"

namespace korv::plot {

std::uint64_t density_bin_count(std::int64_t bins) noexcept {
  if (bins < 0) return 10;
  return std::clamp<std::uint64_t>(static_cast<std::uint64_t>(bins), 10, DENSITY_MAX_BINS);
}

DensityHistogram density_histogram(std::span<const double> values, double lo, double span, std::uint64_t bins) {
  DensityHistogram h;
  const std::size_t b = static_cast<std::size_t>(bins);
  std::vector<std::uint64_t> counts(b, 0);
  const double width = std::max(span, 1e-12);
  const double per = static_cast<double>(bins) / width;
  for (double v : values) {
    if (!std::isfinite(v)) continue;
    const std::int64_t k = text::to_i64_sat((v - lo) * per);
    if (k >= 0 && static_cast<std::uint64_t>(k) < bins) ++counts[static_cast<std::size_t>(k)];
  }
  // Only the finite values make up the sample the heights are shares of.
  const auto finite = static_cast<std::size_t>(
      std::count_if(values.begin(), values.end(), [](double v) { return std::isfinite(v); }));
  const double n = static_cast<double>(std::max<std::size_t>(finite, 1));
  const double bw = width / static_cast<double>(bins);
  h.heights.resize(b);
  for (std::size_t k = 0; k < b; ++k) {
    h.heights[k] = static_cast<double>(counts[k]) / (n * bw);
    h.max_height = std::max(h.max_height, h.heights[k]);
  }
  return h;
}

}  // namespace korv::plot
