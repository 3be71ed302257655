// The earlier build's gradient bubble chart: bubbles coloured on a
// continuous two-colour scale by a third value, with a colour bar.
#include <cmath>
#include <vector>

#include "platform/text/numtext.hpp"
#include "platform/text/escape.hpp"
#include "services/plot/html/hover/page.hpp"
#include "services/plot/statistical/bubble/bubble_record.hpp"
#include "services/plot/statistical/common/axes.hpp"
#include "services/plot/statistical/common/missing.hpp"
#include "services/plot/statistical/common/value_scale.hpp"

namespace korv::plot {

using text::put_f2;
using text::put_v;
using text::put_hex;
using text::put_i;

std::string render_bubble_gradient(const BubbleSpec& spec) {
  const auto ext_opt = prepare_bubble_points(spec);
  if (!ext_opt) return {};
  const BubbleExtent& ext = *ext_opt;
  const std::size_t n = ext.n;
  // The colour list when it covers every bubble, else the sizes' magnitudes.
  const bool own = spec.color_values.size() >= n;
  std::vector<double> c(n);
  for (std::size_t i = 0; i < n; ++i) c[i] = own ? spec.color_values[i] : std::fabs(spec.sizes[i]);
  // A bubble missing its colour value is not drawn, like one missing x, y or size.
  std::vector<double> drawn;
  drawn.reserve(ext.order.size());
  for (std::size_t i : ext.order)
    if (is_present(c[i])) drawn.push_back(c[i]);
  const ColourScale scale = colour_scale_over(drawn, spec.color_low, spec.color_high);

  PlotFrame f = open_bubble_frame(spec, ext, sub32(spec.width, 134));
  write_x_value_ticks(f, 6, ext.x_lo, ext.x_hi, spec.gridlines);
  write_y_value_ticks(f, 5, ext.y_lo, ext.y_hi, spec.gridlines);
  write_axis_lines(f.out, f.left, f.top, f.plot_width, f.plot_height);
  write_x_axis_label(f.out, spec.x_label, add32(f.left, f.plot_width / 2), sub32(spec.height, 4));
  write_y_axis_label(f.out, spec.y_label, 14, f.top, f.plot_height);

  const BubbleGeometry g = geometry_of(f);
  const std::string sw = text::two_decimals(spec.stroke_width >= 0 ? spec.stroke_width : 0.0);
  std::string& o = f.out;
  for (std::size_t i : ext.order) {
    if (is_missing(c[i])) continue;
    const std::uint32_t colour = scale.at(c[i]);
    put_i(o, "<circle data-idx=\"", static_cast<std::int64_t>(i));
    put_v(o, "\" data-y=\"", spec.y[i]);
    put_v(o, "\" data-c=\"", c[i]);
    if (i < spec.labels.size()) {
      o.append("\" data-lbl=\"");
      text::push_xml_escaped(o, spec.labels[i]);
    }
    put_i(o, "\" cx=\"", static_cast<std::int64_t>(g.cx(ext, spec.x[i])));
    put_i(o, "\" cy=\"", static_cast<std::int64_t>(g.cy(ext, spec.y[i])));
    put_f2(o, "\" r=\"", g.radius(spec, ext, spec.sizes[i]));
    put_hex(o, "\" fill=\"", colour);
    put_hex(o, "\" fill-opacity=\"0.7\" stroke=\"", colour);
    o.append("\" stroke-width=\"").append(sw).append("\"/>");
  }
  write_colour_bar(f, scale, "zkbg");
  return close_bubble_frame(std::move(f), spec);
}

}  // namespace korv::plot
