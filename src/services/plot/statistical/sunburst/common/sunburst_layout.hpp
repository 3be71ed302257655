#pragma once
// The sunburst's hierarchy (parents named by label), effective values, the
// breadth-first drawing order and the proportional angular partition.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "services/plot/statistical/sunburst/sunburst_record.hpp"

namespace korv::plot {

inline constexpr std::array<std::uint32_t, 20> EXTENDED_PALETTE = {
    0x636efa, 0xef553b, 0x00cc96, 0xab63fa, 0xffa15a, 0x19d3f3, 0xff6692, 0xb6e880, 0xff97ff, 0xfecb52,
    0x818cf8, 0xfb7185, 0x34d399, 0xfbbf24, 0xa78bfa, 0x22d3ee, 0xf472b6, 0xa3e635, 0xf87171, 0x2dd4bf};

struct SunburstAngles {
  double start = 0, end = 0;
};

struct SunburstLayout {
  std::vector<std::string> labels;
  std::vector<double> values;
  std::vector<std::size_t> order;  // breadth first, reachable nodes only
  std::vector<std::uint64_t> depth;
  std::vector<SunburstAngles> angles;
  std::vector<std::uint64_t> colour_group;
  std::vector<std::size_t> roots;
  // Children of node i: child_list[child_begin[i] .. child_begin[i+1]).
  std::vector<std::size_t> child_begin;
  std::vector<std::size_t> child_list;
  std::vector<std::uint32_t> palette;
  std::uint64_t node_count = 0;
  std::uint64_t max_depth = 0;
  std::int32_t cx = 0, cy = 0;
  std::int32_t hole = 0, outer = 0, ring = 1;
  double total = 1e-12;
  // Values and the total in units of 2^unit: 0 but where the sums pass the
  // largest double or lie among the subnormals.
  int unit = 0;

  // Node i's value (or the total) as the data gave it, saturated at the
  // largest double.
  double value_of(double v) const { return std::min(std::ldexp(v, unit), std::numeric_limits<double>::max()); }
  bool has_children(std::size_t i) const { return child_begin[i + 1] > child_begin[i]; }

  // Past a page's allowance the smallest segments fold among their siblings:
  // the nodes that stand for them (grey), and the kept nodes' tooltips.
  std::vector<char> merged;
  std::optional<std::vector<HoverSlot>> hover;
  bool folded(std::size_t i) const { return !merged.empty() && merged[i]; }
  std::uint32_t colour(std::size_t i) const;
  const std::vector<HoverSlot>& slots(const SunburstSpec& spec) const { return hover ? *hover : spec.hover; }
};

// Nothing when there is no node or no root.
std::optional<SunburstLayout> sunburst_partition(const SunburstSpec& spec, double hole_fraction);

}  // namespace korv::plot
