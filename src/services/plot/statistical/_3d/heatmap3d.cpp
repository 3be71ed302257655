// Heatmap 3D: a matrix as a field of columns, one per labelled cell.
#include <algorithm>

#include "services/plot/statistical/common/list_lengths.hpp"
#include "services/registry/call_registry.hpp"
#include "services/registry/page_thinning.hpp"
#include "services/plot/statistical/_3d/frame3d.hpp"
#include "services/plot/statistical/_3d/points3d.hpp"
#include "services/plot/statistical/common/missing.hpp"

namespace korv::plot::stat3d {
namespace {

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
    const Points3D p = heatmap_points(matrix, rows, cols);
    const Frame3D f = read_frame(all);
    std::string page;
    write_3d_page(page, f, KIND_HEATMAP, {p.x, p.y, p.z, p.c, {}, {}, false, p.rows, p.cols});
    deliver(std::move(page), all.options, out);
  });
}

}  // namespace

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
KORV_THINNING(build_heatmap3d_chart, ::korv::kLeadingCut)
