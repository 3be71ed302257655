// Curved slope: each row as a cubic curve that leaves and enters the columns
// horizontally.
#include "services/plot/statistical/common/frame.hpp"
#include "services/plot/statistical/slope/slope_marks.hpp"

namespace korv::plot {

using text::put_i;

void render_slope_curved(std::string& out, const SlopeRenderSpec& spec) {
  std::string svg;
  const auto l = slope::open_slope(svg, spec, 220);
  if (!l) return;
  const std::int32_t c =
      text::to_px(static_cast<double>(static_cast<std::int64_t>(l->x_right) - l->x_left) * 0.45);
  for (std::size_t i = 0; i < l->count; ++i) {
    const double a = l->left_values[i], b = l->right_values[i];
    const std::int32_t yl = slope::y_of(*l, a), yr = slope::y_of(*l, b);
    const std::string_view colour = slope::direction_colour(a, b);
    slope::open_row_mark(svg, "path", i, l->labels[i]);
    put_i(svg, " d=\"M ", l->x_left);
    put_i(svg, " ", yl);
    put_i(svg, " C ", sat_add32(l->x_left, c));
    put_i(svg, " ", yl);
    put_i(svg, " ", sat_add32(l->x_right, -static_cast<std::int64_t>(c)));
    put_i(svg, " ", yr);
    put_i(svg, " ", l->x_right);
    put_i(svg, " ", yr);
    svg.append("\" fill=\"none\" stroke=\"");
    svg.append(colour);
    svg.append("\" stroke-width=\"2.4\" stroke-linecap=\"round\" opacity=\"0.85\"/>");
    write_slope_dot(svg, l->x_left, yl, colour, 4.0);
    write_slope_dot(svg, l->x_right, yr, colour, 4.0);
    if (spec.show_text) {
      write_slope_left_label(svg, l->x_left, yl, l->labels[i], a);
      write_slope_right_label(svg, l->x_right, yr, l->labels[i], b);
    }
  }
  slope::close_slope(out, std::move(svg), spec, *l);
}

}  // namespace korv::plot
