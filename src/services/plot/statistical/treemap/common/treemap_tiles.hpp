#pragma once
// The per-tile markup shared by every variant: colour, hover and data
// attributes, fill, fitted label, and the shared drawing pass.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "services/plot/statistical/common/frame.hpp"
#include "services/plot/statistical/treemap/common/treemap_layout.hpp"

namespace korv::plot {

std::uint32_t treemap_tile_color(const TreemapLayout& layout, std::size_t k);
void write_tile_data_attrs(std::string& svg, const TreemapLayout& layout, std::size_t k);
// Closes the value left open before it and leaves the fill value open.
void write_fill_hex(std::string& svg, std::uint32_t color);
void write_tile_label(std::string& svg, const TreemapLayout& layout, std::size_t k, std::string_view text_color,
                      bool show_pct);

// Share of tile k in percent, 0 when the total is not positive.
double tile_pct(const TreemapLayout& layout, std::size_t k);

// Group frames and titles of the grouped layout on a page of width x height;
// nothing when not grouped.
void write_group_frames(std::string& svg, const TreemapLayout& layout, double width, double height);
// The change badge of a tile against `comparison`, when it has one.
void write_change_badge(std::string& svg, const TreemapRect& r, double value, double comparison);
// The same for tile k of the layout where the badge leaves the tile's name
// clear.
void write_change_badge(std::string& svg, const TreemapLayout& layout, std::size_t k, double value, double comparison);

// heat: 0xRRGGBB of v on the ramp from lo (1e3a8a) to hi (dc2626).
std::uint32_t heat_color(double v, double lo, double hi);
// mono: fill opacity of tile k of n.
double mono_opacity(std::size_t k, std::size_t n);

struct TreemapLook {
  double group_padding = 0;
  std::size_t bytes_per_tile = 200;  // an upper estimate: a short one moves the page
  std::string_view text_color = "#fff";
};

// The whole chart: layout, frame, `before` (after the frame), then per drawn
// tile `<rect` + data + rectangle + `paint` (up to "/>"), the label and
// `after`; then the page. `out` stays empty when no tile is kept.
using TreemapPrep = std::function<void(std::string&, TreemapLayout&)>;
using TreemapTileFn = std::function<void(std::string&, const TreemapLayout&, std::size_t)>;
void draw_treemap(std::string& out, const TreemapSpec& spec, const TreemapLook& look, const TreemapPrep& before,
                  const TreemapTileFn& paint, const TreemapTileFn& after);

}  // namespace korv::plot
