// Basic, monochrome and highlighted slopes: straight rows between the
// columns, coloured by direction, by palette, or with the three largest
// movers drawn over muted others.
#include <algorithm>
#include <cmath>
#include <numeric>

#include "services/plot/statistical/common/frame.hpp"
#include "services/plot/statistical/common/legend.hpp"
#include "services/plot/statistical/slope/slope_marks.hpp"

namespace korv::plot {

using text::put_i;

namespace {

// Draws three kinds of straight-line slope chart that share one line writer. The renderers open
// the page and its layout, turn row values into heights, draw a line where both values exist, then
// write the row's ends and close the page into out. They differ in how a row gets its colour and
// weight, and the highlighted one also ranks the rows and draws them in two passes. When no layout
// can be made they return without touching out.
void row_line(std::string& svg, std::size_t i, const SlopeLayout& l, std::int32_t yl, std::int32_t yr,
              std::string_view colour, std::string_view width, std::string_view opacity) {
  slope::open_row_mark(svg, "line", i, l.labels[i]);
  put_i(svg, " x1=\"", l.x_left);
  put_i(svg, "\" y1=\"", yl);
  put_i(svg, "\" x2=\"", l.x_right);
  put_i(svg, "\" y2=\"", yr);
  svg.append("\" stroke=\"");
  svg.append(colour);
  svg.append("\" stroke-width=\"");
  svg.append(width);
  svg.append("\" stroke-linecap=\"round\" opacity=\"");
  svg.append(opacity);
  svg.append("\"/>");
}

}  // namespace

void render_slope_basic(std::string& out, const SlopeRenderSpec& spec) {
  PlotFrame f;
  const auto l = slope::open_slope(f, spec, 560);
  if (!l) return;
  const auto places = slope::value_label_places(spec, *l);
  std::string& svg = f.out;
  for (std::size_t i = 0; i < l->count; ++i) {
    const double a = l->left_values[i], b = l->right_values[i];
    const std::int32_t yl = slope::y_of(*l, a), yr = slope::y_of(*l, b);
    const std::string_view c = slope::direction_colour(a, b);
    // A row lacking a value gets no line, but its ends are still handed on to be written.
    if (slope::row_complete(*l, i)) row_line(svg, i, *l, yl, yr, c, "2", "0.75");
    slope::write_row_ends(svg, spec, *l, i, yl, yr, c, 4.0, places);
  }
  slope::close_slope(out, std::move(f));
}

void render_slope_monochrome(std::string& out, const SlopeRenderSpec& spec) {
  PlotFrame f;
  const auto l = slope::open_slope(f, spec, 560);
  if (!l) return;
  const auto places = slope::value_label_places(spec, *l);
  std::string& svg = f.out;
  for (std::size_t i = 0; i < l->count; ++i) {
    // The colour is built as a string owned by this loop step, because the calls below take only a
    // view of it.
    const std::string c = text::hex_rgb(series_colour(spec.palette, i));
    const std::int32_t yl = slope::y_of(*l, l->left_values[i]), yr = slope::y_of(*l, l->right_values[i]);
    if (slope::row_complete(*l, i)) row_line(svg, i, *l, yl, yr, c, "2.2", "0.85");
    slope::write_row_ends(svg, spec, *l, i, yl, yr, c, 4.0, places);
  }
  slope::close_slope(out, std::move(f));
}

void render_slope_highlighted(std::string& out, const SlopeRenderSpec& spec) {
  PlotFrame f;
  const auto l = slope::open_slope(f, spec, 560);
  if (!l) return;
  std::string& svg = f.out;
  const std::size_t n = l->count;
  std::vector<double> change(n);
  // The size of the change counts, not its direction, so a fall of 30 outranks a rise of 20.
  for (std::size_t i = 0; i < n; ++i) change[i] = std::fabs(l->right_values[i] - l->left_values[i]);
  // Largest change first; a missing change ranks after every number.
  std::vector<std::size_t> by(n);
  std::iota(by.begin(), by.end(), std::size_t{0});
  // Missing changes are settled before the numbers are compared, since a comparison with NaN is
  // false both ways and would break the ordering the sort requires. The stable sort keeps equal
  // changes in row order, so the choice of the top three is repeatable.
  std::stable_sort(by.begin(), by.end(), [&](std::size_t x, std::size_t y) {
    const double a = change[x], b = change[y];
    if (is_missing(a) || is_missing(b)) return is_present(a) && is_missing(b);
    return a > b;
  });
  std::vector<char> hot(n, 0);
  // Changes of 5, 9, 2 and 9 sort to rows 1, 3, 0 and 2, so row 2 alone is muted. With three rows
  // or fewer all of them are highlighted, even one whose change is missing.
  for (std::size_t k = 0; k < n && k < 3; ++k) hot[by[k]] = 1;
  // The muted rows go first because SVG paints later elements over earlier ones; merging the two
  // passes would let grey lines cross the highlighted ones.
  for (std::size_t i = 0; i < n; ++i) {
    if (hot[i]) continue;
    const std::int32_t yl = slope::y_of(*l, l->left_values[i]), yr = slope::y_of(*l, l->right_values[i]);
    // a muted row is unnamed on the page: its card names it
    if (slope::row_complete(*l, i)) row_line(svg, i, *l, yl, yr, "#6b7280", "1.2", "0.5");
    // The two ends are tested separately, so a row with one value still shows its dot.
    if (is_present(l->left_values[i])) write_slope_dot(svg, l->x_left, yl, "#cbd5e1", 2.5);
    if (is_present(l->right_values[i])) write_slope_dot(svg, l->x_right, yr, "#cbd5e1", 2.5);
  }
  // Only the three largest movers are labelled.
  const auto places = slope::place_labels(
      spec, *l, [&](std::size_t i) { return slope::y_of(*l, l->left_values[i]); },
      [&](std::size_t i) { return slope::y_of(*l, l->right_values[i]); }, [&](std::size_t i) { return hot[i] != 0; });
  for (std::size_t i = 0; i < n; ++i) {
    if (!hot[i]) continue;
    const double a = l->left_values[i], b = l->right_values[i];
    const std::int32_t yl = slope::y_of(*l, a), yr = slope::y_of(*l, b);
    const std::string_view c = slope::direction_colour(a, b);
    if (slope::row_complete(*l, i)) row_line(svg, i, *l, yl, yr, c, "3", "1");
    slope::write_row_ends(svg, spec, *l, i, yl, yr, c, 5.0, places);
  }
  slope::close_slope(out, std::move(f));
}

}  // namespace korv::plot
