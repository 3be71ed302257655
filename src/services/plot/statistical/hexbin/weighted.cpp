// The weighted hexbin variant: cells coloured by the mean weight of their points.
#include <algorithm>
#include <cmath>
#include <limits>
#include <unordered_map>

#include "platform/text/numtext.hpp"
#include "services/plot/statistical/common/missing.hpp"
#include "services/plot/statistical/heatmap/colour_scales.hpp"
#include "services/plot/statistical/common/value_span.hpp"
#include "services/plot/statistical/hexbin/hexbin_record.hpp"

namespace korv::plot {

namespace {


struct Acc {
  std::uint32_t count = 0;
  double sum = 0;
};

struct WeightedHexCell {
  double cx, cy, mean;
};

}  // namespace

std::string render_hexbin_weighted(const HexbinSpec& spec) {
  const std::size_t n = std::min(spec.x.size(), spec.y.size());
  if (n == 0 || spec.values.empty()) return {};
  const std::size_t nw = std::min(n, spec.values.size());
  const HexBounds b = hex_bounds(spec.x, spec.y, n);
  PlotFrame f = open_hexbin_frame(spec, b);
  const HexGrid grid(spec.grid_size, f, b);
  std::unordered_map<HexKey, Acc, HexKeyHash> map;
  map.reserve(std::min<std::size_t>(nw, 1u << 16));
  for (std::size_t i = 0; i < nw; ++i) {
    // A point missing a coordinate or its weight takes part in no mean.
    if (is_missing(spec.x[i]) || is_missing(spec.y[i]) || is_missing(spec.values[i])) continue;
    Acc& a = map[grid.key_of(spec.x[i], spec.y[i])];
    if (a.count != std::numeric_limits<std::uint32_t>::max()) ++a.count;
    a.sum += spec.values[i];
  }
  std::vector<WeightedHexCell> cells;
  cells.reserve(map.size());
  for (const auto& [k, a] : map) {
    WeightedHexCell c{};
    grid.centre_of(k, c.cx, c.cy);
    c.mean = a.sum / a.count;
    cells.push_back(c);
  }
  std::sort(cells.begin(), cells.end(), [](const WeightedHexCell& a, const WeightedHexCell& c) {
    return a.cy != c.cy ? a.cy < c.cy : a.cx < c.cx;
  });
  constexpr double inf = std::numeric_limits<double>::infinity();
  double lo = inf, hi = -inf;
  for (const auto& c : cells) {
    if (c.mean < lo) lo = c.mean;
    if (c.mean > hi) hi = c.mean;
  }
  if (cells.empty()) lo = hi = 0.0;  // every weight missing: an empty plot on a plain scale
  // (means however close keep their own spread; past the largest double apart, through halves)
  const double span = axis_span(lo, hi);
  const std::string_view scale = spec.colorscale.empty() ? std::string_view("viridis") : spec.colorscale;
  std::string& o = f.out;
  std::size_t k = 0;
  for (const auto& c : cells) {
    double t = axis_part(c.mean, lo, hi, span);
    if (!std::isnan(t)) t = std::clamp(t, 0.0, 1.0);
    o.append("<path data-idx=\"");
    text::append_uint(o, k++);
    text::put_lbl(o, "\" data-y=\"", c.mean);
    o.append("\" d=\"");
    write_hexagon_path(o, c.cx, c.cy, 0.98 * grid.r);
    text::put_hex(o, "\" fill=\"", sample_colormap(scale, t));
    o.append("\"/>");
  }
  write_hex_colour_bar(f, scale, text::label_text(lo), text::label_text(hi), "zkhbv");
  return close_hexbin_page(std::move(f));
}

}  // namespace korv::plot
