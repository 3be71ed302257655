// The violin outline and the group label under the plot.
#include "platform/text/numtext.hpp"
#include "platform/text/escape.hpp"
#include "services/plot/statistical/common/card_name.hpp"
#include "services/plot/statistical/common/legend.hpp"
#include "services/plot/statistical/violin/violin_record.hpp"

namespace korv::plot {

using text::put_f2;
using text::put_hex;
using text::put_i;

SummaryRows violin_card_rows(const ViolinGroup& g) {
  return {g.median, g.q1, g.q3, g.mean, static_cast<std::int64_t>(g.count)};
}

// Leaves the path tag open after its data attributes, so the caller must go on with further
// attributes and close it, as write_violin_path does with d. The label is escaped because it
// stands inside a quoted attribute.
void write_violin_card(std::string& o, std::int32_t index, std::string_view label, const SummaryRows& rows,
                       bool mean_first) {
  put_i(o, "<path data-idx=\"", index);
  o.append("\" data-lbl=\"");
  text::push_xml_escaped(o, label);
  o.push_back('"');
  append_summary_rows(o, rows, mean_first);
}

void write_violin_path(PlotFrame& f, std::int32_t cx, std::int32_t half_width, std::uint8_t side,
                       std::span<const double> densities, double max_density, std::uint32_t colour,
                       double fill_opacity, double stroke_width, std::int32_t index, std::string_view label,
                       const SummaryRows& rows, bool mean_first) {
  // Written as a negation so that a NaN max_density is turned away too.
  if (densities.empty() || !(max_density > 0.0)) return;
  std::string& o = f.out;
  const std::size_t n = densities.size();
  const std::int32_t bottom = add32(f.top, f.plot_height);
  const double ph = static_cast<double>(f.plot_height);
  // Point 0 lies on the plot's bottom edge and point n - 1 on its top: with a plot_height of 300
  // and n = 4, point 1 is 100 px above the bottom.
  auto y_of = [&](std::size_t k) {
    return sub32(bottom, text::to_px(ph * (static_cast<double>(k) / static_cast<double>(n - 1))));
  };
  // With half_width 40, a density of half max_density lies 20 px from cx.
  auto w_of = [&](std::size_t k) {
    return text::to_px(densities[k] / max_density * static_cast<double>(half_width));
  };
  write_violin_card(o, index, label, rows, mean_first);
  o.append(" d=\"");
  bool first = true;
  auto point = [&](std::int32_t x, std::int32_t y) {
    o.append(first ? "M " : " L ");
    first = false;
    text::append_int(o, x);
    o.push_back(' ');
    text::append_int(o, y);
  };
  // Up the right edge, then back down the left, so that Z closes one outline of 2n points. Side 0
  // swells both ways, side 1 only to the left, any other value only to the right; the flat side
  // runs along cx.
  for (std::size_t k = 0; k < n; ++k) point(side == 1 ? cx : add32(cx, w_of(k)), y_of(k));
  for (std::size_t k = n; k-- > 0;) point(side == 0 || side == 1 ? sub32(cx, w_of(k)) : cx, y_of(k));
  put_hex(o, " Z\" fill=\"", colour);
  put_f2(o, "\" fill-opacity=\"", fill_opacity);
  put_hex(o, "\" stroke=\"", colour);
  put_f2(o, "\" stroke-width=\"", stroke_width);
  o.append("\"/>");
}

void write_violin_x_label(PlotFrame& f, std::int32_t x, std::string_view label) {
  std::string& o = f.out;
  put_i(o, "<text x=\"", x);
  put_i(o, "\" y=\"", add32(add32(f.top, f.plot_height), 16));
  o.append("\" text-anchor=\"middle\" font-family=\"Arial,sans-serif\" font-size=\"10\" fill=\"#6b7280\">");
  push_marked_name(o, label, 14);
  o.append("</text>");
}

}  // namespace korv::plot
