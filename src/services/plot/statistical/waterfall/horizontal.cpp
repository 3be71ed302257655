// One row per step from top to bottom against a left-to-right value axis.
#include <algorithm>
#include <cstdlib>

#include "platform/text/numtext.hpp"
#include "platform/text/escape.hpp"
#include "services/plot/statistical/common/axes.hpp"
#include "services/plot/statistical/common/legend.hpp"
#include "services/plot/statistical/common/titled_frame.hpp"
#include "services/plot/statistical/waterfall/common/waterfall_marks.hpp"
#include "services/plot/statistical/common/ink.hpp"

namespace korv::plot {

// Works in three passes over one page: the value axis with its gridlines and tick texts, then the
// zero line and base line, then the rows with bar, connector, name and value text. The value axis
// runs from x = 130 to W - 36, and row tops start at y = 50.
void render_waterfall_horizontal(std::string& out, const WaterfallSpec& spec) {
  using text::put_i;
  // Cleared before the early return, so a spec without steps leaves out empty even if the caller
  // passed a filled string.
  out.clear();
  const auto steps = waterfall_steps(spec);
  if (!steps) return;
  const WaterfallSteps& s = *steps;
  const std::size_t n = s.count;
  const std::int32_t W = spec.width;
  const std::string hover = steps_hover_json(*steps, spec);
  PlotFrame page = open_waterfall_page(spec, n, 480, hover);
  std::string& svg = page.out;

  // n is at least 1 here, since waterfall_steps gives nothing for empty input, so the division
  // holds. With height 480, 10 rows get 390 / 10 = 39 px each; 40 rows would get 9, are raised to
  // 14, and H grows to 90 + 560 = 650.
  const std::int64_t raw_pitch = (std::int64_t{spec.height} - 90) / static_cast<std::int64_t>(n);
  const std::int32_t P = raw_pitch < 15 ? 14 : wrap32(raw_pitch);
  // Rows keep a line each: more than the height holds make the svg taller,
  // so that every row and its texts lie on the page.
  const std::int32_t H = wrap32(std::max<std::int64_t>(
      spec.height, std::int64_t{90} + std::int64_t{P} * static_cast<std::int64_t>(std::min<std::size_t>(n, INT32_MAX))));
  // The 8 px left under each bar hold the dashed connector to the next row. As P is at least 14, a
  // bar is at least 6 px high.
  const std::int32_t bar_h = wrap32(std::int64_t{P} - 8);
  const double PW = static_cast<double>(W) - 166.0;
  // Gives an offset from the plot's left edge, not a page coordinate; the callers add 130
  // themselves.
  const auto px = [&](double v) { return text::to_px(s.part(v) * PW); };
  const std::int32_t axis_y = wrap32(std::int64_t{H} - 44);
  const std::int32_t tick_y = wrap32(std::int64_t{H} - 30);

  write_svg_open_titled(svg, spec.title, W, H, WATERFALL_TITLE_BASELINE);
  double xs[6];
  // The same expression as X in the loop below, so the tick texts are prepared for the places
  // where they are then written. Change both together.
  for (int k = 0; k <= 5; ++k) xs[k] = wrap32(std::int64_t{130} + text::to_px(static_cast<double>(k) / 5.0 * PW));
  const AxisTickTexts ticks = waterfall_tick_texts(s, xs, TickAnchor::middle);
  for (int k = 0; k <= 5; ++k) {
    const double f = static_cast<double>(k) / 5.0;
    const std::int32_t X = wrap32(std::int64_t{130} + text::to_px(f * PW));
    // The tick at the left edge gets its text but no gridline. With grid off the other lines are
    // still written, hidden by their style.
    if (k >= 1) {
      put_i(svg, "<line x1=\"", X);
      put_i(svg, "\" y1=\"46\" x2=\"", X);
      put_i(svg, "\" y2=\"", axis_y);
      svg.append("\" stroke=\"#e2e8f0\" stroke-width=\"0.5\" class=\"zk-gl\"");
      if (!spec.grid) svg.append(" style=\"display:none\"");
      svg.append("/>");
    }
    write_tick_text(svg, X, tick_y, ticks, static_cast<std::size_t>(k), "fill=\"#6b7280\"");
  }
  // The line for value 0, which is the left edge only where lo is 0. With lo = -100, hi = 100 and
  // W = 900 it lies at 130 + 367 = 497.
  const std::int32_t X0 = wrap32(std::int64_t{130} + px(0.0));
  put_i(svg, "<line x1=\"", X0);
  put_i(svg, "\" y1=\"46\" x2=\"", X0);
  put_i(svg, "\" y2=\"", axis_y);
  svg.append("\" stroke=\"#6b7280\" stroke-width=\"0.8\"/>");
  put_i(svg, "<line x1=\"130\" y1=\"", axis_y);
  put_i(svg, "\" x2=\"", wrap32(std::int64_t{W} - 36));
  put_i(svg, "\" y2=\"", axis_y);
  svg.append("\" stroke=\"#6b7280\" stroke-width=\"1\"/>");

  for (std::size_t i = 0; i < n; ++i) {
    // a and b are where the step starts and ends, so b < a marks a falling step. The sign decides
    // below where the value text may go, while w0 keeps just the length.
    const std::int32_t a = px(s.starts[i]);
    const std::int32_t b = px(s.ends[i]);
    const std::int32_t xa = wrap32(std::int64_t{130} + a);
    const std::int32_t xb = wrap32(std::int64_t{130} + b);
    const std::int64_t w0 = std::llabs(std::int64_t{b} - a);
    const std::int32_t y = wrap32(std::int64_t{50} + std::int64_t{P} * static_cast<std::int64_t>(i));
    const std::int32_t c = wrap32(std::int64_t{y} + bar_h / 2);
    if (!s.missing[i]) {
      svg.append("<rect");
      write_step_hover_attrs(svg, s, i);
      put_i(svg, " x=\"", std::min(xa, xb));
      put_i(svg, "\" y=\"", y);
      // Lengths of 0, 1 and 2 px are all drawn 2 px wide, so a step without change still shows a
      // mark.
      put_i(svg, "\" width=\"", w0 < 3 ? 2 : wrap32(w0));
      put_i(svg, "\" height=\"", bar_h);
      text::put_hex(svg, "\" fill=\"", step_colour(s, i));
      svg.append("\" rx=\"2\" opacity=\"0.92\"/>");
    }
    // Joins this bar's end to the next row's top at the same x. None is drawn into a total row or
    // beside a missing one. The test of i + 1 < n has to come first, as it guards the reads of the
    // next step.
    if (i + 1 < n && !s.is_total[i + 1] && !s.missing[i] && !s.missing[i + 1]) {
      put_i(svg, "<line x1=\"", xb);
      put_i(svg, "\" y1=\"", wrap32(std::int64_t{y} + bar_h));
      put_i(svg, "\" x2=\"", xb);
      put_i(svg, "\" y2=\"", wrap32(std::int64_t{50} + std::int64_t{P} * static_cast<std::int64_t>(i + 1)));
      svg.append("\" stroke=\"#6b7280\" stroke-width=\"0.8\" stroke-dasharray=\"2,2\"/>");
    }
    put_i(svg, "<text x=\"122\" y=\"", wrap32(std::int64_t{c} + 4));
    svg.append("\" text-anchor=\"end\" font-family=\"Arial,sans-serif\" font-size=\"10\" fill=\"#475569\">");
    push_marked_name(svg, s.labels[i], 18);
    svg.append("</text>");
    if (w0 >= 17 && spec.show_text && !s.missing[i]) {
      // Past the step's end up to the svg's edge; a rising step whose end
      // is too near it carries the text inside, else smaller or not at all.
      char num[text::kValueMax];
      // ends is already in units of 2^unit, but values holds the data's own numbers, so an
      // ordinary row is scaled down before both are written with the same unit. label is a view
      // into num and must not outlive it.
      const std::string_view label(
          num, static_cast<std::size_t>(
                   write_units_label(num, s.is_total[i] ? s.ends[i] : std::ldexp(s.values[i], -s.unit), s.unit) -
                   num));
      // The text starts 6 px past the end. With W = 900 and xb = 850 that leaves 44 px outside;
      // inside a rising bar the room is its length less 6 px at both ends. A falling step offers
      // no inside room.
      const double x = static_cast<double>(xb) + 6.0;
      const EndTextPlace at = place_end_text(label, static_cast<double>(W) - x,
                                             b >= a ? static_cast<double>(w0) - 12.0 : 0.0);
      // A size of 0 means the text fits in neither place, and the row goes without one.
      if (at.px > 0.0) {
        put_i(svg, "<text class=\"zk-val\" x=\"", at.outside ? wrap32(std::int64_t{136} + b) : wrap32(std::int64_t{xb} - 6));
        put_i(svg, "\" y=\"", wrap32(std::int64_t{c} + 4));
        svg.append(at.outside ? "\"" : "\" text-anchor=\"end\"");
        svg.append(" font-family=\"Arial,sans-serif\"");
        append_value_font(svg, at.px);
        svg.append(" fill=\"");
        // a falling step's text runs from its end back over its own bar
        svg.append(!at.outside ? ink_on_last_shape(svg, "#ffffff")
                   : b < a     ? ink_on_last_shape(svg, "#374151")
                               : std::string_view("#374151"));
        // Lets the pointer through to the bar below, which carries the hover attributes.
        svg.append("\" pointer-events=\"none\">");
        svg.append(label);
        svg.append("</text>");
      }
    }
  }
  // svg refers to the string inside page, so nothing may be written through it after this move.
  close_waterfall_page(out, std::move(page), hover);
}

}  // namespace korv::plot
