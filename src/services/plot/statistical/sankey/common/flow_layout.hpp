#pragma once
// Node placement of flow diagrams (sankey, parallel categories): columns by
// the longest chain of links, nodes stacked by the flow through them; and the
// path data of one band between two nodes.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "services/plot/statistical/common/draw_allowance.hpp"

namespace korv::plot {

struct FlowLayout {
  std::vector<std::uint64_t> col;
  std::vector<double> y;
  std::vector<double> h;
  std::vector<double> x;
  // The flow through each node (1 where none passes) its height is sized
  // by, in units of 2^unit (0 but for flows near the largest double or
  // near the least).
  std::vector<double> through;
  int unit = 0;
  std::uint64_t n_nodes = 0;
  std::uint64_t n_cols = 1;
};

// Links are the first min(len) positions of the three lists; a link with an
// end outside 0..n-1 is ignored. Links that close a directed cycle (self
// links included) do not push columns, so the layout always ends.
FlowLayout layout_flow_nodes(std::uint64_t n, std::span<const std::int32_t> sources,
                             std::span<const std::int32_t> targets, std::span<const double> weights,
                             std::int32_t left, std::int32_t top, std::int32_t width, std::int32_t height,
                             std::int32_t node_width, std::int32_t node_gap, bool sort_by_value);

// The columns of the nodes and the flow through each (col, through, unit,
// n_cols), as the layout places them.
FlowLayout flow_columns(std::uint64_t n, std::span<const std::int32_t> sources, std::span<const std::int32_t> targets,
                        std::span<const double> weights);

// Past `keep` nodes or links, the nodes of least flow of each column fold
// into one node at its foot, and the links merge between the nodes drawn
// (plan_graph_fold): columns, and so every node's flow, stay the whole
// graph's.
GraphFold fold_flow_graph(std::uint64_t n, std::span<const std::int32_t> sources,
                          std::span<const std::int32_t> targets, std::span<const double> weights, std::size_t keep);

// The thickness of a band of weight w from node s to node t: the same at
// both ends, so a band keeps one thickness along its length, and within
// both nodes' heights.
double flow_band_thickness(const FlowLayout& L, std::size_t s, std::size_t t, double w) noexcept;

// Appends the `d` value of a band from (x0 + dx, y0) to (x1, y1), t0 thick at
// the source and t1 at the target.
void write_flow_ribbon(std::string& out, double x0, double y0, double x1, double y1, double t0, double t1,
                       std::int32_t dx);

}  // namespace korv::plot
