// The rug density variant: the basic curves plus sample ticks under the axis,
// one band per series.
#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "platform/text/numtext.hpp"
#include "services/plot/statistical/common/pooled_groups.hpp"
#include "services/plot/statistical/common/legend.hpp"
#include "services/plot/statistical/kde/kde_groups.hpp"
#include "services/plot/statistical/kde/kde_renderers.hpp"

namespace korv::plot {
namespace {

// Thinned so that no series writes more than 399 ticks.
std::size_t rug_step(std::size_t n) noexcept { return n > 200 ? n / 200 : 1; }

}  // namespace

// Draws the filled density curves, then a strip of short vertical ticks under the plot that marks
// where each series' values lie. Curves and ticks go through the same DensityScale, so a tick
// lines up with its value on the curve's x axis. Ticks come from a fixed stride through the
// values, or from sampled_rugs when the page has a draw allowance.
void render_kde_rug(std::string& out, const DensitySpec& spec) {
  auto prep = prepare_density(spec, 40);
  if (!prep) return;
  const auto dens = series_densities(*prep, prep->bandwidth);
  const double ymax = density_ymax(dens);
  const auto& grid = prep->grid.points;
  const std::size_t s_count = dens.size();
  // The curves, and each series' rug of at most 399 ticks.
  std::uint64_t ticks = 0;
  for (std::size_t i = 0; i < s_count; ++i) ticks += 80 + 64 * std::min<std::size_t>(prep->series[i].values.size(), 400);
  PlotFrame f = open_density_frame(spec, s_count, reserve_bytes(s_count, grid.size() * 36, reserve_bytes(1, ticks, 18096)),
                                   {ymax, spec.y_label, 70, prep->grid.unit});
  std::string opacity;
  text::append_two_decimals(opacity, (spec.fill_opacity / 255.0) * 0.6);
  const DensityScale sc = density_scale(f, prep->grid, ymax);
  write_area_groups(f.out, spec, sc, grid, dens, prep->order, prep->series, opacity);

  std::string& o = f.out;
  // The series share 12 units of height: three series get bands of 4, starting at base, base + 4
  // and base + 8, with ticks 2 long. The clamp keeps the cast from turning negative.
  const std::int32_t band =
      12 / static_cast<std::int32_t>(std::min<std::size_t>(s_count, std::numeric_limits<std::int32_t>::max()));
  const std::int32_t base = add32(add32(f.top, f.plot_height), 6);
  std::string x_text;
  std::vector<std::vector<std::size_t>> ticks_drawn;
  if (draw_allowance() != kNoAllowance) {
    std::vector<std::span<const double>> lists;
    std::vector<std::size_t> whole;
    for (const DensitySeries& s : prep->series) {
      lists.emplace_back(s.values);
      // Rounded up to match the stride's own count: 450 values at step 2 give 225 ticks.
      whole.push_back((s.values.size() + rug_step(s.values.size()) - 1) / rug_step(s.values.size()));
    }
    ticks_drawn = sampled_rugs(lists, whole);
  }
  for (std::size_t i = 0; i < s_count; ++i) {
    const std::int32_t y1 = add32(base, static_cast<std::int32_t>(static_cast<std::uint32_t>(i) *
                                                                  static_cast<std::uint32_t>(band)));
    const std::int32_t y2 = add32(add32(y1, band), -2);
    o.append("<g stroke=\"");
    text::append_hex_rgb(o, series_colour(spec.palette, i));
    o.append("\" stroke-width=\"1\" stroke-opacity=\"0.55\">");
    const auto& values = prep->series[i].values;
    const std::size_t step = rug_step(values.size());
    // An empty ticks_drawn means the stride applies; otherwise its entries are indices into this
    // series' values.
    const std::size_t count = ticks_drawn.empty() ? (values.size() + step - 1) / step : ticks_drawn[i].size();
    for (std::size_t t = 0; t < count; ++t) {
      const double v = values[ticks_drawn.empty() ? t * step : ticks_drawn[i][t]];
      // Missing values still take up a stride position, so a series can show fewer ticks than
      // count.
      if (!std::isfinite(v)) continue;
      x_text.clear();
      text::append_two_decimals(x_text, sc.x(v));
      o.append("<line x1=\"");
      o.append(x_text);
      text::put_i(o, "\" y1=\"", y1);
      o.append("\" x2=\"");
      o.append(x_text);
      text::put_i(o, "\" y2=\"", y2);
      o.append("\"/>");
    }
    o.append("</g>");
  }
  out = close_density_frame(std::move(f), spec, prep->series, prep->grid);
}

}  // namespace korv::plot
