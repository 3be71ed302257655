// The rows of the basic layout, each cell coloured by its rank among the
// cells of its depth.
#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "services/plot/statistical/icicle/common/icicle_cells.hpp"

namespace korv::plot {
namespace {

// Draws the tree as rows of rectangles, one row per depth, with colour showing where a cell's
// value stands among its own depth. Ranks between 0 and 1 are worked out for the whole tree first,
// then looked up by node index while the cells are written in the tree's order. The colour
// function blends between neighbouring entries of this scale, from lowest rank to highest.
constexpr std::array<std::uint32_t, 5> kRankScale{0x6366f1, 0x06b6d4, 0x22c55e, 0xfbbf24, 0xef4444};

}  // namespace

// Rank 0.6 becomes v = 2.4, which is entry 2 with fraction 0.4; its red channel goes from 34
// towards 251 and lands on 121.
std::uint32_t icicle_rank_color(double rank) {
  const double v = std::min(std::max(rank, 0.0), 1.0) * 4;
  // The cap at 3 keeps i + 1 inside the scale: rank 1 gives v = 4, so s = 3 and f = 1, the last
  // entry exactly.
  const double s = std::min(std::floor(v), 3.0);
  const double f = v - s;
  const auto i = static_cast<std::size_t>(s);
  std::uint32_t rgb = 0;
  for (int shift = 16; shift >= 0; shift -= 8) {
    const double c0 = static_cast<double>((kRankScale[i] >> shift) & 0xff);
    const double c1 = static_cast<double>((kRankScale[i + 1] >> shift) & 0xff);
    rgb |= static_cast<std::uint32_t>(std::round((c1 - c0) * f + c0)) << shift;
  }
  return rgb;
}

// Values 5, 9 and 7 on one level get ranks 0, 1 and 0.5. Equal values still get different ranks,
// by node position.
std::vector<double> icicle_ranks(const IcicleTree& t) {
  const std::size_t n = t.nodes.size();
  std::vector<double> rank(n, 1.0);
  // Unreached nodes sit at depth 0 and join that level, though never drawn.
  std::vector<std::vector<std::size_t>> levels(static_cast<std::size_t>(t.max_depth) + 1);
  for (std::size_t i = 0; i < n; ++i)
    if (t.nodes[i].depth <= t.max_depth) levels[static_cast<std::size_t>(t.nodes[i].depth)].push_back(i);
  for (auto& level : levels) {
    // A lone node keeps the initial rank 1, and the division by last below never sees zero.
    if (level.size() < 2) continue;
    // Ascending and stable; NaN values after every number, in position order.
    std::stable_sort(level.begin(), level.end(), [&](std::size_t a, std::size_t b) {
      const double va = t.nodes[a].value, vb = t.nodes[b].value;
      if (std::isnan(va)) return false;
      if (std::isnan(vb)) return true;
      return va < vb;
    });
    const double last = static_cast<double>(level.size() - 1);
    for (std::size_t j = 0; j < level.size(); ++j) rank[level[j]] = static_cast<double>(j) / last;
  }
  return rank;
}

std::size_t draw_icicle_rank(std::string& svg, const IcicleTree& t) {
  std::size_t small = 0;
  const std::vector<double> rank = icicle_ranks(t);
  const double L = t.left, T = t.top, PW = t.width, LH = t.level_height;
  for (const std::size_t p : t.order) {
    const IcicleNode& n = t.nodes[p];
    const CellRect r{L + PW * n.start, T + static_cast<double>(n.depth) * LH, PW * (n.end - n.start), LH};
    if (r.w < 0.5) {
      // Cells under half a unit wide are dropped, and counted only if they have some extent.
      small += n.end > n.start;
      continue;
    }
    // Merged nodes show their branch colour, yet they still took a place in the ranking and so
    // shift the ranks of their neighbours.
    write_icicle_rect_cell(svg, t, p, r, t.nodes[p].merged ? icicle_branch_colour(t, p) : icicle_rank_color(rank[p]));
    write_icicle_label(svg, t, p, r, true);
  }
  return small;
}

}  // namespace korv::plot
