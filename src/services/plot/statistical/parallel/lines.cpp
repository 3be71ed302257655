// The five plain parallel variants: basic, smooth, categorical, highlight
// and density; one skeleton, different strokes per series.
#include <algorithm>
#include <cmath>

#include "platform/text/numtext.hpp"
#include "services/plot/chart_input/parse/chart_options.hpp"
#include "platform/text/escape.hpp"
#include "services/plot/statistical/common/legend.hpp"
#include "services/plot/statistical/common/value_span.hpp"
#include "services/plot/statistical/parallel/parallel_record.hpp"

namespace korv::plot {
namespace {
constexpr std::int64_t kMaxGroupRows = 1024;

// The gradient form's five-stop scale at 0, 0.25, 0.5, 0.75 and 1.
constexpr std::uint32_t kRamp[5] = {0x440154, 0x3b528b, 0x21918c, 0x5ec962, 0xfde725};

std::uint32_t ramp_colour(double t) {
  if (!(t > 0.0)) t = 0.0;
  if (t > 1.0) t = 1.0;
  const double p = t * 4.0;
  const int seg = std::min(static_cast<int>(p), 3);
  const double f = p - seg;
  std::uint32_t out = 0;
  for (int shift = 16; shift >= 0; shift -= 8) {
    const double a = (kRamp[seg] >> shift) & 0xff, b = (kRamp[seg + 1] >> shift) & 0xff;
    out |= static_cast<std::uint32_t>(std::lround(a + (b - a) * f)) << shift;
  }
  return out;
}

// Where a series' value on the colour axis sits between that axis's ends.
double ramp_position(const ParallelLayout& L, std::span<const double> values, std::size_t axis) {
  const double v = axis < values.size() && !std::isnan(values[axis]) ? values[axis] : 0.0;
  return span_ratio(L.mins[axis], v, L.mins[axis], L.maxs[axis]);
}
}  // namespace

// The colour of a line outside every group: the one lines outside the
// highlight are drawn in.
constexpr std::uint32_t kNoGroup = 0xcbd5e1;

std::string render_parallel_lines(const ParallelInput& in, int variant) {
  const auto layout = compute_parallel_layout(in);
  if (!layout) return {};
  const ParallelLayout& L = *layout;
  const std::size_t m = L.axis_count, n = L.series_count;
  PlotFrame f = begin_parallel_svg(in, m, n);
  std::string& svg = f.out;
  write_parallel_axes(svg, in.axis_names, L);

  // Groups: one per index up to the largest given, a negative index
  // counting as group 0; a missing index puts its line in no group. Without
  // any index given the lines keep their series colours.
  std::int64_t K = 0;
  if (variant == 2 && in.category_indices.size() == n) {
    std::int32_t top = -1;
    for (std::int32_t c : in.category_indices)
      if (c != INDEX_MISSING) top = std::max({top, c, 0});
    K = std::int64_t(top) + 1;
  }
  const bool grouped = K > 0;
  const std::int64_t h = in.highlight_index > 0 ? in.highlight_index : 0;
  const std::size_t ca =
      in.color_axis >= 0 && static_cast<std::size_t>(in.color_axis) < m ? static_cast<std::size_t>(in.color_axis) : 0;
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
        if (grouped)
          c = in.category_indices[i] == INDEX_MISSING
                  ? kNoGroup
                  : series_colour(in.palette, std::size_t(std::max(in.category_indices[i], 0)));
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
      case kParallelGradient:
        c = ramp_colour(ramp_position(L, v, ca));
        write_series_polyline(svg, L, v, c, 4.0, 0.1, s, name);
        write_series_polyline(svg, L, v, c, 1.8, 0.85, s, name);
        write_series_markers(svg, L, v, c, 2.6, 0.9, s);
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
  write_parallel_cards(svg, in, L, variant == 1);
  const std::int32_t lx = add32(sub32(in.width, L.right), 14);
  const KeyColumn key{lx, L.top + 4.0, 20.0, static_cast<double>(in.height), 20};
  if (variant == kParallelGradient) {
    // A colour bar of the colour axis in place of the legend: its name, then
    // one-pixel rows from the axis maximum at the top of the scale down.
    text::put_i(svg, "<text x=\"", lx);
    text::put_i(svg, "\" y=\"", sub32(L.top, 6));
    svg.append("\" font-family=\"Arial,sans-serif\" font-size=\"10\" fill=\"#475569\">");
    text::push_xml_escaped(svg, in.axis_names[ca]);
    svg.append("</text>");
    constexpr int kRows = 160;
    for (int r = 0; r < kRows; ++r) {
      text::put_i(svg, "<rect x=\"", lx);
      text::put_i(svg, "\" y=\"", add32(L.top, r));
      text::put_hex(svg, "\" width=\"14\" height=\"1\" fill=\"", ramp_colour(1.0 - double(r) / (kRows - 1)));
      svg.append("\"/>");
    }
  } else if (K > 0) {
    // The group count is the largest index in the payload: a key written
    // whole (hidden, for the placement script) is bounded so a huge index
    // cannot ask for billions of legend rows; one cut short counts them all.
    const auto groups = static_cast<std::size_t>(K);
    const std::size_t rows = key_rows_fit(groups, key.top, key.row, key.bottom) < groups
                                 ? groups : std::min<std::size_t>(groups, kMaxGroupRows);
    std::string name;
    write_key_column(svg, key, rows, [&](std::size_t g) -> std::string_view {
      name = "group " + std::to_string(g);
      return name;
    }, [&](std::size_t g) { return series_colour(in.palette, g); });
  } else {
    write_key_column(svg, key, in.series_names.size(),
                     [&](std::size_t j) -> std::string_view { return in.series_names[j]; },
                     [&](std::size_t j) { return parallel_colour(in, j); }, in.series_total);
  }
  return close_parallel_page(std::move(f));
}

}  // namespace korv::plot
