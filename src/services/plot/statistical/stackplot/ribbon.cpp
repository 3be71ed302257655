// Ribbon stackplot: the basic layers with smoothed edges, a vertical
// gradient fill, an outline and a coloured drop shadow.
#include <algorithm>

#include "platform/text/numtext.hpp"
#include "services/plot/statistical/common/value_span.hpp"
#include "services/plot/statistical/common/card_name.hpp"
#include "services/plot/statistical/common/legend.hpp"
#include "services/plot/statistical/stackplot/stackplot_record.hpp"

namespace korv::plot {

using text::put_f2;
using text::put_hex;
using text::put_i;

namespace {

// "zkRibG" and "zkRibShadow" ids carry the chart id, so that two ribbon
// charts in one document keep their own gradients and shadows.
void put_id(std::string& out, std::string_view word, std::uint64_t chart, std::size_t s) {
  out.append(word);
  text::append_uint(out, chart);
  put_i(out, "-", static_cast<std::int64_t>(s));
}

}  // namespace

void render_ribbon_stackplot(std::string& out, const StackplotSpec& spec) {
  const auto layers = compute_stack_layers(spec, false);
  if (!layers) return;
  PlotFrame f = write_stackplot_frame(spec, *layers);
  const std::size_t n = layers->points, S = layers->series_count;
  const double step = static_cast<double>(f.plot_width) / static_cast<double>(n - 1);
  write_stack_x_labels(f, spec.labels, n, step);
  const DrawnItems at = plan_stack_positions(spec, *layers, f.plot_width);
  const std::uint64_t id = f.chart_id;
  f.out.append("<defs>");
  for (std::size_t s = 0; s < S; ++s) {
    const std::uint32_t c = series_colour(spec.palette, s);
    f.out.append("<linearGradient id=\"");
    put_id(f.out, "zkRibG", id, s);
    put_hex(f.out, "\" x1=\"0\" y1=\"0\" x2=\"0\" y2=\"1\"><stop offset=\"0%\" stop-color=\"", c);
    put_hex(f.out, "\" stop-opacity=\"0.95\"/><stop offset=\"100%\" stop-color=\"", c);
    f.out.append("\" stop-opacity=\"0.55\"/></linearGradient><filter id=\"");
    put_id(f.out, "zkRibShadow", id, s);
    put_hex(f.out,
            "\" x=\"-20%\" y=\"-20%\" width=\"140%\" height=\"160%\"><feDropShadow dx=\"0\" dy=\"3\" "
            "stdDeviation=\"3\" flood-color=\"",
            c);
    f.out.append("\" flood-opacity=\"0.35\"/></filter>");
  }
  f.out.append("</defs>");
  const double span = map_span(layers->y_min, layers->y_max);
  const double ph = f.plot_height;
  std::vector<Pt> top, bottom;
  auto y_of = [&](double b) { return ph * (1.0 - (b - layers->y_min) / span) + 42.0; };
  for (std::size_t s = 0; s < S; ++s) {
    const std::uint32_t c = series_colour(spec.palette, s);
    const std::size_t m = at.within(layers->upper[s].size());  // the layer ends with its series
    if (m == 0) continue;
    top.resize(m);
    bottom.resize(m);
    for (std::size_t d = 0; d < m; ++d) {
      const std::size_t i = at[d];
      const double x = static_cast<double>(i) * step + 56.0;
      top[d] = {x, y_of(layers->upper[s][i])};
      bottom[m - 1 - d] = {x, y_of(layers->lower[s][i])};  // right to left
    }
    put_i(f.out, "<path data-idx=\"", static_cast<std::int64_t>(s));
    f.out.push_back('"');
    append_card_label(f.out, spec.series[s].name, {});
    f.out.append(" filter=\"url(#");
    put_id(f.out, "zkRibShadow", id, s);
    put_f2(f.out, ")\" d=\"M", top[0].x);
    put_f2(f.out, ",", top[0].y);
    write_ribbon_edge(f.out, top);
    put_f2(f.out, "L", bottom[0].x);
    put_f2(f.out, ",", bottom[0].y);
    write_ribbon_edge(f.out, bottom);
    f.out.append("Z\" fill=\"url(#");
    put_id(f.out, "zkRibG", id, s);
    put_hex(f.out, ")\" stroke=\"", c);
    f.out.append("\" stroke-width=\"1.4\" stroke-linejoin=\"round\"/>");
  }
  // each point names its series and its label on its card, written or not
  write_layer_cards(f, spec, *layers, step, at);
  write_stack_legend(f, spec);
  out = close_stack_page(std::move(f));
}

}  // namespace korv::plot
