// Radial bars around a hole, clockwise from 12 o'clock; the grouped form
// gathers bars into sectors by color_groups with a gap after each sector.
#include <algorithm>
#include <cmath>
#include <numbers>
#include <string_view>
#include <vector>

#include "platform/text/escape.hpp"
#include "services/plot/html/hover/page.hpp"
#include "services/plot/statistical/common/value_span.hpp"
#include "services/plot/statistical/common/first_seen.hpp"
#include "services/plot/statistical/common/frame.hpp"
#include "services/plot/statistical/bar/bar_frame.hpp"
#include "services/plot/statistical/bar/bar_renderers.hpp"
#include "services/plot/statistical/common/legend.hpp"
#include "services/plot/statistical/common/ink.hpp"

namespace korv::plot {

using namespace bar_markup;

namespace {

// Members are indices into the input's labels and values, kept in input order. The name is a view
// of the group's text in the input, so a sector must not outlive it.
struct Sector {
  std::string_view name;
  std::vector<std::size_t> members;
};

}  // namespace

// The bars are first split into sectors, then one radial scale is fitted to the present values,
// and last a running start angle walks round the sectors. With no bars it returns before touching
// out.
void render_circular_bar(std::string& out, const BarRenderInput& in, bool show_values, bool gridlines, bool grouped) {
  const std::size_t n = std::min(in.labels.size(), in.values.size());
  if (n == 0) return;

  std::vector<Sector> sectors;
  // Grouping needs exactly one group text per bar; otherwise all bars share a single sector and
  // are coloured by their own index.
  const bool by_group = grouped && in.color_groups.size() == n;
  if (by_group) {
    FirstSeen seen;  // keyed by the group texts, which outlive it
    for (std::size_t i = 0; i < n; ++i) {
      const std::string_view g = in.color_groups[i];
      // A sector is pushed at the moment its group is first seen, so k is also its place in
      // sectors. Groups a, b, a give a the members 0 and 2, and b the member 1.
      const auto [k, fresh] = seen.add(g);
      if (fresh) sectors.push_back(Sector{g, {}});
      sectors[k].members.push_back(i);
    }
  } else {
    Sector all{{}, {}};
    all.members.resize(n);
    for (std::size_t i = 0; i < n; ++i) all.members[i] = i;
    sectors.push_back(std::move(all));
  }

  constexpr double pi = std::numbers::pi;
  const double W = in.width, H = in.height;
  const double cx = W * 0.5, cy = H * 0.5 + 10.0;
  // For a 400 by 400 chart R is 168, the hole r0 43.68 and the band between them 124.32.
  const double R = std::min(W, H) * 0.42;
  const double r0 = 0.26 * R;
  const double band = R - r0;
  const double RL = R + 16.0;
  const PresentRange range = present_range(std::span(in.values).first(n));
  const double vmax = std::max(0.0, range.hi);
  // Values below 0 move the radial scale's start inward of the zero ring,
  // from which every bar grows, outward or in. The span is floored only
  // where it is 0 and mapped through halves past the largest double.
  const double lo = std::min(range.empty() ? 0.0 : range.lo, 0.0);
  const double vspan = axis_span(lo, vmax);
  const auto part = [&](double v) { return axis_part(v, lo, vmax, vspan); };
  // With lo -50 and vmax 100 the zero ring lies a third of the way up the band; with lo 0 it is
  // the rim of the hole.
  const double r_zero = r0 + part(0.0) * band;
  const std::size_t G = sectors.size();
  // A lone sector needs no gap and takes the full circle. Three sectors give up 10.8 degrees each,
  // leaving 327.6 for the bars.
  const double gap = G >= 2 ? 0.06 * pi : 0.0;
  const double usable = 2.0 * pi - static_cast<double>(G) * gap;

  PlotFrame page = open_svg_in_page(in.title, reserve_size(4096 + 2 * text_bytes(in.labels, n), show_values ? 420 : 220, n),
                                    in.hover.empty() ? std::string("[]") : html::hover_data_json(in.hover));
  std::string& svg = page.out;
  write_svg_open_plot_area(svg, in.width, in.height, 0, 0, in.width, in.height);
  write_svg_title(svg, in.title, in.width / 2, 26);

  if (gridlines) {
    // The rings stand at quarters of the band, the last at R. With lo 0 and vmax 80 they read 20,
    // 40, 60 and 80.
    for (int k = 1; k <= 4; ++k) {
      const double rk = band * k * 0.25 + r0;
      put_f2(svg, "<circle cx=\"", cx);
      put_f2(svg, "\" cy=\"", cy);
      put_f2(svg, "\" r=\"", rk);
      svg.append("\" fill=\"none\" stroke=\"#e5e7eb\" stroke-width=\"0.6\" stroke-dasharray=\"2,3\"/>");
      put_f2(svg, "<text x=\"", cx + 4.0);
      put_f2(svg, "\" y=\"", cy - rk - 2.0);
      // Without a value above 0 the scale's floor above 0 is no number of
      // the data: those rings read 0.
      const double ring = lo < 0.0 ? axis_value(lo, vmax, vspan, k * 0.25) : k * vmax * 0.25;
      svg.append("\" font-family=\"Arial,sans-serif\" font-size=\"8\" fill=\"").append(ink_on_page("#94a3b8"));
      text::put_lbl(svg, "\">", range.hi > 0.0 ? ring : std::min(ring, 0.0));
      svg.append("</text>");
    }
  }

  // Drawn whether or not gridlines are on, since bars on both sides of 0 need their baseline.
  if (lo < 0.0) {
    put_f2(svg, "<circle class=\"zk-zero\" cx=\"", cx);
    put_f2(svg, "\" cy=\"", cy);
    put_f2(svg, "\" r=\"", r_zero);
    svg.append("\" fill=\"none\" stroke=\"#6b7280\" stroke-width=\"1\"/>");
  }

  // Svg's y grows downward, so -pi/2 points up and growing angles run clockwise.
  double start = -pi / 2.0;
  for (std::size_t k = 0; k < G; ++k) {
    const Sector& sec = sectors[k];
    const std::size_t m = sec.members.size();
    if (m == 0) continue;
    // A sector's span follows its member count, so the step comes out the same in all of them.
    const double span = static_cast<double>(m) / static_cast<double>(n) * usable;
    const double step = span / static_cast<double>(m);
    // The width is measured at the hole's rim, where neighbouring bars are closest. Twelve bars in
    // one sector with r0 43.68 get about 18.8 px; a hundred would get 2.25 and are raised to 3.
    const double sw = std::clamp(step * 0.82 * r0, 3.0, 26.0);
    for (std::size_t j = 0; j < m; ++j) {
      const std::size_t i = sec.members[j];
      const double v = in.values[i];
      const double theta = (static_cast<double>(j) + 0.5) * step + start;
      const double c = std::cos(theta), si = std::sin(theta);
      const double fr = std::clamp(part(v), 0.0, 1.0);
      const double rb = r0 + fr * band;
      const std::uint32_t colour = series_colour(in.palette, by_group ? k : i);
      // A missing value draws no bar; its label stays at its angle.
      if (is_present(v)) {
        // The index is the bar's place in the input, not in its sector, so it holds when grouping
        // changes the drawing order.
        put_i(svg, "<line data-idx=\"", static_cast<std::int64_t>(i));
        put_v(svg, "\" data-v=\"", v);
        svg.append("\" data-lbl=\"");
        text::push_xml_escaped(svg, in.labels[i]);
        put_f2(svg, "\" x1=\"", cx + r_zero * c);
        put_f2(svg, "\" y1=\"", cy + r_zero * si);
        put_f2(svg, "\" x2=\"", cx + rb * c);
        put_f2(svg, "\" y2=\"", cy + rb * si);
        put_hex(svg, "\" stroke=\"", colour);
        put_f2(svg, "\" stroke-width=\"", sw);
        svg.append("\" stroke-linecap=\"butt\" opacity=\"0.92\"/>");
      }
      if (show_values) {
        const double x = cx + RL * c, y0 = cy + RL * si;
        // On the left half the text is turned a further 180 degrees and anchored at its end, or it
        // would read upside down. At 9 o'clock theta gives 180, the sum is 360 and the name lies
        // level.
        const double deg = theta * 57.29577951308232 + (c < 0 ? 180.0 : 0.0);
        put_f2(svg, "<text x=\"", x);
        put_f2(svg, "\" y=\"", y0 + 3.0);
        put_f2(svg, "\" transform=\"rotate(", deg);
        put_f2(svg, " ", x);
        put_f2(svg, " ", y0);
        svg.append(c < 0 ? ")\" text-anchor=\"end\"" : ")\" text-anchor=\"start\"");
        svg.append(" font-family=\"-apple-system,Arial,sans-serif\" font-size=\"9\" fill=\"#475569\">");
        push_marked_name(svg, in.labels[i], 14);
        svg.append("</text>");
      }
    }
    // The gap is added after the last sector too, which parts it from the first across 12 o'clock.
    start += span + gap;
  }

  out = close_svg_in_page(std::move(page));
}

}  // namespace korv::plot
