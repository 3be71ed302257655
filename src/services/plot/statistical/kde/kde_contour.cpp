// The contour density variant: per layer a shaded 42 x 42 density map, then
// the sample points.
#include <algorithm>
#include <string>
#include <vector>

#include "platform/text/numtext.hpp"
#include "services/plot/statistical/kde/kde_frame.hpp"
#include "services/plot/statistical/kde/kde_map.hpp"
#include "services/plot/statistical/kde/kde_renderers.hpp"

namespace korv::plot {

// Paints each layer as a grid of shaded cells over one shared window, with stronger colour where
// samples are denser. For each layer the density is computed into a reused buffer, divided by that
// layer's own peak and written cell by cell. A room check after each layer can end the loop early,
// and the frame is closed with the sample layers afterwards.
void render_kde_contour(std::string& out, const DensitySpec& spec) {
  constexpr int kSide = 42;
  const auto layers = density_layers(spec);
  if (layers.empty()) return;
  const DensityWindow w = density_window(layers, 0.1);
  MapRoom room(spec, layers);
  MapTitle title;
  PlotFrame f = open_map_frame(spec, layers.size(), room.reserve(kContourMapBytes), w, title);
  const double cw = f.plot_width / static_cast<double>(kSide);
  const double ch = f.plot_height / static_cast<double>(kSide);
  std::string size;
  // The extra 0.6 makes neighbouring cells overlap, so no gaps show between them. The text is
  // built once because all cells share one size.
  text::put_f2(size, "\" width=\"", cw + 0.6);
  text::put_f2(size, "\" height=\"", ch + 0.6);
  const bool one = layers.size() == 1;
  // With several layers the cut-off is higher, so faint cells of a later layer cover less of the
  // earlier ones.
  const double threshold = one ? 0.03 : 0.12;
  std::vector<double> cells;
  std::string& o = f.out;
  for (std::size_t i = 0; i < layers.size(); ++i) {
    room.open(o);
    map_density(cells, layers[i], w, kSide, spec.bandwidth);
    double peak = 0.0;
    for (double v : cells) peak = std::max(peak, v);
    // Only a layer of zeros takes a floor: a peak of any size is its own.
    if (!(peak > 0.0)) peak = 1e-12;
    const std::uint32_t colour = layer_colour(spec.palette, i);
    for (int r = 0; r < kSide; ++r)
      for (int c = 0; c < kSide; ++c) {
        const double t = std::min(1.0, std::max(0.0, cells[static_cast<std::size_t>(r * kSide + c)] / peak));
        if (t < threshold) continue;
        // Row 0 is the lowest y, hence the flip: r = 0 is placed 41 cells down. At t = 1 a single
        // layer has opacity 0.90, one of several 0.45.
        open_map_cell(o, title, c * cw + f.left, f.top + (kSide - 1 - r) * ch, cw + 0.6, ch + 0.6, size,
                      blend_from_white(colour, t), one ? 0.25 + 0.65 * t : 0.1 + 0.35 * t);
        o.append("\"/>");
      }
    const bool fits = room.fits(o);
    title.keep(fits);
    if (!fits) break;
  }
  room.close();
  out = close_map_frame(std::move(f), spec, layers, w, "0.55", title);
}

}  // namespace korv::plot
