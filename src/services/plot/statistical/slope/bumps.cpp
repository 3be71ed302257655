// Bump chart: each row placed by its rank in each column, joined by an
// S-shaped curve in the row's palette colour.
#include <algorithm>
#include <cmath>
#include <numeric>

#include "services/plot/statistical/common/frame.hpp"
#include "services/plot/statistical/common/legend.hpp"
#include "services/plot/statistical/slope/slope_marks.hpp"

namespace korv::plot {

using text::put_i;
using text::to_px;

// Turns each column's values into ranks, largest first, and draws rows by rank instead of by
// value. The ranks come from sorting the row indices, or ready-made from the spec when it carries
// them for all the rows drawn. One function maps a rank to a height, and labels, curves and row
// ends all use it, so they stay aligned.
std::vector<std::uint32_t> bump_ranks(std::span<const double> values) {
  const std::size_t n = values.size();
  std::vector<std::size_t> idx(n);
  std::iota(idx.begin(), idx.end(), std::size_t{0});
  std::stable_sort(idx.begin(), idx.end(), [&](std::size_t x, std::size_t y) {
    const double a = values[x], b = values[y];
    if (is_missing(a) || is_missing(b)) return is_present(a) && is_missing(b);
    return a > b;
  });
  std::vector<std::uint32_t> ranks(n);
  // The sorted order is inverted here: values 10, 30, 20 sort to rows 1, 2, 0 and give ranks 3, 1,
  // 2. Equal values get different ranks, the earlier row the better one, so no two rows share a
  // place.
  for (std::size_t k = 0; k < n; ++k)
    ranks[idx[k]] = static_cast<std::uint32_t>(std::min<std::size_t>(k + 1, UINT32_MAX));
  return ranks;
}

void render_slope_bumps(std::string& out, const SlopeRenderSpec& spec) {
  PlotFrame f;
  const auto l = slope::open_slope(f, spec, 600);
  if (!l) return;
  std::string& svg = f.out;
  const std::size_t n = l->count;
  // (a thinned chart's rows keep their ranks among all rows)
  const bool thinned = spec.left_ranks.size() == n && spec.right_ranks.size() == n;
  const std::vector<std::uint32_t> own_l = thinned ? std::vector<std::uint32_t>{} : bump_ranks(l->left_values);
  const std::vector<std::uint32_t> own_r = thinned ? std::vector<std::uint32_t>{} : bump_ranks(l->right_values);
  // These spans only refer to the ranks, so the two local vectors must live as long as the drawing
  // does.
  const std::span<const std::uint32_t> rl = thinned ? spec.left_ranks : own_l, rr = thinned ? spec.right_ranks : own_r;
  const std::size_t ranked = thinned ? spec.whole_rows : n;
  // This is zero for a single row, which the early return in y_rank keeps from being a divisor.
  const double steps = static_cast<double>(static_cast<std::int32_t>(std::min<std::size_t>(ranked - 1, INT32_MAX)));
  auto y_rank = [&](std::uint32_t r) {
    if (ranked < 2) return sat_add32(l->top, l->plot_height / 2);
    // With 5 ranked rows and a plot 400 high, rank 1 sits at the top, rank 3 at 200 below it and
    // rank 5 at 400.
    return sat_add32(l->top, to_px((static_cast<double>(r) - 1.0) * l->plot_height / steps));
  };
  const std::int32_t c = to_px(static_cast<double>(static_cast<std::int64_t>(l->x_right) - l->x_left) * 0.35);
  std::string colour;
  const auto places = slope::place_labels(
      spec, *l, [&](std::size_t i) { return y_rank(rl[i]); }, [&](std::size_t i) { return y_rank(rr[i]); },
      [](std::size_t) { return true; });
  for (std::size_t i = 0; i < n; ++i) {
    const std::int32_t yl = y_rank(rl[i]), yr = y_rank(rr[i]);
    colour = text::hex_rgb(series_colour(spec.palette, i));
    if (slope::row_complete(*l, i)) {
      slope::open_row_mark(svg, "path", i, l->labels[i]);
      slope::put_curve_d(svg, *l, yl, yr, c);
      svg.append("\" fill=\"none\" stroke=\"");
      svg.append(colour);
      svg.append("\" stroke-width=\"2.6\" stroke-linecap=\"round\" opacity=\"0.85\"/>");
    }
    // The ranks are passed along with the heights, in place of the row's own values.
    slope::write_row_ends(svg, spec, *l, i, yl, yr, colour, 5.0, static_cast<double>(rl[i]), static_cast<double>(rr[i]),
                           places);
  }
  slope::close_slope(out, std::move(f));
}

}  // namespace korv::plot
