// Circles scaled and coloured by a size value, with the four-row size legend.
#include <cmath>

#include "platform/text/numtext.hpp"
#include "services/plot/statistical/common/ink.hpp"
#include "services/plot/statistical/scatter/common.hpp"

namespace korv::plot {

// Draws each present point as a circle whose radius and fill both follow its entry in
// color_values, then adds a key of four sample circles. Points and key share one radius range and
// one pair of end colours, so a change to either scale must reach both loops. Everything is
// appended to the frame's own buffer, and `out` is replaced only at the end, or cleared when there
// are no points.
void render_scatter_sized(std::string& out, const ScatterSpec& spec) {
  const std::size_t n = point_count(spec);
  if (n == 0) {
    out.clear();
    return;
  }
  auto [f, xr, yr] = open_point_frame(spec, n, -186);
  std::string& o = f.out;
  Extremes se = extremes(spec.color_values, n);
  // Without a finite low end, as when no sizes are given, the scale falls back to 0 to 1 so the
  // radii and key labels still have numbers to work from.
  if (!std::isfinite(se.lo)) se = {0.0, 1.0};
  // (sizes however close keep their own spread)
  const double sspan = axis_span(se.lo, se.hi);
  // NaN is tested first because std::max(NaN, 1.0) returns NaN, which would spread to every
  // radius.
  const double rmin = std::isnan(spec.min_size) ? 1.0 : std::max(spec.min_size, 1.0);
  // Keeps the largest radius at least 1 above the smallest, even for swapped limits: min_size 20
  // with max_size 18 gives 20 to 21.
  const double rmax = std::isnan(spec.max_size) ? rmin + 1 : std::max(rmin + 1, spec.max_size);
  const double rspan = rmax - rmin;
  std::string sw;
  text::append_two_decimals(sw, std::isnan(spec.stroke_width) ? 1.0 : std::max(spec.stroke_width, 1.0));
  const std::int32_t rm = text::to_px(rmax);
  for (std::size_t i = 0; i < n; ++i) {
    // A point past the end of color_values takes the low end of the scale and is still drawn,
    // unlike one whose own entry is missing.
    const double s = i < spec.color_values.size() ? spec.color_values[i] : se.lo;
    if (!point_present(spec, i) || is_missing(s)) continue;  // a missing size draws no circle
    const double t = scale_position(s, se, sspan);
    const std::uint32_t c = mix_colour(spec.color_low, spec.color_high, t);
    // Writes the list position, not a count of circles drawn, so skipped points leave gaps and
    // later indices still match the per-point lists.
    text::put_i(o, "<circle data-idx=\"", static_cast<std::int64_t>(i));
    text::put_v(o, "\" data-x=\"", spec.x[i]);
    text::put_v(o, "\" data-y=\"", spec.y[i]);
    put_point_name(o, spec, spec.labels, i);
    text::put_i(o, "\" cx=\"", scale_px(f.left, xr, spec.x[i]));
    text::put_i(o, "\" cy=\"", scale_py(f.top, yr, spec.y[i]));
    text::put_f2(o, "\" r=\"", rmin + t * rspan);
    text::put_hex(o, "\" fill=\"", c);
    text::put_hex(o, "\" fill-opacity=\"0.78\" stroke=\"", c);
    o.append("\" stroke-width=\"");
    o.append(sw);
    o.append("\"/>");
  }
  text::put_i(o, "<text x=\"", add32(spec.width, -118));
  text::put_i(o, "\" y=\"", add32(f.top, 14));
  o.append("\" font-family=\"Arial,sans-serif\" font-size=\"10\" font-weight=\"700\" fill=\"");
  o.append(ink_on_page("#94a3b8")).append("\">size</text>");
  const std::string_view key_ink = ink_on_page("#cbd5e1");
  const std::int32_t lx = add32(spec.width, -106);
  for (int k = 0; k < 4; ++k) {
    const double fk = k / 3.0;
    // Rows are one largest diameter plus 10 apart, so the key circles can't overlap. With rm 18
    // the step is 46 and the centres lie 56, 102, 148 and 194 below f.top.
    const std::int32_t ly =
        add32(add32(add32(f.top, 38), rm), text::to_px(k * (2.0 * static_cast<double>(rm) + 10)));
    const std::uint32_t c = mix_colour(spec.color_low, spec.color_high, std::min(fk, 1.0));
    text::put_i(o, "<circle cx=\"", lx);
    text::put_i(o, "\" cy=\"", ly);
    text::put_f2(o, "\" r=\"", rmin + fk * rspan);
    text::put_hex(o, "\" fill=\"", c);
    text::put_hex(o, "\" fill-opacity=\"0.78\" stroke=\"", c);
    text::put_i(o, "\" stroke-width=\"1\"/><text x=\"", add32(add32(lx, rm), 10));
    text::put_i(o, "\" y=\"", add32(ly, 4));
    o.append("\" font-family=\"Arial,sans-serif\" font-size=\"11\" fill=\"").append(key_ink);
    // The difference of two huge finite sizes can overflow to infinity, so span_point then works
    // from the two ends instead. Otherwise a low end of 10 and a span of 30 label the rows 10, 20,
    // 30 and 40.
    text::put_lbl(o, "\">", std::isfinite(se.hi - se.lo) ? se.lo + fk * sspan : span_point(se.lo, se.hi, fk));
    o.append("</text>");
  }
  // `o` refers to the buffer inside `f`, so nothing may be appended through it after this move.
  out = close_scatter_frame(std::move(f));
}

}  // namespace korv::plot
