#pragma once
// Isosurface of a scalar field on a rectilinear grid, by marching tetrahedra.
#include <array>
#include <cstddef>
#include <span>
#include <vector>

#include "services/plot/statistical/_3d/mesh_page.hpp"

namespace korv::plot::stat3d {

using IsoTriangle = std::array<std::array<double, 3>, 3>;

// A fine grid can cut many times more triangles than it has samples; the
// page stops at this many.
inline constexpr std::size_t kMaxIsoTriangles = 1000000;

// Sample (i, j, k) is field[i + nx*j + nx*ny*k]. Each cell is cut into six
// tetrahedra around its 0-6 diagonal; triangles face the lower values.
// Tetrahedra with a non-finite corner value or position give nothing.
std::vector<IsoTriangle> extract_isosurface(std::span<const double> x, std::span<const double> y,
                                            std::span<const double> z, std::span<const double> field,
                                            double level, std::size_t max_triangles = kMaxIsoTriangles);

// Triangle soup: triangle t owns vertices 3t, 3t+1, 3t+2.
MeshArrays soup_mesh(std::span<const IsoTriangle> tris);

}  // namespace korv::plot::stat3d
