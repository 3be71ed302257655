// The levels density variant: per layer a 50 x 50 map in five density bands,
// the cells on a band boundary outlined, then the sample points.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "platform/text/numtext.hpp"
#include "services/plot/statistical/kde/kde_frame.hpp"
#include "services/plot/statistical/kde/kde_map.hpp"
#include "services/plot/statistical/kde/kde_renderers.hpp"

namespace korv::plot {

// Splits 0 to 1 into five equal bands: 0.5 gives 2, and 1.0 would give 5 but is held at 4. NaN and
// negatives are caught before the cast, which is undefined for them.
std::uint32_t density_band(double t) noexcept {
  const double b = std::floor(t * 5.0);
  if (!(b > 0.0)) return 0;  // NaN too
  return b >= 4.0 ? 4u : static_cast<std::uint32_t>(b);
}

void render_kde_levels(std::string& out, const DensitySpec& spec) {
  constexpr int kSide = 50;
  const auto layers = density_layers(spec);
  if (layers.empty()) return;
  const DensityWindow w = density_window(layers, 0.12);
  MapRoom room(spec, layers);
  MapTitle title;
  PlotFrame f = open_map_frame(spec, layers.size(), room.reserve(kLevelsMapBytes), w, title);
  const double cw = f.plot_width / static_cast<double>(kSide);
  const double ch = f.plot_height / static_cast<double>(kSide);
  std::string size;
  // Cells are 0.6 pixels larger than their pitch, so neighbours overlap and leave no seams. The
  // text is the same for every cell and is therefore formatted once; it begins by closing the y
  // attribute.
  text::put_f2(size, "\" width=\"", cw + 0.6);
  text::put_f2(size, "\" height=\"", ch + 0.6);
  const bool one = layers.size() == 1;
  std::vector<double> cells;
  std::string& o = f.out;
  for (std::size_t i = 0; i < layers.size(); ++i) {
    room.open(o);
    map_density(cells, layers[i], w, kSide, spec.bandwidth);
    double peak = 0.0;
    for (double v : cells) peak = std::max(peak, v);
    // Only a layer of zeros takes a floor: a peak of any size is its own.
    if (!(peak > 0.0)) peak = 1e-12;
    auto frac = [&](int r, int c) {
      return std::min(1.0, std::max(0.0, cells[static_cast<std::size_t>(r * kSide + c)] / peak));
    };
    const std::uint32_t colour = layer_colour(spec.palette, i);
    for (int r = 0; r < kSide; ++r)
      for (int c = 0; c < kSide; ++c) {
        const double t = frac(r, c);
        // The faintest cells are left out, so the page shows through around the layer.
        if (t < 0.06) continue;
        const std::uint32_t b = density_band(t);
        // Band 2 gives 0.6, and with it an opacity of 0.69 for a single layer or 0.412 among
        // several.
        const double fb = (b + 1) / 5.0;
        // Only the left and lower neighbours are compared, so one cell of each differing pair is
        // outlined. At the window's edge the cell's own band stands in, which draws no border
        // there.
        const std::uint32_t left = c > 0 ? density_band(frac(r, c - 1)) : b;
        const std::uint32_t lower = r > 0 ? density_band(frac(r - 1, c)) : b;
        // Row 0 holds the smallest y and so goes to the bottom. The call leaves the opacity
        // attribute unclosed, for the stroke or the end of the tag to close.
        open_map_cell(o, title, c * cw + f.left, f.top + (kSide - 1 - r) * ch, cw + 0.6, ch + 0.6, size,
                      blend_from_white(colour, fb), one ? 0.3 + 0.65 * fb : 0.16 + 0.42 * fb);
        if (left != b || lower != b) {
          o.append("\" stroke=\"");
          text::append_hex_rgb(o, colour);
          o.append("\" stroke-width=\"1\" stroke-opacity=\"0.9");
        }
        o.append("\"/>");
      }
    // Checked once a layer is complete: one that passes the page's room is cut off whole and ends
    // the loop, while the first is kept at any size.
    const bool fits = room.fits(o);
    title.keep(fits);
    if (!fits) break;
  }
  room.close();
  out = close_map_frame(std::move(f), spec, layers, w, "0.6", title);
}

}  // namespace korv::plot
