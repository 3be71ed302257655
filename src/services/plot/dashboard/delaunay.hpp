#pragma once
// The Delaunay neighbours of a set of distinct finite points, by
// Bowyer-Watson insertion in a spatially sorted order with a walk to each
// new point: expected n log n. Inside a bounding triangle whose corners lie
// far out, so that a hull edge it hides could only matter beyond `reach`
// of the points' centre.
#include <cstdint>
#include <vector>

#include "services/canvas/elements/element.hpp"

namespace korv::canvas {

// neighbours[i]: the indices of the points that share a triangle edge with
// point i, ascending. `reach` is how far out the caller's use extends (a
// clip rectangle's extent); it widens the bounding triangle.
std::vector<std::vector<std::uint32_t>> delaunay_neighbours(const Points& pts, double reach);

}  // namespace korv::canvas
