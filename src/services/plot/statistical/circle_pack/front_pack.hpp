#pragma once
// Front packing of the bubble circle pack: circle j (radii largest first)
// touches two placed circles and lies as close to the origin as it can
// without overlapping another; a spiral search places it when no pair can.
#include <span>
#include <vector>

namespace korv::plot {

struct PackPoint {
  double x = 0.0;
  double y = 0.0;
};

// Centres for the radii r, the first at the origin: the very positions and
// ties of the exhaustive search below. Pairs too far apart to touch a later
// circle are dropped, pairs are looked at in the order of how close their
// candidates can come, candidates are tried closest first and tested only
// against the circles near them (a grid per radius class), and a candidate
// ruled out sleeps through the radii for which it provably stays so.
std::vector<PackPoint> pack_front(std::span<const double> r);

// Every pair of placed circles, every candidate against every placed circle
// (n^4 work). Taken by pack_front for radii that are negative or not finite.
std::vector<PackPoint> pack_front_exhaustive(std::span<const double> r);

}  // namespace korv::plot
