#pragma once
// Triangle meshes on the 3D page: the flat mesh, separately built pieces,
// the triangle script of the mesh drawing mode and the page writer.
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "services/plot/statistical/_3d/frame3d.hpp"

namespace korv::plot::stat3d {

struct MeshArrays {
  std::vector<double> x, y, z;
  std::vector<std::int64_t> ti;  // three vertex indices per triangle
};

struct MeshPart {
  std::vector<std::array<double, 3>> vertices;
  std::vector<std::array<std::uint64_t, 3>> triangles;  // numbered within the part
};

// Joins the parts in order, offsetting each part's indices by the vertices
// before it; consumes the parts.
MeshArrays merge_mesh_parts(std::vector<MeshPart>&& parts);

// "var TI=[...];var WIRE=true|false;" with each index written as the signed
// value of its low 32 bits.
void append_mesh_script(std::string& out, std::span<const std::int64_t> ti, bool wire);

// Keeps what the page can draw: triangles whose three corners are drawn
// vertices (below the common length of X, Y and Z) with finite coordinates.
// Vertices with a non-finite coordinate are removed and the rest renumbered;
// without such vertices the lists are kept whole.
void keep_drawable_triangles(MeshArrays& mesh);

// The mesh page (kind 17) of one chart, after keep_drawable_triangles;
// `drawn` when the vertices are shapes the chart built (Lists3D::drawn).
void write_mesh_page(std::string& out, const Frame3D& f, MeshArrays mesh, bool wire, bool drawn);

}  // namespace korv::plot::stat3d
