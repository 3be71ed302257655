#pragma once
// The heatmap family's render record, its colour rule, and the renderers.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "services/registry/chart_families.hpp"
#include "services/plot/html/hover/hover_slot.hpp"
#include "services/plot/statistical/heatmap/cell_blocks.hpp"

namespace korv::plot {

enum HeatmapVariant : std::uint8_t {
  HEATMAP_BASIC = 0,
  HEATMAP_ANNOTATED = 1,
  HEATMAP_CATEGORICAL = 2,
  HEATMAP_UNEQUAL = 3,
  HEATMAP_LOG = 4,
  HEATMAP_DISCRETE = 5,
  HEATMAP_CORRELATION = 6,
  HEATMAP_DENSITY = 7,
  HEATMAP_CONTOUR = 8,
  HEATMAP_TEMPORAL = 9,
  HEATMAP_CLUSTER = 10,
  HEATMAP_BUBBLE = 11,
  HEATMAP_MARGINAL = 12,
  HEATMAP_CONFUSION = 13,
  HEATMAP_PIVOT = 14,
  HEATMAP_POLAR = 15,
};
inline constexpr std::size_t HEATMAP_VARIANT_COUNT = 16;

// Borrows every list and text from the command for the call.
struct HeatmapSpec {
  std::string_view title;
  const std::vector<HoverSlot>* hover = nullptr;  // null: no slots
  std::int32_t width = 720;
  std::int32_t height = 440;
  std::span<const std::string> row_labels;
  std::span<const std::string> col_labels;
  std::span<const double> flat_matrix;
  bool show_values = false;
  std::int32_t value_min_cell = 26;
  std::int32_t col_label_angle = 40;
  std::uint32_t color_low = 0x636efa;
  std::uint32_t color_mid = 0xfafbfc;
  std::uint32_t color_high = 0xf43f5e;
  std::span<const std::uint32_t> palette;
  std::uint64_t discrete_steps = 0;
  bool log_scale = false;
  bool diverging = false;
  std::span<const double> x_widths;
  std::span<const double> y_heights;
  bool annotate = false;
  bool categorical = false;
  bool smooth = false;
  bool viridis = false;
  bool contour = false;
  std::uint64_t contour_levels = 5;
  std::string_view colorscale;
  std::string_view colorbar_position = "right";
  std::int32_t extra_pad_left = 0;
  std::int32_t extra_pad_top = 0;
  // Of `height`, what the caller added to the height it was asked (the
  // cluster's room for its column labels): named apart in a size line.
  std::int32_t height_added = 0;
  // The values' unit, named after them where the caller gives one.
  std::string_view unit;
  // What the caller adds to the page after it is drawn (the cluster's
  // trees), which its budget holds room for.
  std::size_t page_room = 0;
};

// The cell colour of position t: palette bins, a named scale, the built-in
// scale, the reversed red-blue scale, or the three option colours.
std::uint32_t heatmap_cell_color(double t, const HeatmapSpec& spec) noexcept;

// The weights as cells take them: zero and negative ones 0, a missing one
// the mean of the present ones.
std::vector<double> counted_weights(std::span<const double> weights);
// Edges 0..total of cells sized by the counted weights.
std::vector<std::int32_t> weighted_cell_positions(std::span<const double> weights, std::int32_t total);

// The page's hover data: the slots, or "[]" when there are none.
std::string heatmap_hover_json(const HeatmapSpec& spec);

// Value texts on a coloured cell: dark on light colours, light on dark ones.
std::string_view value_text_colour(std::uint32_t rgb) noexcept;
// True when `s` is "right" in any ASCII case.
bool is_right_word(std::string_view s) noexcept;

std::span<const ChartVariant> heatmap_variants();
std::uint8_t resolve_heatmap_variant(std::string_view word) noexcept;

// Column labels of the grid start at their column's centre, 8 units above
// the grid, and rise away from it at the label angle. The room they need
// past the usual label band, above the grid and right of the usual right
// margin (0 where the band holds them), from a bound on each label's width.
// The band runs from under the title to the anchor, `extra_pad_top` in it.
// The page grows by the room above; the grid narrows by the room right.
struct ColumnLabelRoom {
  std::int32_t top = 0;
  std::int32_t right = 0;
  std::int32_t rise = 0;  // how far the labels reach above their anchor
};
ColumnLabelRoom column_label_room(const HeatmapSpec& spec, std::span<const std::string> cols);

// The grid's layout, read by the grid renderer and the cluster trees. The
// page is at least as large as its margins around a grid band of 40, and
// never larger than 32-bit sizes hold. Equal cells are whole units of at
// least 4; where 4 units a cell would run the grid past its band (more
// columns or rows than a quarter of its units), they shrink to the band's
// share, fractional (`fine`), so that every cell stays in the picture.
struct GridLayout {
  std::int32_t W = 0, H = 0;  // the page drawn
  std::int32_t pad_top = 0, mr = 0, PW = 0, GW = 0, GH = 0, x0 = 0, y0 = 0;
  double cw = 4, ch = 4;  // equal cell width and height
  bool fine_x = false, fine_y = false;
  bool bar_right = false;
  ColumnLabelRoom room;
};
// `room_names`: the column names the labels' room is taken for (`cols`
// unless the grid draws blocks of cells under their first names).
GridLayout heatmap_grid_layout(const HeatmapSpec& spec, std::span<const std::string> cols,
                               std::span<const std::string> room_names);

// One line on stderr when a heatmap is drawn at another size than asked
// (too small for its margins, or past what 32 bits hold).
void say_heatmap_size(std::string_view chart, std::int64_t asked_w, std::int64_t asked_h, std::int64_t w,
                      std::int64_t h);

// Cells in blocks of kx x ky drawn as one: each block's first names (for
// the axes), its cards' names (first and last) and the mean of its present
// values (NaN where it has none), row-major.
struct CellBlocks {
  std::vector<std::string> row_axis, row_card, col_axis, col_card;
  std::vector<double> mean;
};
CellBlocks heatmap_cell_blocks(const HeatmapSpec& spec, std::span<const std::string> cols, std::size_t kx,
                               std::size_t ky);
// The grid of the blocks: their cards' names and means, no hover slots
// (the slots name single cells). It reads from `cb`, which outlives it.
HeatmapSpec blocked_heatmap(const HeatmapSpec& spec, const CellBlocks& cb);
// The sums of the finite values of each column and each row of a grid of
// R x C values, row by row.
struct GridTotals {
  std::vector<double> cols, rows;
};
GridTotals grid_totals(std::span<const double> v, std::size_t R, std::size_t C);
// Row or column totals summed over blocks of k: a block's total is its
// cells' total.
std::vector<double> block_sums(std::span<const double> totals, std::size_t k);
// The line of a grid with totals drawn in blocks past the page's budget.
void say_total_blocks(std::string_view chart, std::size_t R, std::size_t C, std::size_t kx, std::size_t ky);

// Each writes the whole page into `out`, or leaves it empty when the matrix
// is missing or short.
void render_heatmap_grid(std::string& out, const HeatmapSpec& spec);
void render_bubble_heatmap(std::string& out, const HeatmapSpec& spec);
void render_marginal_heatmap(std::string& out, const HeatmapSpec& spec);
void render_pivot_heatmap(std::string& out, const HeatmapSpec& spec);
void render_polar_heatmap(std::string& out, const HeatmapSpec& spec);

// Clustering of the cluster variant.
struct MergeSegment {
  double left_pos = 0, left_height = 0, right_pos = 0, right_height = 0, merge_height = 0;
};
struct ClusterResult {
  std::vector<std::size_t> order;
  std::vector<MergeSegment> merges;
  double max_height = 1e-9;
};
ClusterResult cluster_leaf_order(std::span<const std::vector<double>> vectors, std::size_t n);
// Both trees' marks over the grid of `spec` (the reordered grid, whole),
// and the grid page with them put before its first "</svg>".
std::string cluster_dendrograms(const ClusterResult& rows, const ClusterResult& cols, const HeatmapSpec& spec,
                                std::span<const std::string> row_labels, std::span<const std::string> col_labels);
std::string write_cluster_dendrograms(std::string page, std::string_view trees);

}  // namespace korv::plot
