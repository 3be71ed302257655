#include "services/plot/statistical/sankey/common/flow_layout.hpp"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>

#include "platform/text/numtext.hpp"
#include "services/plot/statistical/common/missing.hpp"
#include "services/plot/statistical/common/value_span.hpp"

namespace korv::plot {
namespace {

bool valid(std::int32_t v, std::uint64_t n) { return v >= 0 && static_cast<std::uint64_t>(v) < n; }

// Marks the links that close a directed cycle: those that reach a node still
// on the depth-first stack, walking nodes and their links in input order.
// An acyclic link set marks nothing.
std::vector<char> back_links(std::uint64_t n, const std::vector<std::size_t>& out_begin,
                             const std::vector<std::size_t>& out_links, std::span<const std::int32_t> targets) {
  std::vector<char> back(targets.size(), 0);
  std::vector<std::uint8_t> state(n, 0);  // 0 new, 1 on stack, 2 done
  std::vector<std::pair<std::size_t, std::size_t>> stack;  // node, next link position
  for (std::size_t r = 0; r < n; ++r) {
    if (state[r]) continue;
    state[r] = 1;
    stack.push_back({r, out_begin[r]});
    while (!stack.empty()) {
      auto& [u, pos] = stack.back();
      if (pos == out_begin[u + 1]) {
        state[u] = 2;
        stack.pop_back();
        continue;
      }
      const std::size_t k = out_links[pos++];
      const std::size_t v = static_cast<std::size_t>(targets[k]);
      if (state[v] == 1) back[k] = 1;
      else if (state[v] == 0) {
        state[v] = 1;
        stack.push_back({v, out_begin[v]});
      }
    }
  }
  return back;
}

}  // namespace

namespace {
// The power of two flows are summed in: 0, but where the sums of a column
// (at most twice the whole flow) times a height in pixels (below 2^33) would
// pass the largest double, a unit in which the whole flow is below 1, and
// where the largest flow is so small that a height over it would pass the
// largest double (subnormal flows), a unit in which it is about 1. An exact
// rescaling: heights are ratios of the sums, alike in any unit.
int flow_unit(std::span<const double> weights) noexcept {
  double total = 0.0, top = 0.0;
  std::size_t count = 0;
  for (double w : weights)
    if (std::isfinite(w) && w > 0.0) total += w, top = std::max(top, w), ++count;
  if (top > 0.0 && top < 0x1p-900) return std::ilogb(top);
  return total <= 0x1p-34 * kLargestValue ? 0 : sum_unit(top, 2 * count);
}
// The largest scale at which `count` nodes, those of `flows` at flow x
// scale and the rest at `floor`, each at least `floor` tall, fill `height`:
// with the flows largest first, the first k drawn by flow and the others at
// the floor, the k where the (k+1)-th flow falls to the floor. The column's
// floors take at most half the height, so there is one.
double scale_holding(std::vector<double>& flows, std::size_t count, double floor, double height) {
  std::sort(flows.begin(), flows.end(), std::greater<>());
  double sum = 0.0;
  for (std::size_t k = 0; k < flows.size(); ++k) {
    sum += flows[k];
    const double s = (height - static_cast<double>(count - k - 1) * floor) / sum;
    if (k + 1 == flows.size() || flows[k + 1] * s <= floor) return s;
  }
  return std::numeric_limits<double>::infinity();
}

}  // namespace

FlowLayout flow_columns(std::uint64_t n, std::span<const std::int32_t> sources, std::span<const std::int32_t> targets,
                        std::span<const double> weights) {
  FlowLayout L;
  L.n_nodes = n;
  L.col.assign(n, 0);
  L.through.assign(n, 0.0);
  L.n_cols = 1;
  if (n == 0) return L;
  const std::size_t m = std::min({sources.size(), targets.size(), weights.size()});

  // Outgoing links per node in link order.
  std::vector<std::size_t> out_begin(n + 1, 0);
  for (std::size_t k = 0; k < m; ++k)
    if (valid(sources[k], n) && valid(targets[k], n)) ++out_begin[static_cast<std::size_t>(sources[k]) + 1];
  for (std::size_t i = 0; i < n; ++i) out_begin[i + 1] += out_begin[i];
  std::vector<std::size_t> out_links(out_begin[n]);
  {
    std::vector<std::size_t> fill(out_begin.begin(), out_begin.end() - 1);
    for (std::size_t k = 0; k < m; ++k)
      if (valid(sources[k], n) && valid(targets[k], n)) out_links[fill[static_cast<std::size_t>(sources[k])]++] = k;
  }
  const std::vector<char> back = back_links(n, out_begin, out_links, targets.first(m));

  // Longest chain over the remaining (acyclic) links in topological order:
  // the same columns the repeated relaxation passes settle on.
  std::vector<std::size_t> indeg(n, 0);
  for (std::size_t k : out_links)
    if (!back[k]) ++indeg[static_cast<std::size_t>(targets[k])];
  std::vector<std::size_t> queue;
  queue.reserve(n);
  for (std::size_t i = 0; i < n; ++i)
    if (indeg[i] == 0) queue.push_back(i);
  for (std::size_t q = 0; q < queue.size(); ++q) {
    const std::size_t u = queue[q];
    for (std::size_t p = out_begin[u]; p < out_begin[u + 1]; ++p) {
      const std::size_t k = out_links[p];
      if (back[k]) continue;
      const std::size_t v = static_cast<std::size_t>(targets[k]);
      L.col[v] = std::max(L.col[v], L.col[u] + 1);
      if (--indeg[v] == 0) queue.push_back(v);
    }
  }
  std::uint64_t max_col = 0;
  for (std::uint64_t c : L.col) max_col = std::max(max_col, c);
  L.n_cols = max_col + 1;

  // A node is as tall as the flow through it: the larger of what comes in
  // and what goes out, so a node that passes a flow on is drawn at that flow
  // once, not at in + out.
  // A node with links on one side only has that side's sum.
  std::vector<double> inflow(n, 0.0);
  std::vector<char> sides(n, 0);  // 1 out, 2 in
  std::vector<double>& value = L.through;
  L.unit = flow_unit(weights.first(m));
  for (std::size_t k = 0; k < m; ++k) {
    if (!valid(sources[k], n) || !valid(targets[k], n)) continue;
    const auto s = static_cast<std::size_t>(sources[k]), t = static_cast<std::size_t>(targets[k]);
    const double w = std::ldexp(weights[k], -L.unit);
    value[s] += w;
    inflow[t] += w;
    sides[s] |= 1;
    sides[t] |= 2;
  }
  for (std::size_t i = 0; i < n; ++i) {
    const double a = value[i], b = inflow[i];
    // NaN on either side stays NaN, as a sum would.
    if (sides[i] != 3 || std::isnan(a) || std::isnan(b)) value[i] = a + b;
    else value[i] = std::max(a, b);
    // A node of no flow stays at 0 and is drawn at the least height: a
    // floor of 1 would draw it above every flow of data below 1.
  }
  return L;
}

FlowLayout layout_flow_nodes(std::uint64_t n, std::span<const std::int32_t> sources,
                             std::span<const std::int32_t> targets, std::span<const double> weights,
                             std::int32_t left, std::int32_t top, std::int32_t width, std::int32_t height,
                             std::int32_t node_width, std::int32_t node_gap, bool sort_by_value) {
  FlowLayout L = flow_columns(n, sources, targets, weights);
  L.y.assign(n, 0);
  L.h.assign(n, 0);
  L.x.assign(n, 0);
  if (n == 0) return L;
  const std::vector<double>& value = L.through;

  std::vector<std::vector<std::size_t>> cols(L.n_cols);
  for (std::size_t i = 0; i < n; ++i) cols[L.col[i]].push_back(i);

  if (L.n_cols >= 2) {
    const std::int64_t div = std::max<std::int64_t>(1, static_cast<std::int32_t>(L.n_cols - 1));
    const std::int32_t step = static_cast<std::int32_t>((std::int64_t(width) - node_width) / div);
    for (std::size_t i = 0; i < n; ++i) L.x[i] = double(left) + double(L.col[i]) * double(step);
  } else {
    for (std::size_t i = 0; i < n; ++i) L.x[i] = left;
  }

  if (sort_by_value)
    for (auto& c : cols)
      // NaN goes after every number, in node order: a strict weak order
      // that leaves the order of numbers as the plain descending sort.
      std::stable_sort(c.begin(), c.end(), [&](std::size_t a, std::size_t b) {
        const double va = value[a], vb = value[b];
        if (std::isnan(va)) return false;
        if (std::isnan(vb)) return true;
        return va > vb;
      });

  double largest = 0.0;
  for (const auto& c : cols) {
    double s = 0.0;
    for (std::size_t i : c) s += value[i];
    if (s > largest) largest = s;
  }
  double scale = (double(height) - double(n) * double(node_gap)) / size_measure(largest);
  // Where the gaps of every node would leave no room, the flow is sized by
  // the fullest column's gaps, or at worst by the whole height: heights
  // stay in proportion to the flow, and the gaps shrink below.
  if (!(scale > 0)) {
    std::size_t fullest = 0;
    for (const auto& c : cols) fullest = std::max(fullest, c.size());
    scale = (double(height) - double(fullest) * double(node_gap)) / size_measure(largest);
    if (!(scale > 0)) scale = double(height) / size_measure(largest);
  }

  // A node is drawn at least `floor` px tall: 4, but in a column whose
  // least heights alone would pass the page, a smaller floor that leaves it
  // half the height. One scale holds every column: where a column's floors
  // and flows pass the page at the scale, the scale is lowered to what that
  // column holds, so a node's height is its flow at the same scale in every
  // column (a column sized on its own would draw a flow half as tall as the
  // same flow beside it).
  const auto least_at = [&](const std::vector<std::size_t>& c, double s, double floor) {
    double least = 0.0;
    for (std::size_t i : c) {
      const double h = value[i] * s;
      least += h >= floor ? h : floor;
    }
    return least;
  };
  std::vector<double> floors(cols.size(), 4.0), flows;
  const double scale_asked = scale;
  for (std::size_t k = 0; k < cols.size(); ++k) {
    const auto& c = cols[k];
    if (c.empty() || !(least_at(c, scale_asked, 4.0) > double(height))) continue;
    floors[k] = std::min(4.0, 0.5 * double(height) / double(c.size()));
    flows.clear();
    for (std::size_t i : c)
      if (value[i] > 0 && std::isfinite(value[i])) flows.push_back(value[i]);
    scale = std::min(scale, scale_holding(flows, c.size(), floors[k], double(height)));
  }

  for (std::size_t k = 0; k < cols.size(); ++k) {
    const auto& c = cols[k];
    if (c.empty()) continue;
    const double floor = floors[k];
    auto height_of = [&](std::size_t i) {
      const double h = value[i] * scale;
      return h >= floor ? h : floor;
    };
    double used = 0.0;
    for (std::size_t i : c) used += value[i] * scale;
    const double least = least_at(c, scale, floor);
    double free = double(height) - used;
    if (!(free >= 0)) free = 0;
    double y = top, gap = 0;
    if (c.size() == 1) y = double(top) + free / 2;
    else gap = std::max(double(node_gap), free / double(c.size() - 1));
    // A column too full for its gaps shrinks them, to none where its least
    // heights fill the page: never drawn past it.
    const double cn = double(c.size());
    if (least + gap * (cn - 1) > double(height) && c.size() > 1)
      gap = std::max(0.0, (double(height) - least) / (cn - 1));
    for (std::size_t i : c) {
      const double h = height_of(i);
      L.h[i] = h;
      L.y[i] = y;
      y = y + (h + gap);
    }
  }
  return L;
}

GraphFold fold_flow_graph(std::uint64_t n, std::span<const std::int32_t> sources,
                          std::span<const std::int32_t> targets, std::span<const double> weights, std::size_t keep) {
  // a link of no weight keeps its place in the columns, as drawn whole
  std::vector<double> placed(weights.begin(), weights.end());
  for (double& w : placed) w = present_or(w, 0.0);
  const FlowLayout L = flow_columns(n, sources, targets, placed);
  std::vector<std::size_t> groups(L.col.begin(), L.col.end());
  return plan_graph_fold(L.through, groups, sources, targets, weights, keep);
}

double flow_band_thickness(const FlowLayout& L, std::size_t s, std::size_t t, double w) noexcept {
  // h / through is the layout's scale at a node, larger where the least
  // height raised it; the band takes the smaller of its two ends.
  auto per_unit = [&](std::size_t i) { return L.through[i] > 0.0 ? L.h[i] / L.through[i] : L.h[i]; };
  const std::size_t end = per_unit(t) < per_unit(s) ? t : s;
  const double through = L.through[end];
  return L.h[end] * std::ldexp(w, -L.unit) / (through > 0.0 ? through : 1.0);
}

void write_flow_ribbon(std::string& out, double x0, double y0, double x1, double y1, double t0, double t1,
                       std::int32_t dx) {
  const double X0 = x0 + double(dx);
  const double xm = (X0 + x1) * 0.5;
  auto pt = [&](char lead, double x, double y) {
    if (lead) out.push_back(lead);
    text::append_two_decimals(out, x);
    out.push_back(',');
    text::append_two_decimals(out, y);
  };
  pt('M', X0, y0);
  pt('C', xm, y0);
  pt(' ', xm, y1);
  pt(' ', x1, y1);
  pt('L', x1, y1 + t1);
  pt('C', xm, y1 + t1);
  pt(' ', xm, y0 + t0);
  pt(' ', X0, y0 + t0);
  out.push_back('Z');
}

}  // namespace korv::plot
