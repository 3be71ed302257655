// The `dashed` radar variant.
#include <algorithm>
#include <numeric>
#include <vector>

#include "platform/text/numtext.hpp"
#include "services/plot/statistical/radar/common/polygon_series.hpp"
#include "services/plot/statistical/radar/radar_drawers.hpp"

namespace korv::plot {
namespace {
// Finishes an element whose opening and points are already in svg, hence the leading space and the
// closing slash.
void tail(std::string& svg, std::string_view c, [[maybe_unused]] std::string_view o) {
  svg.append(" fill=\"none\" stroke=\"#").append(c);
  svg.append("\" stroke-width=\"2.2\" stroke-linejoin=\"round\" stroke-dasharray=\"6,4\"/>");
}
void marks(std::string& svg, const RadarPoints& p, std::string_view c) { write_vertex_dots(svg, p, c, 3.0); }
}  // namespace

void draw_radar_dashed(std::string& svg, const RadarSpec& spec, const RadarGeometry& g, SeenAtPoints& over) {
  // The identity order, 0 to n-1, keeps the series as the record lists them. The opacity text is
  // empty because tail writes no fill and ignores it.
  std::vector<std::size_t> order(spec.series.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  draw_polygon_series(svg, spec, g, order, {}, &tail, &marks, over);
}

}  // namespace korv::plot
