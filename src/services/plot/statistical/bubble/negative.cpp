// The negative bubble variant: the sign of each size picks a solid or a pale
// dashed style; a fixed two-row legend names them.
#include <cmath>

#include "platform/text/numtext.hpp"
#include "platform/text/escape.hpp"
#include "services/plot/statistical/bubble/bubble_record.hpp"
#include "services/plot/statistical/common/ink.hpp"

namespace korv::plot {

using text::put_f2;
using text::put_v;
using text::put_i;

// Draws one chart of bubbles whose style follows the sign of their size, and returns the finished
// page, or an empty string when the points cannot be prepared. The prepared extent gives the
// drawing order and the scales, the frame opened from it holds the growing SVG text, and the
// geometry read back from that frame turns data values into pixels. Axes go in first, then the
// circles, then the key, so later marks paint over earlier ones.
std::string render_bubble_negative(const BubbleSpec& spec) {
  const auto ext_opt = prepare_bubble_points(spec);
  if (!ext_opt) return {};
  const BubbleExtent& ext = *ext_opt;
  PlotFrame f = open_bubble_frame(spec, ext, sub32(spec.width, 196));
  write_bubble_axes(f, spec, ext);
  const BubbleGeometry g = geometry_of(f);
  std::string& o = f.out;
  // A color_hex of 0 counts as unset, and color_high colours the positive bubbles instead.
  const std::string A = text::hex_rgb(spec.color_hex ? spec.color_hex : spec.color_high);
  const std::string B = text::hex_rgb(spec.color_low);
  // Widths never go negative (invalid SVG); NaN takes the floor of each style.
  const double swp = spec.stroke_width >= 0 ? spec.stroke_width : 0.0;
  // Negative outlines are at least 2 px wide: a stroke_width of 1.5 gives 2.00 here but 1.50 on a
  // positive bubble.
  const double swn = spec.stroke_width > 2 ? spec.stroke_width : 2.0;
  const std::string SWP = text::two_decimals(swp), SWN = text::two_decimals(swn);

  for (std::size_t I : ext.order) {
    const double s = spec.sizes[I];
    // Zero takes the positive style, and so does -0.0, which compares equal to it.
    const bool pos = s >= 0;
    // data-idx is the position in the spec's lists, not in the drawing order. Each piece opens
    // with the quote that closes the attribute before it, so pieces cannot be dropped or moved
    // singly.
    put_i(o, "<circle data-idx=\"", static_cast<std::int64_t>(I));
    put_v(o, "\" data-y=\"", spec.y[I]);
    put_v(o, "\" data-s=\"", s);
    if (I < spec.labels.size()) {
      o.append("\" data-lbl=\"");
      text::push_xml_escaped(o, spec.labels[I]);
    }
    put_i(o, "\" cx=\"", static_cast<std::int64_t>(g.cx(ext, spec.x[I])));
    put_i(o, "\" cy=\"", static_cast<std::int64_t>(g.cy(ext, spec.y[I])));
    put_f2(o, "\" r=\"", g.radius(spec, ext, s));
    if (pos) {
      o.append("\" fill=\"").append(A).append("\" fill-opacity=\"0.6\" stroke=\"").append(A);
      o.append("\" stroke-width=\"").append(SWP).append("\"/>");
    } else {
      o.append("\" fill=\"").append(B).append("\" fill-opacity=\"0.25\" stroke=\"").append(B);
      o.append("\" stroke-width=\"").append(SWN).append("\" stroke-dasharray=\"4,3\"/>");
    }
  }
  // Key rows are 20 px apart: swatches at T + 6 and T + 26, each text baseline 10 px below its
  // swatch's top.
  const std::int32_t W = spec.width, T = f.top;
  const std::string_view key_ink = ink_on_page("#cbd5e1");
  put_i(o, "<rect x=\"", sub32(W, 130));
  put_i(o, "\" y=\"", add32(T, 6));
  o.append("\" width=\"12\" height=\"12\" fill=\"").append(A).append("\" fill-opacity=\"0.6\"/>");
  put_i(o, "<text x=\"", sub32(W, 112));
  put_i(o, "\" y=\"", add32(T, 16));
  o.append("\" font-family=\"Arial,sans-serif\" font-size=\"11\" fill=\"").append(key_ink).append("\">positive</text>");
  put_i(o, "<rect x=\"", sub32(W, 130));
  put_i(o, "\" y=\"", add32(T, 26));
  o.append("\" width=\"12\" height=\"12\" fill=\"").append(B).append("\" fill-opacity=\"0.25\" stroke=\"").append(B);
  o.append("\" stroke-width=\"1.5\" stroke-dasharray=\"4,3\"/>");
  put_i(o, "<text x=\"", sub32(W, 112));
  put_i(o, "\" y=\"", add32(T, 36));
  o.append("\" font-family=\"Arial,sans-serif\" font-size=\"11\" fill=\"").append(key_ink).append("\">negative</text>");
  // `o` refers to f.out, so nothing may be written through it once the frame is moved.
  return close_bubble_frame(std::move(f), spec);
}

}  // namespace korv::plot
