// Curved slope: each row as a cubic curve that leaves and enters the columns
// horizontally.
#include "services/plot/statistical/common/frame.hpp"
#include "services/plot/statistical/slope/slope_marks.hpp"

namespace korv::plot {

using text::put_i;

// Draws the rows as curves coloured by direction, at heights taken from their values. Label places
// are worked out for the whole chart before any row is written, and out is filled only on closing.
void render_slope_curved(std::string& out, const SlopeRenderSpec& spec) {
  PlotFrame f;
  const auto l = slope::open_slope(f, spec, 600);
  if (!l) return;
  const auto places = slope::value_label_places(spec, *l);
  std::string& svg = f.out;
  // The curve's horizontal reach is 45% of the gap between the columns, so 400 gives 180. The
  // subtraction is done in 64 bits so that it cannot overflow.
  const std::int32_t c =
      text::to_px(static_cast<double>(static_cast<std::int64_t>(l->x_right) - l->x_left) * 0.45);
  for (std::size_t i = 0; i < l->count; ++i) {
    const double a = l->left_values[i], b = l->right_values[i];
    const std::int32_t yl = slope::y_of(*l, a), yr = slope::y_of(*l, b);
    const std::string_view colour = slope::direction_colour(a, b);
    if (slope::row_complete(*l, i)) {
      slope::open_row_mark(svg, "path", i, l->labels[i]);
      slope::put_curve_d(svg, *l, yl, yr, c);
      svg.append("\" fill=\"none\" stroke=\"");
      svg.append(colour);
      svg.append("\" stroke-width=\"2.4\" stroke-linecap=\"round\" opacity=\"0.85\"/>");
    }
    slope::write_row_ends(svg, spec, *l, i, yl, yr, colour, 4.0, places);
  }
  slope::close_slope(out, std::move(f));
}

}  // namespace korv::plot
