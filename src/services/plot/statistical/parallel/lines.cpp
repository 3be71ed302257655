// The five plain parallel variants: basic, smooth, categorical, highlight
// and density; one skeleton, different strokes per series.
#include <algorithm>

#include "platform/text/numtext.hpp"
#include "services/plot/statistical/common/legend.hpp"
#include "services/plot/statistical/parallel/parallel_record.hpp"

namespace korv::plot {
namespace {
constexpr std::int64_t kMaxGroupRows = 1024;
}  // namespace

std::string render_parallel_lines(const ParallelInput& in, int variant) {
  const auto layout = compute_parallel_layout(in);
  if (!layout) return {};
  const ParallelLayout& L = *layout;
  const std::size_t m = L.axis_count, n = L.series_count;
  PlotFrame f = begin_parallel_svg(in, m, n);
  std::string& svg = f.out;
  write_parallel_axes(svg, in.axis_names, L);

  std::int64_t K = 0;
  if (variant == 2 && in.category_indices.size() == n) {
    std::int32_t top = 0;
    for (std::int32_t c : in.category_indices) top = std::max(top, c);
    K = std::int64_t(top) + 1;
  }
  const std::int64_t h = in.highlight_index > 0 ? in.highlight_index : 0;
  std::string hex;
  for (std::size_t i = 0; i < n; ++i) {
    const auto& v = in.series[i];
    const auto s = static_cast<std::int32_t>(std::min<std::size_t>(i, INT32_MAX));
    const std::string_view name = in.series_names[i];
    std::uint32_t c = parallel_colour(in, i);
    switch (variant) {
      case 1:
        hex.clear();
        text::append_hex_rgb(hex, c);
        write_smooth_series_path(svg, L, v, std::string_view(hex).substr(1), 4.0, 0.12, s, name);
        write_smooth_series_path(svg, L, v, std::string_view(hex).substr(1), 1.8, 0.75, s, name);
        write_series_markers(svg, L, v, c, 3.0, 0.85, s);
        break;
      case 2:
        if (K > 0) c = parallel_colour(in, std::size_t(std::max(in.category_indices[i], 0)));
        write_series_polyline(svg, L, v, c, 4.0, 0.1, s, name);
        write_series_polyline(svg, L, v, c, 1.6, 0.55, s, name);
        write_series_markers(svg, L, v, c, 2.6, 0.85, s);
        break;
      case 3:
        if (std::int64_t(i) != h) {
          write_series_polyline(svg, L, v, 0xcbd5e1, 1.0, 0.35, s, name);
        } else {
          write_series_polyline(svg, L, v, c, 6.0, 0.18, s, name);
          write_series_polyline(svg, L, v, c, 2.4, 0.95, s, name);
          write_series_markers(svg, L, v, c, 4.0, 1.0, s);
        }
        break;
      case 4:
        write_series_polyline(svg, L, v, c, 5.0, 0.06, s, name);
        write_series_polyline(svg, L, v, c, 2.0, 0.18, s, name);
        break;
      default:
        write_series_polyline(svg, L, v, c, 4.0, 0.12, s, name);
        write_series_polyline(svg, L, v, c, 1.8, 0.7, s, name);
        write_series_markers(svg, L, v, c, 3.0, 0.85, s);
        break;
    }
  }
  const std::int32_t lx = add32(sub32(in.width, L.right), 14);
  auto ly = [&](std::size_t j) {
    return add32(add32(L.top, 4), static_cast<std::int32_t>(static_cast<std::uint32_t>(j) * 20u));
  };
  if (K > 0) {
    // The group count is the largest index in the payload: bounded so a huge
    // index cannot ask for billions of legend rows.
    const std::int64_t rows = std::min<std::int64_t>(K, kMaxGroupRows);
    std::string name;
    for (std::int64_t g = 0; g < rows; ++g) {
      name = "group " + std::to_string(g);
      write_legend_item(svg, static_cast<std::int32_t>(g), name, parallel_colour(in, std::size_t(g)), lx,
                        ly(std::size_t(g)), 20);
    }
  } else {
    for (std::size_t j = 0; j < in.series_names.size(); ++j)
      write_legend_item(svg, static_cast<std::int32_t>(std::min<std::size_t>(j, INT32_MAX)), in.series_names[j],
                        parallel_colour(in, j), lx, ly(j), 20);
  }
  return close_parallel_page(std::move(f), in);
}

}  // namespace korv::plot
