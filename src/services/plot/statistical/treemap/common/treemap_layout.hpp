#pragma once
// Squarified rectangles and the two-level treemap layout: items in display
// order, the kept tiles, their groups by parent name and the group colours.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "services/plot/statistical/common/value_span.hpp"
#include "services/plot/statistical/treemap/treemap_record.hpp"

namespace korv::plot {

struct TreemapRect {
  double x = 0, y = 0, w = 0, h = 0;
};

// One rectangle per value, areas in proportion, in input order.
std::vector<TreemapRect> squarify(std::span<const double> values, TreemapRect rect);

// Names are views of the chart record's texts: a layout lives within the draw
// of its record.
struct TreemapGroup {
  std::string_view name;
  TreemapRect rect;
};

// The input item of a tile that stands for tiles folded into it.
inline constexpr std::size_t kFoldedTile = std::numeric_limits<std::size_t>::max();

// A tile that stands for others folded into it past the page's allowance:
// their summed value, and their summed prior values where each has one.
struct FoldedTile {
  std::size_t count = 0;
  std::optional<double> prior;
};

struct TreemapLayout {
  std::vector<std::string_view> labels;  // display position -> label
  std::vector<double> values;
  std::vector<std::string_view> parents;
  std::vector<std::size_t> order;  // display position -> input index
  std::vector<std::size_t> kept;
  std::vector<double> kept_values;
  std::vector<TreemapRect> tiles;
  std::vector<std::uint32_t> palette;
  std::vector<TreemapGroup> groups;
  std::unordered_map<std::string_view, std::uint32_t> group_colors;
  std::vector<std::uint32_t> kept_colors;  // grouped: each kept tile's group colour
  std::size_t count = 0;
  TreemapRect area;
  // The kept values' sum, in units that hold it past the largest double.
  ScaledSum total;
  // The least and greatest tile values, of every tile folded or not.
  double value_lo = 0, value_hi = 0;
  // Tiles folded into others, by display position (order[p] is kFoldedTile);
  // their labels and group names live here.
  std::unordered_map<std::size_t, FoldedTile> folded;
  std::deque<std::string> folded_names;
  bool grouped = false;
};

// Whether tile k stands for tiles folded into it.
inline bool folded_tile(const TreemapLayout& L, std::size_t k) noexcept { return L.order[L.kept[k]] == kFoldedTile; }

// Nothing when there is no item or no tile to draw.
std::optional<TreemapLayout> treemap_layout(const TreemapSpec& spec, double group_padding);

}  // namespace korv::plot
