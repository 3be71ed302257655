// The arc diagram renderer: one baseline of nodes, each edge a quadratic
// curve bulging away from it.
#include <algorithm>
#include <cmath>
#include <limits>
#include <span>

#include "platform/text/numtext.hpp"
#include "platform/text/escape.hpp"
#include "services/plot/html/hover/page.hpp"
#include "services/plot/statistical/arc_diagram/arc_record.hpp"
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

namespace korv::plot {
namespace {

std::string draw_arc_diagram(const ArcInput& in, bool bilateral, bool weighted, bool directed, bool minimal,
                             std::span<const double> node_totals) {
  std::string out;
  const std::size_t n = in.labels.size();
  if (n == 0) return out;
  const std::size_t m = std::min(in.edges_i.size(), in.edges_j.size());
  const double r = in.node_radius;
  const double s = n == 1 ? 0.0 : double(add32(in.width, -40)) / double(n - 1);
  auto x_of = [&](std::size_t i) { return double(i) * s + 20; };
  const std::int32_t hb = add32(in.height, -90) / 2;
  const std::int32_t B = add32(hb, 30);
  const double Bf = B;
  const double C = double(add32(in.height, -90)) / 2.2;
  double wmax = 1.0;
  for (double w : in.edges_w)
    if (is_present(w)) wmax = std::max(wmax, w);
  const std::int32_t L = add32(add32(hb, static_cast<std::int32_t>(r)), 44);

  // Built first so that the page's room holds it: about 140 bytes a node
  // past its label and 130 an edge, 90 more with its arrowhead, and an
  // edge's card its two ends' names.
  const std::string hover = html::hover_data_json(in.hover_slots);
  std::size_t label_bytes = 0;
  for (const std::string& l : in.labels) label_bytes += l.size();
  const std::size_t ends = 2 * std::min(label_bytes / n, kTipTextCut);
  const std::size_t svg_bytes =
      capped_reserve(4096 + 2 * label_bytes, 240, n) + capped_reserve(0, (directed ? 360 : 200) + ends, m);
  const std::uint64_t id = next_chart_id();
  out = html::chart_page_buffer(in.title, id, html::page_frame_size(in.title) + svg_bytes + html::page_tail_size(hover.size()));
  out.append("<svg xmlns=\"").append(SVG_NS).append(in.earlier_form ? "\"" : "\" role=\"group\"");
  text::put_i(out, " width=\"", in.width);
  text::put_i(out, "\" height=\"", in.height);
  out.push_back('"');
  append_view_box(out, in.width, in.height);
  out.append("><rect class=\"zk-bg\" width=\"100%\" height=\"100%\"/>");
  if (!in.title.empty()) {
    text::put_i(out, "<text x=\"", in.width / 2);
    out.append("\" y=\"20\" text-anchor=\"middle\" font-family=\"Arial,sans-serif\" font-size=\"13\" "
               "font-weight=\"700\" fill=\"#1a202c\" class=\"zk-ttl\">");
    text::push_xml_escaped(out, in.title);
    out.append("</text>");
  }
  std::string hex;
  // A link's card (n + its place among the links drawn) names its ends and
  // weight; a node's its name and the weight of its links drawn.
  std::vector<double> total(n, 0.0);
  std::int64_t card = static_cast<std::int64_t>(n);
  for (std::size_t k = 0; k < m; ++k) {
    const std::int32_t a = in.edges_i[k], b = in.edges_j[k];
    if (a == b || a < 0 || b < 0 || std::size_t(a) >= n || std::size_t(b) >= n) continue;
    const double w = k < in.edges_w.size() ? in.edges_w[k] : 1.0;
    if (is_missing(w)) continue;  // a link without its weight is not drawn
    const double x1 = x_of(std::size_t(a)), x2 = x_of(std::size_t(b));
    const double h = std::min(std::fabs(x2 - x1) * 0.5, C);
    const double mx = (x1 + x2) * 0.5;
    const double my = (bilateral && (k & 1)) ? Bf + h : Bf - h;
    const double sw = weighted ? std::max(w / wmax * 4 + 0.5, 0.5) : minimal ? 0.6 : 1.2;
    hex.clear();
    text::append_hex_rgb(hex, series_colour(in.palette, std::size_t(a)));
    out.append("<path fill=\"none\" stroke=\"").append(hex);
    text::put_f2(out, "\" stroke-width=\"", sw);
    out.append(minimal && !in.earlier_form ? "\" stroke-opacity=\"0.35\" d=\"M" : "\" stroke-opacity=\"0.65\" d=\"M");
    text::append_two_decimals(out, x1);
    text::put_f2(out, ",", Bf);
    text::put_f2(out, "Q", mx);
    text::put_f2(out, ",", my);
    text::put_f2(out, " ", x2);
    text::put_f2(out, ",", Bf);
    text::put_i(out, "\" data-idx=\"", card++);
    out.push_back('"');
    append_link_label(out, in.labels[std::size_t(a)], in.labels[std::size_t(b)]);
    text::put_v(out, " data-v=\"", w);
    out.append("\"/>");
    total[std::size_t(a)] += w;
    total[std::size_t(b)] += w;
    if (directed) {
      const double A = std::atan2(Bf - my, x2 - mx);
      write_arrowhead(out, x2 - r * std::cos(A), Bf - r * std::sin(A), A, 8.0, hex);
    }
  }
  text::put_i(out, "<line x1=\"20\" y1=\"", B);
  text::put_i(out, "\" x2=\"", add32(in.width, -20));
  text::put_i(out, "\" y2=\"", B);
  out.append(in.earlier_form ? "\" stroke=\"#cbd5e1\" stroke-width=\"1\"/>"
                             : "\" stroke=\"#6b7280\" stroke-width=\"1\"/>");
  // Every k-th name along the baseline where they are too close for all;
  // a node left unnamed is named by its card.
  double widest = 0.0;
  for (const std::string& l : in.labels) widest = std::max(widest, name_text_width(l, 10.0));
  const std::size_t every = label_step(s, widest + 4.0);
  for (std::size_t i = 0; i < n; ++i) {
    text::put_f2(out, "<circle cx=\"", x_of(i));
    text::put_i(out, "\" cy=\"", B);
    text::put_f2(out, "\" r=\"", minimal ? std::max(0.6 * r, 2.0) : r);
    text::put_hex(out, "\" fill=\"", series_colour(in.palette, i));
    out.append(minimal ? "\" stroke=\"none" : "\" stroke=\"#fff\" stroke-width=\"1.5");
    text::put_i(out, "\" data-idx=\"", static_cast<std::int64_t>(i));
    out.push_back('"');
    append_card_label(out, in.labels[i], {});
    if (i < node_totals.size()) total[i] = node_totals[i];
    if (is_present(total[i])) {
      text::put_derived(out, " data-v=\"", total[i]);
      out.push_back('"');
    }
    out.append("/>");
    if (i % every != 0) continue;
    text::put_f2(out, "<text x=\"", x_of(i));
    text::put_i(out, "\" y=\"", L);
    out.append("\" text-anchor=\"middle\" font-family=\"Arial,sans-serif\" font-size=\"10\" fill=\"#374151\">");
    // centred under its node, a name is cut where it would pass the page
    append_name_on_page(out, in.labels[i], 10.0, x_of(i), TickAnchor::middle, in.width);
    out.append("</text>");
  }
  out.append("</svg>");
  html::write_page_tail(out, id, hover);
  return out;
}

}  // namespace

std::string render_arc_diagram(const ArcInput& in, bool bilateral, bool weighted, bool directed, bool minimal) {
  const std::size_t n = in.labels.size();
  const std::size_t keep = draw_allowance();
  if (keep == kNoAllowance || n == 0) return draw_arc_diagram(in, bilateral, weighted, directed, minimal, {});
  // Past the allowance the nodes of least weight fold into one "Other (N
  // items)" node at the line's end and the links merge between the nodes
  // drawn, each pair one link of their summed weight; a node's weight is its
  // whole links', those within the fold too.
  const std::size_t m = std::min(in.edges_i.size(), in.edges_j.size());
  std::vector<double> weights(m), totals(n, 0.0);
  for (std::size_t k = 0; k < m; ++k) {
    const std::int32_t a = in.edges_i[k], b = in.edges_j[k];
    const double w = k < in.edges_w.size() ? in.edges_w[k] : 1.0;
    const bool drawn = a != b && a >= 0 && b >= 0 && std::size_t(a) < n && std::size_t(b) < n && is_present(w);
    weights[k] = drawn ? w : std::numeric_limits<double>::quiet_NaN();
    if (!drawn) continue;
    totals[std::size_t(a)] += w;
    totals[std::size_t(b)] += w;
  }
  const GraphFold f = plan_graph_fold(totals, {}, in.edges_i.first(m), in.edges_j.first(m), weights, keep);
  note_thinned(f.kept.size(), n, "nodes", kFoldForm);
  note_folded_links(f);
  if (!f.thinned) return draw_arc_diagram(in, bilateral, weighted, directed, minimal, {});
  std::vector<double> drawn_totals(f.drawn_nodes(), 0.0);
  for (std::size_t i = 0; i < n; ++i) drawn_totals[f.node_of[i]] += totals[i];
  const std::vector<std::string> names = drawn_names(f, in.labels);
  const std::vector<std::uint32_t> colours = drawn_colours(f, in.palette);
  ArcInput drawn;
  drawn.title = in.title;
  if (!in.hover_slots.empty()) drawn.hover_slots = drawn_items(f, std::span<const HoverSlot>(in.hover_slots), HoverSlot{});
  drawn.labels = names;
  drawn.edges_i = f.sources;
  drawn.edges_j = f.targets;
  drawn.edges_w = f.weights;
  drawn.palette = colours;
  drawn.node_radius = in.node_radius;
  drawn.width = in.width;
  drawn.height = in.height;
  drawn.earlier_form = in.earlier_form;
  return draw_arc_diagram(drawn, bilateral, weighted, directed, minimal, drawn_totals);
}

}  // namespace korv::plot
