#pragma once
// Agglomerative clustering with average linkage, shared by the dendrogram and
// the heatmap's row and column clustering.
#include <cstddef>
#include <span>
#include <vector>

namespace korv::plot {

// One merge: the two cluster ids (first the smaller) and the linkage. Leaves
// are 0 .. n-1; merge k makes cluster n + k.
struct LinkageMerge {
  std::size_t first = 0;
  std::size_t second = 0;
  double height = 0.0;
};

// n x n Euclidean distances of the first n rows, row-major; two rows are
// compared over their common start, leaving out coordinates missing in
// either (the sum scaled to the compared count); rows with nothing in common
// are as far apart as the farthest pair. Rows so far apart that a distance
// passes the largest double give every distance in one unit of a power of
// two: the callers use them as proportions (heights, order).
std::vector<double> row_distances(std::span<const std::vector<double>> rows, std::size_t n);

// Merges of the n x n distance matrix d. At each step the active pair with
// the smallest linkage merges, the first in (smaller id, larger id) order on
// a tie; the linkage is the sum of d over the member pairs, added in member
// order, over the product of the sizes. The first pair wins outright when its
// linkage is not a number. Bit for bit the exhaustive scan's merges in about
// n^2 steps: pair sums updated per merge and each cluster's nearest later
// one kept in a heap; only pairs whose bounds come within rounding of the
// best are summed member by member.
std::vector<LinkageMerge> average_linkage(std::span<const double> d, std::size_t n);

// Every pair of active clusters summed member by member at every step (n^3).
std::vector<LinkageMerge> average_linkage_exhaustive(std::span<const double> d, std::size_t n);

}  // namespace korv::plot
