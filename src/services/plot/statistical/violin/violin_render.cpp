// Upright violins side by side with the overlays of each variant.
#include <algorithm>
#include <array>
#include <cmath>

#include "platform/text/numtext.hpp"
#include "platform/text/escape.hpp"
#include "platform/alloc/page_buffer.hpp"
#include "services/plot/html/hover/background.hpp"
#include "services/plot/html/hover/page.hpp"
#include "services/plot/statistical/common/card_name.hpp"
#include "services/plot/statistical/common/reserve.hpp"
#include "services/plot/statistical/boxplot/box_common.hpp"
#include "services/plot/statistical/common/legend.hpp"
#include "services/plot/statistical/common/small_marks.hpp"
#include "services/plot/statistical/violin/violin_record.hpp"

namespace korv::plot {

using text::put_f2;
using text::put_hex;
using text::put_i;
using text::to_px;

namespace {

struct Layout {
  double sw = 0.0;         // slot width
  std::int32_t hw = 0;     // half width
  double opacity_k = 1.0;  // factor on outline_opacity
};

// Needs at least one group, as the slot width divides by the slot count. A split chart puts two
// groups in a slot: 5 groups on 600 pixels take 3 slots of 200, with a half width of 0.45 * 200 =
// 90.
Layout variant_layout(std::uint8_t v, double pw, std::size_t groups) {
  const std::size_t slots = v == VIOLIN_SPLIT ? (groups + 1) / 2 : groups;
  Layout l;
  l.sw = pw / static_cast<double>(slots);
  // These are shares of the slot to one side of the centre line. A full outline takes 2 * 0.42 =
  // 0.84 of its slot and leaves a gap to its neighbour; strip is narrower to make room for the
  // dots beside it.
  const double k = v == VIOLIN_STRIP ? 0.3 : v == VIOLIN_SPLIT ? 0.45 : v == VIOLIN_HALF ? 0.55 : 0.42;
  l.hw = to_px(k * l.sw);
  // Variants that draw lines or dots with the outline get a paler fill, so the marks stand out.
  l.opacity_k = v == VIOLIN_QUARTILE ? 0.55 : v == VIOLIN_POINTS ? 0.45 : v == VIOLIN_STRIP ? 0.7 : 1.0;
  return l;
}

}  // namespace

void render_violin(std::string& out, const ViolinRenderRecord& r) {
  // Cleared before any early return, so a chart without groups leaves an empty text and not the
  // buffer's earlier content.
  out.clear();
  if (r.variant == VIOLIN_HORIZONTAL) {
    render_horizontal_violin(out, r);
    return;
  }
  DrawnViolins drawn = drawn_violin_groups(r);
  const std::vector<ViolinGroup>& groups = drawn.groups;
  if (groups.empty()) return;
  const std::size_t n = groups.size();
  const std::uint8_t v = r.variant;
  double lo = INFINITY, hi = -INFINITY;
  for (const ViolinGroup& g : groups) {
    lo = std::min(lo, g.min);
    hi = std::max(hi, g.max);
  }
  if (!std::isfinite(lo) || !std::isfinite(hi)) lo = 0.0, hi = 1.0;

  // Rounded up: the last group of an odd count gets a slot to itself.
  const std::size_t pairs = (n + 1) / 2;
  // Takes just the hover text out of `drawn`; `groups` still refers to the list inside it, so
  // `drawn` has to stay alive.
  const std::string hover = std::move(drawn.hover);
  // A group's body, marks, label and legend row; its points where drawn.
  const bool dots = v == VIOLIN_POINTS || v == VIOLIN_STRIP;
  // An estimate for the page buffer, so that appending seldom has to grow it. The additions
  // saturate, and the dots' share is capped, because a very long value list could otherwise ask
  // for far too much.
  std::size_t svg = box_page_reserve(v == VIOLIN_SPLIT ? std::max<std::size_t>(pairs, 1) : n, 700);
  for (const ViolinGroup& g : groups)
    svg = sat_add(svg, sat_add(1600 + 12 * g.label.size(), dots ? capped_reserve(0, 128, g.values.size()) : 0));
  PlotFrame f;
  f.out = alloc::take_page_buffer(sat_add(html::page_frame_size(r.title) + html::page_tail_size(hover.size()), svg));
  f.chart_id = next_chart_id();
  html::write_chart_page_head(f.out, r.title, f.chart_id);
  html::take_planned_background(f.out, f.out.size());
  const std::uint32_t right = n >= 2 ? 130 : 20;
  f.width = r.width;
  f.height = r.height;
  f.left = 62;
  f.top = 46;
  // 192 is the left margin of 62 plus the right one of 130, and 82 is 62 plus 20. These numbers
  // have to change together with `right` and `f.left`. The layout below divides this width, so it
  // is set first.
  f.plot_width = add32(r.width, n >= 2 ? -192 : -82);
  f.plot_height = add32(r.height, -102);
  const Layout lay = variant_layout(v, static_cast<double>(f.plot_width), n);
  // (the values' own spread, floored only where all are equal)
  const auto [lo2, hi2] = padded_ends(lo, hi, 0.08);
  write_value_frame(f, r.title, r.gridlines, lo2, hi2);
  const double span = map_span(lo2, hi2);  // past the largest double near +-1e308
  const std::int32_t bottom = add32(f.top, f.plot_height);
  const double ph = static_cast<double>(f.plot_height);
  // Pixels count downwards, so the offset is taken off the bottom edge and greater values land
  // higher.
  auto Y = [&](double x) { return sub32(bottom, to_px(ph * axis_part(x, lo2, hi2, span))); };
  // The middle of slot k, which is a pair number in a split chart. With left 62 and slots of 200,
  // slot 1 is centred at 62 + 300 = 362.
  auto C = [&](std::size_t k) {
    return add32(f.left, to_px(static_cast<double>(k) * lay.sw + 0.5 * lay.sw));
  };
  const std::int32_t hw = lay.hw;
  const double fill = lay.opacity_k * r.outline_opacity;
  // past the page's allowance a sample of each violin's dots, its density,
  // quartiles, mean and N of all its values
  const std::vector<std::vector<double>> sample =
      dots ? sampled_violin_dots(groups, v == VIOLIN_STRIP) : std::vector<std::vector<double>>{};
  // An empty sample means that every value is drawn. Otherwise the list is looked up by display
  // position, the order in which the groups were sampled.
  const auto dots_of = [&](std::size_t i, std::span<const double> all) {
    return sample.empty() ? all : std::span<const double>(sample[i]);
  };
  // Fixed seeds place the dots of the same input alike on each render. The state runs on from
  // group to group, so changing how many dots one group draws shifts those of the groups after it.
  Xorshift64 points_rng{0x9e3779b97f4a7c15ULL};
  Xorshift64 strip_rng{0xd1b54a32d192ed03ULL};
  std::string& o = f.out;
  // names under the plot that would cross are written every k-th slot (each
  // violin's card keeps its own); a pair's shares its slot
  std::size_t name_every = 1;
  {
    double widest = 0.0;
    std::string pair;
    for (std::size_t k = 0; k < (v == VIOLIN_SPLIT ? pairs : n); ++k) {
      if (v != VIOLIN_SPLIT) {
        widest = std::max(widest, marked_name_width(groups[k].label, 10.0, 14));
        continue;
      }
      // Measures the same joined text, with the same limit of 22, as the pass after the loop
      // writes. If the two differ, names may cross or be skipped without need.
      pair = groups[2 * k].label;
      if (2 * k + 1 < n) pair.append(" | ").append(groups[2 * k + 1].label);
      widest = std::max(widest, marked_name_width(pair, 10.0, 22));
    }
    name_every = along_name_step(lay.sw, widest);
  }
  for (std::size_t i = 0; i < n; ++i) {
    const ViolinGroup& g = groups[i];
    // The colour follows the display position, as the legend does, while the card below uses
    // `g.index`. Sorting may thus change a group's colour but not its hover slot.
    const std::uint32_t colour = series_colour(r.palette, i);
    std::int32_t cx = C(i);
    std::uint8_t side = 0;
    if (v == VIOLIN_STRIP) {
      // The left half's flat edge stands at 42% of the slot, which leaves the part right of it to
      // the dots.
      cx = add32(add32(f.left, to_px(static_cast<double>(i) * lay.sw)), to_px(0.42 * lay.sw));
      side = 1;
    } else if (v == VIOLIN_SPLIT) {
      // Even groups take the left half and odd ones the right half of a shared centre: groups 4
      // and 5 both stand in slot 2.
      cx = C(i / 2);
      side = i % 2 == 0 ? 1 : 2;
    } else if (v == VIOLIN_HALF) {
      // A right half reaches from cx to cx + hw, so moving cx back by half of that centres the
      // shape in its slot.
      cx = sub32(C(i), hw / 2);
      side = 2;
    }
    put_i(o, "<g data-series=\"", static_cast<std::int64_t>(i));
    o.append("\">");
    const double bw = violin_bandwidth(g.sorted, r.bandwidth, std::min(span, kLargestValue));
    const std::vector<double> d = kde_density_grid(g.sorted, lo2, hi2, r.density_steps, bw);
    // Each outline is scaled by its own peak, so a group of 5 values gets as wide as one of 5000.
    // The floor below avoids dividing by zero where no density is positive.
    double dmax = 0.0;
    for (double x : d)
      if (x > dmax) dmax = x;
    if (!(dmax > 0.0)) dmax = 1e-12;  // (densities near 1e-309 keep their scale)
    write_violin_path(f, cx, hw, side, d, dmax, colour, fill, r.outline_width, static_cast<std::int32_t>(g.index), g.label,
                      violin_card_rows(g), v == VIOLIN_MEAN);
    switch (v) {
      case VIOLIN_BOX: {
        const std::int32_t dd = to_px(std::max(0.18 * static_cast<double>(hw), 3.0));
        const std::int32_t a = Y(g.q1), b = Y(g.q3);
        const std::int32_t top = std::min(a, b);
        // Widened before subtracting, so that the difference of two 32-bit pixels can't overflow.
        // Y turns the order round, hence the min and max.
        const std::int64_t bh = static_cast<std::int64_t>(std::max(a, b)) - top;
        put_i(o, "<rect x=\"", sub32(cx, dd));
        put_i(o, "\" y=\"", top);
        put_i(o, "\" width=\"", 2 * static_cast<std::int64_t>(dd));
        // Equal or nearly equal quartiles would give a box too thin to see: a height of 0 is drawn
        // as 2.
        put_i(o, "\" height=\"", bh < 3 ? 2 : bh);
        put_i(o, "\" fill=\"#1a202c\" fill-opacity=\"0.85\" rx=\"2\"/><line x1=\"", cx);
        put_i(o, "\" y1=\"", Y(g.min));
        put_i(o, "\" x2=\"", cx);
        put_i(o, "\" y2=\"", Y(g.max));
        put_i(o, "\" stroke=\"#1a202c\" stroke-width=\"1\" stroke-opacity=\"0.55\"/><circle cx=\"", cx);
        put_i(o, "\" cy=\"", Y(g.median));
        o.append("\" r=\"2.6\" fill=\"#fff\"/>");
        break;
      }
      case VIOLIN_QUARTILE:
        for (int k = 0; k < 3; ++k) {
          const double q = k == 0 ? g.q1 : k == 1 ? g.median : g.q3;
          put_i(o, "<line x1=\"", sub32(cx, hw));
          put_i(o, "\" y1=\"", Y(q));
          put_i(o, "\" x2=\"", add32(cx, hw));
          put_i(o, "\" y2=\"", Y(q));
          put_hex(o, "\" stroke=\"", colour);
          o.append(k == 1 ? "\" stroke-width=\"2.40\" stroke-opacity=\"1.00\""
                          : "\" stroke-width=\"1.20\" stroke-opacity=\"0.70\"");
          o.append(" stroke-dasharray=\"4 3\"/>");
        }
        break;
      case VIOLIN_MEAN:
        // The dashed line is the mean and the dot the median, so the two can be told apart where
        // the values are skewed.
        put_i(o, "<line x1=\"", sub32(cx, hw));
        put_i(o, "\" y1=\"", Y(g.mean));
        put_i(o, "\" x2=\"", add32(cx, hw));
        put_i(o, "\" y2=\"", Y(g.mean));
        put_i(o, "\" stroke=\"#facc15\" stroke-width=\"2\" stroke-dasharray=\"6 3\"/><circle cx=\"", cx);
        put_i(o, "\" cy=\"", Y(g.median));
        o.append("\" r=\"3\" fill=\"#fff\" stroke=\"#1a202c\" stroke-width=\"1\"/>");
        break;
      case VIOLIN_POINTS: {
        // The jitter is clamped to 0 .. 1 and scaled to the body: a half width of 100 and a jitter
        // of 0.35 give j = 0.35 * 55 = 19.25. A draw of 0.75 then moves the dot 2 * 0.25 * 19.25,
        // about 10 pixels, to the right.
        const double j = std::min(1.0, std::max(0.0, r.jitter)) * std::max(0.55 * static_cast<double>(hw), 2.0);
        for (double x : dots_of(i, g.values)) {
          const double u = points_rng.next() - 0.5;
          put_i(o, "<circle cx=\"", add32(cx, to_px(2.0 * u * j)));
          put_i(o, "\" cy=\"", Y(x));
          put_hex(o, "\" r=\"1.80\" fill=\"", colour);
          o.append("\" fill-opacity=\"0.60\" stroke=\"#fff\" stroke-width=\"0.8\"/>");
        }
        break;
      }
      case VIOLIN_STRIP: {
        const double base = static_cast<double>(add32(cx, to_px(0.28 * static_cast<double>(hw))));
        // Dots spread to one side, away from the half outline. The jitter counts as at least 0.5
        // here, so the default of 0.35 still uses half of the reach: slots of 200 give 68 * 0.5 =
        // 34 pixels.
        const double reach = static_cast<double>(to_px(0.34 * lay.sw)) * std::min(std::max(r.jitter, 0.5), 1.0);
        for (double x : dots_of(i, g.sorted)) {
          const double u = strip_rng.next();
          put_f2(o, "<circle cx=\"", base + u * reach);
          put_i(o, "\" cy=\"", Y(x));
          put_hex(o, "\" r=\"3.4\" fill=\"", colour);
          o.append("\" fill-opacity=\"0.75\" stroke=\"#fff\" stroke-width=\"0.7\"/>");
        }
        break;
      }
      case VIOLIN_HALF:
        put_i(o, "<line x1=\"", cx);
        put_i(o, "\" y1=\"", Y(g.median));
        // Both lines start at the flat edge and run into the body; the solid median is longer than
        // the dashed mean, 0.7 against 0.5 of the half width.
        put_i(o, "\" x2=\"", add32(cx, to_px(0.7 * static_cast<double>(hw))));
        put_i(o, "\" y2=\"", Y(g.median));
        put_i(o, "\" stroke=\"#1a202c\" stroke-width=\"2\"/><line x1=\"", cx);
        put_i(o, "\" y1=\"", Y(g.mean));
        put_i(o, "\" x2=\"", add32(cx, to_px(0.5 * static_cast<double>(hw))));
        put_i(o, "\" y2=\"", Y(g.mean));
        put_hex(o, "\" stroke=\"", colour);
        o.append("\" stroke-width=\"1.4\" stroke-dasharray=\"5 3\" stroke-opacity=\"0.85\"/>");
        break;
      default: break;
    }
    // Split charts name a pair once, in the pass after the loop. A half's name sits 0.35 of the
    // half width right of its flat edge, under the body.
    if (v != VIOLIN_SPLIT && i % name_every == 0)
      write_violin_x_label(f, v == VIOLIN_HALF ? add32(cx, to_px(0.35 * static_cast<double>(hw))) : cx, g.label);
    o.append("</g>");
  }
  // Runs after all outlines because SVG paints later elements on top: the divider has to lie over
  // both halves.
  if (v == VIOLIN_SPLIT) {
    std::string text;
    for (std::size_t k = 0; k < pairs; ++k) {
      const std::int32_t c = C(k);
      put_i(o, "<line x1=\"", c);
      put_i(o, "\" y1=\"", f.top);
      put_i(o, "\" x2=\"", c);
      put_i(o, "\" y2=\"", bottom);
      o.append("\" stroke=\"#6b7280\" stroke-width=\"0.6\" stroke-dasharray=\"3 3\"/>");
      // Skips just the name; the divider above is drawn for each pair.
      if (k % name_every != 0) continue;
      text = groups[2 * k].label;
      // An odd last group has no partner: with 5 groups, pair 2 is named after group 4 alone.
      if (2 * k + 1 < n) {
        text.append(" | ");
        text.append(groups[2 * k + 1].label);
      }
      put_i(o, "<text x=\"", c);
      put_i(o, "\" y=\"", add32(bottom, 16));
      o.append("\" text-anchor=\"middle\" font-family=\"Arial,sans-serif\" font-size=\"10\" fill=\"#6b7280\">");
      push_marked_name(o, text, 22);
      o.append("</text>");
    }
  }
  std::vector<std::string> names;
  names.reserve(n);
  // Collected in display order, so that each legend row meets the colour its violin was drawn in.
  for (const ViolinGroup& g : groups) names.push_back(g.label);
  write_box_legend_and_titles(f, names, r.palette, r.x_label, r.y_label, right);
  // (the page script reads the card rows' keys in their own case)
  out = close_svg_with_tail(std::move(f), hover, kSummaryKeys);
}

}  // namespace korv::plot
