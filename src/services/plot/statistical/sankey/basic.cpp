// Sankey bands between node bars; each band takes its source's colour.
#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

#include "platform/text/numtext.hpp"
#include "platform/text/escape.hpp"
#include "services/plot/html/hover/page.hpp"
#include "services/plot/statistical/common/axes.hpp"
#include "services/plot/statistical/common/draw_allowance.hpp"
#include "services/plot/statistical/common/card_name.hpp"
#include "services/plot/statistical/common/reserve.hpp"
#include "services/plot/statistical/common/frame.hpp"
#include "services/plot/statistical/common/view_box.hpp"
#include "services/plot/statistical/common/legend.hpp"
#include "services/plot/statistical/common/missing.hpp"
#include "services/plot/statistical/common/small_marks.hpp"
#include "services/plot/statistical/sankey/common/flow_layout.hpp"
#include "services/plot/statistical/sankey/sankey_record.hpp"

namespace korv::plot {
namespace {

std::string draw_sankey(const SankeyInput& in, bool minimal, bool sorted) {
  std::string out;
  const std::size_t n = in.labels.size();
  const std::size_t m = std::min({in.sources.size(), in.targets.size(), in.weights.size()});
  if (n == 0 || m == 0) return out;
  // A link whose weight is missing keeps its place in the columns but adds
  // nothing to a node and draws no ribbon.
  std::vector<double> weights(in.weights.begin(), in.weights.begin() + static_cast<std::ptrdiff_t>(m));
  for (double& w : weights) w = present_or(w, 0.0);
  const FlowLayout L = layout_flow_nodes(n, in.sources, in.targets, weights, 8, 40, add32(in.width, -16),
                                         add32(in.height, -52), in.node_width, in.node_gap, sorted);
  const std::uint64_t id = next_chart_id();
  const std::string hover = html::hover_data_json(in.hover);
  // About 200 bytes a node with its label (twice), 400 a ribbon.
  std::size_t svg = sat_add(capped_reserve(8192, 200, n), capped_reserve(0, 400, m));
  for (std::size_t i = 0; i < n; ++i) svg = sat_add(svg, 12 * in.labels[i].size());
  out = html::chart_page_buffer(in.title, id, sat_add(html::page_frame_size(in.title) + html::page_tail_size(hover.size()), svg));
  out.append("<svg xmlns=\"").append(SVG_NS).append(in.earlier_form ? "\"" : "\" role=\"group\"");
  text::put_i(out, " width=\"", in.width);
  text::put_i(out, "\" height=\"", in.height);
  out.push_back('"');
  append_view_box(out, in.width, in.height);
  out.append("><rect class=\"zk-bg\" width=\"100%\" height=\"100%\"/>");
  write_svg_title(out, in.title, in.width / 2, 24);

  auto colour = [&](std::size_t i) { return series_colour(in.palette, i); };
  auto ok = [&](std::int32_t v) { return v >= 0 && static_cast<std::size_t>(v) < n; };
  std::vector<double> src_off(n, 0.0), tgt_off(n, 0.0), flow_in(n, 0.0), flow_out(n, 0.0);
  const auto drawn = [&](std::size_t k) {
    return ok(in.sources[k]) && ok(in.targets[k]) && !is_missing(in.weights[k]);
  };
  if (in.gradient) {
    // sg<k> runs left to right from link k's source colour to its target's.
    out.append("<defs>");
    for (std::size_t k = 0; k < m; ++k) {
      if (!drawn(k)) continue;
      text::put_i(out, "<linearGradient id=\"sg", static_cast<std::int64_t>(k));
      text::put_hex(out, "\" x1=\"0%\" y1=\"0%\" x2=\"100%\" y2=\"0%\"><stop offset=\"0%\" stop-color=\"",
                    colour(static_cast<std::size_t>(in.sources[k])));
      text::put_hex(out, "\" stop-opacity=\"0.55\"/><stop offset=\"100%\" stop-color=\"",
                    colour(static_cast<std::size_t>(in.targets[k])));
      out.append("\" stop-opacity=\"0.55\"/></linearGradient>");
    }
    out.append("</defs>");
  }
  for (std::size_t k = 0; k < m; ++k) {
    if (!drawn(k)) continue;
    const std::size_t s = static_cast<std::size_t>(in.sources[k]), t = static_cast<std::size_t>(in.targets[k]);
    const double w = weights[k];
    const double t0 = flow_band_thickness(L, s, t, w), t1 = t0;
    const double y0 = L.y[s] + src_off[s], y1 = L.y[t] + tgt_off[t];
    src_off[s] += t0;
    tgt_off[t] += t1;
    flow_out[s] += w;
    flow_in[t] += w;
    const std::uint32_t c = colour(s);
    if (in.gradient) {
      text::put_i(out, "<path fill=\"url(#sg", static_cast<std::int64_t>(k));
      out.push_back(')');
    } else {
      text::put_hex(out, "<path fill=\"", c);
    }
    if (minimal && !in.gradient) {
      text::put_hex(out, "\" fill-opacity=\"0.2\" stroke=\"", c);
      out.append("\" stroke-width=\"1.5");
    } else if (!in.gradient) {
      out.append("\" fill-opacity=\"0.45");
    }
    out.append("\" d=\"");
    write_flow_ribbon(out, L.x[s], y0, L.x[t], y1, t0, t1, in.node_width);
    if (!in.earlier_form) {
      text::put_i(out, "\" data-src=\"", static_cast<std::int64_t>(s));
      text::put_i(out, "\" data-tgt=\"", static_cast<std::int64_t>(t));
    }
    out.append("\"/>");
  }
  // Names stand at their nodes' middles down each column: every k-th node
  // of a column whose middles come closer than a line.
  std::vector<char> named(n, 1);
  {
    std::vector<std::size_t> order(n);
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
      return L.col[a] != L.col[b] ? L.col[a] < L.col[b] : L.y[a] < L.y[b];
    });
    auto mid = [&](std::size_t i) { return L.h[i] * 0.5 + L.y[i]; };
    for (std::size_t b = 0, e = 0; b < n; b = e) {
      double closest = std::numeric_limits<double>::infinity();
      for (e = b + 1; e < n && L.col[order[e]] == L.col[order[b]]; ++e)
        closest = std::min(closest, mid(order[e]) - mid(order[e - 1]));
      const std::size_t every = e - b > 1 ? label_step(closest, 13.0) : 1;
      for (std::size_t k = b; k < e; ++k) named[order[k]] = (k - b) % every == 0;
    }
  }
  // A name runs toward the next column's nodes and stops short of them;
  // the names of the last two columns face one another and share the gap
  // between them. A name past its room is cut, whole in its title.
  std::vector<double> col_x(L.n_cols, std::numeric_limits<double>::quiet_NaN());
  for (std::size_t i = 0; i < n; ++i) col_x[L.col[i]] = L.x[i];
  auto name_room = [&](std::size_t i, bool last) {
    const std::uint64_t c = L.col[i];
    const double from = last ? L.x[i] - 4 : L.x[i] + in.node_width + 4;
    if (last) {
      const double before = c > 0 ? col_x[c - 1] + in.node_width : 0.0;
      return std::isnan(before) ? from - 2.0 : from - (before + from) * 0.5 - 2.0;
    }
    double room = anchored_room(from, TickAnchor::start, in.width, 2.0);
    if (c + 1 < L.n_cols && !std::isnan(col_x[c + 1])) {
      const double to = c + 2 == L.n_cols ? (from + col_x[c + 1] - 4) * 0.5 : col_x[c + 1];
      room = std::min(room, to - from - 2.0);
    }
    return room;
  };
  for (std::size_t i = 0; i < n; ++i) {
    text::put_f2(out, "<rect x=\"", L.x[i]);
    text::put_f2(out, "\" y=\"", L.y[i]);
    text::put_i(out, "\" width=\"", in.node_width);
    text::put_f2(out, "\" height=\"", L.h[i]);
    text::put_hex(out, "\" fill=\"", colour(i));
    text::put_i(out, "\" rx=\"2\" data-idx=\"", static_cast<std::int64_t>(i));
    // Every node's card names it and the flow through it, written or not.
    out.push_back('"');
    append_card_label(out, in.labels[i], {});
    text::put_derived(out, " data-v=\"", std::max(flow_in[i], flow_out[i]));
    out.append("\"/>");
    if (!named[i]) continue;
    // Labels of the last column stand to the node's left, inside the chart.
    const bool last = L.n_cols > 1 && L.col[i] + 1 == L.n_cols;
    text::put_f2(out, "<text x=\"", last ? L.x[i] - 4 : L.x[i] + in.node_width + 4);
    text::put_f2(out, "\" y=\"", L.h[i] * 0.5 + L.y[i] + 4);
    if (last) out.append("\" text-anchor=\"end");
    out.append("\" font-family=\"Arial,sans-serif\" font-size=\"10\" fill=\"#374151\">");
    append_row_name(out, in.labels[i], 10.0, name_room(i, last));
    out.append("</text>");
  }
  out.append("</svg>");
  html::write_page_tail(out, id, hover);
  return out;
}

}  // namespace

std::string render_sankey(const SankeyInput& in, bool minimal, bool sorted) {
  const std::size_t n = in.labels.size();
  const std::size_t m = std::min({in.sources.size(), in.targets.size(), in.weights.size()});
  const std::size_t keep = draw_allowance();
  if (keep == kNoAllowance || n == 0 || m == 0) return draw_sankey(in, minimal, sorted);
  // Past the allowance each column's nodes of least flow fold into one
  // "Other (N items)" node at its foot and links merge between the nodes
  // drawn, so every node carries the whole graph's flow.
  const GraphFold f = fold_flow_graph(n, in.sources, in.targets, in.weights.first(m), keep);
  note_thinned(f.kept.size(), n, "nodes", kFoldForm);
  note_folded_links(f);
  if (!f.thinned) return draw_sankey(in, minimal, sorted);
  const std::vector<std::string> names = drawn_names(f, in.labels);
  const std::vector<std::uint32_t> colours = drawn_colours(f, in.palette);
  // (field by field: the whole request's hover slots are not copied)
  SankeyInput drawn;
  drawn.title = in.title;
  drawn.width = in.width;
  drawn.height = in.height;
  drawn.node_width = in.node_width;
  drawn.node_gap = in.node_gap;
  drawn.gradient = in.gradient;
  drawn.earlier_form = in.earlier_form;
  drawn.labels = names;
  drawn.palette = colours;
  if (!in.hover.empty()) drawn.hover = drawn_items(f, std::span<const HoverSlot>(in.hover), HoverSlot{});
  drawn.sources = f.sources;
  drawn.targets = f.targets;
  drawn.weights = f.weights;
  return draw_sankey(drawn, minimal, sorted);
}

}  // namespace korv::plot
