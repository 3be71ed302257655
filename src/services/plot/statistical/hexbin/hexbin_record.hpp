#pragma once
// The hexbin family's render record, the hexagon binning shared by every
// variant, the cell and colour-bar writers, and the renderers.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "services/registry/chart_families.hpp"
#include "services/plot/html/hover/hover_slot.hpp"
#include "services/plot/statistical/common/frame.hpp"

namespace korv::plot {

enum HexbinVariant : std::uint8_t {
  HEXBIN_BASIC = 0,
  HEXBIN_OUTLINED = 1,
  HEXBIN_SPACED = 2,
  HEXBIN_HIGHLIGHT = 3,
  HEXBIN_MINCNT = 4,
  HEXBIN_NESTED = 5,
  HEXBIN_LOG_COUNTS = 6,
  HEXBIN_WEIGHTED = 7,
  HEXBIN_DOTTED = 8,
  HEXBIN_MARGINALS = 9,
};
inline constexpr std::size_t HEXBIN_VARIANT_COUNT = 10;

struct HexbinSpec {
  std::string_view title;
  std::string_view x_label;
  std::string_view y_label;
  std::vector<HoverSlot> hover;
  std::span<const double> x;
  std::span<const double> y;
  std::span<const double> values;
  std::string_view colorscale;
  std::uint32_t grid_size = 20;
  std::int32_t width = 900;
  std::int32_t height = 520;
  std::int32_t min_count = 0;
  std::uint8_t variant = HEXBIN_BASIC;
  bool gridlines = false;
};

struct HexCell {
  double cx = 0, cy = 0;
  std::uint32_t count = 0;
};

struct HexBinning {
  std::vector<HexCell> cells;  // top row first, left to right
  double r = 2;                // lattice radius
  std::uint32_t min_count = 0, max_count = 0;
};

struct HexBounds {
  double x0 = 0, x1 = 0, y0 = 0, y1 = 0;
};

// Padded by 5 % of each data span (at least 1e-9) over the first n points.
HexBounds hex_bounds(std::span<const double> x, std::span<const double> y, std::size_t n);

// Nearest centre of the two-lattice grid of radius r; the key of a cell.
struct HexKey {
  std::int64_t col = 0, row = 0;
  std::uint8_t lattice = 0;
  bool operator==(const HexKey&) const = default;
};
struct HexKeyHash {
  std::size_t operator()(const HexKey& k) const noexcept {
    std::uint64_t h = static_cast<std::uint64_t>(k.col) * 0x9E3779B97F4A7C15ull;
    h ^= static_cast<std::uint64_t>(k.row) * 0xC2B2AE3D27D4EB4Full + (h << 6) + (h >> 2);
    return static_cast<std::size_t>(h ^ k.lattice);
  }
};
struct HexGrid {
  double r = 2, dx = 3, dy = 0, hx = 0, hy = 0;
  double left = 0, top = 0, w = 0, h = 0;
  HexBounds b;
  double sx = 1e-9, sy = 1e-9;
  HexGrid(std::uint32_t grid_size, const PlotFrame& f, const HexBounds& bounds);
  HexKey key_of(double x, double y) const noexcept;
  void centre_of(const HexKey& k, double& cx, double& cy) const noexcept;
};

std::optional<HexBinning> bin_hex_counts(std::span<const double> x, std::span<const double> y,
                                         std::uint32_t grid_size, const PlotFrame& frame, const HexBounds& b);

// How many cells the points fill on a grid of `grid_size` columns.
std::size_t count_hex_cells(std::span<const double> x, std::span<const double> y, std::uint32_t grid_size,
                            const PlotFrame& frame, const HexBounds& b);
// Past the page's allowance the cells are drawn in blocks: the grid is
// made coarser until its cells fit, every point binned, and the tooltips
// (which name the asked grid's cells) are left out.
void block_hex_cells(HexbinSpec& spec);

void write_hexagon_path(std::string& out, double cx, double cy, double radius);
// The plot a variant draws its cells on (the marginals' leaves room for its
// histograms above and to the right): its frame's left, top and size.
PlotFrame hexbin_plot(const HexbinSpec& spec);
// Head, svg opening, title, ticks with grid lines, axes and axis titles.
PlotFrame open_hexbin_frame(const HexbinSpec& spec, const HexBounds& b);
std::string close_hexbin_page(PlotFrame&& frame);

// The colour bar right of the plot; the gradient id carries the chart id.
void write_hex_colour_bar(PlotFrame& f, std::string_view scale, std::string_view low, std::string_view high,
                          std::string_view id_base);
void write_hex_cell(PlotFrame& f, std::size_t index, const HexCell& cell, double radius, std::uint32_t colour,
                    std::optional<double> fill_opacity, bool outline);
// A cell's count at its centre, in the ink that reads on its fill; written
// after every cell, so that no neighbour (a raised one wider than its own
// cell) is drawn over it.
void write_hex_count(PlotFrame& f, const HexCell& cell, std::uint32_t colour, double fill_opacity);

std::span<const ChartVariant> hexbin_variants();
std::uint8_t resolve_hexbin_variant(std::string_view word) noexcept;

// Each returns the whole page, or an empty text when there is no point.
std::string render_hexbin(const HexbinSpec& spec);
std::string render_hexbin_weighted(const HexbinSpec& spec);
std::string render_hexbin_nested(const HexbinSpec& spec);
std::string render_hexbin_marginals(const HexbinSpec& spec);

}  // namespace korv::plot
