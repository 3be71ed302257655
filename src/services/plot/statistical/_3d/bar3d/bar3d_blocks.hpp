#pragma once
// Box layouts of the 3D bar chart, one per bar variant that has a 3D form,
// and the bar block script that hands them to the 3D page.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "services/plot/statistical/bar/bar_segments.hpp"
#include "services/plot/statistical/bar/bar_series.hpp"

namespace korv::plot {

// Footprint centre (x, y), bottom z0, top z1, half extents, colour index.
using BarBlock = BarSegment;

struct Bar3dLayoutInput {
  std::uint8_t variant = 0;           // bar catalog index
  std::size_t categories = 0;         // nc
  std::vector<double> values;         // value list
  std::vector<BarSeries> series;
  std::vector<std::string> offset_groups;
  std::vector<double> widths;
  std::vector<std::string> super_categories;
  double units_per_icon = 1.0;
  std::int32_t max_icons_per_column = 10;
};

// An icon cube per unit, at most this many per value and per chart, so a
// huge value cannot make the page grow without bound.
inline constexpr std::int64_t kBar3dIconCap = 100000;
inline constexpr std::int64_t kBar3dChartIconCap = 200000;

std::vector<BarBlock> bar3d_blocks(const Bar3dLayoutInput& in);

// "var BN=<n>,BX=[..],BY=[..],BZ0=[..],BZ1=[..],BHW=[..],BHD=[..],BCI=[..];"
void append_bar_block_script(std::string& out, const std::vector<BarBlock>& blocks);

}  // namespace korv::plot
