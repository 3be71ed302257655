// The plain scatter chart and the rug variant, which adds marginal ticks.
#include <cmath>

#include "platform/text/numtext.hpp"
#include "services/plot/statistical/scatter/common.hpp"

namespace korv::plot {
namespace {

// One body serves both charts; rug adds two pale bands before the points and two ticks after each
// mark.
void draw(std::string& out, const ScatterSpec& spec, bool rug) {
  const std::size_t n = point_count(spec);
  if (n == 0) {
    out.clear();
    return;
  }
  auto [f, xr, yr] = open_point_frame(spec, n, -76);
  std::string& o = f.out;
  const std::uint32_t c = point_colour(spec.color_hex);
  const std::int32_t l = f.left, t = f.top, pw = f.plot_width, ph = f.plot_height;
  const std::int32_t bottom = add32(t, ph);
  // SVG paints in document order, so the bands are written first and the marks and ticks lie over
  // them.
  if (rug) {
    std::uint32_t tint = 0;
    for (int shift = 16; shift >= 0; shift -= 8) {
      const double ch = static_cast<double>((c >> shift) & 0xff);
      // Moves each channel 88% of the way to white: 64 becomes 64 + 191 * 0.88 = 232.08, rounded
      // to 232. The result never passes 255, so it cannot spill into the next channel.
      tint |= static_cast<std::uint32_t>(std::round(ch + (255 - ch) * 0.88)) << shift;
    }
    text::put_i(o, "<rect x=\"", l);
    // The subtraction is done in double, where a bottom near the lowest int32 cannot overflow. The
    // two bands overlap in the lower left corner, unseen because they share one opaque colour.
    text::put_f2(o, "\" y=\"", static_cast<double>(bottom) - 16);
    text::put_i(o, "\" width=\"", pw);
    text::put_f2(o, "\" height=\"", 16.0);
    text::put_hex(o, "\" fill=\"", tint);
    text::put_i(o, "\"/><rect x=\"", l);
    text::put_i(o, "\" y=\"", t);
    text::put_f2(o, "\" width=\"", 16.0);
    text::put_i(o, "\" height=\"", ph);
    text::put_hex(o, "\" fill=\"", tint);
    o.append("\"/>");
  }
  for (std::size_t i = 0; i < n; ++i) {
    // A point that is not present gets neither a mark nor ticks.
    if (!point_present(spec, i)) continue;
    const std::int32_t px = scale_px(l, xr, spec.x[i]);
    const std::int32_t py = scale_py(t, yr, spec.y[i]);
    open_point_group(o, spec, i);
    write_scatter_marker(o, spec.symbol, px, py, spec.point_size, c, c, spec.stroke_width, rug ? 0.82 : 0.75);
    o.append("</g>");
    // The ticks come after the group is closed, so they are not part of the point's data group.
    if (!rug) continue;
    // Uses the mark's own rounded px, and the second tick its py, so the ticks line up exactly
    // with the mark.
    text::put_i(o, "<line x1=\"", px);
    text::put_i(o, "\" y1=\"", bottom);
    text::put_i(o, "\" x2=\"", px);
    text::put_f2(o, "\" y2=\"", static_cast<double>(bottom) - 16);
    text::put_hex(o, "\" stroke=\"", c);
    o.append("\" stroke-width=\"2\" stroke-linecap=\"round\" stroke-opacity=\"0.8\"/>");
    text::put_i(o, "<line x1=\"", l);
    text::put_i(o, "\" y1=\"", py);
    text::put_f2(o, "\" x2=\"", static_cast<double>(l) + 16);
    text::put_i(o, "\" y2=\"", py);
    text::put_hex(o, "\" stroke=\"", c);
    o.append("\" stroke-width=\"2\" stroke-linecap=\"round\" stroke-opacity=\"0.8\"/>");
  }
  out = close_scatter_frame(std::move(f));
}

}  // namespace

void render_scatter_plain(std::string& out, const ScatterSpec& spec) { draw(out, spec, false); }
void render_scatter_rug(std::string& out, const ScatterSpec& spec) { draw(out, spec, true); }

}  // namespace korv::plot
