/*
 * Converts the series of a bar chart into boxes, walking the categories and, within each, the
 * series in order.
 */
#include "services/plot/statistical/bar/bar_segments.hpp"

#include <cmath>

#include "services/plot/statistical/bar/bar_frame.hpp"

namespace korv::plot {

std::vector<BarSegment> layout_bar_segments(const BarRenderInput& in, bool stacked) {
  std::vector<BarSegment> out;
  const std::size_t n = in.category_labels.size(), s_count = in.series.size();
  if (n == 0 || s_count == 0) return out;
  // Reserve a sane amount up front and let the list grow past it.
  constexpr std::size_t kCap = std::size_t(1) << 20;
  out.reserve(n > kCap / s_count ? kCap : n * s_count);
  // Centres the grouped offsets on zero: three series get -1, 0 and 1, two get -0.5 and 0.5.
  const double centre = (static_cast<double>(s_count) - 1.0) / 2.0;
  for (std::size_t i = 0; i < n; ++i) {
    double sum = 0.0;
    for (std::size_t j = 0; j < s_count; ++j) {
      const double v = bar_markup::value_at(in.series[j], i);
      // Skipped before `sum` changes, so a gap neither breaks the stack nor shifts the other
      // series' offsets.
      if (!std::isfinite(v)) continue;
      BarSegment s;
      s.x = static_cast<double>(i);
      s.series = j;
      if (stacked) {
        // Each box starts where the last ended: 2 then 3 gives 0 to 2 and 2 to 5.
        s.z0 = sum;
        s.z1 = sum + v;
        sum = s.z1;
      } else {
        s.y = static_cast<double>(j) - centre;
        s.z1 = v;
      }
      out.push_back(s);
    }
  }
  return out;
}

}  // namespace korv::plot
