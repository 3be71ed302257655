// Heatmap 3D: a matrix as a field of columns, one per labelled cell.
#include <algorithm>

#include "services/plot/statistical/common/list_lengths.hpp"
#include "services/registry/call_registry.hpp"
#include "services/registry/page_thinning.hpp"
#include "services/plot/statistical/_3d/frame3d.hpp"
#include "services/plot/statistical/_3d/points3d.hpp"
#include "services/plot/statistical/common/draw_allowance.hpp"
#include "services/plot/statistical/common/missing.hpp"
#include "platform/diag.hpp"
#include "services/common/compensated_sum.hpp"
#include "services/plot/html/js_3d/page_3d.hpp"
#include "services/plot/statistical/common/card_name.hpp"

namespace korv::plot::stat3d {
namespace {

// The faces a column of the scene draws (its top and three sides).
constexpr std::size_t kBoxFaces = 4;

void build_heatmap3d_chart(std::string_view json, std::string& out) {
  guarded("heatmap 3D", [&] {
    All all = parse_chart_input(json);
    const ChartData& d = all.data;
    static const std::vector<std::string> none;
    const std::vector<std::string>& rows = d.categories ? *d.categories : d.labels ? *d.labels : none;
    const std::vector<std::string>& cols = d.x_labels ? *d.x_labels : d.labels ? *d.labels : none;
    static const std::vector<std::vector<double>> no_matrix;
    const auto& matrix = d.matrix ? *d.matrix : no_matrix;
    if (!matrix.empty())
      say_first_drawn("heatmap3d", {{"matrix", matrix.size()}, {d.categories ? "categories" : "labels", rows.size()}},
                      "rows");
    // More cells than the scene draws apart are drawn in blocks.
    // Past the page's allowance too: no more blocks along an axis than it.
    std::size_t most = html::kSceneMarksDrawnWhole / kBoxFaces;
    HeatmapBlocks b = heatmap_blocks(matrix, rows, cols, most);
    const std::size_t keep = draw_allowance();
    const auto along = [&](std::size_t n, std::size_t k) { return (n + k - 1) / k; };
    while (most > 1 && (along(b.columns, b.kx) > keep || along(b.rows, b.ky) > keep)) {
      most /= 2;
      b = heatmap_blocks(matrix, rows, cols, most);
    }
    note_thinned(along(b.columns, b.kx), b.columns, "columns", kBlockForm);
    note_thinned(along(b.rows, b.ky), b.rows, "rows", kBlockForm);
    std::string script;
    if (b.kx > 1 || b.ky > 1) {
      const std::string cells = std::to_string(b.columns) + " columns and " + std::to_string(b.rows) + " rows";
      diag::write_line("korvanth: heatmap3d: " + cells + " are drawn in blocks of " + std::to_string(b.kx) + " x " +
                       std::to_string(b.ky) + " cells, each the mean of its values (more cells than the scene " +
                       "draws apart)\n");
      append_note_script(script, "Each column is the mean of up to " + std::to_string(b.kx) + " \xC3\x97 " +
                                     std::to_string(b.ky) + " cells: " + cells +
                                     " are more than the scene draws apart");
    }
    Points3D& p = b.points;
    p.rows = b.row_names;
    p.cols = b.col_names;
    const Frame3D f = read_frame(all);
    std::string page;
    write_3d_page(page, f, KIND_HEATMAP, {p.x, p.y, p.z, p.c, {}, script, false, p.rows, p.cols});
    deliver(std::move(page), all.options, out);
  });
}

}  // namespace

HeatmapBlocks heatmap_blocks(std::span<const std::vector<double>> matrix, std::span<const std::string> row_labels,
                             std::span<const std::string> col_labels, std::size_t most) {
  HeatmapBlocks b;
  const std::size_t R = std::min(matrix.size(), row_labels.size());
  std::size_t C = 0;
  for (std::size_t r = 0; r < R; ++r) C = std::max(C, std::min(matrix[r].size(), col_labels.size()));
  b.rows = R;
  b.columns = C;
  auto blocks = [&] { return ((R + b.ky - 1) / b.ky) * ((C + b.kx - 1) / b.kx); };
  most = std::max<std::size_t>(most, 1);
  while (blocks() > most) ((C + b.kx - 1) / b.kx >= (R + b.ky - 1) / b.ky ? b.kx : b.ky) += 1;
  if (b.kx == 1 && b.ky == 1) {
    b.points = heatmap_points(matrix, row_labels, col_labels);
    b.row_names.assign(b.points.rows.begin(), b.points.rows.end());
    b.col_names.assign(b.points.cols.begin(), b.points.cols.end());
    return b;
  }
  const std::size_t R2 = (R + b.ky - 1) / b.ky, C2 = (C + b.kx - 1) / b.kx;
  std::vector<CompensatedSum> sum(R2 * C2);
  std::vector<std::uint32_t> count(R2 * C2, 0);
  auto each_present = [&](auto&& f) {
    for (std::size_t r = 0; r < R; ++r) {
      const std::size_t cols = std::min(matrix[r].size(), col_labels.size());
      for (std::size_t c = 0; c < cols; ++c)
        if (is_present(matrix[r][c])) f((r / b.ky) * C2 + c / b.kx, matrix[r][c]);
    }
  };
  each_present([&](std::size_t k, double) { ++count[k]; });
  // Each value over its block's count before it is added: no sum passes the largest double.
  each_present([&](std::size_t k, double v) { sum[k] += v / count[k]; });
  Points3D& p = b.points;
  for (std::size_t k = 0; k < R2 * C2; ++k) {
    if (!count[k]) continue;  // a block of missing cells has no column
    p.x.push_back(static_cast<double>(k % C2));
    p.y.push_back(static_cast<double>(k / C2));
    p.z.push_back(sum[k].value());
    p.c.push_back(static_cast<double>(p.c.size()));
  }
  if (!p.x.empty()) {
    b.row_names = run_names(row_labels.first(R), b.ky);
    b.col_names = run_names(col_labels.first(C), b.kx);
  }
  return b;
}

Points3D heatmap_points(std::span<const std::vector<double>> matrix, std::span<const std::string> row_labels,
                        std::span<const std::string> col_labels) {
  Points3D p;
  const std::size_t R = std::min(matrix.size(), row_labels.size());
  std::size_t cells = 0;
  for (std::size_t r = 0; r < R; ++r) cells += std::min(matrix[r].size(), col_labels.size());
  p.x.reserve(cells);
  p.y.reserve(cells);
  p.z.reserve(cells);
  p.c.reserve(cells);
  std::size_t widest = 0;
  for (std::size_t r = 0; r < R; ++r) {
    const std::size_t cols = std::min(matrix[r].size(), col_labels.size());
    widest = std::max(widest, cols);
    for (std::size_t c = 0; c < cols; ++c) {
      if (is_missing(matrix[r][c])) continue;  // no column for a missing cell
      p.x.push_back(static_cast<double>(c));
      p.y.push_back(static_cast<double>(r));
      p.z.push_back(matrix[r][c]);
      // Each cell is its own colour index, so its tooltip is titled by its own
      // row and column (the page colours the columns by height, not by index).
      p.c.push_back(static_cast<double>(p.c.size()));
    }
  }
  // The names are written once each; the page composes a cell's from its
  // X and Y, so a long name is not repeated along its row or column.
  if (!p.x.empty()) {
    p.rows = row_labels.first(R);
    p.cols = col_labels.first(widest);
  }
  return p;
}

}  // namespace korv::plot::stat3d

KORV_REGISTER_CALL(build_heatmap3d_chart, ::korv::plot::stat3d::build_heatmap3d_chart)
KORV_THINNING(build_heatmap3d_chart, ::korv::kBlockForm)
