// Several named series over one x list, each in its palette colour.
#include <cmath>

#include "platform/text/numtext.hpp"
#include "platform/text/escape.hpp"
#include "services/plot/statistical/common/reserve.hpp"
#include "services/plot/statistical/common/page_budget.hpp"
#include "services/plot/statistical/common/card_name.hpp"
#include "services/plot/statistical/common/axes.hpp"
#include "services/plot/statistical/common/legend.hpp"
#include "services/plot/statistical/common/ink.hpp"
#include "services/plot/statistical/scatter/common.hpp"

namespace korv::plot {

// Draws several value lists against one shared x list, with a key of series names. A first pass
// over the points finds the data's extremes, which set the axes, and the buffer size is estimated
// before the frame is opened. A second pass writes the markers with the same presence test, so
// what is drawn is what was measured. The output is emptied at the start, so an early return
// leaves no page.
void render_scatter_wide_form(std::string& out, const ScatterSpec& spec) {
  out.clear();
  const std::size_t ns = spec.series.size(), nx = spec.x.size();
  if (ns == 0 || nx == 0) return;
  // A point is drawn where both its x and its value are present.
  auto present = [&](const std::vector<double>& v, std::size_t i) { return is_present(spec.x[i]) && is_present(v[i]); };
  // Starting from reversed infinities lets the first present point set both ends. If no point is
  // present they stay infinite, which the check after the loop relies on.
  Extremes ex{INFINITY, -INFINITY}, ey{INFINITY, -INFINITY};
  for (const NamedSeries& s : spec.series)
    for (std::size_t i = 0; i < std::min(nx, s.values.size()); ++i) {
      if (!present(s.values, i)) continue;
      // Both axes grow only from points that will be drawn, so an x whose values are all missing
      // does not widen the x axis.
      ex = {std::min(ex.lo, spec.x[i]), std::max(ex.hi, spec.x[i])};
      ey = {std::min(ey.lo, s.values[i]), std::max(ey.hi, s.values[i])};
    }
  // Testing the low ends is enough, since low and high are updated together.
  if (!std::isfinite(ex.lo) || !std::isfinite(ey.lo)) return;
  ScatterFrameSpec fs;
  fs.plot_width = add32(spec.width, -206);
  // A point's mark, data and its series' name on its card (cut there).
  fs.reserve = capped_reserve(18096, 220, sat_mul(ns, nx));
  for (const NamedSeries& s : spec.series)
    fs.reserve = sat_add(fs.reserve, sat_mul(nx, 6 * std::min(s.name.size(), kTipTextCut)));
  fs.xr = padded(ex, 0.06);
  fs.yr = padded(ey, 0.08);
  PlotFrame f = open_scatter_frame(spec, fs);
  const AxisMap xr = fs.xr.map(f.plot_width), yr = fs.yr.map(f.plot_height);
  std::string& o = f.out;
  for (std::size_t s = 0; s < ns; ++s) {
    const std::vector<double>& v = spec.series[s].values;
    const std::uint32_t c = series_colour(spec.palette, s);
    const std::size_t m = std::min(nx, v.size());
    for (std::size_t i = 0; i < m; ++i) {
      if (!present(v, i)) continue;
      // The index counts nx places for a series even when its list is shorter, so no two points
      // share one. With nx = 5, point 3 of series 2 gets 2 * 5 + 3 = 13.
      text::put_i(o, "<g data-idx=\"", static_cast<std::int64_t>(s * nx + i));
      text::put_v(o, "\" data-x=\"", spec.x[i]);
      text::put_v(o, "\" data-y=\"", v[i]);
      o.push_back('"');
      append_card_label(o, spec.series[s].name, {});
      o.push_back('>');
      write_scatter_marker(o, "circle", scale_px(f.left, xr, spec.x[i]),
                           scale_py(f.top, yr, v[i]), spec.point_size, c, c, spec.stroke_width, 0.78);
      o.append("</g>");
    }
  }
  const std::string_view key_ink = ink_on_page("#cbd5e1");
  // A key longer than the page ends with "+N more"; the points left out of
  // it name their series on their cards.
  const std::size_t shown = legend_rows_fit(ns, static_cast<double>(f.top) + 14.0, 22.0,
                                            static_cast<double>(f.height) - 4.0);
  // Colours are taken by series index as in the marker loop, which ties a key row to its points.
  // Rows are 22 pixels apart, so row 2 sits 44 below the first.
  for (std::size_t s = 0; s < shown; ++s) {
    const std::int32_t row = text::to_px(22.0 * static_cast<double>(s));
    write_scatter_key_entry(o, "circle", series_colour(spec.palette, s), add32(spec.width, -118),
                            add32(add32(f.top, row), 14), spec.series[s].name, key_ink, spec.width);
  }
  write_legend_more(o, ns - shown, add32(spec.width, -118),
                    add32(add32(f.top, text::to_px(22.0 * static_cast<double>(shown))), 14), key_ink, 11.0);
  out = close_scatter_frame(std::move(f));
}

}  // namespace korv::plot
