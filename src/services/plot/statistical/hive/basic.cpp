// The hive renderer: straight axes around the centre, nodes placed along
// the axis of their category, edges underneath.
#include <algorithm>
#include <cmath>
#include <limits>
#include <span>
#include <string_view>
#include <unordered_map>

#include "platform/text/numtext.hpp"
#include "platform/text/escape.hpp"
#include "services/plot/html/hover/page.hpp"
#include "services/plot/statistical/common/arrowhead.hpp"
#include "services/plot/statistical/common/axes.hpp"
#include "services/plot/statistical/common/card_name.hpp"
#include "services/plot/statistical/common/draw_allowance.hpp"
#include "services/plot/statistical/common/frame.hpp"
#include "services/plot/statistical/common/view_box.hpp"
#include "services/plot/statistical/common/legend.hpp"
#include "services/plot/statistical/common/missing.hpp"
#include "services/plot/statistical/common/page_budget.hpp"
#include "services/plot/statistical/common/reserve.hpp"
#include "services/plot/statistical/common/small_marks.hpp"
#include "services/plot/statistical/hive/hive_record.hpp"

namespace korv::plot {
namespace {

constexpr std::size_t kNoAxis = static_cast<std::size_t>(-1);

void pt(std::string& out, double x, double y) {
  text::append_two_decimals(out, x);
  out.push_back(',');
  text::append_two_decimals(out, y);
}

// Where each node stands: its axis (kNoAxis for none) and its place along
// it from 0 to 1, or missing (no place: neither it nor its links drawn).
struct HivePlaces {
  std::vector<std::size_t> axis;
  std::vector<double> t;
  std::vector<char> missing;
};

HivePlaces place_hive_nodes(const HiveInput& in) {
  const std::size_t n = in.axes.size(), N = in.labels.size();
  HivePlaces p;
  // First axis of each name, looked up once per category.
  std::unordered_map<std::string_view, std::size_t> axis_of_name;
  axis_of_name.reserve(n);
  for (std::size_t k = 0; k < n; ++k) axis_of_name.emplace(in.axes[k], k);
  p.axis.assign(N, kNoAxis);
  for (std::size_t i = 0; i < std::min(N, in.categories.size()); ++i) {
    const auto it = axis_of_name.find(in.categories[i]);
    if (it != axis_of_name.end()) p.axis[i] = it->second;
  }
  std::vector<std::size_t> count(n, 0), place(N, 0);
  for (std::size_t i = 0; i < N; ++i)
    if (p.axis[i] != kNoAxis) place[i] = count[p.axis[i]]++;
  // A node whose value is missing has no place on its axis: neither it nor
  // its links are drawn.
  p.missing.assign(N, 0);
  for (std::size_t i = 0; i < std::min(N, in.values.size()); ++i) p.missing[i] = is_missing(in.values[i]);
  p.t.assign(N, 0.0);
  for (std::size_t i = 0; i < N; ++i) {
    if (p.axis[i] == kNoAxis || p.missing[i]) continue;
    const std::size_t k = count[p.axis[i]];
    if (k == 1) {
      p.t[i] = 0.5;
    } else {
      double t = i < in.values.size() ? in.values[i] : double(place[i] + 1) / double(k);
      t = std::clamp(t, 0.0, 1.0);
      if (std::isnan(t)) t = 0.0;
      p.t[i] = t;
    }
  }
  return p;
}

// The page of nodes at `places`; a node's weight is `node_totals`' where
// given, else its links' drawn.
std::string draw_hive(const HiveInput& in, const HivePlaces& places, bool curved, bool weighted, bool directed,
                      bool minimal, std::span<const double> node_totals) {
  std::string out;
  const std::size_t n = in.axes.size();
  if (n == 0) return out;
  const std::size_t N = in.labels.size();
  const double cx = in.width * 0.5, cy = in.height * 0.5;
  const double R = std::max(std::min(in.outer_r, double(std::min(in.width, in.height)) * 0.5 - 48), 60.0);
  const double r0 = std::min(in.inner_r, 0.2 * R);
  std::vector<double> cs(n), sn(n);
  for (std::size_t k = 0; k < n; ++k) {
    const double a = double(k) * 6.283185307179586 / double(n) - 1.5707963267948966;
    cs[k] = std::cos(a);
    sn[k] = std::sin(a);
  }
  const std::vector<std::size_t>& axis = places.axis;
  const std::vector<char>& missing = places.missing;
  std::vector<double> px(N, 0.0), py(N, 0.0);
  for (std::size_t i = 0; i < N; ++i) {
    if (axis[i] == kNoAxis || missing[i]) continue;
    const double rho = r0 + places.t[i] * (R - r0);
    px[i] = cx + rho * cs[axis[i]];
    py[i] = cy + rho * sn[axis[i]];
  }
  const std::size_t E = std::min(in.sources.size(), in.targets.size());
  double wmax = 1.0;
  for (double w : in.weights)
    if (is_present(w)) wmax = std::max(wmax, w);
  const std::uint64_t id = next_chart_id();
  const std::string hover = html::hover_data_json(in.hover);
  // About 90 bytes a node, 340 an edge with its arrowhead, 400 an axis and
  // its name; a node's card its axis's and its own name, an edge's its two
  // ends' names.
  std::size_t label_bytes = 0, axis_bytes = 0;
  for (const std::string& l : in.labels) label_bytes = sat_add(label_bytes, std::min(l.size(), kTipTextCut));
  for (const std::string& a : in.axes) axis_bytes = sat_add(axis_bytes, std::min(a.size(), kTipTextCut));
  const std::size_t ends = N ? 2 * (label_bytes / N) : 0;
  std::size_t svg = sat_add(capped_reserve(4096 + label_bytes, 90 + axis_bytes / n, N), capped_reserve(0, 340 + ends, E));
  for (std::size_t k = 0; k < n; ++k) svg = sat_add(svg, 400 + 6 * in.axes[k].size());
  out = html::chart_page_buffer(in.title, id, sat_add(html::page_frame_size(in.title) + html::page_tail_size(hover.size()), svg));
  out.append("<svg xmlns=\"").append(SVG_NS).append("\" role=\"group\"");
  text::put_i(out, " width=\"", in.width);
  text::put_i(out, "\" height=\"", in.height);
  out.push_back('"');
  append_view_box(out, in.width, in.height);
  out.append("><rect class=\"zk-bg\" width=\"100%\" height=\"100%\"/>");
  if (!in.title.empty()) {
    text::put_f2(out, "<text x=\"", cx);
    out.append("\" y=\"18\" text-anchor=\"middle\" font-family=\"Arial,sans-serif\" font-size=\"13\" "
               "font-weight=\"700\" fill=\"#1a202c\" class=\"zk-ttl\">");
    text::push_xml_escaped(out, in.title);
    out.append("</text>");
  }
  // Axis names at the tips: every k-th where the ring of tips is too
  // crowded for all; the nodes of an axis left unnamed name it in their
  // cards.
  double widest = 0.0;
  for (const std::string& a : in.axes) widest = std::max(widest, name_text_width(a, 11.0, true));
  const RingLabels named = ring_label_step(n, R, widest + 6.0);
  for (std::size_t k = 0; k < n; ++k) {
    text::put_f2(out, "<line x1=\"", cx + r0 * cs[k]);
    text::put_f2(out, "\" y1=\"", cy + r0 * sn[k]);
    text::put_f2(out, "\" x2=\"", cx + R * cs[k]);
    text::put_f2(out, "\" y2=\"", cy + R * sn[k]);
    text::put_hex(out, "\" stroke=\"", series_colour(in.palette, k));
    out.append("\" stroke-width=\"2\" stroke-opacity=\"0.6\"/>");
    if (!named.shown(k)) continue;
    text::put_f2(out, "<text x=\"", cx + R * cs[k]);
    text::put_f2(out, "\" y=\"", cy + R * sn[k] + 4);
    out.append("\" text-anchor=\"middle\" font-family=\"Arial,sans-serif\" font-size=\"11\" font-weight=\"600\" "
               "fill=\"#1e293b\">");
    append_name_on_page(out, in.axes[k], 11.0, cx + R * cs[k], TickAnchor::middle, in.width, true);
    out.append("</text>");
  }
  std::string hex;
  // A link's card (N + its place among the links drawn) names its ends and
  // weight; a node's its axis, its name and the weight of its links drawn.
  std::vector<double> total(N, 0.0);
  std::int64_t card = static_cast<std::int64_t>(N);
  for (std::size_t e = 0; e < E; ++e) {
    const std::int32_t s = in.sources[e], t = in.targets[e];
    if (s < 0 || t < 0 || std::size_t(s) >= N || std::size_t(t) >= N) continue;
    if (missing[std::size_t(s)] || missing[std::size_t(t)]) continue;
    const double w = e < in.weights.size() ? in.weights[e] : 1.0;
    if (is_missing(w)) continue;  // a link without its weight is not drawn
    const double sw = weighted ? std::max(0.5 + 3.5 * w / wmax, 0.5) : minimal ? 0.6 : 1.2;
    const std::size_t as = axis[std::size_t(s)] == kNoAxis ? 0 : axis[std::size_t(s)];
    const std::size_t at = axis[std::size_t(t)] == kNoAxis ? 1 : axis[std::size_t(t)];
    hex.clear();
    text::append_hex_rgb(hex, series_colour(in.palette, std::min(as, at)));
    const double xs = px[std::size_t(s)], ys = py[std::size_t(s)], xt = px[std::size_t(t)], yt = py[std::size_t(t)];
    out.append("<path fill=\"none\" stroke=\"").append(hex);
    text::put_f2(out, "\" stroke-width=\"", sw);
    out.append(minimal ? "\" stroke-opacity=\"0.28\" d=\"M" : "\" stroke-opacity=\"0.5\" d=\"M");
    pt(out, xs, ys);
    if (curved) {
      out.push_back('C');
      pt(out, cx, cy);
      out.push_back(' ');
      pt(out, cx, cy);
      out.push_back(' ');
    } else {
      out.push_back('L');
    }
    pt(out, xt, yt);
    text::put_i(out, "\" data-idx=\"", card++);
    out.push_back('"');
    append_link_label(out, in.labels[std::size_t(s)], in.labels[std::size_t(t)]);
    text::put_v(out, " data-v=\"", w);
    out.append("\"/>");
    total[std::size_t(s)] += w;
    total[std::size_t(t)] += w;
    if (directed) {
      const double th = std::atan2(yt - ys, xt - xs);
      write_arrowhead(out, xt - 6 * std::cos(th), yt - 6 * std::sin(th), th, 7, hex);
    }
  }
  for (std::size_t i = 0; i < N; ++i) {
    if (missing[i]) continue;
    text::put_f2(out, "<circle cx=\"", px[i]);
    text::put_f2(out, "\" cy=\"", py[i]);
    text::put_hex(out, minimal ? "\" r=\"2.2\" fill=\"" : "\" r=\"4\" fill=\"",
                  series_colour(in.palette, axis[i] == kNoAxis ? 0 : axis[i]));
    out.append(minimal ? "\" stroke=\"none" : "\" stroke=\"#fff\" stroke-width=\"1.2");
    text::put_i(out, "\" data-idx=\"", static_cast<std::int64_t>(i));
    out.push_back('"');
    append_card_label(out, axis[i] == kNoAxis ? std::string_view() : std::string_view(in.axes[axis[i]]), in.labels[i]);
    if (i < node_totals.size()) total[i] = node_totals[i];
    if (is_present(total[i])) {
      text::put_derived(out, " data-v=\"", total[i]);
      out.push_back('"');
    }
    out.append("/>");
  }
  out.append("</svg>");
  html::write_page_tail(out, id, hover);
  return out;
}

}  // namespace

std::string render_hive(const HiveInput& in, bool curved, bool weighted, bool directed, bool minimal) {
  HivePlaces places = place_hive_nodes(in);
  const std::size_t keep = draw_allowance();
  const std::size_t n = in.axes.size(), N = in.labels.size();
  if (keep == kNoAllowance || n == 0) return draw_hive(in, places, curved, weighted, directed, minimal, {});
  // Past the allowance the axes of least weight fold into one "Other (N
  // items)" axis that holds their nodes, each axis's nodes of least weight
  // into one node at their mean place, and the links merge between the
  // nodes drawn: every node keeps the weight of its whole links.
  std::vector<std::size_t> sub, sub_of(N, kNoAxis);  // the nodes that have a place
  for (std::size_t i = 0; i < N; ++i) {
    if (places.missing[i]) continue;
    sub_of[i] = sub.size();
    sub.push_back(i);
  }
  const std::size_t E = std::min(in.sources.size(), in.targets.size());
  std::vector<std::int32_t> s(E, -1), t(E, -1);
  std::vector<double> w(E, std::numeric_limits<double>::quiet_NaN()), totals(sub.size(), 0.0);
  for (std::size_t e = 0; e < E; ++e) {
    const std::int32_t a = in.sources[e], b = in.targets[e];
    if (a < 0 || b < 0 || std::size_t(a) >= N || std::size_t(b) >= N) continue;
    if (sub_of[std::size_t(a)] == kNoAxis || sub_of[std::size_t(b)] == kNoAxis) continue;
    const double we = e < in.weights.size() ? in.weights[e] : 1.0;
    if (is_missing(we)) continue;
    s[e] = std::int32_t(sub_of[std::size_t(a)]);
    t[e] = std::int32_t(sub_of[std::size_t(b)]);
    w[e] = we;
    totals[std::size_t(s[e])] += we;
    totals[std::size_t(t[e])] += we;
  }
  // an axis weighs its nodes' links
  std::vector<double> per_axis(n, 0.0);
  for (std::size_t k = 0; k < sub.size(); ++k)
    if (places.axis[sub[k]] != kNoAxis) per_axis[places.axis[sub[k]]] += totals[k];
  const GraphFold axes = plan_graph_fold(per_axis, {}, {}, {}, {}, keep);
  note_thinned(axes.kept.size(), n, "axes", kFoldForm);
  // nodes without an axis are a group of their own, after the axes drawn
  const std::size_t no_axis = axes.drawn_nodes();
  std::vector<std::size_t> groups(sub.size());
  for (std::size_t k = 0; k < sub.size(); ++k)
    groups[k] = places.axis[sub[k]] == kNoAxis ? no_axis : axes.node_of[places.axis[sub[k]]];
  const GraphFold f = plan_graph_fold(totals, groups, s, t, w, keep);
  note_thinned(f.kept.size(), sub.size(), "nodes", kFoldForm);
  note_folded_links(f);
  if (!axes.thinned && !f.thinned) return draw_hive(in, places, curved, weighted, directed, minimal, {});
  const std::size_t D = f.drawn_nodes();
  HivePlaces drawn_places;
  drawn_places.axis.resize(D);
  drawn_places.t.assign(D, 0.0);
  drawn_places.missing.assign(D, 0);
  std::vector<double> drawn_totals(D, 0.0);
  std::vector<std::size_t> members(D, 0);
  std::vector<std::string> labels(D);
  for (std::size_t k = 0; k < sub.size(); ++k) {
    const std::size_t d = f.node_of[k];
    drawn_totals[d] += totals[k];
    drawn_places.t[d] += places.t[sub[k]];
    ++members[d];
  }
  for (std::size_t d = 0; d < D; ++d) {
    drawn_places.t[d] /= double(std::max<std::size_t>(members[d], 1));
    const std::size_t g = d < f.kept.size() ? groups[f.kept[d]] : f.others[d - f.kept.size()].group;
    drawn_places.axis[d] = g == no_axis ? kNoAxis : g;
    labels[d] = d < f.kept.size() ? in.labels[sub[f.kept[d]]] : other_label(f.others[d - f.kept.size()].count);
  }
  const std::vector<std::string> axis_names = drawn_names(axes, in.axes);
  const std::vector<std::uint32_t> colours = drawn_colours(axes, in.palette);
  HiveInput drawn;
  drawn.title = in.title;
  if (!in.hover.empty()) {
    drawn.hover.resize(D);
    for (std::size_t d = 0; d < f.kept.size(); ++d)
      if (sub[f.kept[d]] < in.hover.size()) drawn.hover[d] = in.hover[sub[f.kept[d]]];
  }
  drawn.axes = axis_names;
  drawn.labels = labels;
  drawn.sources = f.sources;
  drawn.targets = f.targets;
  drawn.weights = f.weights;
  drawn.palette = colours;
  drawn.inner_r = in.inner_r;
  drawn.outer_r = in.outer_r;
  drawn.width = in.width;
  drawn.height = in.height;
  return draw_hive(drawn, drawn_places, curved, weighted, directed, minimal, drawn_totals);
}

}  // namespace korv::plot
