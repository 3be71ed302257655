// The chord renderer: ribbons inside a ring of group arcs, labels outside.
#include <algorithm>
#include <cmath>
#include <span>
#include <string_view>
#include <vector>

#include "platform/text/numtext.hpp"
#include "platform/text/escape.hpp"
#include "services/plot/html/hover/page.hpp"
#include "services/plot/statistical/chord/chord_record.hpp"
#include "services/plot/statistical/chord/common/chord_layout.hpp"
#include "services/plot/statistical/common/arrowhead.hpp"
#include "services/plot/statistical/common/axes.hpp"
#include "services/plot/statistical/common/card_name.hpp"
#include "services/plot/statistical/common/frame.hpp"
#include "services/plot/statistical/common/legend.hpp"
#include "services/plot/statistical/common/missing.hpp"
#include "services/plot/statistical/common/page_budget.hpp"
#include "services/plot/statistical/common/reserve.hpp"

namespace korv::plot {
namespace {

constexpr double kPi = 3.141592653589793;

void pt(std::string& out, double x, double y) {
  text::append_two_decimals(out, x);
  out.push_back(',');
  text::append_two_decimals(out, y);
}

// A label's text runs level from its anchor: two labels meet when their
// baselines are closer than a line of 11 px type and their estimated
// widths come within 2 px. Near the top and bottom of the ring neighbours
// sit side by side, so there their widths part them, at the sides their
// lines.
struct LabelBox {
  double x0, x1, y;
};

bool labels_meet(const LabelBox& a, const LabelBox& b) noexcept {
  return std::fabs(a.y - b.y) < 13.0 && a.x0 < b.x1 + 2.0 && b.x0 < a.x1 + 2.0;
}

constexpr double kLabelPx = 11.0;
constexpr double kEdge = 2.0;  // between a label and the page's side

// The labels a ring of radius R writes: the largest groups' first, each
// that has room beside the labels already placed; a label longer than its
// room to the page's side is cut there, with an ellipsis. shown[k] is the
// length of group k's label as written, npos for none.
struct RingLabels {
  std::vector<std::size_t> shown;
  // The largest radius at which every label placed keeps whole inside the
  // page (R itself when they all do).
  double fit_radius = 0;
};

RingLabels place_labels(const ChordInput& in, const ChordLayout& L, std::span<const std::size_t> order, double R,
                        double cx, double cy) {
  RingLabels out;
  out.shown.assign(L.n, std::string::npos);
  out.fit_radius = R;
  std::vector<LabelBox> placed;
  placed.reserve(L.n);
  const double lr = R + 14;
  for (std::size_t k : order) {
    const double m = (L.groups[k].start + L.groups[k].end) * 0.5;
    const double c = std::cos(m);
    const double x = c * lr + cx, y = std::sin(m) * lr + cy + 4;
    const bool right = c >= 0;
    const double room = right ? in.width - kEdge - x : x - kEdge;
    std::string_view label = in.labels[k];
    // The ring is sized by the looser bound; a label past it is fitted by
    // the close one, whole where that finds it fits.
    const double whole = label_text_width(label, kLabelPx);
    double w = whole;
    if (w > room) {
      const NameFit fit = fit_name(label, kLabelPx, room);
      label = fit.start;
      if (label.empty()) continue;
      w = name_text_width(label, kLabelPx) + (fit.whole ? 0.0 : name_text_width(kEllipsis, kLabelPx));
    }
    const LabelBox box{right ? x : x - w, right ? x + w : x, y};
    if (std::any_of(placed.begin(), placed.end(), [&](const LabelBox& b) { return labels_meet(box, b); })) continue;
    placed.push_back(box);
    out.shown[k] = label.size();
    // The radius at which a cut label would keep whole.
    if (whole > room && std::fabs(c) > 1e-9)
      out.fit_radius = std::min(out.fit_radius, (std::fabs(c) * lr + room - whole) / std::fabs(c) - 14);
  }
  return out;
}

// Where the payload gives no cards: a group's arc names it and its total
// (its row's sum), a ribbon (card n + r for ribbon r) its two groups and the
// flow each way it carries.
std::string chord_cards(const ChordInput& in, const ChordLayout& L, bool ribbons) {
  const std::size_t n = L.n;
  std::size_t names = 0;
  for (std::size_t k = 0; k < n; ++k) names = sat_add(names, cut_name(in.labels[k], kTipTextCut).size());
  // JSON takes at most six bytes a byte of a text: a ribbon's card holds
  // its two names three times, a value 32 bytes with its row.
  const std::size_t per_name = names / std::max<std::size_t>(n, 1) + 1;
  CardList list(sat_add(sat_mul(6, names), sat_add(sat_mul(n, 64),
                                                   ribbons ? sat_mul(L.ribbons.size(), sat_add(sat_mul(36, per_name), 120)) : 0)));
  for (std::size_t k = 0; k < n; ++k) {
    double total = 0.0;
    for (std::size_t j = 0; j < n; ++j) total += chord_cell(in.matrix, k, j);
    list.open(in.labels[k], {});
    if (is_present(total)) list.row("Total", total);
  }
  if (!ribbons) return std::move(list).take();
  std::string key;
  for (const auto& [i, j] : L.ribbons) {
    // a flow that runs only from j to i is named from its source
    const bool back = i != j && !(chord_cell(in.matrix, i, j) > 0);
    if (back) {
      list.open(in.labels[j], in.labels[i]);
    } else {
      list.open(in.labels[i], i == j ? std::string_view() : std::string_view(in.labels[j]));
      link_name(key, in.labels[i], in.labels[j]);
      list.row(key, chord_cell(in.matrix, i, j));
    }
    if (i == j || !(chord_cell(in.matrix, j, i) > 0)) continue;
    link_name(key, in.labels[j], in.labels[i]);
    list.row(key, chord_cell(in.matrix, j, i));
  }
  return std::move(list).take();
}

}  // namespace

std::string render_chord(const ChordInput& in, bool ribbon, bool arc, bool directed, bool gradient) {
  std::string out;
  const auto layout = layout_chord(in.labels.size(), in.matrix, in.gap_deg);
  if (!layout) return out;
  const ChordLayout& L = *layout;
  const std::size_t n = L.n;
  const double cx = in.width * 0.5, cy = in.height * 0.5;
  double R = std::max(double(std::min(in.width, in.height)) * 0.5 - 40, 50.0);
  // Labels passing the page's sides shrink the ring until they fit, down
  // to three fifths of it; those that still pass are cut at the side.
  RingLabels labels;
  if (in.show_labels) {
    std::vector<std::size_t> order(n);
    for (std::size_t k = 0; k < n; ++k) order[k] = k;
    // the first group's label, then the largest groups' first
    std::stable_sort(order.begin() + (n > 0 ? 1 : 0), order.end(),
                     [&](std::size_t a, std::size_t b) { return L.totals[a] > L.totals[b]; });
    labels = place_labels(in, L, order, R, cx, cy);
    if (labels.fit_radius < R) {
      R = std::max(labels.fit_radius, std::min(R, std::max(R * 0.6, 50.0)));
      labels = place_labels(in, L, order, R, cx, cy);
    }
  }
  const double r = R - in.arc_width;
  const double lr = R + 14;
  // A ribbon takes up to about 260 bytes, a group's arc and label 300 past
  // the label's text. The estimate saturates: room never written costs
  // nothing, a short one moves the whole page.
  const bool own_cards = in.hover.empty();
  const std::string hover = own_cards ? chord_cards(in, L, !arc) : html::hover_data_json(in.hover);
  std::size_t label_bytes = 0;
  for (const std::string& l : in.labels) label_bytes += l.size();
  const std::size_t svg =
      sat_add(capped_reserve(4096 + 2 * label_bytes, 400, n), capped_reserve(0, 320, sat_mul(n, n)));
  const std::uint64_t id = next_chart_id();
  out = html::chart_page_buffer(in.title, id, html::page_frame_size(in.title) + svg + html::page_tail_size(hover.size()));
  write_svg_open(out, in.width, in.height);
  if (!in.title.empty()) {
    text::put_f2(out, "<text x=\"", cx);
    out.append("\" y=\"18\" text-anchor=\"middle\" font-family=\"Arial,sans-serif\" font-size=\"14\" "
               "font-weight=\"700\" fill=\"#1a202c\" class=\"zk-ttl\">");
    text::push_xml_escaped(out, in.title);
    out.append("</text>");
  }
  auto colour = [&](std::size_t k) { return series_colour(in.palette, k); };
  if (gradient) {
    // cg<i>_<j> runs from group i's colour to group j's, for every ordered pair.
    out.append("<defs>");
    for (std::size_t i = 0; i < n; ++i)
      for (std::size_t j = 0; j < n; ++j) {
        if (i == j) continue;
        text::put_i(out, "<linearGradient id=\"cg", static_cast<std::int64_t>(i));
        text::put_i(out, "_", static_cast<std::int64_t>(j));
        text::put_hex(out, "\" gradientUnits=\"userSpaceOnUse\"><stop offset=\"0%\" stop-color=\"", colour(i));
        text::put_hex(out, "\"/><stop offset=\"100%\" stop-color=\"", colour(j));
        out.append("\"/></linearGradient>");
      }
    out.append("</defs>");
  }
  std::string hex;
  if (!arc) {
    std::size_t card = n;
    for (const auto& [i, j] : L.ribbons) {
      const ChordArc s = L.sub_arc(i, j), t = L.sub_arc(j, i);
      if (gradient && i != j) {
        text::put_i(out, "<path fill=\"url(#cg", static_cast<std::int64_t>(i));
        text::put_i(out, "_", static_cast<std::int64_t>(j));
        out.push_back(')');
      } else {
        text::put_hex(out, "<path fill=\"", colour(i));
      }
      out.append(ribbon ? "\" fill-opacity=\"0.6\" d=\"" : "\" fill-opacity=\"0.4\" d=\"");
      write_ribbon_path(out, cx, cy, r, s.start, s.end, t.start, t.end);
      if (own_cards) text::put_i(out, "\" data-idx=\"", static_cast<std::int64_t>(card++));
      out.append("\"/>");
      if (!directed || i == j) continue;
      const double v = chord_cell(in.matrix, i, j), w = chord_cell(in.matrix, j, i);
      if (!(std::fabs(v - w) > 1e-9)) continue;
      const double m1 = (s.start + s.end) * 0.5, m2 = (t.start + t.end) * 0.5;
      const double p1x = std::cos(m1) * r + cx, p1y = std::sin(m1) * r + cy;
      const double p2x = std::cos(m2) * r + cx, p2y = std::sin(m2) * r + cy;
      const bool forward = v > w;
      const double theta = forward ? std::atan2(p2y - p1y, p2x - p1x) : std::atan2(p1y - p2y, p1x - p2x);
      hex.clear();
      text::append_hex_rgb(hex, colour(forward ? i : j));
      write_arrowhead(out, (p1x + p2x) * 0.5, (p1y + p2y) * 0.5, theta, 10, hex);
    }
  }
  // Groups too close to label each are labelled where a label has room: a
  // label that would meet the first group's or a larger group's is left out;
  // its arc stays.
  std::string rr, ri;
  pt(rr, R, R);
  pt(ri, r, r);
  for (std::size_t k = 0; k < n; ++k) {
    const double a0 = L.groups[k].start, a1 = L.groups[k].end;
    const char* large = (a1 - a0 > kPi) ? "1" : "0";
    text::put_hex(out, "<path fill=\"", colour(k));
    // an arc whose label is left out or cut names its group on its card
    if (in.show_labels && (labels.shown[k] == std::string::npos || labels.shown[k] < in.labels[k].size())) {
      out.append("\" data-lbl=\"");
      text::push_xml_escaped(out, in.labels[k]);
    }
    text::put_i(out, "\" data-idx=\"", static_cast<std::int64_t>(k));
    out.append("\" d=\"M");
    pt(out, std::cos(a0) * R + cx, std::sin(a0) * R + cy);
    out.append("A").append(rr).append(" 0 ").append(large).append(" 1 ");
    pt(out, std::cos(a1) * R + cx, std::sin(a1) * R + cy);
    out.push_back('L');
    pt(out, std::cos(a1) * r + cx, std::sin(a1) * r + cy);
    out.append("A").append(ri).append(" 0 ").append(large).append(" 0 ");
    pt(out, std::cos(a0) * r + cx, std::sin(a0) * r + cy);
    out.append("Z\"/>");
    if (!in.show_labels || labels.shown[k] == std::string::npos) continue;
    const double m = (a0 + a1) * 0.5;
    const double x = std::cos(m) * lr + cx, y = std::sin(m) * lr + cy + 4;
    const bool right = std::cos(m) >= 0;
    text::put_f2(out, "<text x=\"", x);
    text::put_f2(out, "\" y=\"", y);
    out.append(right ? "\" text-anchor=\"start" : "\" text-anchor=\"end");
    out.append("\" font-family=\"Arial,sans-serif\" font-size=\"11\" fill=\"#374151\">");
    const std::string_view label = in.labels[k];
    text::push_xml_escaped(out, label.substr(0, labels.shown[k]));
    if (labels.shown[k] < label.size()) out.append("\xe2\x80\xa6");
    out.append("</text>");
  }
  out.append("</svg>");
  html::write_page_tail(out, id, hover);
  return out;
}

}  // namespace korv::plot
