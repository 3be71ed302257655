// The histogram density variant: density-scaled bars per series with the
// unit-area curves drawn over all of them.
#include <algorithm>
#include <string>
#include <vector>

#include "platform/text/numtext.hpp"
#include "services/plot/statistical/common/legend.hpp"
#include "services/plot/statistical/kde/kde_frame.hpp"
#include "services/plot/statistical/kde/kde_histogram_bins.hpp"
#include "services/plot/statistical/kde/kde_renderers.hpp"

namespace korv::plot {

// Works in two passes, because the frame's y ticks need the highest bar and curve of all series
// before the first mark can be written.
void render_kde_histogram(std::string& out, const DensitySpec& spec) {
  auto prep = prepare_density(spec, 60);
  if (!prep) return;
  const auto& series = prep->series;
  const auto& g = prep->grid;
  const auto& grid = g.points;
  const std::uint64_t bins = density_bin_count(spec.bins);

  std::vector<std::vector<double>> dens(series.size());
  std::vector<DensityHistogram> hist;
  hist.reserve(series.size());
  double ymax = 0.0;
  for (std::size_t i = 0; i < series.size(); ++i) {
    auto& d = dens[i];
    kde_density_into(d, series[i].values, grid, prep->bandwidth);
    // Bar heights are count / (n * bin width), so the bars of a series cover unit area; giving the
    // curve unit area too lets both be read on one y scale.
    scale_to_unit_area(d, grid);
    hist.push_back(density_histogram(series[i].values, g.lo, g.hi, bins));
    ymax = std::max(ymax, hist.back().max_height);
  }
  // Covering bars as well as curves keeps every mark within the plot's height.
  ymax = std::max(density_ymax(dens), ymax);

  PlotFrame f = open_density_frame(
      spec, series.size(), reserve_bytes(reserve_bytes(bins, 1, grid.size()), series.size() * 28, 18096), {ymax, spec.y_label, 52, g.unit});
  const DensityScale sc = density_scale(f, g, ymax);
  const double pitch = static_cast<double>(f.plot_width) / static_cast<double>(bins);
  // Ten bins on a 724 pixel plot give a pitch of 72.4, a gap of 4.34 and bars 68.06 wide. With
  // 10,000 bins the pitch is far below the 1 pixel gap, and the bars are held at 0.5.
  const double gap = std::max(0.06 * pitch, 1.0);
  std::string bar_width;
  text::append_two_decimals(bar_width, std::max(pitch - gap, 0.5));
  // Bars of several series overlap, so they are drawn fainter.
  const char* opacity = series.size() == 1 ? "0.45" : "0.32";
  std::string& o = f.out;
  for (std::size_t i = 0; i < series.size(); ++i) {
    const std::uint32_t colour = series_colour(spec.palette, i);
    open_density_group(o, i, prep->order[i], prep->series[i].name);
    const auto& heights = hist[i].heights;
    for (std::size_t k = 0; k < heights.size(); ++k) {
      const double h = heights[k] / ymax * sc.plot_height;
      text::put_f2(o, "<rect x=\"", sc.left + static_cast<double>(k) * pitch);
      text::put_f2(o, "\" y=\"", sc.bottom - h);
      o.append("\" width=\"");
      o.append(bar_width);
      text::put_f2(o, "\" height=\"", h);
      o.append("\" fill=\"");
      text::append_hex_rgb(o, colour);
      o.append("\" fill-opacity=\"");
      o.append(opacity);
      o.append("\" rx=\"1\"/>");
    }
    o.append("</g>");
  }
  // A second loop, since later SVG elements paint over earlier ones: no series' bars may cover
  // another's curve.
  for (std::size_t i = 0; i < series.size(); ++i) {
    o.append("<polyline points=\"");
    append_density_points(o, sc, grid, dens[i]);
    o.append("\" fill=\"none\" stroke=\"");
    text::append_hex_rgb(o, series_colour(spec.palette, i));
    o.append("\" stroke-width=\"2.4\" stroke-linejoin=\"round\"/>");
  }
  out = close_density_frame(std::move(f), spec, series, g);
}

}  // namespace korv::plot
