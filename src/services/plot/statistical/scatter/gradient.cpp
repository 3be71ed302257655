// The earlier build's gradient scatter chart: markers coloured on a
// continuous two-colour scale by a third value (else by height), with a
// colour bar.
#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/text/numtext.hpp"
#include "platform/text/escape.hpp"
#include "platform/alloc/page_buffer.hpp"
#include "services/plot/html/hover/background.hpp"
#include "services/plot/html/hover/page.hpp"
#include "services/plot/statistical/common/reserve.hpp"
#include "services/plot/statistical/common/axes.hpp"
#include "services/plot/statistical/common/frame.hpp"
#include "services/plot/statistical/common/missing.hpp"
#include "services/plot/statistical/common/value_scale.hpp"
#include "services/plot/statistical/scatter/common.hpp"
#include "services/plot/statistical/scatter/scatter_record.hpp"

namespace korv::plot {

using text::put_f2;
using text::put_v;
using text::put_i;
using text::to_px;

namespace {

// The present values' range padded by `pad` of its width on each side (0
// .. 0 padded where none is present).
PaddedRange padded_present(std::span<const double> v, std::size_t n, double pad) {
  // An inverted pair, lo above hi, means no value was present. Equal ends pass the test, so a
  // single value keeps its own position and is widened by padded.
  const Extremes e = extremes(v, n);
  return padded(e.lo <= e.hi ? e : Extremes{0.0, 0.0}, pad);
}

}  // namespace

// Goes over the points twice: the first pass gathers the colour values that set the scale, the
// second writes one group per point. Both ask drawn, so the scale and the markers agree on which
// points count.
void render_scatter_gradient(std::string& out, const ScatterSpec& spec) {
  const std::size_t n = std::min(spec.x.size(), spec.y.size());
  if (n == 0) return out.clear();
  // Each axis is ranged on its own present values, so a point left out for a missing y or colour
  // can still widen the x axis.
  const PaddedRange xr = padded_present(spec.x, n, 0.06), yr = padded_present(spec.y, n, 0.08);
  // The colour list when it covers every point, else the heights.
  const std::span<const double> c =
      spec.color_values.size() >= n ? std::span<const double>(spec.color_values) : std::span<const double>(spec.y);
  // Indexing c is in range for i below n: the colour list is chosen only when it has n values, and
  // y has at least n.
  const auto drawn = [&](std::size_t i) { return is_present(spec.x[i]) && is_present(spec.y[i]) && is_present(c[i]); };
  std::vector<double> shown;
  shown.reserve(n);
  for (std::size_t i = 0; i < n; ++i)
    if (drawn(i)) shown.push_back(c[i]);
  // Built from the drawn points alone, so the colour value of a point that is left out cannot
  // stretch the scale.
  const ColourScale scale = colour_scale_over(shown, spec.color_low, spec.color_high);

  PlotFrame f;
  f.width = spec.width;
  f.height = spec.height;
  f.left = 56;
  f.top = 38;
  // The 134 is the left margin of 56 plus 78 on the right: a width of 800 gives a plot of 666,
  // ending at 722. In the same way 90 is 38 above plus 52 below.
  f.plot_width = sub32(spec.width, 134);
  f.plot_height = sub32(spec.height, 90);
  const std::string hover = spec.hover_slots.empty() ? std::string("[]") : html::hover_data_json(spec.hover_slots);
  std::size_t svg = capped_reserve(18096, 240, n);
  // Six bytes for each label byte leave room for escapes as long as &quot;.
  for (std::size_t i = 0; i < std::min(n, spec.labels.size()); ++i) svg = sat_add(svg, 6 * spec.labels[i].size());
  // The hover JSON is built before this because its length is part of the page size.
  f.out = alloc::take_page_buffer(sat_add(html::page_frame_size(spec.title) + html::page_tail_size(hover.size()), svg));
  f.chart_id = next_chart_id();
  html::write_chart_page_head(f.out, spec.title, f.chart_id);
  html::take_planned_background(f.out, f.out.size());
  write_svg_open_plot_area(f.out, f.width, f.height, f.left, f.top, f.plot_width, f.plot_height);
  write_svg_title(f.out, spec.title, add32(f.left, f.plot_width / 2), 26);
  write_x_value_ticks(f, 6, xr.lo, xr.hi, spec.gridlines);
  write_y_value_ticks(f, 5, yr.lo, yr.hi, spec.gridlines);
  write_axis_lines(f.out, f.left, f.top, f.plot_width, f.plot_height);
  write_x_axis_label(f.out, spec.x_label, add32(f.left, f.plot_width / 2), sub32(spec.height, 4));
  write_y_axis_label(f.out, spec.y_label, 14, f.top, f.plot_height);

  std::string& o = f.out;
  const std::int32_t bottom = add32(f.top, f.plot_height);
  const AxisMap xm = xr.map(f.plot_width), ym = yr.map(f.plot_height);
  for (std::size_t i = 0; i < n; ++i) {
    if (!drawn(i)) continue;  // a point missing x, y or its colour value is not drawn
    const std::uint32_t colour = scale.at(c[i]);
    // The index is the point's place in the input, so points left out leave gaps in the numbering.
    put_i(o, "<g data-idx=\"", static_cast<std::int64_t>(i));
    put_v(o, "\" data-x=\"", spec.x[i]);
    put_v(o, "\" data-y=\"", spec.y[i]);
    put_v(o, "\" data-c=\"", c[i]);
    put_point_name(o, spec, spec.labels, i);
    o.append("\">");
    const std::int32_t cx = add32(f.left, to_px(axis_offset(xm, spec.x[i])));
    // SVG y grows downward, so the offset is taken up from the bottom edge: with bottom at 448, an
    // offset of 100 gives 348.
    const std::int32_t cy = sub32(bottom, to_px(axis_offset(ym, spec.y[i])));
    write_scatter_marker(o, spec.symbol, cx, cy, spec.point_size, colour, colour, spec.stroke_width, 0.85);
    o.append("</g>");
  }
  write_colour_bar(f, scale, "zksg");
  // The reference o points into f, so nothing may be written through it after this move.
  out = close_svg_with_tail(std::move(f), hover);
}

}  // namespace korv::plot
