// The radial web: one spoke per group, points along it by x, sized by y;
// group peaks joined pairwise, members chained in x order.
#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <span>

#include "platform/text/numtext.hpp"
#include "platform/text/escape.hpp"
#include "services/plot/html/hover/page.hpp"
#include "services/plot/statistical/common/axes.hpp"
#include "services/plot/statistical/common/draw_allowance.hpp"
#include "services/plot/statistical/common/page_budget.hpp"
#include "services/plot/statistical/common/reserve.hpp"
#include "services/plot/statistical/common/small_marks.hpp"
#include "services/plot/statistical/common/frame.hpp"
#include "services/plot/statistical/common/view_box.hpp"
#include "services/plot/statistical/common/missing.hpp"
#include "services/plot/statistical/plot_web/web_record.hpp"
#include "services/plot/statistical/common/ink.hpp"

namespace korv::plot {
namespace {

constexpr double kPi = 3.141592653589793;

struct RadialLayout {
  double cx = 0, cy = 0, inner = 44, outer = 80;
  std::vector<double> xs;
  double x_min = std::numeric_limits<double>::infinity(), x_max = -std::numeric_limits<double>::infinity();
  const web::Groups* groups = nullptr;
  double theta(std::size_t g) const {
    return double(g) * 2 * kPi / double(groups->names.size()) - kPi / 2;
  }
  double t_of(std::size_t i) const { return x_max > x_min ? (xs[i] - x_min) / (x_max - x_min) : 0.5; }
};

struct Pt {
  double x, y;
};

Pt radial_point_position(const RadialLayout& L, std::size_t i) {
  const double th = L.theta(L.groups->of_point[i]);
  const double rho = L.inner + (L.outer - L.inner) * L.t_of(i);
  return {L.cx + std::cos(th) * rho, L.cy + std::sin(th) * rho};
}

void xy(std::string& svg, Pt p) {
  text::append_two_decimals(svg, p.x);
  svg.push_back(',');
  text::append_two_decimals(svg, p.y);
}

// Filter and root ids carry the chart id: several web charts can share one
// document once pages inline their SVG.
void id_suffix(std::string& svg, std::string_view base, std::uint64_t chart) {
  svg.append(base);
  text::append_uint(svg, chart);
}

// A thread between two peaks, at its longest.
constexpr std::size_t kThreadBytes = 110;

// How many groups' peaks the web joins: every pair of them is a thread, so
// past the room the page's budget leaves beside the rest of the page only
// the leading ones are (at least two, one thread), and a line says so.
std::size_t joined_peaks(std::span<const std::size_t> peak, std::size_t none, std::size_t rest,
                         std::size_t request_bytes) {
  std::size_t peaks = 0;
  for (std::size_t p : peak) peaks += p != none;
  const std::size_t budget = page_budget(request_bytes);
  const std::size_t threads = (budget > rest ? budget - rest : 0) / kThreadBytes;
  // the most k with k (k - 1) / 2 threads
  std::size_t k = static_cast<std::size_t>((1 + std::sqrt(1 + 8 * static_cast<double>(threads))) / 2);
  while (k > 2 && k * (k - 1) / 2 > threads) --k;
  while ((k + 1) * k / 2 <= threads && k < peaks) ++k;
  k = std::max<std::size_t>(k, 2);
  if (k >= peaks) return peaks;
  report_leading_drawn("web chart", "joins", k, peaks, "group peaks");
  return k;
}

// `threads_held`: the groups are already as few as the threads between
// their peaks fit the page.
void draw_web_radial(std::string& out, const WebChartInput& in, bool threads_held) {
  out.clear();
  const std::size_t n = web::point_count(in);
  if (n == 0) return;
  const web::Groups G = web::group_points(in, n);
  RadialLayout L;
  L.groups = &G;
  L.cx = double(in.width) * 0.5;
  L.cy = double(in.height) * 0.5 + 10;
  L.outer = std::max(double(std::min(in.width, in.height)) * 0.5 - 60, 80.0);
  L.xs.resize(n);
  for (std::size_t i = 0; i < n; ++i) {
    L.xs[i] = web::scaled_x(in, in.x_values[i]);
    if (is_present(L.xs[i])) {
      L.x_min = std::min(L.x_min, L.xs[i]);
      L.x_max = std::max(L.x_max, L.xs[i]);
    }
  }
  double y_min = std::numeric_limits<double>::infinity(), y_max = -y_min;
  for (std::size_t i = 0; i < n; ++i)
    if (is_present(in.y_values[i])) y_min = std::min(y_min, in.y_values[i]), y_max = std::max(y_max, in.y_values[i]);
  const bool with_size = in.sizes.size() >= n;
  double s_min = 0, s_max = 1;
  if (with_size) {
    s_min = std::numeric_limits<double>::infinity(), s_max = -s_min;
    for (std::size_t i = 0; i < n; ++i)
      if (is_present(in.sizes[i])) s_min = std::min(s_min, in.sizes[i]), s_max = std::max(s_max, in.sizes[i]);
  }
  const double y_mid = y_min + 0.5 * (y_max - y_min);
  const std::size_t gc = G.names.size();
  std::vector<std::size_t> peak(gc, n);
  for (std::size_t g = 0; g < gc; ++g) {
    double best = -std::numeric_limits<double>::infinity();
    for (std::size_t i : G.members[g]) {
      const double y = in.y_values[i];
      if (!(y >= y_mid) || !web::point_present(in, i)) continue;
      if (peak[g] == n || y >= best) peak[g] = i, best = y;
    }
  }

  // The cards first, so that the page is taken with room for them.
  const web::CardLabels labels = web::card_labels(in, n);
  std::vector<HoverSlot> slots(n);
  for (std::size_t i = 0; i < n; ++i) {
    if (!web::point_present(in, i)) continue;  // not drawn, no card
    const double u = y_max > y_min ? (in.y_values[i] - y_min) / (y_max - y_min) : 0.5;
    const std::size_t g = G.of_point[i];
    HoverSlot& s = slots[i];
    s.title = in.labels[i];
    std::string card;
    web::card_head(card, labels, web::group_colour(in, g), G.names[g]);
    web::card_row(card, labels, 0, in.x_values[i], L.x_max > L.x_min ? L.t_of(i) * 100 : 50, "#e11d48");
    web::card_row(card, labels, 1, in.y_values[i], y_max > y_min ? u * 100 : 50, "#6366f1");
    if (with_size)
      web::card_row(card, labels, 2, in.sizes[i], s_max > s_min ? (in.sizes[i] - s_min) / (s_max - s_min) * 100 : 50,
                    "#0891b2");
    s.html = std::move(card);
    s.html_refs = !labels.tips.empty();
  }
  const std::string hover = html::hover_data_json(slots);
  const std::vector<std::string_view> tips(labels.tips.begin(), labels.tips.end());
  // A point's two circles and its chain step, a spoke and name per group;
  // beside them a thread between every two peaks the web joins.
  std::size_t svg_bytes = capped_reserve(8192, 640, n);
  for (std::size_t g = 0; g < gc; ++g) svg_bytes = sat_add(svg_bytes, 600 + 6 * G.names[g].size());
  const std::size_t rest = sat_add(html::page_frame_size(in.title) + html::page_tail_size(hover.size(), {}, tips), svg_bytes);
  std::size_t joined = 0;
  for (std::size_t p : peak) joined += p != n;
  if (!threads_held) joined = joined_peaks(peak, n, rest, in.request_bytes);

  const std::uint64_t id = next_chart_id();
  out = html::chart_page_buffer(in.title, id, sat_add(rest, capped_reserve(0, kThreadBytes, sat_mul(joined, joined) / 2)));
  std::string& svg = out;
  svg.append("<svg id=\"");
  id_suffix(svg, "pw", id);
  svg.append("\" xmlns=\"").append(SVG_NS);
  text::put_i(svg, "\" width=\"", in.width);
  text::put_i(svg, "\" height=\"", in.height);
  svg.push_back('"');
  append_view_box(svg, in.width, in.height);
  svg.append("><rect class=\"zk-bg\" width=\"100%\" height=\"100%\"/><defs><filter id=\"");
  id_suffix(svg, "pw-glow", id);
  svg.append("\" x=\"-60%\" y=\"-60%\" width=\"220%\" height=\"220%\"><feGaussianBlur stdDeviation=\"5\" "
             "result=\"blur\"/><feMerge><feMergeNode in=\"blur\"/><feMergeNode in=\"SourceGraphic\"/></feMerge>"
             "</filter><filter id=\"");
  id_suffix(svg, "pw-glow-sm", id);
  svg.append("\" x=\"-40%\" y=\"-40%\" width=\"180%\" height=\"180%\"><feGaussianBlur stdDeviation=\"2.5\" "
             "result=\"blur\"/><feMerge><feMergeNode in=\"blur\"/><feMergeNode in=\"SourceGraphic\"/></feMerge>"
             "</filter></defs>");
  for (int k = 1; k <= 4; ++k) {
    text::put_f2(svg, "<circle cx=\"", L.cx);
    text::put_f2(svg, "\" cy=\"", L.cy);
    text::put_f2(svg, "\" r=\"", L.inner + (L.outer - L.inner) * k * 0.25);
    svg.append("\" fill=\"none\" stroke=\"#1e293b\" stroke-width=\"0.5\" stroke-dasharray=\"3,5\"/>");
  }
  for (std::size_t g = 0; g < gc; ++g) {
    const double th = L.theta(g);
    text::put_f2(svg, "<line x1=\"", L.cx + std::cos(th) * 44);
    text::put_f2(svg, "\" y1=\"", L.cy + std::sin(th) * 44);
    text::put_f2(svg, "\" x2=\"", L.cx + std::cos(th) * L.outer);
    text::put_f2(svg, "\" y2=\"", L.cy + std::sin(th) * L.outer);
    svg.append("\" stroke=\"#");
    web::append_hex6(svg, web::group_colour(in, g));
    svg.append("22\" stroke-width=\"1.5\"/>");
  }
  // The web joins the first `joined` groups with a peak.
  for (std::size_t a = 0, seen = 0; a < gc && seen < joined; ++a) {
    if (peak[a] == n) continue;
    ++seen;
    for (std::size_t b = a + 1, with = seen; b < gc && with < joined; ++b) {
      if (peak[b] == n) continue;
      ++with;
      const Pt A = radial_point_position(L, peak[a]), B = radial_point_position(L, peak[b]);
      const Pt Q{L.cx + 0.18 * ((A.x - L.cx) + (B.x - L.cx)), L.cy + 0.18 * ((A.y - L.cy) + (B.y - L.cy))};
      svg.append("<path d=\"M ");
      xy(svg, A);
      svg.append(" Q ");
      xy(svg, Q);
      svg.push_back(' ');
      xy(svg, B);
      svg.append("\" fill=\"none\" stroke=\"#");
      web::append_hex6(svg, web::group_colour(in, a));
      svg.append("1c\" stroke-width=\"1\"/>");
    }
  }
  for (std::size_t g = 0; g < gc; ++g) {
    // The chain runs through the drawn points of the group.
    std::vector<std::size_t> m;
    m.reserve(G.members[g].size());
    for (std::size_t i : G.members[g])
      if (web::point_present(in, i)) m.push_back(i);
    const double th = L.theta(g);
    for (std::size_t k = 0; k + 1 < m.size(); ++k) {
      const std::size_t p = m[k], q = m[k + 1];
      const double tb = L.x_max > L.x_min ? (L.t_of(p) + L.t_of(q)) * 0.5 : 0.5;
      const double rho = L.inner + (L.outer - L.inner) * tb;
      const Pt Q{L.cx + std::cos(th) * rho + 22 * std::cos(th + kPi / 2),
                 L.cy + std::sin(th) * rho + 22 * std::sin(th + kPi / 2)};
      svg.append("<path d=\"M ");
      xy(svg, radial_point_position(L, p));
      svg.append(" Q ");
      xy(svg, Q);
      svg.push_back(' ');
      xy(svg, radial_point_position(L, q));
      svg.append("\" fill=\"none\" stroke=\"#");
      web::append_hex6(svg, web::group_colour(in, g));
      svg.append("50\" stroke-width=\"1.5\"/>");
    }
  }
  // Group names past the spokes' ends: every k-th where the ring of them is
  // too crowded for all (each point's card names its group). A name a
  // point's glow reaches takes a halo of the page, which its ink reads on.
  constexpr double kNamePx = 8.5;
  double widest = 0.0;
  for (std::string_view name : G.names) widest = std::max(widest, name_text_width(name, kNamePx, true));
  const RingLabels named = ring_label_step(gc, L.outer + 22, widest + 4.0);
  SeenAtPoints under_names;
  for (std::size_t g = 0; g < gc; ++g) {
    const double th = L.theta(g), c = std::cos(th), w = name_text_width(G.names[g], kNamePx, true);
    const double x = L.cx + c * (L.outer + 22), y = L.cy + std::sin(th) * (L.outer + 22) + 4;
    under_names.add(c > 0.05 ? x + 0.5 * w : c < -0.05 ? x - 0.5 * w : x, y - 0.35 * kNamePx);
  }
  for (std::size_t i = 0; i < n; ++i) {
    if (!web::point_present(in, i)) continue;  // not drawn, no card
    const Pt p = radial_point_position(L, i);
    const double u = y_max > y_min ? (in.y_values[i] - y_min) / (y_max - y_min) : 0.5;
    const double r = in.min_r + u * (in.max_r - in.min_r) * 0.5;
    const std::uint32_t c = web::group_colour(in, G.of_point[i]);
    // the glow circle and its blur, two deviations out
    under_names.cover_circle(p.x, p.y, r + 20, c, 0x12 / 255.0);
    text::put_f2(svg, "<circle cx=\"", p.x);
    text::put_f2(svg, "\" cy=\"", p.y);
    text::put_f2(svg, "\" r=\"", r + 10);
    svg.append("\" fill=\"#");
    web::append_hex6(svg, c);
    svg.append("12\" filter=\"url(#");
    id_suffix(svg, "pw-glow", id);
    text::put_i(svg, ")\" pointer-events=\"none\"/><circle data-idx=\"", static_cast<std::int64_t>(i));
    text::put_f2(svg, "\" cx=\"", p.x);
    text::put_f2(svg, "\" cy=\"", p.y);
    text::put_f2(svg, "\" r=\"", r);
    svg.append("\" fill=\"#");
    web::append_hex6(svg, c);
    svg.append("cc\" stroke=\"#");
    web::append_hex6(svg, c);
    svg.append("\" stroke-width=\"1.5\" filter=\"url(#");
    id_suffix(svg, "pw-glow-sm", id);
    svg.append(")\"/>");
  }
  for (std::size_t g = 0; g < gc; ++g) {
    if (!named.shown(g)) continue;
    const double th = L.theta(g), c = std::cos(th);
    text::put_f2(svg, "<text x=\"", L.cx + c * (L.outer + 22));
    text::put_f2(svg, "\" y=\"", L.cy + std::sin(th) * (L.outer + 22) + 4);
    svg.append("\" text-anchor=\"").append(c > 0.05 ? "start" : c < -0.05 ? "end" : "middle");
    // the group's colour, drawn at 0.8 (cc), where it reads on the page, else that colour moved toward the
    // ink rule's
    svg.append("\" font-family=\"system-ui,sans-serif\" font-size=\"8.5\" font-weight=\"700\" fill=\"#");
    web::append_hex6(svg, hued_ink_on_page(web::group_colour(in, g), 0.8));
    svg.append("cc\"");
    if (under_names.last_cover(g) != 0) append_page_halo(svg);
    svg.push_back('>');
    web::push_display_name(svg, G.names[g]);
    svg.append("</text>");
  }
  text::put_f2(svg, "<circle cx=\"", L.cx);
  text::put_f2(svg, "\" cy=\"", L.cy);
  text::put_f2(svg, "\" r=\"36.00\" fill=\"none\" stroke=\"#6366f118\" stroke-width=\"1\"/><circle cx=\"", L.cx);
  text::put_f2(svg, "\" cy=\"", L.cy);
  svg.append("\" r=\"3\" fill=\"#6366f133\"/>");
  if (!in.title.empty()) {
    text::put_f2(svg, "<text x=\"", L.cx);
    svg.append("\" y=\"20\" text-anchor=\"middle\" font-family=\"system-ui,sans-serif\" font-size=\"11\" "
               "font-weight=\"700\" fill=\"");
    svg.append(ink_on_page("#e2e8f0")).append("\" class=\"zk-ttl\">");
    text::push_xml_escaped(svg, in.title);
    svg.append("</text>");
  }
  svg.append("</svg>");
  web::push_web_card_style(svg);
  html::write_page_tail(out, id, hover, {}, tips);
}

// Past the draw's allowance the groups of fewest points fold into one
// "Other (N items)" spoke, as few groups kept as the threads between their
// peaks fit it, and a sample of the points is drawn that keeps the least
// and greatest x, y and size and each group's point of greatest y (its
// peak, and its spoke): every range, card and peak is the whole web's.
std::optional<WebChartInput> thinned_web(const WebChartInput& in, std::size_t n) {
  const std::size_t keep = draw_allowance();
  if (keep == kNoAllowance) return std::nullopt;
  const web::Groups G = web::group_points(in, n);
  const std::size_t gc = G.names.size();
  std::vector<double> sizes(gc, 0.0);
  std::size_t present = 0;
  for (std::size_t i = 0; i < n; ++i) {
    if (!web::point_present(in, i)) continue;
    ++present;
    sizes[G.of_point[i]] += 1.0;
  }
  std::size_t spokes = 2;
  while ((spokes + 1) * spokes / 2 <= keep && spokes < keep) ++spokes;
  const GraphFold f = plan_graph_fold(sizes, {}, {}, {}, {}, spokes);
  note_thinned(f.kept.size(), gc, "groups", kFoldForm);
  // each drawn group keeps its spoke and its peak: its point of greatest y,
  // the last of equals in x order, as the page finds a peak
  std::vector<std::size_t> best(f.drawn_nodes(), n);
  for (std::size_t g = 0; g < gc; ++g)
    for (std::size_t i : G.members[g]) {
      std::size_t& b = best[f.node_of[g]];
      if (web::point_present(in, i) && (b == n || in.y_values[i] >= in.y_values[b])) b = i;
    }
  std::vector<std::size_t> peaks;
  for (std::size_t b : best)
    if (b != n) peaks.push_back(b);
  const std::vector<std::size_t> drawn = web::drawn_points(in, n, peaks);
  if (!f.thinned && drawn.size() == present) return std::nullopt;
  WebChartInput out;
  out.title = in.title;
  out.x_label = in.x_label;
  out.y_label = in.y_label;
  out.size_label = in.size_label;
  out.min_r = in.min_r;
  out.max_r = in.max_r;
  out.width = in.width;
  out.height = in.height;
  out.x_log = in.x_log;
  out.request_bytes = in.request_bytes;
  const bool with_size = in.sizes.size() >= n;
  const std::vector<std::string> names = drawn_names(f, std::vector<std::string>(G.names.begin(), G.names.end()));
  const std::vector<std::uint32_t> colours = drawn_colours(f, in.palette);
  // the groups take their colours in the order the drawn points first name them
  std::vector<char> named(f.drawn_nodes(), 0);
  for (std::size_t i : drawn) {
    out.x_values.push_back(in.x_values[i]);
    out.y_values.push_back(in.y_values[i]);
    if (with_size) out.sizes.push_back(in.sizes[i]);
    out.labels.push_back(in.labels[i]);
    const std::size_t g = f.node_of[G.of_point[i]];
    out.groups.push_back(names[g]);
    if (!named[g]) {
      named[g] = 1;
      out.palette.push_back(colours[g]);
    }
  }
  return out;
}

}  // namespace

void render_web_radial(std::string& out, const WebChartInput& in) {
  const std::optional<WebChartInput> thinned = thinned_web(in, web::point_count(in));
  draw_web_radial(out, thinned ? *thinned : in, thinned.has_value());
}

}  // namespace korv::plot
