// The web scatter: points on an x/y plot (x optionally logarithmic), sized
// by their size value, each group chained in x order by upward curves.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <span>
#include <string_view>

#include "platform/text/numtext.hpp"
#include "platform/text/escape.hpp"
#include "services/plot/html/hover/page.hpp"
#include "services/plot/statistical/common/axes.hpp"
#include "services/plot/statistical/common/page_budget.hpp"
#include "services/plot/statistical/common/reserve.hpp"
#include "services/plot/statistical/common/frame.hpp"
#include "services/plot/statistical/common/view_box.hpp"
#include "services/plot/statistical/common/missing.hpp"
#include "services/plot/statistical/common/value_span.hpp"
#include "services/plot/statistical/plot_web/web_record.hpp"
#include "services/plot/statistical/common/ink.hpp"
#include "services/plot/statistical/common/legend.hpp"

namespace korv::plot {
namespace {

struct Zone {
  double from, to;
  std::uint32_t colour;
  std::string_view caption;
};
constexpr Zone WEB_SCATTER_ZONES[] = {
    {0, 0.25, 0x0891b2, "OPTIMAL"}, {0.25, 0.6, 0xd97706, ""}, {0.6, 1.0, 0xe11d48, "CRITIQUE"}};

// Log ticks run over whole decades; an infinite x would make that range
// endless, so it is held to the decades a double can reach.
constexpr std::int64_t kMinDecade = -330, kMaxDecade = 310;

std::int32_t px(double v) { return text::to_px(v); }

struct Range {
  double lo = std::numeric_limits<double>::infinity(), hi = -std::numeric_limits<double>::infinity();
  void add(double v) {
    if (is_missing(v)) return;
    lo = std::min(lo, v);
    hi = std::max(hi, v);
  }
  bool spread() const { return lo < hi; }
};

void decade_label(std::string& out, std::int64_t e) {
  // (from 10^15 on, 10^e / 1000 has more digits than a double holds: the
  // exponent form, as below 0.1)
  if (e >= 15) {
    out.append("1e");
    text::append_int(out, e);
  } else if (e >= 3) {
    text::append_fixed(out, std::pow(10.0, double(e)) / 1000, 0);
    out.push_back('k');
  } else if (e >= 0) {
    text::append_fixed(out, std::pow(10.0, double(e)), 0);
  } else if (e == -1) {
    out.append("0.1");
  } else {
    out.append("1e");
    text::append_int(out, e);
  }
}

// The row of the web number form a value takes (its decimals by size).
int web_row(double v) noexcept {
  const double a = std::fabs(v);
  return a >= 1000 ? 0 : a >= 10 ? 1 : a >= 1 ? 2 : a >= 0.001 ? 3 : 4;
}

// The texts of one axis's ticks (values at anchors xs), in one form: the web
// number form where every tick takes the same row of it, is below 2^31 in
// size and reads within a twentieth of a step of its value; else the shared
// axis form, which holds any finite tick ("1.7e308").
struct WebTicks {
  std::vector<std::string> texts;
  std::vector<std::string_view> anchors;
  double font_px = 7.5;
};
WebTicks web_ticks(std::span<const double> values, std::span<const double> xs, TickAnchor anchor, double step) {
  WebTicks t;
  bool holds = true;
  for (double v : values) {
    std::string s;
    append_web_number(s, v);
    double back = 0.0;
    std::from_chars(s.data(), s.data() + s.size(), back);
    holds = holds && std::isfinite(v) && std::fabs(v) < 2147483648.0 && web_row(v) == web_row(values[0]) &&
            !(step > 0.0 && std::fabs(back - v) > step * 0.05);
    t.texts.push_back(std::move(s));
  }
  t.anchors.assign(values.size(), anchor == TickAnchor::end ? "end" : "middle");
  if (holds) return t;
  const AxisTickTexts shared(values, xs, anchor, TickForm::two_decimals, step, 7.5);
  for (std::size_t k = 0; k < values.size(); ++k) {
    t.texts[k].clear();
    shared.append(t.texts[k], k);
    t.anchors[k] = shared.anchor(k);
  }
  t.font_px = shared.font_px();
  return t;
}

void median_note(std::string& card, const web::CardLabels& labels, double x, double median) {
  const double rho = median > 0 ? x / median : 1.0;
  std::string_view colour;
  std::string text;
  if (rho >= 2 || (rho >= 1 && rho < 2)) {
    colour = rho >= 2 ? "#e11d48" : "#d97706";
    text.push_back('x');  // a literal assigned here trips a false -Wrestrict under the sanitizers
    append_quotient_one_decimal(text, rho, x, median, 1.0);
    text.append(" vs mediane");
  } else {
    colour = "#059669";
    // (a value a billion times below the median and more: the median over it
    // rather than the floor's 1e9)
    if (rho < 1e-9 && x > 0) append_quotient_one_decimal(text, median / x, median, x, 1.0);
    else text::append_fixed(text, 1 / std::max(rho, 1e-9), 1);
    text.append("x sous mediane");
  }
  web::card_part(card, labels, web::kCardNote);
  card.append(colour).append(";border-color:").append(colour);
  card.append("22\">").append(text).append("</div>");
}

}  // namespace

void render_web_scatter(std::string& out, const WebChartInput& in) {
  out.clear();
  const std::size_t n = web::point_count(in);
  if (n == 0) return;
  const std::int32_t W = static_cast<std::int32_t>(in.width), H = static_cast<std::int32_t>(in.height);
  const std::int32_t pwi = add32(W, -180), phi = add32(H, -210);
  const double pw = pwi, ph = phi;
  std::vector<double> xs(n);
  Range xr, yr, sr;
  for (std::size_t i = 0; i < n; ++i) {
    xs[i] = web::scaled_x(in, in.x_values[i]);
    xr.add(xs[i]);
    yr.add(in.y_values[i]);
  }
  if (in.sizes.empty()) sr.lo = 0, sr.hi = 1;
  else
    for (std::size_t i = 0; i < std::min(in.sizes.size(), n); ++i) sr.add(in.sizes[i]);
  // An axis without a single present value spans 0..1.
  for (Range* r : {&xr, &yr})
    if (r->lo > r->hi) r->lo = 0, r->hi = 1;
  // A point without x, y or size is not drawn, and the median is that of the
  // drawn points.
  std::vector<std::size_t> order;
  order.reserve(n);
  for (std::size_t i = 0; i < n; ++i)
    if (web::point_present(in, i)) order.push_back(i);
  // Past the draw's allowance a sample of the points is drawn, the least and
  // greatest of each number kept; the ranges, ticks and median are every
  // point's.
  const std::vector<std::size_t> drawn = web::drawn_points(in, n, {});
  std::vector<char> shown(n, 0);
  for (std::size_t i : drawn) shown[i] = 1;
  web::sort_by_value(order, in.x_values);
  const double median = order.empty() ? 0.0 : in.x_values[order[order.size() / 2]];
  const web::Groups G = web::group_points(in, n);

  // (through halves where a range passes the largest double)
  auto fx = [&](std::size_t i) { return xr.spread() ? span_part(xs[i], xr.lo, xr.hi) : 0.5; };
  auto fy = [&](std::size_t i) { return yr.spread() ? span_part(in.y_values[i], yr.lo, yr.hi) : 0.5; };
  auto has_size = [&](std::size_t i) { return i < in.sizes.size(); };
  auto cx = [&](std::size_t i) { return add32(px(fx(i) * pw), 90); };
  auto cy = [&](std::size_t i) { return add32(px((1 - fy(i)) * ph), 100); };
  auto radius = [&](std::size_t i) {
    const double fs = sr.spread() && has_size(i) ? span_part(in.sizes[i], sr.lo, sr.hi) : 0.5;
    return px(fs * (in.max_r - in.min_r) + in.min_r);
  };

  // (a sample's cards are its points' alone, a point's data-idx its card's)
  const bool sampled = drawn.size() < order.size();
  const web::CardLabels labels = web::card_labels(in, sampled ? drawn.size() : n);
  std::vector<HoverSlot> slots(sampled ? drawn.size() : n);
  std::vector<std::size_t> slot_of(n);
  for (std::size_t k = 0; k < drawn.size(); ++k) slot_of[drawn[k]] = sampled ? k : drawn[k];
  for (std::size_t i = 0; i < n; ++i) {
    if (!shown[i]) continue;
    std::string card;
    const std::size_t g = G.of_point[i];
    web::card_head(card, labels, web::group_colour(in, g), G.names[g]);
    web::card_row(card, labels, 0, in.x_values[i], fx(i) * 100, "#e11d48");
    web::card_row(card, labels, 1, in.y_values[i], fy(i) * 100, "#6366f1");
    // Points past the end of a short size list have no size to show: no row.
    if (!in.sizes.empty() && has_size(i))
      web::card_row(card, labels, 2, in.sizes[i], sr.spread() ? span_part(in.sizes[i], sr.lo, sr.hi) * 100 : 50,
                    "#0891b2");
    median_note(card, labels, in.x_values[i], median);
    HoverSlot& slot = slots[slot_of[i]];
    slot.title = in.labels[i];
    slot.html = std::move(card);
    slot.html_refs = !labels.tips.empty();
  }

  const std::string hover = html::hover_data_json(slots);
  const std::vector<std::string_view> tips(labels.tips.begin(), labels.tips.end());
  const std::uint64_t id = next_chart_id();
  std::size_t svg_bytes = capped_reserve(8192, 2048, n);
  for (std::size_t g = 0; g < G.names.size(); ++g) svg_bytes = sat_add(svg_bytes, 600 + 6 * G.names[g].size());
  out = html::chart_page_buffer(in.title, id, sat_add(html::page_frame_size(in.title) + html::page_tail_size(hover.size(), {}, tips), svg_bytes));
  std::string& svg = out;
  // The root id carries the chart id so that several charts' SVG can share a document.
  svg.append("<svg id=\"pw");
  text::append_uint(svg, id);
  svg.append("\" xmlns=\"").append(SVG_NS);
  text::put_i(svg, "\" width=\"", W);
  text::put_i(svg, "\" height=\"", H);
  svg.push_back('"');
  append_view_box(svg, W, H);
  svg.append("><rect class=\"zk-bg\" width=\"100%\" height=\"100%\"/>");
  for (const Zone& z : WEB_SCATTER_ZONES) {
    const std::int32_t x0 = px(z.from * pw), x1 = px(z.to * pw);
    text::put_i(svg, "<rect x=\"", add32(x0, 90));
    text::put_i(svg, "\" y=\"100\" width=\"", sub32(x1, x0));
    text::put_i(svg, "\" height=\"", phi);
    svg.append("\" fill=\"#");
    web::append_hex6(svg, z.colour);
    svg.append("08\"/>");
    if (z.caption.empty()) continue;
    text::put_i(svg, "<text x=\"", (std::int64_t(add32(x0, 90)) + add32(x1, 90)) / 2);
    svg.append("\" y=\"86\" text-anchor=\"middle\" font-family=\"system-ui,sans-serif\" font-size=\"7.5\" "
               "font-weight=\"700\" fill=\"#");
    // the zone's colour, whole (a third of it read on no page), where it reads on the page, else that
    // colour moved toward the ink rule's
    web::append_hex6(svg, hued_ink_on_page(z.colour));
    svg.append("\" letter-spacing=\"2\">").append(z.caption).append("</text>");
  }
  for (int q = 0; q <= 5; ++q) {
    const std::int32_t x = add32(px(q / 5.0 * pw), 90);
    text::put_i(svg, "<line x1=\"", x);
    text::put_i(svg, "\" y1=\"92\" x2=\"", x);
    text::put_i(svg, "\" y2=\"", add32(H, -106));
    svg.append("\" stroke=\"#0f172a\" stroke-width=\"1\"/>");
  }
  for (std::size_t g = 0; g < G.names.size(); ++g) {
    std::vector<std::size_t> m;
    m.reserve(G.members[g].size());
    for (std::size_t i : G.members[g])
      if (shown[i]) m.push_back(i);
    for (std::size_t k = 0; k + 1 < m.size(); ++k) {
      const std::int32_t x1 = cx(m[k]), y1 = cy(m[k]), x2 = cx(m[k + 1]), y2 = cy(m[k + 1]);
      const std::int64_t mid = (std::int64_t(x1) + x2) / 2;
      text::put_i(svg, "<path d=\"M ", x1);
      text::put_i(svg, ",", y1);
      text::put_i(svg, " C ", mid);
      text::put_i(svg, ",", add32(y1, -40));
      text::put_i(svg, " ", mid);
      text::put_i(svg, ",", add32(y2, -40));
      text::put_i(svg, " ", x2);
      text::put_i(svg, ",", y2);
      svg.append("\" fill=\"none\" stroke=\"#");
      web::append_hex6(svg, web::group_colour(in, g));
      svg.append("30\" stroke-width=\"1.5\"/>");
    }
  }
  for (std::size_t i = 0; i < n; ++i) {
    if (!shown[i]) continue;
    const std::int32_t x = cx(i), y = cy(i), r = radius(i);
    const std::uint32_t c = web::group_colour(in, G.of_point[i]);
    if (has_size(i)) {
      const std::int32_t h = sr.spread() ? px(span_part(in.sizes[i], sr.lo, sr.hi) * 28) : 14;
      if (h > 0) {
        text::put_i(svg, "<rect x=\"", add32(x, -3));
        text::put_i(svg, "\" y=\"", add32(sub32(sub32(y, r), h), -6));
        text::put_i(svg, "\" width=\"6\" height=\"", h);
        svg.append("\" fill=\"#0891b255\" rx=\"2\"/>");
      }
    }
    text::put_i(svg, "<circle cx=\"", x);
    text::put_i(svg, "\" cy=\"", y);
    text::put_i(svg, "\" r=\"", add32(r, 6));
    svg.append("\" fill=\"none\" stroke=\"#");
    web::append_hex6(svg, c);
    text::put_i(svg, "18\" stroke-width=\"6\"/><circle data-idx=\"", static_cast<std::int64_t>(slot_of[i]));
    text::put_i(svg, "\" cx=\"", x);
    text::put_i(svg, "\" cy=\"", y);
    text::put_i(svg, "\" r=\"", r);
    svg.append("\" fill=\"#");
    web::append_hex6(svg, c);
    svg.append("cc\" stroke=\"#");
    web::append_hex6(svg, c);
    svg.append("\" stroke-width=\"1.5\"/>");
  }
  text::put_i(svg, "<line x1=\"90\" y1=\"", add32(H, -92));
  text::put_i(svg, "\" x2=\"", add32(W, -90));
  text::put_i(svg, "\" y2=\"", add32(H, -92));
  svg.append("\" stroke=\"#0f172a\" stroke-width=\"1\"/>");
  std::string label;
  std::string_view anchor = "middle";
  double tick_px = 7.5;
  auto x_tick = [&](std::int32_t X) {
    text::put_i(svg, "<line x1=\"", X);
    text::put_i(svg, "\" y1=\"", add32(H, -96));
    text::put_i(svg, "\" x2=\"", X);
    text::put_i(svg, "\" y2=\"", add32(H, -88));
    text::put_i(svg, "\" stroke=\"#1e293b\" stroke-width=\"1\"/><text x=\"", X);
    text::put_i(svg, "\" y=\"", add32(H, -76));
    svg.append("\" text-anchor=\"").append(anchor);
    svg.append("\" font-family=\"system-ui,sans-serif\" font-size=\"");
    append_tick_px(svg, tick_px);
    svg.append("\" fill=\"#334155\">");
    text::push_xml_escaped(svg, label);
    svg.append("</text>");
  };
  note_svg_width(W);
  if (!in.x_log) {
    double values[6], at[6];
    for (int t = 0; t <= 5; ++t) {
      values[t] = span_point(xr.lo, xr.hi, t / 5.0);
      at[t] = add32(px(t / 5.0 * pw), 90);
    }
    const WebTicks ticks = web_ticks(values, at, TickAnchor::middle, saturated_span(xr.lo, xr.hi) / 5.0);
    tick_px = ticks.font_px;
    for (int t = 0; t <= 5; ++t) {
      label = ticks.texts[static_cast<std::size_t>(t)];
      anchor = ticks.anchors[static_cast<std::size_t>(t)];
      x_tick(static_cast<std::int32_t>(at[t]));
    }
    anchor = "middle";
    tick_px = 7.5;
  } else {
    const double flo = std::floor(xr.lo), fhi = std::ceil(xr.hi);
    // 64-bit decade numbers held to the reachable range: the loop always ends.
    const std::int64_t lo = std::isnan(flo) ? 0 : std::int64_t(std::clamp(flo, double(kMinDecade), double(kMaxDecade)));
    const std::int64_t hi = std::isnan(fhi) ? -1 : std::int64_t(std::clamp(fhi, double(kMinDecade), double(kMaxDecade)));
    for (std::int64_t e = lo; e <= hi; ++e) {
      const double f = xr.spread() ? (double(e) - xr.lo) / (xr.hi - xr.lo) : 0.5;
      if (f < -0.01 || f > 1.01) continue;
      label.clear();
      decade_label(label, e);
      x_tick(add32(px(std::min(std::max(f, 0.0), 1.0) * pw), 90));
    }
  }
  double y_values[5];
  const double y_at[5] = {76, 76, 76, 76, 76};
  for (int t = 0; t <= 4; ++t) y_values[t] = span_point(yr.lo, yr.hi, 0.25 * t);
  const WebTicks y_ticks = web_ticks(y_values, y_at, TickAnchor::end, saturated_span(yr.lo, yr.hi) / 4.0);
  for (int t = 0; t <= 4; ++t) {
    const std::int32_t Y = add32(px((1 - 0.25 * t) * ph), 100);
    text::put_i(svg, "<line x1=\"84\" y1=\"", Y);
    text::put_i(svg, "\" x2=\"88\" y2=\"", Y);
    text::put_i(svg, "\" stroke=\"#1e293b\" stroke-width=\"1\"/><text x=\"76\" y=\"", add32(Y, 3));
    svg.append("\" text-anchor=\"end\" font-family=\"system-ui,sans-serif\" font-size=\"");
    append_tick_px(svg, y_ticks.font_px);
    svg.append("\" fill=\"#334155\">");
    text::push_xml_escaped(svg, y_ticks.texts[static_cast<std::size_t>(t)]);
    svg.append("</text>");
  }
  if (!in.title.empty()) {
    text::put_i(svg, "<text x=\"", W / 2);
    svg.append("\" y=\"22\" text-anchor=\"middle\" font-family=\"system-ui,sans-serif\" font-size=\"10\" "
               "font-weight=\"700\" fill=\"#1a2744\" letter-spacing=\"4\" class=\"zk-ttl\">");
    text::push_xml_escaped(svg, in.title);
    svg.append("</text>");
  }
  if (!in.x_label.empty()) {
    text::put_i(svg, "<text x=\"", add32(pwi / 2, 90));
    text::put_i(svg, "\" y=\"", add32(H, -64));
    svg.append("\" text-anchor=\"middle\" font-family=\"system-ui,sans-serif\" font-size=\"7.5\" fill=\"#1e293b\" "
               "class=\"zk-xl\">");
    text::push_xml_escaped(svg, in.x_label);
    svg.append("</text>");
  }
  if (!in.y_label.empty()) {
    const std::int32_t ym = add32(phi / 2, 100);
    text::put_i(svg, "<text x=\"18\" y=\"", ym);
    text::put_i(svg, "\" text-anchor=\"middle\" font-family=\"system-ui,sans-serif\" font-size=\"7.5\" "
                     "fill=\"#1e293b\" transform=\"rotate(-90,18,", ym);
    svg.append(")\" class=\"zk-yl\">");
    text::push_xml_escaped(svg, in.y_label);
    svg.append("</text>");
  }
  // one key row across the foot, 140 px an entry; a longer key ends with "+N more"
  const std::size_t keys = legend_rows_fit(G.names.size(), 10.0, 140.0, static_cast<double>(W) - 10.0);
  const std::size_t key_slots = keys + (keys < G.names.size() ? 1 : 0);
  const std::int64_t start = (std::int64_t(W) - 140 * std::int64_t(key_slots)) / 2;
  for (std::size_t k = 0; k < keys; ++k) {
    const std::int64_t b = start + 140 * std::int64_t(k);
    const std::uint32_t c = web::group_colour(in, k);
    text::put_i(svg, "<circle cx=\"", b + 5);
    text::put_i(svg, "\" cy=\"", add32(H, -46));
    svg.append("\" r=\"4\" fill=\"#");
    web::append_hex6(svg, c);
    svg.append("cc\" stroke=\"#");
    web::append_hex6(svg, c);
    text::put_i(svg, "\" stroke-width=\"1\"/><text x=\"", b + 14);
    text::put_i(svg, "\" y=\"", add32(H, -42));
    svg.append("\" font-family=\"system-ui,sans-serif\" font-size=\"7.5\" fill=\"#475569\">");
    // within its 140 px entry, clear of the next one's dot
    web::push_display_name(svg, G.names[k], 7.5, 140.0 - 14.0 - 6.0);
    svg.append("</text>");
  }
  write_legend_more(svg, G.names.size() - keys, static_cast<std::int32_t>(start + 140 * std::int64_t(keys) + 14),
                    add32(H, -42), "#475569", 7.5);
  svg.append("</svg>");
  web::push_web_card_style(svg);
  html::write_page_tail(out, id, hover, {}, tips);
}

}  // namespace korv::plot
