// The basic, streamgraph and normalized stackplots, and the family's dispatch.
#include "platform/text/numtext.hpp"
#include "services/plot/statistical/common/legend.hpp"
#include "services/plot/statistical/common/card_name.hpp"
#include "services/plot/statistical/stackplot/stackplot_record.hpp"

namespace korv::plot {

using text::put_hex;
using text::put_i;

namespace {

// Draws the variants laid out along a flat x axis. The bands go in before the hover cards and the
// legend, because later SVG elements paint over earlier ones and a band would cover the points to
// hover.
void render_axis_stackplot(std::string& out, const StackplotSpec& spec) {
  const std::optional<StackLayers> layers = spec.variant == STACK_NORMALIZED
                                                ? compute_normalized_layers(spec)
                                                : compute_stack_layers(spec, spec.variant == STACK_STREAMGRAPH);
  // Fewer than two labels or no series leaves out as it was. Past this point n is at least 2, so
  // the division by n - 1 below never meets zero.
  if (!layers) return;
  PlotFrame f = write_stackplot_frame(spec, *layers);
  const std::size_t n = layers->points;
  // The first and last labels sit on the plot's edges: 4 labels over 900 pixels stand 300 apart.
  const double step = static_cast<double>(f.plot_width) / static_cast<double>(n - 1);
  write_stack_x_labels(f, spec.labels, n, step);
  const DrawnItems at = plan_stack_positions(spec, *layers, f.plot_width);
  for (std::size_t s = 0; s < layers->series_count; ++s) {
    const std::uint32_t c = series_colour(spec.palette, s);
    put_i(f.out, "<path data-idx=\"", static_cast<std::int64_t>(s));
    f.out.push_back('"');
    append_card_label(f.out, spec.series[s].name, {});
    f.out.append(" d=\"");
    write_layer_path(f, *layers, s, 56, 42, f.plot_height, step, at);
    // The fill value is left open here, so each case below has to begin with its closing quote and
    // end the element.
    put_hex(f.out, "\" fill=\"", c);
    switch (spec.variant) {
      case STACK_STREAMGRAPH: f.out.append("\" fill-opacity=\"0.88\"/>"); break;
      case STACK_NORMALIZED:
        put_hex(f.out, "\" fill-opacity=\"0.85\" stroke=\"", c);
        f.out.append("\" stroke-width=\"1\"/>");
        break;
      default:
        put_hex(f.out, "\" fill-opacity=\"0.82\" stroke=\"", c);
        f.out.append("\" stroke-width=\"1\"/>");
        break;
    }
  }
  // each point names its series and its label on its card, written or not
  write_layer_cards(f, spec, *layers, step, at);
  write_stack_legend(f, spec);
  out = close_stack_page(std::move(f));
}

}  // namespace

void render_stackplot(std::string& out, const StackplotSpec& spec) {
  switch (spec.variant) {
    case STACK_RADIAL: render_radial_stackplot(out, spec); break;
    case STACK_RIBBON: render_ribbon_stackplot(out, spec); break;
    // Any value outside the enum also lands here and draws as basic.
    default: render_axis_stackplot(out, spec); break;
  }
}

}  // namespace korv::plot
