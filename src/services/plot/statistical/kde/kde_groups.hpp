#pragma once
// Series groups shared by the area-style density charts.
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "services/plot/statistical/kde/kde_frame.hpp"

namespace korv::plot {

// Per series: a group with the area under its curve (when `filled`) and the
// outline polyline, in the series colour; `order` gives each its data-idx,
// `series` its name.
void write_area_groups(std::string& out, const DensitySpec& spec, const DensityScale& scale,
                       std::span<const double> grid, std::span<const std::vector<double>> densities,
                       std::span<const std::size_t> order, std::span<const DensitySeries> series,
                       std::string_view opacity);

// The densities of every series on the shared grid.
std::vector<std::vector<double>> series_densities(const DensityPrep& prep, double bandwidth);

}  // namespace korv::plot
