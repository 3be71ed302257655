// The parallel categories renderer: bars per axis from the flow layout,
// ribbons between neighbouring axes.
#include <algorithm>
#include <numeric>
#include <utility>

#include "platform/text/numtext.hpp"
#include "platform/text/escape.hpp"
#include "services/plot/html/hover/page.hpp"
#include "services/plot/statistical/common/axis_names.hpp"
#include "services/plot/statistical/common/reserve.hpp"
#include "services/plot/statistical/common/small_marks.hpp"
#include "services/plot/statistical/common/axes.hpp"
#include "services/plot/statistical/common/draw_allowance.hpp"
#include "services/plot/statistical/common/frame.hpp"
#include "services/plot/statistical/common/label_room.hpp"
#include "services/plot/statistical/common/view_box.hpp"
#include "services/plot/statistical/common/legend.hpp"
#include "services/plot/statistical/parcats/common/parcats_graph.hpp"
#include "services/plot/statistical/parcats/parcats_record.hpp"
#include "services/plot/statistical/sankey/common/flow_layout.hpp"
#include "services/plot/statistical/common/ink.hpp"

namespace korv::plot {
namespace {

// Past the draw's allowance each axis's categories of fewest rows fold into
// one "Other (N items)" bar at its foot and the ribbons merge between the
// bars drawn, so every bar counts the whole table's rows. The colours the
// bars take by their place.
std::vector<std::uint32_t> fold_categories(ParcatsGraph& g, std::span<const std::uint32_t> palette) {
  const std::size_t keep = draw_allowance();
  if (keep == kNoAllowance) return {};
  const std::size_t n = g.labels.size(), m = g.weights.size();
  const GraphFold f = fold_flow_graph(n, g.sources, g.targets, g.weights, keep);
  note_thinned(f.kept.size(), n, "categories", kFoldForm);
  note_thinned(f.thinned ? f.weights.size() : m, m, "ribbons", kFoldForm);
  if (!f.thinned) return {};
  ParcatsGraph drawn;
  drawn.labels = drawn_names(f, g.labels);
  // ribbons in the order of their two bars, as counted
  std::vector<std::size_t> order(f.weights.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    return std::pair(f.sources[a], f.targets[a]) < std::pair(f.sources[b], f.targets[b]);
  });
  for (std::size_t k : order) {
    drawn.sources.push_back(f.sources[k]);
    drawn.targets.push_back(f.targets[k]);
    drawn.weights.push_back(f.weights[k]);
  }
  g = std::move(drawn);
  return drawn_colours(f, palette);
}

}  // namespace

std::string render_parcats(const ParcatsInput& in, bool highlight) {
  std::string out;
  ParcatsGraph g = count_parcats(in.axes, in.rows);
  if (g.labels.empty() || g.weights.empty()) return out;
  const std::vector<std::uint32_t> folded = fold_categories(g, in.palette);
  const std::span<const std::uint32_t> palette = folded.empty() ? in.palette : std::span<const std::uint32_t>(folded);
  // Rows that end before the last axis cross no axis pair: said, not dropped unseen.
  std::size_t short_rows = 0;
  for (const auto& row : in.rows) short_rows += row.size() < in.axes ? 1 : 0;
  say_small_marks("parcats", short_rows, in.rows.size(), "rows",
                  "hold fewer categories than there are axes and add no ribbon");
  const std::size_t n = g.labels.size(), m = g.weights.size();
  const FlowLayout L = layout_flow_nodes(n, g.sources, g.targets, g.weights, 10, 40, add32(in.width, -20),
                                         add32(in.height, -52), in.bar_width, in.bar_gap, false);
  std::vector<double> best(n, 0.0), so(n, 0.0), to(n, 0.0);
  for (std::size_t k = 0; k < m; ++k) {
    const auto s = std::size_t(g.sources[k]);
    best[s] = std::max(best[s], g.weights[k]);
  }
  const std::uint64_t id = next_chart_id();
  // About 200 bytes a node with its label, 400 a ribbon.
  std::size_t svg = sat_add(capped_reserve(8192, 200, n), capped_reserve(0, 400, m));
  for (const std::string& label : g.labels) svg = sat_add(svg, 6 * label.size());
  out = html::chart_page_buffer(in.title, id, sat_add(html::page_frame_size(in.title) + html::page_tail_size(2), svg));
  out.append("<svg xmlns=\"").append(SVG_NS).append("\" role=\"group\"");
  text::put_i(out, " width=\"", in.width);
  text::put_i(out, "\" height=\"", in.height);
  out.push_back('"');
  append_view_box(out, in.width, in.height);
  out.append("><rect class=\"zk-bg\" width=\"100%\" height=\"100%\"/>");
  write_svg_title(out, in.title, in.width / 2, 24);
  // A ribbon's card names its two categories ("source — target") from the
  // names written once, and its count of rows.
  write_card_names(out, g.labels, n, n, [&](std::size_t i) { return std::string_view(g.labels[i]); });
  // A bar's count: the rows through it, into it or out of it.
  std::vector<double> into(n, 0.0), out_of(n, 0.0);
  for (std::size_t k = 0; k < m; ++k) {
    out_of[std::size_t(g.sources[k])] += g.weights[k];
    into[std::size_t(g.targets[k])] += g.weights[k];
  }
  for (std::size_t k = 0; k < m; ++k) {
    const auto s = std::size_t(g.sources[k]), t = std::size_t(g.targets[k]);
    const double w = g.weights[k];
    const double t0 = flow_band_thickness(L, s, t, w), t1 = t0;
    const double y0 = L.y[s] + so[s], y1 = L.y[t] + to[t];
    so[s] += t0;
    to[t] += t1;
    // Ribbons number on after the bars: the page finds a tooltip by data-idx,
    // so a ribbon sharing a bar's number would answer for the bar.
    text::put_i(out, "<path data-idx=\"", static_cast<std::int64_t>(n + k));
    text::put_derived(out, "\" data-y=\"", w);
    out.push_back('"');
    add_cell_card(out, s, t);
    text::put_hex(out, " fill=\"", series_colour(palette, s));
    if (!highlight) out.append("\" fill-opacity=\"0.45");
    else if (w >= best[s]) out.append("\" fill-opacity=\"0.78\" stroke=\"#fff\" stroke-width=\"0.75\" stroke-opacity=\"0.6");
    else out.append("\" fill-opacity=\"0.10");
    out.append("\" d=\"");
    write_flow_ribbon(out, L.x[s], y0, L.x[t], y1, t0, t1, in.bar_width);
    out.append("\"/>");
  }
  const std::size_t limit = static_cast<std::size_t>(std::max((in.bar_width - 6) / 6, 1));
  // A bar's name is written where it crosses no name written before it (bars
  // of crowded axes reach over one another); the bar's card names it.
  LabelRoom room;
  std::string name;
  for (std::size_t i = 0; i < n; ++i) {
    text::put_f2(out, "<rect x=\"", L.x[i]);
    text::put_f2(out, "\" y=\"", L.y[i]);
    text::put_i(out, "\" width=\"", in.bar_width);
    text::put_f2(out, "\" height=\"", std::max(L.h[i], 4.0));
    text::put_hex(out, "\" fill=\"", series_colour(palette, i));
    text::put_i(out, "\" rx=\"3\" data-idx=\"", static_cast<std::int64_t>(i));
    // The page carries no hover slots: the category names the bar's tooltip.
    out.append("\" data-lbl=\"");
    text::push_xml_escaped(out, g.labels[i]);
    text::put_derived(out, "\" data-v=\"", std::max(into[i], out_of[i]));
    out.append("\"/>");
    if (!(L.h[i] > 13)) continue;
    name = marked_name(g.labels[i], limit);
    const double cx = L.x[i] + in.bar_width * 0.5, base = L.y[i] + L.h[i] * 0.5 + 3.5;
    const double half = 0.5 * name_text_width(name, 9.0);
    if (!room.take(cx - half, base - 9.0, cx + half, base + 2.5)) continue;
    text::put_f2(out, "<text x=\"", cx);
    text::put_f2(out, "\" y=\"", base);
    const std::string_view ink = ink_on_last_shape(out, "#fff");
    out.append("\" text-anchor=\"middle\" font-family=\"Arial,sans-serif\" font-size=\"9\" fill=\"");
    out.append(ink).append("\" pointer-events=\"none\">");
    text::push_xml_escaped(out, name);
    out.append("</text>");
  }
  out.append("</svg>");
  html::write_page_tail(out, id, "[]");
  return out;
}

}  // namespace korv::plot
