// Custom lollipop: dotted grey stems with white-edged diamond heads.
#include "platform/text/numtext.hpp"
#include "services/plot/statistical/common/axes.hpp"
#include "services/plot/statistical/lollipop/lollipop.hpp"
#include "services/plot/statistical/common/missing.hpp"

namespace korv::plot {

// Works in pixel rows measured up from the plot's bottom edge B, as SVG y grows downward. Grid,
// ticks and axes are written first, then stem, diamond, value and category row by row, so each
// diamond covers the end of its own stem. With no rows out is cleared.
void render_lollipop_custom(std::string& out, const LollipopChart& chart) {
  using text::put_f2;
  using text::put_i;
  using text::to_px;
  auto rows = prepare_lollipop_rows(chart);
  if (!rows) return out.clear();
  const std::size_t n = rows->count;
  PlotFrame f = open_lollipop_frame(chart, 56, 42, 20, lollipop_bottom_margin(n));
  const std::int32_t L = f.left, T = f.top, PW = f.plot_width, PH = f.plot_height, B = add32(T, PH);
  const LollipopScale sc = zero_scale(*rows);
  // Six lines at fifths of the height, to agree with the six value ticks: a height of 300 puts
  // them 60 px apart.
  for (int k = 0; k <= 5; ++k) write_h_grid_line(f.out, L, add32(L, PW), sub32(B, to_px(double(k) * PH / 5)), chart.gridlines);
  write_y_axis_label(f.out, chart.y_label, 12, T, PH);
  write_lollipop_y_ticks(f, sc);
  write_axis_lines(f.out, L, T, PW, PH);
  const RealSlots slots(L, PW, n);
  // The pixel row of zero, where all stems start. On a scale from -5 to 15 zero lies at part 0.25,
  // so with a height of 400 it is 100 px above B.
  const std::int32_t y0 = sub32(B, to_px(sc.part(0.0) * PH));
  const auto colours = lollipop_row_colors(chart, rows->groups, n);
  std::string& o = f.out;
  const auto x_of = [&](std::size_t i) { return slots.centre(i); };
  LollipopTexts texts(y0);
  // A separate pass, because the first value text must already keep clear of the heads and stems
  // of later rows. The 7.0 is the diamond's reach from its centre.
  if (chart.show_values)
    for (std::size_t i = 0; i < n; ++i)
      if (is_present(rows->values[i])) texts.point(x_of(i), sub32(B, to_px(sc.part(rows->values[i]) * PH)), 7.0);
  char num[text::kValueMax];
  for (std::size_t i = 0; i < n; ++i) {
    const double v = rows->values[i];
    const double dx = x_of(i);
    const std::int32_t x = to_px(dx);
    if (is_missing(v)) {  // no stem or head; the category keeps its slot
      write_lollipop_category(f, *rows, i, x, add32(B, 14));
      continue;
    }
    const std::int32_t y2 = sub32(B, to_px(sc.part(v) * PH));
    open_lollipop_stem(f, *rows, i, slots, dx, y0, dx, y2);
    // The stem's `<line` is still open here; this closes its last attribute, adds the paint and
    // ends the element.
    o.append("\" stroke=\"#94a3b8\" stroke-width=\"1.4\" stroke-dasharray=\"1,3\" stroke-linecap=\"round\"/>");
    const double dy = y2;
    // Top, right, bottom, left: a head at 100,50 has its corners at 100,43, 107,50, 100,57 and
    // 93,50.
    put_f2(o, "<path d=\"M", dx);
    put_f2(o, ",", dy - 7);
    put_f2(o, "L", dx + 7);
    put_f2(o, ",", dy);
    put_f2(o, "L", dx);
    put_f2(o, ",", dy + 7);
    put_f2(o, "L", dx - 7);
    put_f2(o, ",", dy);
    text::put_hex(o, "Z\" fill=\"", colours[i]);
    o.append("\" stroke=\"#ffffff\" stroke-width=\"1.6\"/>");
    // take() is asked only when values are shown, and a text it refuses is left out while the head
    // stays. The baseline is 13 px above the centre, 6 px above the diamond's top corner.
    if (chart.show_values &&
        texts.take(x, add32(y2, -13), std::string_view(num, static_cast<std::size_t>(text::write_label(num, v) - num)),
                   10.0, 0, true)) {
      put_i(o, "<text x=\"", x);
      put_i(o, "\" y=\"", add32(y2, -13));
      text::put_lbl(o, "\" text-anchor=\"middle\" font-family=\"-apple-system,Arial,sans-serif\" font-size=\"10\" "
                "font-weight=\"600\" fill=\"#374151\">", v);
      o.append("</text>");
    }
    write_lollipop_category(f, *rows, i, x, add32(B, 14));
  }
  out = close_svg_in_page(std::move(f));
}

}  // namespace korv::plot
