#pragma once
// Bars and ribbons of a parallel categories diagram: one node per distinct
// category of each axis, one link per neighbouring pair of categories that
// complete rows share, weighted by their number.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace korv::plot {

struct ParcatsGraph {
  std::vector<std::string> labels;  // per node
  std::vector<std::uint64_t> axis;  // per node
  std::vector<std::int32_t> sources, targets;  // sorted by (source, target)
  std::vector<double> weights;
};

// Nodes numbered axis by axis in first-occurrence order. Empty when there are
// fewer than two axes, no node or no complete row.
ParcatsGraph count_parcats(std::uint64_t axes, std::span<const std::vector<std::string>> rows);

}  // namespace korv::plot
