// Thick slope: straight rows whose stroke width grows with the size of the
// change, from 1.2 for none to 8.2 for the largest.
#include <algorithm>
#include <cmath>

#include "services/plot/statistical/common/frame.hpp"
#include "services/plot/statistical/slope/slope_marks.hpp"

namespace korv::plot {

using text::put_f2;
using text::put_i;

// Lays the rows out twice: first to find the largest change, which every width depends on, then
// inside open_slope for drawing.
void render_slope_thick(std::string& out, const SlopeRenderSpec& spec) {
  const auto pre = layout_slope(spec.labels, spec.left_values, spec.right_values, spec.sort_mode, spec.width,
                                spec.height);
  if (!pre) return;
  double M = 0.0;
  for (std::size_t i = 0; i < pre->count; ++i) {
    const double d = std::fabs(pre->right_values[i] - pre->left_values[i]);
    // The change of a row with a missing value is skipped, so it cannot become the scale.
    if (is_present(d) && d > M) M = d;
  }
  const double D = M > 0.0 ? M : 1e-12;  // changes of any size are measured against the largest
  PlotFrame f;
  // Uses the same arguments as the layout above, which had rows, so l is read without another
  // check.
  const auto l = slope::open_slope(f, spec, 600);
  const auto places = slope::value_label_places(spec, *l);
  std::string& svg = f.out;
  for (std::size_t i = 0; i < l->count; ++i) {
    const double a = l->left_values[i], b = l->right_values[i];
    const std::int32_t yl = slope::y_of(*l, a), yr = slope::y_of(*l, b);
    const std::string_view colour = slope::direction_colour(a, b);
    // With a largest change of 40, a change of 10 gives 10 / 40 * 7 + 1.2 = 2.95. If nothing
    // changed, the tiny divisor avoids 0 / 0 and all widths are 1.2.
    const double w = std::fabs(b - a) / D * 7.0 + 1.2;
    if (slope::row_complete(*l, i)) {
      slope::open_row_mark(svg, "line", i, l->labels[i]);
      put_i(svg, " x1=\"", l->x_left);
      put_i(svg, "\" y1=\"", yl);
      put_i(svg, "\" x2=\"", l->x_right);
      put_i(svg, "\" y2=\"", yr);
      svg.append("\" stroke=\"");
      svg.append(colour);
      put_f2(svg, "\" stroke-width=\"", w);
      svg.append("\" stroke-linecap=\"round\" opacity=\"0.7\"/>");
    }
    slope::write_row_ends(svg, spec, *l, i, yl, yr, colour, 4.0, places);
  }
  slope::close_slope(out, std::move(f));
}

}  // namespace korv::plot
