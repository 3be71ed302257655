/*
 * Turns category rows into a weighted graph in two passes over the same rows. The first numbers a
 * node for each pair of axis and category; the second looks those numbers up to count links, so it
 * has to come after. The lookup keys are views into the rows' own strings, so the rows must stay
 * unchanged throughout.
 */
#include "services/plot/statistical/parcats/common/parcats_graph.hpp"

#include <algorithm>
#include <limits>
#include <map>
#include <string_view>
#include <unordered_map>

namespace korv::plot {
namespace {

struct KeyHash {
  std::size_t operator()(const std::pair<std::uint64_t, std::string_view>& k) const noexcept {
    return std::hash<std::string_view>{}(k.second) * 31u + std::hash<std::uint64_t>{}(k.first);
  }
};

}  // namespace

ParcatsGraph count_parcats(std::uint64_t axes, std::span<const std::vector<std::string>> rows) {
  ParcatsGraph g;
  if (axes < 2 || rows.empty()) return g;
  std::unordered_map<std::pair<std::uint64_t, std::string_view>, std::int32_t, KeyHash> node;
  // Nodes past the 32-bit range of the link lists are not made.
  constexpr std::size_t kMaxNodes = std::numeric_limits<std::int32_t>::max();
  for (std::uint64_t k = 0; k < axes; ++k) {
    bool any = false;
    for (const auto& row : rows) {
      if (row.size() <= k) continue;
      any = true;
      if (g.labels.size() >= kMaxNodes) break;
      const auto [it, fresh] = node.try_emplace({k, std::string_view(row[k])}, std::int32_t(g.labels.size()));
      if (fresh) {
        g.labels.push_back(row[k]);
        g.axis.push_back(k);
      }
    }
    // No row reaches this axis: none reaches any later one either.
    if (!any) break;
  }
  if (g.labels.empty()) return g;
  // The ordered map yields links sorted by source, then target. Rows (a,x), (a,y), (b,x) number
  // a=0, b=1, x=2, y=3 and give links 0-2, 0-3 and 1-2, each of weight 1.
  std::map<std::pair<std::int32_t, std::int32_t>, double> links;
  for (const auto& row : rows) {
    // A short row has already added its nodes above, so a node may have no link.
    if (row.size() < axes) continue;
    for (std::uint64_t k = 0; k + 1 < axes; ++k) {
      const auto a = node.find({k, std::string_view(row[k])});
      const auto b = node.find({k + 1, std::string_view(row[k + 1])});
      if (a == node.end() || b == node.end()) continue;
      links[{a->second, b->second}] += 1.0;
    }
  }
  g.sources.reserve(links.size());
  g.targets.reserve(links.size());
  g.weights.reserve(links.size());
  for (const auto& [st, w] : links) {
    g.sources.push_back(st.first);
    g.targets.push_back(st.second);
    g.weights.push_back(w);
  }
  return g;
}

}  // namespace korv::plot
