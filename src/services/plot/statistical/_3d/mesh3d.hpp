#pragma once
// Mesh geometry of the surface, wireframe, mesh, cone and voxel charts.
#include <cstdint>
#include <span>
#include <vector>

#include "services/plot/chart_input/parse/chart_data.hpp"
#include "services/plot/statistical/_3d/mesh_page.hpp"

namespace korv::plot::stat3d {

struct SurfaceGrid {
  std::vector<double> xs, ys;
  std::vector<std::vector<double>> rows;  // rows[r][i] is the height at (xs[i], ys[r])
};

// xs: `x` when not empty, else 0..(first row length - 1); ys: `y` when not
// empty, else 0..(rows - 1).
SurfaceGrid read_surface_grid(const ChartData& d);

// Vertices row by row (row r gives min(|rows[r]|, |xs|) of them) and two
// triangles per grid square whose four corners exist; on a full grid square
// (r, i) with a = r*C + i gives (a, a+1, a+C) and (a+1, a+C+1, a+C).
MeshArrays triangulate_grid(std::span<const double> xs, std::span<const double> ys,
                            std::span<const std::vector<double>> rows);

// The first min(|i|, |j|, |k|) triangles (i[t], j[t], k[t]), indices unchanged.
std::vector<std::int64_t> interleave_indices(std::span<const std::int64_t> i, std::span<const std::int64_t> j,
                                             std::span<const std::int64_t> k);

// One cone based at p along s*(u, v, w): tip, base centre, 12 rim points of
// radius 0.35*s; 24 triangles.
MeshPart cone_part(double px, double py, double pz, double u, double v, double w, double s);

// One axis-aligned cube of half edge h around the point: 8 vertices, 12 triangles.
MeshPart voxel_part(double x, double y, double z, double h);

}  // namespace korv::plot::stat3d
