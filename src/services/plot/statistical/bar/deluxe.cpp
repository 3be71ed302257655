// Deluxe-styled bars: a gradient per bar lightening toward its end and a soft
// glow, vertical (with a highlight strip) or horizontal (own value grid).
#include <algorithm>
#include <array>

#include "platform/text/escape.hpp"
#include "services/plot/statistical/bar/bar_frame.hpp"
#include "services/plot/statistical/bar/bar_renderers.hpp"
#include "services/plot/statistical/bar/styled_bar.hpp"
#include "services/plot/statistical/common/axes.hpp"
#include "services/plot/statistical/common/ink.hpp"

namespace korv::plot {

using namespace bar_markup;
using text::to_px;

namespace {

constexpr std::array<std::uint32_t, 6> DELUXE_PALETTE = {0x06b6d4, 0x636efa, 0x8b5cf6, 0xf43f5e, 0xf59e0b, 0x10b981};

// The finisher's theme effect rewrites exactly this attribute text.
constexpr std::string_view kGlow = " filter=\"url(#dlxgf)\"/>";

// Writes one bar's rectangle from its top left corner. Width and height must already be positive
// lengths, and gradient must be the number of a gradient written in the defs, or the fill refers
// to nothing.
void write_body(std::string& o, std::size_t i, std::size_t gradient, std::string_view label, double v, std::int32_t x,
                std::int32_t y, std::int32_t w, std::int32_t h, std::string_view rx) {
  const auto idx = static_cast<std::int64_t>(i);
  put_i(o, "<rect data-idx=\"", idx);
  o.append("\" data-lbl=\"");
  text::push_xml_escaped(o, label);
  // The label's quote is still open here and the next piece starts by closing one, so this call
  // has to end inside an open attribute value.
  styled::write_value_attr(o, v);
  put_i(o, "\" x=\"", x);
  put_i(o, "\" y=\"", y);
  put_i(o, "\" width=\"", w);
  put_i(o, "\" height=\"", h);
  put_i(o, "\" fill=\"url(#dlxg", static_cast<std::int64_t>(gradient));
  o.append(")\" rx=\"");
  o.append(rx);
  o.push_back('"');
  // The glow text also closes the element, so further attributes have to go before it.
  o.append(kGlow);
}

}  // namespace

// Opens the page, writes the shared filter and gradients, then draws the rows or columns and
// closes the page. Unlike the circular chart it clears out first, so empty input leaves an empty
// string.
void render_deluxe_bar(std::string& out, const BarRenderInput& in, char orientation) {
  out.clear();
  if (std::min(in.labels.size(), in.values.size()) == 0) return;
  const styled::Frame f = styled::open_page(out, in, 300);
  const std::size_t n = f.n;
  const bool horizontal = orientation == 'h';

  // The filter's area reaches 30% past the bar on each side so the blur has room to fade. The
  // merge stacks the blurred copy first and the sharp bar over it.
  out.append(
      "<defs><filter id=\"dlxgf\" x=\"-30%\" y=\"-30%\" width=\"160%\" height=\"160%\">"
      "<feGaussianBlur stdDeviation=\"3\" result=\"b\"/>"
      "<feMerge><feMergeNode in=\"b\"/><feMergeNode in=\"SourceGraphic\"/></feMerge></filter>");
  // The vectors run in the bar's own box, left to right or bottom to top, whichever side of 0 the
  // bar lies on.
  const std::string_view direction =
      horizontal ? "\" x1=\"0\" y1=\"0\" x2=\"1\" y2=\"0\">" : "\" x1=\"0\" y1=\"1\" x2=\"0\" y2=\"0\">";
  // Bars share gradients by i % gradients, so the count must not be 0 while there are bars. With 6
  // gradients, bars 6 and 7 use dlxg0 and dlxg1 again.
  const std::size_t gradients = styled::gradient_count(in, f, DELUXE_PALETTE.size(), horizontal);
  for (std::size_t i = 0; i < gradients; ++i) {
    const std::uint32_t base = styled::bar_colour(in, i, DELUXE_PALETTE);
    const std::uint32_t light = styled::tint(base, 0.55);
    const std::uint32_t mid = styled::mix(base, light, 0.6);
    put_i(out, "<linearGradient id=\"dlxg", static_cast<std::int64_t>(i));
    out.append(direction);
    put_hex(out, "<stop offset=\"0\" stop-color=\"", base);
    put_hex(out, "\" stop-opacity=\"0.9\"/><stop offset=\"0.6\" stop-color=\"", mid);
    put_hex(out, "\" stop-opacity=\"0.95\"/><stop offset=\"1\" stop-color=\"", light);
    out.append("\" stop-opacity=\"1\"/></linearGradient>");
  }
  out.append("</defs>");

  if (horizontal) {
    const double band = f.ph / static_cast<double>(n);
    const std::int32_t t = styled::horizontal_thickness(f);
    // Centres the bar in its row: 10 rows in 300 px are 30 px each, and a bar 20 px thick starts 5
    // px down.
    const double offset = (band - t) * 0.5;
    // Half the thickness finds the bar's middle, and 4 px more drops the baseline so the 10 px
    // label looks centred on it.
    const std::int32_t rise = add32(t / 2, 4);
    const std::int32_t bottom = add32(f.top, f.ph);
    const bool grid_class = styled::forms().h_grid_class;
    // The value axis's texts in one form (a scale in units from its units).
    double tick_xs[6];
    // These places must match the X worked out in the loop below, since the tick texts are fitted
    // to them.
    for (int k = 0; k <= 5; ++k) tick_xs[k] = add32(to_px(f.pw * (k / 5.0)), f.left);
    const bool in_units = f.axis.unit != 0 || f.axis.steps != 5;
    const AxisTickTexts ticks = scale_tick_texts(f.axis, tick_xs, TickAnchor::middle, TickForm::two_decimals);
    for (int k = 0; k <= 5; ++k) {
      const std::int32_t X = add32(to_px(f.pw * (k / 5.0)), f.left);
      put_i(out, grid_class ? "<line class=\"zk-gl\" x1=\"" : "<line x1=\"", X);
      put_i(out, "\" y1=\"", f.top);
      put_i(out, "\" x2=\"", X);
      put_i(out, "\" y2=\"", bottom);
      // Where the lines carry the class, turning gridlines off hides them but leaves them in the
      // page. Without the class they are drawn whatever the setting.
      out.append(in.gridlines || !grid_class ? "\" stroke=\"#1e293b\" stroke-width=\"1\"/>"
                              : "\" stroke=\"#1e293b\" stroke-width=\"1\" style=\"display:none\"/>");
      put_i(out, "<text x=\"", X);
      put_i(out, "\" y=\"", add32(bottom, 14));
      // A scale in units, or one not in 5 steps, writes its ticks one at a time, centred at 9 px.
      // Otherwise the anchor and size come from ticks, which weighed the six texts together.
      if (in_units) {
        out.append("\" text-anchor=\"middle\" font-family=\"Arial,sans-serif\" font-size=\"9\" fill=\"#64748b\">");
        append_scale_tick(out, f.axis, k, TickForm::two_decimals, tick_room(X, TickAnchor::middle));
      } else {
        out.append("\" text-anchor=\"").append(ticks.anchor(static_cast<std::size_t>(k)));
        out.append("\" font-family=\"Arial,sans-serif\" font-size=\"");
        append_tick_px(out, ticks.font_px());
        out.append("\" fill=\"#64748b\">");
        ticks.append(out, static_cast<std::size_t>(k));
      }
      out.append("</text>");
    }
    const std::int32_t zero = add32(f.left, f.axis.zero_offset(f.pw));
    if (f.axis.crosses_zero()) write_zero_line_v(out, zero, f.top, bottom);
    const std::size_t every = styled::label_every_across(band);
    for (std::size_t i = 0; i < n; ++i) {
      const double v = in.values[i];
      const std::int32_t Y = add32(to_px(i * band + offset), f.top);
      const std::int32_t drawn = styled::horizontal_length(f, v);
      // An svg width cannot be negative, so a bar below 0 starts its length left of the zero line:
      // with zero at 200 and a length of 50 it runs from 150 to 200.
      if (is_present(v)) write_body(out, i, i % gradients, in.labels[i], v, v < 0.0 ? sub32(zero, drawn) : zero, Y, drawn, t, "4");
      // This has to follow the bar, as crowding thins the labels and never the bars.
      if (i % every != 0) continue;
      put_i(out, "<text x=\"", add32(f.left, -6));
      put_i(out, "\" y=\"", add32(Y, rise));
      out.append("\" text-anchor=\"end\" font-family=\"Arial,sans-serif\" font-size=\"10\" fill=\"");
      out.append(styled::forms().label_fill).append("\">");
      text::push_xml_escaped(out, in.labels[i]);
      out.append("</text>");
    }
  } else {
    styled::write_value_axis(out, f, in.gridlines);
    const styled::Geometry g = styled::vertical_geometry(f);
    const std::size_t every = styled::label_every_along(in, f, g.slot);
    for (std::size_t i = 0; i < n; ++i) {
      const double v = in.values[i];
      const styled::Bar b = styled::vertical_bar(f, g, i, v);
      const bool present = is_present(v);  // a missing value keeps only its label
      if (present) {
        write_body(out, i, i % gradients, in.labels[i], v, b.x, b.y, g.drawn_w, b.drawn_h, "5");
        // The highlight strip comes after the body so that it lies over it, 3 px deep along the
        // top edge. It carries no data index of its own.
        put_i(out, "<rect x=\"", b.x);
        put_i(out, "\" y=\"", b.y);
        put_i(out, "\" width=\"", g.drawn_w);
        out.append("\" height=\"3\" fill=\"#ffffff\" fill-opacity=\"0.25\" rx=\"2\"/>");
      }
      const std::int32_t cx = add32(b.x, g.half);
      if (i % every == 0) styled::write_category_label(out, f, cx, in.labels[i]);
      // The value's baseline sits 12 px below the bar's top, so a bar under 17 px has no room for
      // it and goes without.
      if (present && b.h >= 17 && in.show_values) {
        put_i(out, "<text x=\"", cx);
        put_i(out, "\" y=\"", add32(b.y, 12));
        // the value reads on its bar as the theme draws it (its gradient read
        // as the mean of its stops)
        const std::uint32_t base = styled::bar_colour(in, i, DELUXE_PALETTE), light = styled::tint(base, 0.55);
        // The stops stand at 0, 0.6 and 1 of the way from base to light, a mean of about 0.53. The
        // tint of 0.55 must stay the one used in the gradients, or the ink is chosen for another
        // colour.
        const std::uint32_t mean = styled::mix(base, light, (0.0 + 0.6 + 1.0) / 3.0);
        out.append("\" text-anchor=\"middle\" font-family=\"Arial,sans-serif\" font-size=\"9\" fill=\"");
        // 0.95 is the mean of the three stop opacities 0.9, 0.95 and 1.
        out.append(ink_on_bar(mean, 0.95, "#ffffff"));
        text::put_lbl(out, "\" fill-opacity=\"0.85\">", v);
        out.append("</text>");
      }
    }
    // Written after the bars so the axis lines lie over their edges.
    styled::write_vertical_axes(out, f, "#64748b");
  }
  styled::close_page(out, f, in);
}

}  // namespace korv::plot
