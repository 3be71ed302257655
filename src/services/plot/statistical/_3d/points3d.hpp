#pragma once
// Point lists of the statistical 3D charts that hand plain points to the
// page (no mesh): one function per chart, pure, so the numbers can be checked.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace korv::plot::stat3d {

struct Points3D {
  std::vector<double> x, y, z, c;
  std::vector<std::string> cl;
  // Grid cells: the names of the rows and columns that hold a cell.
  std::span<const std::string> rows, cols;
};

// The first n = min(x, y, z[, s]) points that have all their coordinates
// (and their size, when sizes are given): a point with a missing one is not
// drawn. The colour values follow them when they cover the n points, else
// they are left out as the page would ignore them; s gives the kept sizes.
struct PresentPoints {
  std::vector<double> x, y, z, c, s;
};
PresentPoints present_points(std::span<const double> x, std::span<const double> y, std::span<const double> z,
                             std::span<const double> c, std::span<const double> s = {});

// Says on stderr when x, y, z (and the sizes, where `sizes_key` names them)
// differ in length, and when colour values do not cover the points drawn
// from them (they are then left out) or run past them.
void say_point_lists(std::string_view family, std::span<const double> x, std::span<const double> y,
                     std::span<const double> z, std::span<const double> c, std::span<const double> s = {},
                     std::string_view sizes_key = {});

// One cell per matrix entry with a row and a column label: X column, Y row,
// C the cell's number; rows and cols the labels the cells index, so the
// page names cell i "rows[Y[i]]/cols[X[i]]".
Points3D heatmap_points(std::span<const std::vector<double>> matrix, std::span<const std::string> row_labels,
                        std::span<const std::string> col_labels);

// The cells of heatmap_points, in blocks of kx x ky cells (grown on the
// longer side until `most` blocks or fewer hold them): each block the mean
// of its present values, its rows and columns named by their ends. Blocks
// of one cell are the cells themselves.
struct HeatmapBlocks {
  Points3D points;  // its rows and cols are set by the caller, to the names below
  std::vector<std::string> row_names, col_names;
  std::size_t rows = 0, columns = 0, kx = 1, ky = 1;
};
HeatmapBlocks heatmap_blocks(std::span<const std::vector<double>> matrix, std::span<const std::string> row_labels,
                             std::span<const std::string> col_labels, std::size_t most);

// The series a radar draws: all, or past the page's allowance the series of
// greatest total (in their order) and one "Other (N items)" of the rest's
// sums, held in `folded`; `names` follows them.
std::span<const std::vector<double>> fold_radar_series(std::span<const std::vector<double>> series,
                                                       std::vector<std::string>& names,
                                                       std::vector<std::vector<double>>& folded);
// Series s on layer Y = s, each scaled by its own maximum; m = min(rows, names).
Points3D radar_points(std::span<const std::vector<double>> series, std::span<const std::string> names,
                      std::size_t axes);
// "var RG=<g, 4 decimals>;" and the ring-gap control script.
std::string radar_script(double gap);
// Inserts the hidden height marker after the first "<body>".
void mark_radar_height(std::string& page, std::int32_t height);

// The relative bubble sizes of the first n sizes and their script "var S=[..];".
std::vector<double> bubble_scales(std::span<const double> sizes);
std::string bubble_script(std::span<const double> scales);

// Item i from start[i] to end[i] on row i.
Points3D dumbbell_points(std::span<const std::string> labels, std::span<const double> start,
                         std::span<const double> end);

// Rings from parents in one pass: a parent seen before gives its ring + 1.
Points3D sunburst_points(std::span<const std::string> labels, std::span<const std::string> parents,
                         std::span<const double> values);
// Pie slices, and each ring's sunburst segments, narrower than a pixel
// where the page draws them (the page's frame f): two or more of them are
// taken out and drawn as one part after the others, "Other (<n> slices)"
// (one a ring, "... segments)"), its value their sum; the line and the
// page's note (added to `script`) say so. Other kinds are left as they are.
struct Frame3D;
void fold_thin_parts(Points3D& p, const Frame3D& f, std::uint8_t kind, std::string_view family,
                     std::string& script);
// Pie and funnel items after the sort word.
Points3D share_points(std::span<const std::string> labels, std::span<const double> values, std::string_view sort);

// Four points per candle: X open, high, low, close; Y the bar; Z 0.
Points3D candle_points(std::span<const std::string> labels, std::span<const double> open,
                       std::span<const double> high, std::span<const double> low, std::span<const double> close);
// The candles of candle_points, more than `most` of them drawn in runs of
// k consecutive candles, each the first's open, the highest high, the
// lowest low and the last's close, named by its ends; Y and C the candle's
// (or run's) number, so each card names its own. `candles` counts those
// drawn from the data, `names` the runs' (empty when k is 1).
struct CandleRuns {
  Points3D points;
  std::vector<std::string> names;
  std::size_t candles = 0, k = 1;
};
CandleRuns candle_runs(std::span<const std::string> labels, std::span<const double> open,
                       std::span<const double> high, std::span<const double> low, std::span<const double> close,
                       std::size_t most);
// Category by category, one layer per series; short rows pad with 0.
// At most kMaxStackedPoints points: further categories are left out.
inline constexpr std::size_t kMaxStackedPoints = 1000000;
// Page bytes of one stacked bar at its longest (its place, series, height
// and colour numbers).
inline constexpr std::size_t kStackedPointBytes = 48;
Points3D stacked_points(std::size_t categories, std::span<const std::vector<double>> series);

}  // namespace korv::plot::stat3d
