#pragma once
// Where each circle of a venn diagram lies alone: the part of circle i that
// no other circle covers, as one outline a part, found in n log n steps.
//
// Every circle of the diagram holds its centre point O, so a ray from O
// leaves circle j at one distance r_j(angle); a point at distance r on that
// ray lies in circle j when r <= r_j. Circle i lies alone between the largest
// r_j of the others and r_i, along the rays where r_i is the largest of all:
// the two highest of the n distances, over every angle, give every region.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace korv::plot {

struct VennCircle;

namespace venn {

// One stretch of angles around O with the highest and second highest circle
// along it (second: -1 where there is one circle).
struct Stretch {
  double from = 0, to = 0;
  std::int64_t top = -1, second = -1;
};

// The stretches over [-pi, pi), in order; nothing when a circle does not hold
// O inside it.
std::vector<Stretch> top_two(const std::vector<VennCircle>& circles, double ox, double oy);

// The region of each circle where it lies alone: `path` holds the path data
// of its outlines (empty: no such region), `thickness` the widest it gets
// along a ray from O.
struct Region {
  std::string path;
  double thickness = 0;
};
std::vector<Region> exclusive_regions(const std::vector<VennCircle>& circles, double ox, double oy);

}  // namespace venn
}  // namespace korv::plot
