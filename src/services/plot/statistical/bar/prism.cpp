// Prism-styled bars: gradient bodies with a white facet, corner lines and a
// blurred glow strip, over a value axis from zero.
#include <algorithm>
#include <array>

#include "platform/text/escape.hpp"
#include "services/plot/statistical/bar/bar_frame.hpp"
#include "services/plot/statistical/bar/bar_renderers.hpp"
#include "services/plot/statistical/bar/styled_bar.hpp"

namespace korv::plot {

using namespace bar_markup;

namespace {

// Used when the input gives neither a palette nor a colour. Its size is also the cycle length
// handed to gradient_count, so both calls below must name the same array.
constexpr std::array<std::uint32_t, 8> PRISM_PALETTE = {0xf43f5e, 0xfb923c, 0xfacc15, 0x34d399,
                                                        0x38bdf8, 0x818cf8, 0xc084fc, 0xf472b6};

}  // namespace

// Paint order carries the look: the grid goes first, then for each bar its body, facet, corner
// lines, glow strip and texts, and last the axis lines, which so lie over the bars' edges.
void render_prism_bar(std::string& out, const BarRenderInput& in) {
  out.clear();
  // vertical_geometry divides the plot width by the bar count, so an input without one labelled
  // value ends here with out empty.
  if (std::min(in.labels.size(), in.values.size()) == 0) return;
  const styled::Frame f = styled::open_page(out, in, 400);
  const std::size_t n = f.n;

  out.append(
      "<defs><filter id=\"prsmf\" x=\"-20%\" y=\"-20%\" width=\"140%\" height=\"140%\">"
      "<feGaussianBlur stdDeviation=\"2\" result=\"b\"/>"
      "<feMerge><feMergeNode in=\"b\"/><feMergeNode in=\"SourceGraphic\"/></feMerge></filter>");
  // At least 1 here, so the modulo in the bar loop is defined. With 20 bars on the built-in
  // colours this is 20, or 8 when the bars are grouped; bar 9 then takes gradient 1, whose colour
  // is also what bar_colour gives bar 9.
  const std::size_t gradients = styled::gradient_count(in, f, PRISM_PALETTE.size(), false);
  for (std::size_t i = 0; i < gradients; ++i) {
    const std::uint32_t c = styled::bar_colour(in, i, PRISM_PALETTE);
    const std::uint32_t t35 = styled::tint(c, 0.35), t70 = styled::tint(c, 0.7);
    // y1=1 to y2=0 runs the gradient upward: full colour at the bottom, the palest tint at the
    // top, for bars below zero too.
    put_i(out, "<linearGradient id=\"prsmg", static_cast<std::int64_t>(i));
    put_hex(out, "\" x1=\"0\" y1=\"1\" x2=\"0\" y2=\"0\"><stop offset=\"0\" stop-color=\"", c);
    put_hex(out, "\" stop-opacity=\"1\"/><stop offset=\"0.5\" stop-color=\"", t35);
    put_hex(out, "\" stop-opacity=\"0.95\"/><stop offset=\"1\" stop-color=\"", t70);
    put_i(out, "\" stop-opacity=\"1\"/></linearGradient><linearGradient id=\"prsmfacet", static_cast<std::int64_t>(i));
    put_hex(out,
            "\" x1=\"0\" y1=\"0\" x2=\"1\" y2=\"0\"><stop offset=\"0\" stop-color=\"#ffffff\" stop-opacity=\"0.35\"/>"
            "<stop offset=\"0.4\" stop-color=\"",
            t70);
    out.append("\" stop-opacity=\"0.5\"/><stop offset=\"1\" stop-color=\"#ffffff\" stop-opacity=\"0.0\"/></linearGradient>");
  }
  out.append("</defs>");

  styled::write_value_axis(out, f, in.gridlines);

  const styled::Geometry g = styled::vertical_geometry(f);
  // Both scale with the bar: at 40 px wide the corner lines span 7 px and the glow strip 11.
  const std::int32_t e = text::to_px(0.18 * g.bw), glow = text::to_px(0.28 * g.bw);
  const std::size_t every = styled::label_every_along(in, f, g.slot);
  for (std::size_t i = 0; i < n; ++i) {
    const double v = in.values[i];
    const styled::Bar b = styled::vertical_bar(f, g, i, v);
    const auto idx = static_cast<std::int64_t>(i), gi = static_cast<std::int64_t>(i % gradients);
    // b.x does not depend on the value, so it still places the label here.
    if (is_missing(v)) {  // no bar; the category keeps its label
      if (i % every == 0) styled::write_category_label(out, f, add32(b.x, g.half), in.labels[i]);
      continue;
    }
    put_i(out, "<rect data-idx=\"", idx);
    out.append("\" data-lbl=\"");
    text::push_xml_escaped(out, in.labels[i]);
    styled::write_value_attr(out, v);
    put_i(out, "\" x=\"", b.x);
    put_i(out, "\" y=\"", b.y);
    put_i(out, "\" width=\"", g.drawn_w);
    put_i(out, "\" height=\"", b.drawn_h);
    put_i(out, "\" fill=\"url(#prsmg", gi);
    put_i(out, ")\" rx=\"3\"/><rect x=\"", b.x);
    put_i(out, "\" y=\"", b.y);
    put_i(out, "\" width=\"", g.drawn_w);
    put_i(out, "\" height=\"", b.drawn_h);
    put_i(out, "\" fill=\"url(#prsmfacet", gi);
    out.append(")\" rx=\"3\"/>");
    // Each line cuts across a top corner, from e px along the edge to e px down the side; bars of
    // 10 px or less go without.
    if (b.h > 10) {
      put_i(out, "<line x1=\"", add32(b.x, e));
      put_i(out, "\" y1=\"", b.y);
      put_i(out, "\" x2=\"", b.x);
      put_i(out, "\" y2=\"", add32(b.y, e));
      put_i(out, "\" stroke=\"#ffffff\" stroke-width=\"0.7\" stroke-opacity=\"0.4\"/><line x1=\"",
            sub32(add32(b.x, g.bw), e));
      put_i(out, "\" y1=\"", b.y);
      put_i(out, "\" x2=\"", add32(b.x, g.bw));
      put_i(out, "\" y2=\"", add32(b.y, e));
      out.append("\" stroke=\"#ffffff\" stroke-width=\"0.7\" stroke-opacity=\"0.25\"/>");
    }
    put_i(out, "<rect x=\"", b.x);
    put_i(out, "\" y=\"", b.y);
    put_i(out, "\" width=\"", glow);
    put_i(out, "\" height=\"", b.drawn_h);
    out.append("\" fill=\"#ffffff\" fill-opacity=\"0.08\" rx=\"3\" filter=\"url(#prsmf)\"/>");
    const std::int32_t cx = add32(b.x, g.half);
    if (i % every == 0) styled::write_category_label(out, f, cx, in.labels[i]);
    // The baseline sits 14 px below the bar's top edge, so a 17 px bar leaves 3 px under it.
    if (b.h >= 17 && in.show_values) {
      put_i(out, "<text x=\"", cx);
      put_i(out, "\" y=\"", add32(b.y, 14));
      text::put_lbl(out,
             "\" text-anchor=\"middle\" font-family=\"Arial,sans-serif\" font-size=\"9\" font-weight=\"600\" "
             "fill=\"#1e293b\">",
             v);
      out.append("</text>");
    }
  }

  styled::write_vertical_axes(out, f, styled::forms().prism_axis_stroke);
  styled::close_page(out, f, in);
}

}  // namespace korv::plot
