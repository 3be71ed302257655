#pragma once
// The DBSCAN 3D chart and its cluster grouping.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace korv::plot {

// Colour value per point (cluster index, noise after the clusters) and the
// legend names "Cluster 1".. and, when a point is noise, "Noise".
void dbscan3d_groups(const std::vector<std::int32_t>& labels, std::uint64_t clusters, std::vector<double>& colour,
                     std::vector<std::string>& names);

// True when eps is a radius DBSCAN can use; else false after one stderr
// line, "korvanth: <chart>: " and the ML request's refusal of eps, then
// "; " and what the chart draws instead.
bool dbscan_eps_usable(std::string_view chart, double eps, std::string_view instead);

void build_dbscan_chart_3d(std::string_view json, std::string& out);

}  // namespace korv::plot
