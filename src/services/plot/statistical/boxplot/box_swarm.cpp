// The swarm body: points packed side by side so that no two overlap.
#include <algorithm>
#include <cmath>
#include <numeric>

#include "platform/text/numtext.hpp"
#include "services/plot/html/hover/escape.hpp"
#include "services/plot/statistical/boxplot/box_bodies.hpp"

namespace korv::plot {

std::vector<double> swarm_offsets(std::span<const std::int32_t> rows, double b) {
  constexpr double kDiameter = 6.4, kStep = 3.36;
  const std::size_t m = rows.size();
  std::vector<std::size_t> order(m);
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t c) { return rows[a] < rows[c]; });
  // A narrow plot makes b negative; the offsets then stay within |b|.
  const double bound = std::fabs(b);
  std::vector<double> offsets(m, 0.0);
  std::vector<std::pair<double, double>> placed;  // (row, offset), rows ascending
  placed.reserve(m);
  for (std::size_t idx : order) {
    const double p = static_cast<double>(rows[idx]);
    double c = 0.0;
    for (std::uint64_t k = 0;; ++k) {
      c = (k % 2 == 1 ? static_cast<double>((k + 1) / 2) : -static_cast<double>(k / 2)) * kStep;
      // Rows only grow, so the points near p are the last ones placed.
      bool conflict = false;
      for (auto it = placed.rbegin(); it != placed.rend() && p - it->first < kDiameter; ++it) {
        const double dp = p - it->first, dc = c - it->second;
        if (std::sqrt(dp * dp + dc * dc) < kDiameter) {
          conflict = true;
          break;
        }
      }
      if (!conflict || !(std::fabs(c) < b)) break;
    }
    const double off = std::clamp(c, -bound, bound);
    offsets[idx] = off;
    placed.emplace_back(p, off);
  }
  return offsets;
}

void write_swarm_body(PlotFrame& f, const BoxCategory& c, const SkeletonGeometry& g) {
  const double b = 0.42 * g.slot;
  const std::int32_t w = text::to_px(b);
  write_median_line(f, c.cx, w, g.axis.y(c.stats.median), c.colour);
  std::vector<std::int32_t> rows;
  rows.reserve(c.values.size());
  for (double v : c.values) rows.push_back(g.axis.y(v));
  const std::vector<double> offsets = swarm_offsets(rows, b);
  std::string& o = f.out;
  for (std::size_t k = 0; k < c.values.size(); ++k) {
    const double v = c.values[k];
    if (!std::isfinite(v)) continue;
    text::put_i(o, "<circle data-idx=\"", c.index);
    o.append("\" data-lbl=\"");
    html::push_xml_escaped(o, c.name);
    text::put_f2(o, "\" data-y=\"", v);
    text::put_i(o, "\" cx=\"", add32(c.cx, text::to_px(offsets[k])));
    text::put_i(o, "\" cy=\"", rows[k]);
    text::put_hex(o, "\" r=\"3.20\" fill=\"", c.colour);
    o.append("\" fill-opacity=\"0.85\" stroke=\"#fff\" stroke-width=\"0.6\"/>");
  }
}

}  // namespace korv::plot
