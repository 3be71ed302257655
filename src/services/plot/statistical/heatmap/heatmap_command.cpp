// The `heatmap` command: reads the payload, sets up the variant's record and
// hands it to one renderer; the cluster variant reorders first.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <exception>

#include "services/plot/statistical/common/negative_sizes.hpp"
#include "services/registry/call_registry.hpp"
#include "services/registry/page_thinning.hpp"
#include "services/plot/chart_input/parse/chart_input.hpp"
#include "services/plot/chart_input/parse/page_size.hpp"
#include "services/plot/statistical/common/legend.hpp"
#include "services/plot/statistical/common/missing.hpp"
#include "services/plot/statistical/common/list_lengths.hpp"
#include "services/plot/statistical/heatmap/heatmap_record.hpp"
#include "services/plot/utils/chart_readers.hpp"
#include "services/plot/utils/finish.hpp"
#include "services/plot/statistical/common/chart_command.hpp"

namespace korv::plot {
namespace {

void cluster_road(std::string& page, const HeatmapSpec& base) {
  const std::size_t R = base.row_labels.size();
  const std::size_t C = base.col_labels.empty() ? R : base.col_labels.size();
  const std::span<const std::string> names = base.col_labels.empty() ? base.row_labels : base.col_labels;
  if (R == 0 || C == 0 || base.flat_matrix.size() / R < C) return;
  const auto m = base.flat_matrix;
  // Missing cells stay missing here: the distance of two rows (or columns)
  // is taken over the cells present in both, scaled up to the full count
  // (row_distances), so a gap neither pulls rows together nor apart.
  std::vector<std::vector<double>> rows(R, std::vector<double>(C)), cols(C, std::vector<double>(R));
  for (std::size_t r = 0; r < R; ++r)
    for (std::size_t c = 0; c < C; ++c) rows[r][c] = cols[c][r] = m[r * C + c];
  const ClusterResult rr = cluster_leaf_order(rows, R);
  const ClusterResult cr = cluster_leaf_order(cols, C);
  std::vector<std::string> row_labels(R), col_labels(C);
  for (std::size_t k = 0; k < R; ++k) row_labels[k] = base.row_labels[rr.order[k]];
  for (std::size_t k = 0; k < C; ++k) col_labels[k] = names[cr.order[k]];
  std::vector<double> matrix(R * C);
  for (std::size_t i = 0; i < R; ++i)
    for (std::size_t j = 0; j < C; ++j) matrix[i * C + j] = m[rr.order[i] * C + cr.order[j]];
  HeatmapSpec grid = base;
  grid.row_labels = row_labels;
  grid.col_labels = col_labels;
  grid.flat_matrix = matrix;
  grid.smooth = true;
  grid.extra_pad_left = 56;
  // The column tree takes the 52 units above the labels, which rise above
  // their anchor by their own room; the grid keeps its height.
  const std::int32_t rise = column_label_room(grid, col_labels).rise;
  grid.extra_pad_top = 52 + rise;
  if (grid.height > 0) {  // past 32 bits the page keeps its height and the grid gives up the room
    const std::int32_t asked = grid.height;
    grid.height = static_cast<std::int32_t>(std::min<std::int64_t>(std::int64_t{asked} + rise, INT32_MAX));
    grid.height_added = grid.height - asked;
  }
  // The trees are drawn whole, whatever blocks the grid takes: the grid
  // keeps room for them within the page's budget.
  const std::string trees = cluster_dendrograms(rr, cr, grid, row_labels, col_labels);
  grid.page_room = trees.size();
  render_heatmap_grid(page, grid);
  page = write_cluster_dendrograms(std::move(page), trees);
}

void build_heatmap_into(std::string_view json, std::string& out) {
  All all = parse_chart_input(json);
  const ChartOptions& o = all.options;
  const std::vector<HoverSlot> hover = parse_hover_slots(o);
  std::vector<std::uint32_t> palette = resolve_palette(o);
  const std::uint8_t variant = resolve_heatmap_variant(o.variant ? std::string_view(*o.variant) : std::string_view());
  const std::vector<std::string> col_labels = o.col_labels.value_or(std::vector<std::string>{});
  std::vector<double> x_widths = o.widths.value_or(std::vector<double>{});
  std::vector<double> y_heights = o.ranges.value_or(std::vector<double>{});
  const std::string colorscale = o.colorscale.value_or(std::string{});
  const std::string colorbar_position = o.colorbar_position.value_or(std::string("right"));
  const std::string unit = o.unit_description.value_or(std::string{});

  HeatmapSpec s;
  s.title = all.title;
  s.hover = &hover;
  s.width = o.width.value_or(720);
  // The grids read a height of 0 or less as "automatic"; the polar heatmap
  // is drawn at the least page.
  s.height = (variant == HEATMAP_POLAR ? all.options.height : automatic_height(all.options)).value_or(440);
  if (all.data.labels) s.row_labels = *all.data.labels;
  s.col_labels = col_labels;
  if (variant == HEATMAP_LOG)  // its colours run over log(1 + value)
    leave_out_negatives("heatmap", "the log colour scale takes values of 0 or more", std::nullopt, all.data.values);
  if (all.data.values) s.flat_matrix = *all.data.values;
  if (all.data.values)
    say_grid_cells("heatmap", "labels", s.row_labels.size(), s.col_labels.empty() ? "" : "col_labels",
                   s.col_labels.empty() ? s.row_labels.size() : s.col_labels.size(), s.flat_matrix.size());
  s.show_values = o.show_values.value_or(false);
  s.color_low = o.color_low.value_or(0x636efa);
  s.color_mid = o.color_mid.value_or(0xfafbfc);
  s.color_high = o.color_high.value_or(0xf43f5e);
  s.discrete_steps = o.bins && *o.bins > 0 ? static_cast<std::uint64_t>(*o.bins) : 0;
  s.colorscale = colorscale;
  s.colorbar_position = colorbar_position;
  s.unit = unit;

  std::string page;
  switch (variant) {
    case HEATMAP_ANNOTATED:
      s.show_values = s.annotate = true;
      s.value_min_cell = 10;
      break;
    case HEATMAP_CATEGORICAL:
      s.categorical = true;
      if (palette.empty()) palette.assign(DEFAULT_PALETTE.begin(), DEFAULT_PALETTE.end());
      break;
    case HEATMAP_UNEQUAL: {
      const std::size_t R = s.row_labels.size(), C = s.col_labels.empty() ? R : s.col_labels.size();
      auto col_w = [](std::size_t i) { return std::fabs(std::sin(1.31 * static_cast<double>(i))) * 1.6 + 1; };
      auto row_h = [](std::size_t i) { return std::fabs(std::cos(0.83 * static_cast<double>(i))) * 1.4 + 1; };
      if (x_widths.empty() && C > 0)
        for (std::size_t i = 0; i < C; ++i) x_widths.push_back(col_w(i));
      if (y_heights.empty() && R > 0)
        for (std::size_t i = 0; i < R; ++i) y_heights.push_back(row_h(i));
      // A missing width or height is that column's or row's own default.
      for (std::size_t i = 0; i < x_widths.size(); ++i) x_widths[i] = present_or(x_widths[i], col_w(i));
      for (std::size_t i = 0; i < y_heights.size(); ++i) y_heights[i] = present_or(y_heights[i], row_h(i));
      break;
    }
    case HEATMAP_LOG: s.log_scale = true; break;
    case HEATMAP_DISCRETE:
      if (s.discrete_steps == 0) s.discrete_steps = 5;
      break;
    case HEATMAP_CORRELATION:
      s.show_values = s.diverging = true;
      s.value_min_cell = 22;
      break;
    case HEATMAP_DENSITY:
      s.show_values = false;
      s.smooth = s.viridis = true;
      break;
    case HEATMAP_CONTOUR:
      s.show_values = false;
      s.smooth = s.contour = true;
      break;
    case HEATMAP_TEMPORAL:
      s.show_values = false;
      s.smooth = s.viridis = true;
      s.col_label_angle = 70;
      break;
    case HEATMAP_CONFUSION:
      s.show_values = s.annotate = s.smooth = true;
      if (s.colorscale.empty()) s.colorscale = "blues";
      break;
    default: break;
  }
  s.palette = palette;
  s.x_widths = x_widths;
  s.y_heights = y_heights;
  switch (variant) {
    case HEATMAP_CLUSTER: cluster_road(page, s); break;
    case HEATMAP_BUBBLE: render_bubble_heatmap(page, s); break;
    case HEATMAP_MARGINAL: render_marginal_heatmap(page, s); break;
    case HEATMAP_PIVOT: render_pivot_heatmap(page, s); break;
    case HEATMAP_POLAR: render_polar_heatmap(page, s); break;
    default: render_heatmap_grid(page, s); break;
  }
  std::string done = finish_chart_page(std::move(page), o);
  if (out.empty()) out = std::move(done);
  else out.append(done);
}

void build_heatmap(std::string_view json, std::string& out) {
  try {
    build_heatmap_into(json, out);
  } catch (const std::exception& e) {
    report_draw_failure("heatmap chart", e.what());
  } catch (...) {
    report_draw_failure("heatmap chart", nullptr);
  }
}

}  // namespace
}  // namespace korv::plot

KORV_REGISTER_CALL(build_heatmap, ::korv::plot::build_heatmap)
KORV_THINNING(build_heatmap, ::korv::kLeadingCut)
