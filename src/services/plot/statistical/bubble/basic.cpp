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

namespace {

// Distinct non-empty categories of the first n points, first appearance
// first, each found by its text; one that is not among them (empty, or past
// the n-th point only) takes the first colour.
struct Categories {
  std::vector<std::string_view> names;
  FirstSeen seen;  // keyed by the chart record's texts, which outlive it

  Categories(std::span<const std::string> cats, std::size_t n) {
    const std::size_t m = std::min(n, cats.size());
    for (std::size_t i = 0; i < m; ++i)
      if (!cats[i].empty() && seen.add(cats[i]).second) names.emplace_back(cats[i]);
  }
  std::size_t at(std::string_view c) const {
    const std::size_t k = seen.find(c);
    return k < names.size() ? k : 0;
  }
};

}  // namespace

std::string render_bubble_plain(const BubbleSpec& spec, std::uint8_t v) {
  const auto ext_opt = prepare_bubble_points(spec);
  if (!ext_opt) return {};
  const BubbleExtent& ext = *ext_opt;
  const Categories cats(v != BUBBLE_BASIC ? std::span<const std::string>(spec.categories)
                                          : std::span<const std::string>(),
                        ext.n);
  const std::vector<std::string_view>& uniq = cats.names;
  const bool legend = (v == BUBBLE_CATEGORICAL || v == BUBBLE_OUTLINED) && !uniq.empty();
  const std::int32_t pw = sub32(spec.width, legend ? 196 : 76);
  PlotFrame f = open_bubble_frame(spec, ext, pw);
  write_bubble_axes(f, spec, ext);
  const BubbleGeometry g = geometry_of(f);
  std::string& o = f.out;
  const std::uint32_t single = spec.color_hex ? spec.color_hex : 0x636efa;
  const std::span<const std::uint32_t> P = spec.palette;
  const bool outlined = v == BUBBLE_OUTLINED;
  // Negative widths are invalid SVG; NaN gives the outline floor too.
  double sw = outlined ? (spec.stroke_width > 2.5 ? spec.stroke_width : 2.5) : spec.stroke_width;
  if (!(sw >= 0)) sw = 0;
  std::string sw_text = text::two_decimals(sw);

  // Names of the labeled bubbles, the largest first: one that would cross
  // a name written before it, or that is cut, leaves its name whole on its
  // bubble's card. Written after every bubble, so none covers one.
  constexpr std::size_t kLimit = 18, kKeyLimit = 20;
  auto name_at = [&](std::size_t I) {
    const double CY = g.cy(ext, spec.y[I]), R = g.radius(spec, ext, spec.sizes[I]);
    return std::pair<std::int64_t, std::int64_t>(
        static_cast<std::int64_t>(g.cx(ext, spec.x[I])),
        static_cast<std::int64_t>(sub32(sub32(static_cast<std::int32_t>(CY), text::to_px(R)), 4)));
  };
  std::vector<char> placed(v == BUBBLE_LABELED ? spec.labels.size() : 0, 0);
  if (v == BUBBLE_LABELED) {
    LabelRoom room;
    for (std::size_t I : ext.order) {
      if (I >= spec.labels.size() || spec.labels[I].empty()) continue;
      const auto [tx, ty] = name_at(I);
      const double hw = 0.5 * name_text_width(marked_name(spec.labels[I], kLimit), 10.0, true) + 1.5;
      placed[I] = room.take(static_cast<double>(tx) - hw, static_cast<double>(ty) - 9.5,
                            static_cast<double>(tx) + hw, static_cast<double>(ty) + 4.0);
    }
  }
  for (std::size_t I : ext.order) {
    const double CX = g.cx(ext, spec.x[I]), CY = g.cy(ext, spec.y[I]);
    const double R = g.radius(spec, ext, spec.sizes[I]);
    std::uint32_t C = single;
    std::size_t K = 0;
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
    if (v == BUBBLE_CATEGORICAL) put_i(o, "\" data-series=\"", static_cast<std::int64_t>(K));
    if (v != BUBBLE_LABELED) put_v(o, "\" data-y=\"", spec.y[I]);
    if (v == BUBBLE_CATEGORICAL) {
      if (I < spec.categories.size()) {
        o.append("\" data-lbl=\"");
        text::push_xml_escaped(o, spec.categories[I]);
      }
    } else if (v != BUBBLE_LABELED && I < spec.labels.size()) {
      o.append("\" data-lbl=\"");
      // an outlined bubble names its category too
      const bool named = outlined && I < spec.categories.size();
      append_card_name(o, spec.labels[I], named ? std::string_view(spec.categories[I]) : std::string_view());
    } else if (v == BUBBLE_LABELED) {
      // every bubble's card: its name, written or not, its place and its size
      o.push_back('"');
      if (I < spec.labels.size()) append_card_label(o, spec.labels[I], {});
      put_v(o, " data-x=\"", spec.x[I]);
      put_v(o, "\" data-y=\"", spec.y[I]);
      put_v(o, "\" data-kv-size=\"", spec.sizes[I]);
    }
    put_i(o, "\" cx=\"", static_cast<std::int64_t>(CX));
    put_i(o, "\" cy=\"", static_cast<std::int64_t>(CY));
    put_f2(o, "\" r=\"", R);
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
      o.append("\" text-anchor=\"middle\" font-family=\"Arial,sans-serif\" font-size=\"10\" font-weight=\"600\" "
               "fill=\"#e2e8f0\" stroke=\"#0f172a\" stroke-width=\"3\" paint-order=\"stroke\">");
      push_marked_name(o, spec.labels[I], kLimit);
      o.append("</text>");
    }
  }
  if (legend) {
    // down to the page's foot, then "+N more"
    const std::size_t keys =
        key_rows_fit(uniq.size(), static_cast<double>(f.top) + 4.0, 20.0, static_cast<double>(f.height) - 4.0);
    for (std::size_t i = 0; i < keys; ++i) {
      const auto yi = static_cast<std::int32_t>(std::min<std::size_t>(i, 100000000));
      write_legend_item(o, yi, uniq[i], series_colour(P, i), sub32(spec.width, 130),
                        add32(add32(f.top, static_cast<std::int32_t>(20u * static_cast<std::uint32_t>(yi))), 4),
                        kKeyLimit);
    }
    write_legend_more(o, uniq.size() - keys, sub32(spec.width, 130),
                      add32(f.top, text::to_px(20.0 * static_cast<double>(keys) + 14.0)), ink_on_page("#374151"));
  }
  return close_bubble_frame(std::move(f), spec);
}

}  // namespace korv::plot
