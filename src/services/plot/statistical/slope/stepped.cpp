// Stepped slope: each row runs level to the middle, changes height there and
// runs level on to the right column.
#include "services/plot/statistical/common/frame.hpp"
#include "services/plot/statistical/slope/slope_marks.hpp"

namespace korv::plot {

using text::put_i;

// Returns with out untouched when there is no row.
void render_slope_stepped(std::string& out, const SlopeRenderSpec& spec) {
  PlotFrame f;
  const auto l = slope::open_slope(f, spec, 640);
  if (!l) return;
  // Spreading compares all labels of a side, so the places are worked out before the first row is
  // written.
  const auto places = slope::value_label_places(spec, *l);
  std::string& svg = f.out;
  // The sum is taken in 64 bits so that two large coordinates cannot overflow; columns at 100 and
  // 601 give 350.
  const auto mid = static_cast<std::int32_t>((static_cast<std::int64_t>(l->x_left) + l->x_right) / 2);
  for (std::size_t i = 0; i < l->count; ++i) {
    const double a = l->left_values[i], b = l->right_values[i];
    const std::int32_t yl = slope::y_of(*l, a), yr = slope::y_of(*l, b);
    const std::string_view colour = slope::direction_colour(a, b);
    // A row with one missing value gets no path, yet write_row_ends still draws the dot and label
    // of the end it has.
    if (slope::row_complete(*l, i)) {
      slope::open_row_mark(svg, "path", i, l->labels[i]);
      put_i(svg, " d=\"M ", l->x_left);
      put_i(svg, " ", yl);
      put_i(svg, " L ", mid);
      put_i(svg, " ", yl);
      put_i(svg, " L ", mid);
      put_i(svg, " ", yr);
      put_i(svg, " L ", l->x_right);
      put_i(svg, " ", yr);
      svg.append("\" fill=\"none\" stroke=\"");
      svg.append(colour);
      svg.append("\" stroke-width=\"2\" stroke-linejoin=\"round\" stroke-linecap=\"round\" opacity=\"0.85\"/>");
    }
    slope::write_row_ends(svg, spec, *l, i, yl, yr, colour, 4.0, places);
  }
  slope::close_slope(out, std::move(f));
}

}  // namespace korv::plot
