// The basic, categorical, labeled and outlined bubble variants: one frame,
// differing in plot width, circle attributes, colours, labels and legend.
#include <algorithm>
#include <cmath>

#include "platform/text/numtext.hpp"
#include "platform/text/escape.hpp"
#include "services/plot/statistical/bubble/bubble_record.hpp"
#include "services/plot/statistical/common/first_seen.hpp"
#include "services/plot/statistical/common/axes.hpp"
#include "services/plot/statistical/common/ink.hpp"
#include "services/plot/statistical/common/label_room.hpp"
#include "services/plot/statistical/common/legend.hpp"
#include "services/plot/statistical/common/card_name.hpp"

namespace korv::plot {

using text::append_hex_rgb;
using text::put_f2;
using text::put_v;
using text::put_i;


// Walks ext.order up to three times: to reserve room for names, to draw the circles, and to write
// the names that found room. Returns an empty string when prepare_bubble_points yields no extent.
// The legend is decided before the frame opens because the plot width depends on it.
std::string render_bubble_plain(const BubbleSpec& spec, std::uint8_t v) {
  const auto ext_opt = prepare_bubble_points(spec);
  if (!ext_opt) return {};
  const BubbleExtent& ext = *ext_opt;
  const BubbleCategories cats = bubble_categories(spec, ext, v);
  const std::vector<std::string_view>& uniq = cats.names;
  const bool legend = bubble_keyed(v, cats);
  PlotFrame f = open_bubble_frame(spec, ext, bubble_plot_width(spec, legend));
  write_bubble_axes(f, spec, ext);
  const BubbleGeometry g = geometry_of(f);
  std::string& o = f.out;
  // A color_hex of 0 counts as not set and gives the default colour.
  const std::uint32_t single = spec.color_hex ? spec.color_hex : 0x636efa;
  const std::span<const std::uint32_t> P = spec.palette;
  const bool outlined = v == BUBBLE_OUTLINED;
  // Negative widths are invalid SVG; NaN gives the outline floor too.
  double sw = outlined ? (spec.stroke_width > 2.5 ? spec.stroke_width : 2.5) : spec.stroke_width;
  // Written as a negated comparison so that NaN, which fails it, becomes 0 along with the negative
  // widths.
  if (!(sw >= 0)) sw = 0;
  std::string sw_text = text::two_decimals(sw);

  // Names of the labeled bubbles, the largest first: one that would cross
  // a name written before it, or that is cut, leaves its name whole on its
  // bubble's card. Written after every bubble, so none covers one.
  constexpr std::size_t kLimit = 18;
  // Gives a name's centre x and its baseline, 4 px above the top of the circle: a centre at y
  // 200.7 with radius 12 puts it at 200 - 12 - 4 = 184. The room check and the writing pass both
  // use it, so the place reserved is the place drawn.
  auto name_at = [&](std::size_t I) {
    const double CY = g.cy(ext, spec.y[I]), R = g.radius(spec, ext, spec.sizes[I]);
    return std::pair<std::int64_t, std::int64_t>(
        static_cast<std::int64_t>(g.cx(ext, spec.x[I])),
        static_cast<std::int64_t>(sub32(sub32(static_cast<std::int32_t>(CY), text::to_px(R)), 4)));
  };
  // Stays empty for the other variants. Otherwise it has one flag per label, which may be fewer
  // than there are bubbles, hence the bounds checks on I.
  std::vector<char> placed(v == BUBBLE_LABELED ? spec.labels.size() : 0, 0);
  if (v == BUBBLE_LABELED) {
    LabelRoom room;
    for (std::size_t I : ext.order) {
      if (I >= spec.labels.size() || spec.labels[I].empty()) continue;
      const auto [tx, ty] = name_at(I);
      // Half the measured width plus a 1.5 px margin: a name 40 px wide centred at x 100 reserves
      // 78.5 to 121.5. The width is that of the shortened name, the text that is written later.
      const double hw = 0.5 * name_text_width(marked_name(spec.labels[I], kLimit), 10.0, true) + 1.5;
      placed[I] = room.take(static_cast<double>(tx) - hw, static_cast<double>(ty) - 9.5,
                            static_cast<double>(tx) + hw, static_cast<double>(ty) + 4.0);
    }
  }
  // Going from the largest bubble down leaves the smaller circles on top, where a large one cannot
  // hide them.
  for (std::size_t I : ext.order) {
    const double CX = g.cx(ext, spec.x[I]), CY = g.cy(ext, spec.y[I]);
    const double R = g.radius(spec, ext, spec.sizes[I]);
    std::uint32_t C = single;
    std::size_t K = 0;
    // A bubble past the end of the categories list is coloured by its own index in the categorical
    // variant, by the first palette colour in the labeled one, and keeps the single colour in the
    // outlined one. K also goes to the bubble's card.
    if (v == BUBBLE_CATEGORICAL) {
      K = I < spec.categories.size() ? cats.at(spec.categories[I]) : I;
      C = series_colour(P, K);
    } else if (v == BUBBLE_LABELED) {
      if (!spec.categories.empty()) {
        if (I < spec.categories.size()) K = cats.at(spec.categories[I]);
        C = series_colour(P, K);
      }
    } else if (outlined) {
      if (!uniq.empty() && I < spec.categories.size()) {
        K = cats.at(spec.categories[I]);
        C = series_colour(P, K);
      }
    }
    put_i(o, "<circle data-idx=\"", static_cast<std::int64_t>(I));
    write_bubble_card(o, spec, cats, v, I, K);
    put_i(o, "\" cx=\"", static_cast<std::int64_t>(CX));
    put_i(o, "\" cy=\"", static_cast<std::int64_t>(CY));
    put_f2(o, "\" r=\"", R);
    // With no fill, the category colour shows only in the stroke, which is why this variant has a
    // minimum stroke width.
    if (outlined) {
      o.append("\" fill=\"none");
    } else {
      o.append("\" fill=\"");
      append_hex_rgb(o, C);
      o.append(v == BUBBLE_LABELED ? "\" fill-opacity=\"0.55" : "\" fill-opacity=\"0.6");
    }
    o.append("\" stroke=\"");
    append_hex_rgb(o, C);
    o.append("\" stroke-width=\"").append(sw_text).append("\"/>");
  }

  if (v == BUBBLE_LABELED) {
    for (std::size_t I : ext.order) {
      if (I >= placed.size() || !placed[I]) continue;
      const auto [tx, ty] = name_at(I);
      put_i(o, "<text x=\"", tx);
      put_i(o, "\" y=\"", ty);
      // paint-order puts the dark stroke beneath the letters, so it forms a halo around them
      // instead of eating into their shapes.
      o.append("\" text-anchor=\"middle\" font-family=\"Arial,sans-serif\" font-size=\"10\" font-weight=\"600\" "
               "fill=\"#e2e8f0\" stroke=\"#0f172a\" stroke-width=\"3\" paint-order=\"stroke\">");
      push_marked_name(o, spec.labels[I], kLimit);
      o.append("</text>");
    }
  }
  if (legend) write_bubble_key(f, spec, cats, {});
  return close_bubble_frame(std::move(f), spec);
}

}  // namespace korv::plot
