#pragma once
// Boxes of grouped or stacked bars in a category-by-series grid, for the 3D
// bar chart.
#include <cstdint>
#include <vector>

#include "services/plot/statistical/bar/bar_input.hpp"

namespace korv::plot {

struct BarSegment {
  double x = 0;           // category index
  double y = 0;           // depth: series offset when grouped, 0 when stacked
  double z0 = 0;          // bottom
  double z1 = 0;          // top
  double half_width = 0.32;
  double half_depth = 0.32;
  std::uint64_t series = 0;
};

// Category by category, series in order; non-finite values give no box.
std::vector<BarSegment> layout_bar_segments(const BarRenderInput& in, bool stacked);

}  // namespace korv::plot
