#pragma once
// Gaussian density curves side by side in 3D, one per category: shared by
// the kde, ridgeline and violin 3D charts.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "services/plot/statistical/_3d/frame3d.hpp"

namespace korv::plot::stat3d {

struct ValueGroup {
  std::string name;
  std::vector<double> values;
};

// Pairs names[i] with values[i] below the shorter length; groups in order of
// first appearance, names compared byte for byte.
std::vector<ValueGroup> group_values_by_name(std::span<const std::string> names, std::span<const double> values);
// The same, said on stderr first where the names (given under `names_key`)
// and the values differ in length: the first of each are grouped.
std::vector<ValueGroup> group_values_by_name(std::string_view family, std::string_view names_key,
                                             std::span<const std::string> names, std::span<const double> values);

struct DensityPoints {
  std::vector<double> x, y, z, c;
};

// Silverman bandwidth 1.06 * s * n^-0.2 (1 below two values); the grid spans
// the finite values padded by 12 % of max(range, 1).
double density_bandwidth(std::span<const double> v);
DensityPoints density_curves_3d(std::span<const ValueGroup> groups, std::size_t grid_points);

// A scene draws at most this many curves, each a whole curve of grid points.
inline constexpr std::size_t kMaxDensityGroups = 2000;

// Past those (or the page's allowance) the groups of most values are drawn,
// in their order, and the rest pooled into one group "Other (N items)" of
// all their values, so the grid spans every value (said on stderr).
void pool_density_groups(std::vector<ValueGroup>& groups, std::string_view family);

// The whole chart once the groups are known: empty text when no group holds
// a value.
void write_density_chart(std::string& out, const All& all, std::vector<ValueGroup> groups, std::size_t grid_points,
                         std::uint8_t kind, std::string_view family = "density 3D chart");

}  // namespace korv::plot::stat3d
