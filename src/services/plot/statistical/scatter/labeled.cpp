// Points with outlined captions just above their marks.
#include <utility>
#include <vector>

#include "platform/text/numtext.hpp"
#include "platform/text/escape.hpp"
#include "services/plot/statistical/common/card_name.hpp"
#include "services/plot/statistical/common/axes.hpp"
#include "services/plot/statistical/common/label_room.hpp"
#include "services/plot/statistical/common/legend.hpp"
#include "services/plot/statistical/scatter/common.hpp"

namespace korv::plot {

// Captions take two passes around the marks: the first reserves room and records which captions
// fit, the last writes those that did.
void render_scatter_labeled(std::string& out, const ScatterSpec& spec) {
  const std::size_t n = point_count(spec);
  if (n == 0) {
    out.clear();
    return;
  }
  auto [f, xr, yr] = open_point_frame(spec, n, -76);
  std::string& o = f.out;
  const LabelList cats = hue_labels(spec, n);
  const std::int32_t s = text::to_px(spec.point_size);
  // Captions are written after every mark, so no mark covers one; a caption
  // that would cross one written before it, or that is cut, leaves its name
  // whole on its point's card.
  constexpr std::size_t kLimit = 20;
  // The label list may be shorter than the points; those past its end get no caption and an empty
  // name on their card.
  const std::size_t m = std::min(n, spec.labels.size());
  // Both caption passes take their position from here, so the room reserved and the text written
  // stay in the same place.
  auto caption_at = [&](std::size_t i) {
    const std::int32_t py = scale_py(f.top, yr, spec.y[i]);
    // Negating through unsigned avoids signed overflow at the lowest int32. With py 200 and s 6
    // the baseline is 200 - 6 - 5 = 189.
    const std::int32_t by = add32(add32(py, static_cast<std::int32_t>(0u - static_cast<std::uint32_t>(s))), -5);
    return std::pair<std::int32_t, std::int32_t>(scale_px(f.left, xr, spec.x[i]), by);
  };
  // A flag stays 0 for an empty label, a point that is not present or a caption refused room.
  std::vector<char> placed(m, 0);
  LabelRoom room;
  for (std::size_t i = 0; i < m; ++i) {
    if (spec.labels[i].empty() || !point_present(spec, i)) continue;
    const auto [px, by] = caption_at(i);
    // Measured on the shortened name at the size drawn below, so kLimit and the font size must
    // match there. The extra 1.5 is the half of the 3-wide outline that lies outside the letters:
    // a width of 40 gives 21.5.
    const double hw = 0.5 * name_text_width(marked_name(spec.labels[i], kLimit), 10.0, true) + 1.5;
    // Room goes in index order, so the earlier of two clashing captions wins. A baseline of 189
    // asks for 179.5 to 193.
    placed[i] = room.take(px - hw, by - 9.5, px + hw, by + 4.0);
  }
  for (std::size_t i = 0; i < n; ++i) {
    if (!point_present(spec, i)) continue;
    const std::uint32_t c = spec.hue.empty() ? point_colour(spec.color_hex)
                                             : series_colour(spec.palette, label_position(cats, spec.hue, i));
    text::put_i(o, "<g data-idx=\"", static_cast<std::int64_t>(i));
    text::put_v(o, "\" data-x=\"", spec.x[i]);
    text::put_v(o, "\" data-y=\"", spec.y[i]);
    o.push_back('"');
    // a point's card names it and its category, its caption drawn or not
    append_card_label(o, i < spec.hue.size() ? std::string_view(spec.hue[i]) : std::string_view(),
                      i < m ? std::string_view(spec.labels[i]) : std::string_view());
    o.push_back('>');
    write_scatter_marker(o, spec.symbol, scale_px(f.left, xr, spec.x[i]),
                         scale_py(f.top, yr, spec.y[i]), spec.point_size, c, c, spec.stroke_width,
                         0.7);
    o.append("</g>");
  }
  for (std::size_t i = 0; i < m; ++i) {
    if (!placed[i]) continue;
    const auto [px, by] = caption_at(i);
    text::put_i(o, "<text x=\"", px);
    text::put_i(o, "\" y=\"", by);
    // With paint-order set to stroke the outline is painted first; in the default order it would
    // cover the edges of the letters.
    o.append("\" text-anchor=\"middle\" font-family=\"Arial,sans-serif\" font-size=\"10\" font-weight=\"600\" "
             "fill=\"#e2e8f0\" stroke=\"#0f172a\" stroke-width=\"3\" paint-order=\"stroke\">");
    push_marked_name(o, spec.labels[i], kLimit);
    o.append("</text>");
  }
  out = close_scatter_frame(std::move(f));
}

}  // namespace korv::plot
