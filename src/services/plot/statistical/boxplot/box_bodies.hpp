#pragma once
// Per-category bodies of the box page skeleton (strip, swarm, violin).
#include <cstdint>
#include <span>
#include <string_view>

#include "services/plot/statistical/boxplot/box_common.hpp"
#include "services/plot/statistical/boxplot/box_record.hpp"

namespace korv::plot {

// What a body may read about its category and the chart.
struct BoxCategory {
  std::int32_t cx;
  std::uint32_t index;  // data-idx of its marks: the group in first-appearance order
  std::uint32_t colour;
  std::string_view name;
  std::span<const double> values;
  const BoxStats& stats;
  std::span<const double> outliers;  // those drawn as points
};

struct SkeletonGeometry {
  double slot;  // PW / n
  BoxAxis axis;
};

// The dashed median line of the strip and swarm bodies.
void write_median_line(PlotFrame& f, std::int32_t cx, std::int32_t w, std::int32_t ym, std::uint32_t colour);

// Offsets of the values from the centre, in data order; rows are the values'
// pixel heights. b is the band half-width.
std::vector<double> swarm_offsets(std::span<const std::int32_t> rows, double b);

void write_swarm_body(PlotFrame& f, const BoxCategory& c, const SkeletonGeometry& g);

// Density of the violin outline: 64 grid points from lo to lo + span (to
// hi where that span passes the largest double).
struct ViolinDensity {
  std::vector<double> d;  // empty when the category has no finite value
  double dmax = 0.0;      // the largest density, however small
};
ViolinDensity violin_density(std::span<const double> values, double lo, double span, double hi = 0.0);

void write_violin_body(PlotFrame& f, const BoxCategory& c, const SkeletonGeometry& g, const BoxPlotSpec& spec);

}  // namespace korv::plot
