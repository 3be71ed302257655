// Row and column clustering of the cluster heatmap and its two dendrograms.
// The merges come from the shared average-linkage core.
#include <algorithm>
#include <cmath>

#include "platform/text/numtext.hpp"
#include "services/plot/statistical/common/linkage.hpp"
#include "services/plot/statistical/heatmap/heatmap_record.hpp"

namespace korv::plot {

// Works in two walks over the merges: the first lists the leaves from left to right, the second
// gives each merge a position and height from its children. An n of 0 has to return first, since
// the root index would wrap round below zero.
ClusterResult cluster_leaf_order(std::span<const std::vector<double>> vectors, std::size_t n) {
  ClusterResult out;
  if (n == 0) return out;
  if (n == 1) {
    out.order = {0};
    return out;
  }
  const std::vector<double> d = row_distances(vectors, n);
  const std::vector<LinkageMerge> merges = average_linkage(d, n);
  // Cluster ids: leaves 0..n-1, merge k is n + k with children (first, second).
  const std::size_t root = n + merges.size() - 1;
  auto is_leaf = [&](std::size_t id) { return id < n; };
  out.order.reserve(n);
  std::vector<std::size_t> stack{root};
  while (!stack.empty()) {
    const std::size_t id = stack.back();
    stack.pop_back();
    if (is_leaf(id)) {
      out.order.push_back(id);
      continue;
    }
    const LinkageMerge& m = merges[id - n];
    // The stack is last in, first out, so pushing the second child before the first lists the
    // first child's leaves earlier.
    stack.push_back(m.second);
    stack.push_back(m.first);
  }
  // The inverse of the order: with order {2, 0, 1}, leaf 2 sits at position 0, leaf 0 at 1 and
  // leaf 1 at 2.
  std::vector<double> pos_of(n);
  for (std::size_t i = 0; i < n; ++i) pos_of[out.order[i]] = static_cast<double>(i);
  // Post-order walk: each merge after both its subtrees, the left one first.
  std::vector<double> pos(n + merges.size()), height(n + merges.size(), 0.0);
  for (std::size_t i = 0; i < n; ++i) pos[i] = pos_of[i];
  out.merges.reserve(merges.size());
  std::vector<std::pair<std::size_t, bool>> walk{{root, false}};
  while (!walk.empty()) {
    // The pair is copied, so id and done stay valid after the pop.
    auto [id, done] = walk.back();
    walk.pop_back();
    if (is_leaf(id)) continue;
    const LinkageMerge& m = merges[id - n];
    // On the first visit the merge goes back beneath its children, marked done, and comes up again
    // once both have their pos and height.
    if (!done) {
      walk.push_back({id, true});
      walk.push_back({m.second, false});
      walk.push_back({m.first, false});
      continue;
    }
    out.merges.push_back({pos[m.first], height[m.first], pos[m.second], height[m.second], m.height});
    // Midway between the two children, not the mean of all leaves: leaves at 0 and 1 join at 0.5,
    // and that joined with a leaf at 2 gives 1.25.
    pos[id] = (pos[m.first] + pos[m.second]) * 0.5;
    height[id] = m.height;
  }
  // The floor keeps the divisions by max_height in cluster_dendrograms finite when the root's
  // height is 0.
  out.max_height = std::max(height[root], 1e-9);
  return out;
}

namespace {

void hline(std::string& o, double x1, double x2, double y) {
  text::put_f2(o, "<line x1=\"", x1);
  text::put_f2(o, "\" y1=\"", y);
  text::put_f2(o, "\" x2=\"", x2);
  text::put_f2(o, "\" y2=\"", y);
  o.append("\" stroke=\"#94a3b8\" stroke-width=\"1.2\" fill=\"none\"/>");
}

void vline(std::string& o, double x, double y1, double y2) {
  text::put_f2(o, "<line x1=\"", x);
  text::put_f2(o, "\" y1=\"", y1);
  text::put_f2(o, "\" x2=\"", x);
  text::put_f2(o, "\" y2=\"", y2);
  o.append("\" stroke=\"#94a3b8\" stroke-width=\"1.2\" fill=\"none\"/>");
}

// Characters (not bytes) of the label nearest the position, at most 14.
double label_chars(std::span<const std::string> labels, double p) {
  // The index is a drawn position, so the labels must already be in leaf order. The negated test
  // on the next line also turns NaN away.
  const double r = std::round(p);
  if (!(r >= 0) || r >= static_cast<double>(labels.size())) return 0;
  std::size_t k = 0;
  // UTF-8 continuation bytes have the form 10xxxxxx; skipping them counts a two-byte letter once.
  for (unsigned char c : labels[static_cast<std::size_t>(r)])
    if ((c & 0xC0) != 0x80) ++k;
  return static_cast<double>(std::min<std::size_t>(k, 14));
}

}  // namespace

std::string cluster_dendrograms(const ClusterResult& rows, const ClusterResult& cols, const HeatmapSpec& spec,
                                std::span<const std::string> row_labels, std::span<const std::string> col_labels) {
  const std::int64_t R = static_cast<std::int64_t>(row_labels.size());
  const std::int64_t C = static_cast<std::int64_t>(col_labels.size());
  if (R == 0 || C == 0) return {};
  // The grid's own layout: the room its column labels take moves it down
  // and narrows it; the column tree keeps the 100 units above the labels.
  const GridLayout L = heatmap_grid_layout(spec, col_labels, col_labels);
  const double cw = L.cw, ch = L.ch, x0 = L.x0;
  const double y0 = L.y0;
  // y0 - 8 is the line the column labels are anchored on, pad_top + 80 in draw_grid.
  const double labels_top = y0 - 8 - L.room.rise;
  std::string o;
  o.reserve((rows.merges.size() + cols.merges.size()) * 200 + 256);
  auto row_x = [&](double h, double p) {
    // A longer label starts its leaf's line further left: 10 characters give -53 + 151 - 6 = 92.
    if (h <= 1e-9) return std::max((-5.3 * label_chars(row_labels, p) + 151) - 6, 12.0);
    return (h / rows.max_height) * (-133) + 145;
  };
  for (const MergeSegment& s : rows.merges) {
    // The row tree grows leftward, from x 145 at height 0 to x 12 at the root.
    const double xm = (s.merge_height / rows.max_height) * (-133) + 145;
    // The half moves from a cell's edge to its centre: position 2 with ch 20 lies 50 below y0.
    const double yl = (s.left_pos + 0.5) * ch + y0;
    const double yr = (s.right_pos + 0.5) * ch + y0;
    hline(o, row_x(s.left_height, s.left_pos), xm, yl);
    hline(o, row_x(s.right_height, s.right_pos), xm, yr);
    vline(o, xm, yl, yr);
  }
  // Leaves end just above the labels, all at one height.
  auto col_y = [&](double h) {
    if (h <= 1e-9) return std::max(labels_top - 6, 26.0);
    return (h / cols.max_height) * (-100) + 126;
  };
  for (const MergeSegment& s : cols.merges) {
    // The column tree grows upward, from y 126 at height 0 to y 26 at the root.
    const double ym = (s.merge_height / cols.max_height) * (-100) + 126;
    const double xl = (s.left_pos + 0.5) * cw + x0;
    const double xr = (s.right_pos + 0.5) * cw + x0;
    vline(o, xl, col_y(s.left_height), ym);
    vline(o, xr, col_y(s.right_height), ym);
    hline(o, xl, xr, ym);
  }
  return o;
}

std::string write_cluster_dendrograms(std::string page, std::string_view trees) {
  // The trees go in just before the first closing tag, so they are painted over the grid; a page
  // without one comes back unchanged.
  const std::size_t at = page.empty() ? std::string::npos : page.find("</svg>");
  if (at == std::string::npos) return page;
  page.insert(at, trees);
  return page;
}

}  // namespace korv::plot
