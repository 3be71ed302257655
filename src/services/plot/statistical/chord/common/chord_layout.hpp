#pragma once
// Group arcs and sub-arcs of a chord diagram from its flow matrix, and the
// path data of one ribbon.
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "services/plot/statistical/common/missing.hpp"

namespace korv::plot {

struct ChordArc {
  double start = 0, end = 0;
};

struct ChordLayout {
  std::size_t n = 0;
  std::vector<double> totals;  // row sums, in units of a power of two where they pass 1.8e308
  std::vector<ChordArc> groups;
  std::vector<ChordArc> sub;  // n x n, row-major: sub[i * n + j]
  std::vector<std::pair<std::size_t, std::size_t>> ribbons;  // upper triangle, pairs with a positive cell either way

  const ChordArc& sub_arc(std::size_t i, std::size_t j) const { return sub[i * n + j]; }
};

// Cell (i, j) of a ragged matrix; cells past a row's end and missing values
// are 0, a flow that is not there.
inline double chord_cell(std::span<const std::vector<double>> m, std::size_t i, std::size_t j) {
  return present_at(m[i], j, 0.0);
}

// Nothing when there is no node or the grand total is not above zero.
// gap_deg separates the groups, narrowed where n of them would take more
// than a quarter of the ring.
std::optional<ChordLayout> layout_chord(std::size_t label_count, std::span<const std::vector<double>> matrix,
                                        double gap_deg);

void write_ribbon_path(std::string& out, double cx, double cy, double r, double s0, double s1, double t0,
                       double t1);

}  // namespace korv::plot
