// The pulse renderers: radial sectors (radial, filled, outlined), dots on
// spokes and the closed wave. Each writes its whole page.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "platform/text/numtext.hpp"
#include "platform/text/escape.hpp"
#include "services/plot/html/hover/page.hpp"
#include "services/plot/statistical/common/card_name.hpp"
#include "services/plot/statistical/common/page_budget.hpp"
#include "services/plot/statistical/common/axes.hpp"
#include "services/plot/statistical/common/label_room.hpp"
#include "services/plot/statistical/common/signed_scale.hpp"
#include "services/plot/statistical/common/small_marks.hpp"
#include "services/plot/statistical/common/reserve.hpp"
#include "services/plot/statistical/common/legend.hpp"
#include "services/plot/statistical/common/missing.hpp"
#include "services/plot/statistical/pulse/pulse_record.hpp"

namespace korv::plot {
namespace {

using text::put_f2;
using text::put_hex;
using text::put_i;

constexpr double kTurn = 6.283185307179586;
constexpr double kUp = -1.5707963267948966;

struct PulseFrame {
  double t, cx, cy, r_outer, r0, span;
};

// Largest present value, at least 0.
double largest(const std::vector<double>& values) {
  double m = 0.0;
  for (double v : values)
    if (is_present(v) && v > m) m = v;
  return m;
}

PulseFrame pulse_frame(const PulseSpec& spec) {
  PulseFrame f{};
  const double w = spec.width, h = spec.height;
  f.t = spec.title.empty() ? 0.0 : 22.0;
  f.cx = w * 0.5;
  f.cy = (h + f.t) * 0.5;
  f.r_outer = std::max(std::min(w, h) * 0.5 - 52.0 - f.t * 0.5, 40.0);
  f.r0 = std::isnan(spec.inner_r) ? 0.35 * f.r_outer : std::min(0.35 * f.r_outer, spec.inner_r);
  f.span = f.r_outer - f.r0;
  return f;
}

// Root, background and the optional title. Sizes below 0 would make the root
// invalid; they are written as 0 while the geometry keeps the given numbers.
void open_svg(std::string& page, const PulseSpec& spec, const PulseFrame& f) {
  put_i(page, "<svg xmlns=\"http://www.w3.org/2000/svg\" role=\"group\" width=\"", std::max(spec.width, 0));
  put_i(page, "\" height=\"", std::max(spec.height, 0));
  page.append("\"><rect class=\"zk-bg\" width=\"100%\" height=\"100%\"/>");
  if (!spec.title.empty()) {
    put_f2(page, "<text x=\"", f.cx);
    page.append("\" y=\"18\" text-anchor=\"middle\" font-family=\"Arial,sans-serif\" font-size=\"13\" "
                "font-weight=\"700\" fill=\"#1a202c\" class=\"zk-ttl\">");
    text::push_xml_escaped(page, spec.title);
    page.append("</text>");
  }
}

void guide_circle(std::string& page, const PulseFrame& f, double r, std::string_view tail) {
  put_f2(page, "<circle cx=\"", f.cx);
  put_f2(page, "\" cy=\"", f.cy);
  put_f2(page, "\" r=\"", r);
  page.append(tail);
}

std::string_view anchor_for(double c) { return anchor_word(outward_anchor(c)); }

constexpr double kLabelPx = 9.5;

// Every k-th name around a ring of names whose nearest stands `radius` px
// from the centre.
RingLabels ring_names(const PulseSpec& spec, std::size_t n, double radius) {
  if (!spec.show_labels) return RingLabels{n, 1};
  double widest = 0.0;
  for (const std::string& label : spec.labels) widest = std::max(widest, name_text_width(label, kLabelPx));
  return ring_label_step(n, radius, widest + 4.0);
}

// The box label_text writes name i in at (x, y), for anchor c.
void label_box(const PulseSpec& spec, std::size_t i, double c, double x, double y, double box[4]) {
  const double w = i < spec.labels.size() ? name_text_width(spec.labels[i], kLabelPx) : 0.0;
  const std::string_view a = anchor_for(c);
  const double x0 = a == "start" ? x : a == "end" ? x - w : x - 0.5 * w;
  box[0] = x0;
  box[1] = y - 0.8 * kLabelPx;
  box[2] = x0 + w;
  box[3] = y + 0.25 * kLabelPx;
}

// A mark's card: its value (none where missing) and its name, written
// beside it or not; after the mark's data-idx number, inside its quotes.
void write_card(std::string& page, const PulseSpec& spec, std::size_t i, double v) {
  if (is_present(v)) text::put_v(page, "\" data-v=\"", v);
  if (i >= spec.labels.size()) return;
  page.append("\" data-lbl=\"");
  append_card_name(page, spec.labels[i], {});
}

void label_text(std::string& page, const PulseSpec& spec, std::size_t i, double c, double x, double y) {
  put_f2(page, "<text x=\"", x);
  put_f2(page, "\" y=\"", y);
  page.append("\" text-anchor=\"");
  page.append(anchor_for(c));
  page.append("\" font-family=\"Arial,sans-serif\" font-size=\"9.5\" fill=\"#374151\">");
  // set outward, a name is cut where it would pass the page
  if (i < spec.labels.size())
    append_name_on_page(page, spec.labels[i], kLabelPx, x, outward_anchor(c), spec.width);
  page.append("</text>");
}

void put_point(std::string& page, std::string_view lit, double x, double y) {
  put_f2(page, lit, x);
  put_f2(page, ",", y);
}

// The page buffer with its head, and room for `per_item` bytes an item, each
// label (written and on its card, cut there) and the tail with the hover
// data (built here).
std::string open_page(const PulseSpec& spec, std::uint64_t id, std::size_t n, std::size_t per_item,
                      std::string& hover) {
  hover = html::hover_data_json(spec.hover);
  std::size_t svg = capped_reserve(4096, per_item, n);
  for (const std::string& label : spec.labels)
    svg = sat_add(svg, 6 * label.size() + 6 * std::min(label.size(), kTipTextCut));
  std::string page = html::chart_page_buffer(spec.title, id, sat_add(html::page_frame_size(spec.title) + html::page_tail_size(hover.size()), svg));
  return page;
}

void close_page(std::string& page, std::uint64_t id, std::string_view hover) {
  page.append("</svg>");
  html::write_page_tail(page, id, hover);
}

}  // namespace

std::string render_pulse_radial(const PulseSpec& spec, bool filled, bool outlined) {
  const std::size_t n = std::max(spec.labels.size(), spec.values.size());
  std::string page;
  if (n == 0) return page;
  const double m = largest(spec.values);
  const PulseFrame f = pulse_frame(spec);
  const std::uint64_t id = next_chart_id();
  std::string hover;
  page = open_page(spec, id, n, 340, hover);
  open_svg(page, spec, f);
  guide_circle(page, f, f.r0, "\" fill=\"none\" stroke=\"#e2e8f0\" stroke-width=\"1\"/>");
  guide_circle(page, f, f.r_outer, "\" fill=\"none\" stroke=\"#e2e8f0\" stroke-width=\"0.5\"/>");

  const double step = kTurn / static_cast<double>(n);
  const double w = filled ? step : 0.82 * step;
  const double div = fitted_top(m);  // values below 1e-9 fill the ring too
  const RingLabels named = ring_names(spec, n, f.r_outer + 16.0);
  for (std::size_t i = 0; i < n; ++i) {
    const double v = i < spec.values.size() ? spec.values[i] : 0.0;
    const double a0 = static_cast<double>(i) * step + kUp;
    const double a1 = w + a0;
    const double am = (a0 + a1) * 0.5;
    const double ri = v / div * f.span + f.r0;
    const std::uint32_t colour = series_colour(spec.palette, i);
    // A missing value has no sector; its label keeps its place.
    if (is_present(v)) {
      if (outlined) {
        put_hex(page, "<path fill=\"none\" stroke=\"", colour);
        page.append("\" stroke-width=\"1.6\"");
      } else if (filled) {
        put_hex(page, "<path fill=\"", colour);
        page.append("\" fill-opacity=\"0.92\" stroke=\"none\"");
      } else {
        put_hex(page, "<path fill=\"", colour);
        page.append("\" fill-opacity=\"0.60\" stroke=\"#fff\" stroke-width=\"0.5\"");
      }
      put_i(page, " data-idx=\"", static_cast<std::int64_t>(i));
      write_card(page, spec, i, v);
      const double c0 = std::cos(a0), s0 = std::sin(a0), c1 = std::cos(a1), s1 = std::sin(a1);
      put_point(page, "\" d=\"M", f.cx + f.r0 * c0, f.cy + f.r0 * s0);
      put_f2(page, "A", f.r0);
      put_f2(page, ",", f.r0);
      put_point(page, " 0 0,1 ", f.cx + f.r0 * c1, f.cy + f.r0 * s1);
      put_point(page, "L", f.cx + ri * c1, f.cy + ri * s1);
      // Arc radii must not be negative in path data; the sign would be dropped
      // by a renderer anyway, so the magnitude draws the same shape.
      put_f2(page, "A", std::fabs(ri));
      put_f2(page, ",", std::fabs(ri));
      put_point(page, " 0 0,0 ", f.cx + ri * c0, f.cy + ri * s0);
      page.append("Z\"/>");
    }
    if (spec.show_labels && named.shown(i)) {
      const double cm = std::cos(am), sm = std::sin(am);
      const double l = f.r_outer + 16.0;
      label_text(page, spec, i, cm, f.cx + cm * l, f.cy + sm * l + 4.0);
    }
  }
  close_page(page, id, hover);
  return page;
}

std::string render_pulse_dot(const PulseSpec& spec) {
  const std::size_t n = spec.values.size();
  std::string page;
  if (n == 0) return page;
  const double m = largest(spec.values);
  const PulseFrame f = pulse_frame(spec);
  const std::uint64_t id = next_chart_id();
  std::string hover;
  page = open_page(spec, id, n, 400, hover);
  open_svg(page, spec, f);
  guide_circle(page, f, f.r0, "\" fill=\"none\" stroke=\"#e2e8f0\" stroke-width=\"1\"/>");
  guide_circle(page, f, f.r_outer, "\" fill=\"none\" stroke=\"#f1f5f9\" stroke-width=\"0.5\"/>");

  const double div = fitted_top(m);  // values below 1e-9 fill the ring too
  struct Dot {
    double fr, dr, d;
  };
  auto dot_of = [&](std::size_t i) {
    // A missing value has no spoke or dot; its label stands where a zero's would.
    const double fr = is_present(spec.values[i]) ? spec.values[i] / div : 0.0;
    const double dr = std::fmin(6.0 * fr + 2.5, 10.0);
    return Dot{fr, dr, fr * f.span + f.r0};
  };
  // Names stand past their dots at their own radii: stepped by the nearest
  // of them, and none written over a dot (the dots are drawn after).
  double nearest = std::numeric_limits<double>::infinity();
  LabelRoom room;
  for (std::size_t i = 0; i < n && spec.show_labels; ++i) {
    const Dot p = dot_of(i);
    nearest = std::min(nearest, p.d + p.dr + 10.0);
    if (!is_present(spec.values[i])) continue;
    const double a = static_cast<double>(i) * kTurn / static_cast<double>(n) + kUp;
    const double x = f.cx + p.d * std::cos(a), y = f.cy + p.d * std::sin(a), r = std::fmax(p.dr, 0.0);
    room.hold(x - r, y - r, x + r, y + r);
  }
  const RingLabels named = ring_names(spec, n, nearest);
  for (std::size_t i = 0; i < n; ++i) {
    const double a = static_cast<double>(i) * kTurn / static_cast<double>(n) + kUp;
    const double c = std::cos(a), s = std::sin(a);
    const bool present = is_present(spec.values[i]);
    const auto [fr, dr, d] = dot_of(i);
    const std::uint32_t colour = series_colour(spec.palette, i);
    const double x2 = f.cx + d * c, y2 = f.cy + d * s;
    const double l = d + dr + 10.0;
    const double x = f.cx + c * l, y = f.cy + s * l + 4.0;
    bool labelled = false;
    if (spec.show_labels && named.shown(i)) {
      double box[4];
      label_box(spec, i, c, x, y, box);
      labelled = room.take(box[0], box[1], box[2], box[3], 0.0);
    }
    if (present) {
      put_f2(page, "<line x1=\"", f.cx + f.r0 * c);
      put_f2(page, "\" y1=\"", f.cy + f.r0 * s);
      put_f2(page, "\" x2=\"", x2);
      put_f2(page, "\" y2=\"", y2);
      put_hex(page, "\" stroke=\"", colour);
      page.append("\" stroke-width=\"1\" stroke-opacity=\"0.35\"/>");
      put_f2(page, "<circle cx=\"", x2);
      put_f2(page, "\" cy=\"", y2);
      // A negative radius is an SVG error; such dots shrink to nothing.
      put_f2(page, "\" r=\"", std::fmax(dr, 0.0));
      put_hex(page, "\" fill=\"", colour);
      put_i(page, "\" fill-opacity=\"0.8\" stroke=\"#fff\" stroke-width=\"1.2\" data-idx=\"", static_cast<std::int64_t>(i));
      write_card(page, spec, i, spec.values[i]);
      page.append("\"/>");
    }
    if (labelled) label_text(page, spec, i, c, x, y);
  }
  close_page(page, id, hover);
  return page;
}

std::string render_pulse_wave(const PulseSpec& spec) {
  const std::size_t n = spec.values.size();
  if (n < 2) return render_pulse_radial(spec, false, false);
  const double div = fitted_top(largest(spec.values));
  const PulseFrame f = pulse_frame(spec);
  const std::uint64_t id = next_chart_id();
  std::string hover;
  std::string page = open_page(spec, id, n, 160, hover);
  open_svg(page, spec, f);
  guide_circle(page, f, f.r0, "\" fill=\"none\" stroke=\"#e2e8f0\" stroke-width=\"1\"/>");

  const double nn = static_cast<double>(n);
  std::vector<std::pair<double, double>> pts;
  pts.reserve(n + 1);
  // The wave has no gaps: it runs on through the values that are present.
  for (std::size_t k = 0; k <= n; ++k) {
    if (is_missing(spec.values[k % n])) continue;
    const double a = static_cast<double>(k) * kTurn / nn + kUp;
    const double r = spec.values[k % n] / div * f.span + f.r0;
    pts.emplace_back(r * std::cos(a) + f.cx, r * std::sin(a) + f.cy);
  }
  const std::uint32_t colour = series_colour(spec.palette, 0);
  if (!pts.empty()) {
    put_hex(page, "<path fill=\"", colour);
    put_hex(page, "\" fill-opacity=\"0.25\" stroke=\"", colour);
    put_point(page, "\" stroke-width=\"2\" d=\"M", pts[0].first, pts[0].second);
  }
  for (std::size_t k = 1; k < pts.size(); ++k) {
    put_point(page, "Q", pts[k - 1].first, pts[k - 1].second);
    put_point(page, " ", (pts[k].first + pts[k - 1].first) * 0.5, (pts[k].second + pts[k - 1].second) * 0.5);
  }
  if (!pts.empty()) page.append("Z\"/>");
  if (spec.show_labels) {
    // Names stand past the wave at their own radii: stepped by the nearest.
    auto radius = [&](std::size_t i) { return present_or(spec.values[i], 0.0) / div * f.span + f.r0 + 12.0; };
    double nearest = std::numeric_limits<double>::infinity();
    for (std::size_t i = 0; i < n; ++i) nearest = std::min(nearest, radius(i));
    const RingLabels named = ring_names(spec, n, nearest);
    for (std::size_t i = 0; i < n; ++i) {
      const double a = static_cast<double>(i) * kTurn / nn + kUp;
      const double c = std::cos(a), s = std::sin(a);
      if (!named.shown(i)) {
        // the wave is one path: a spoke whose name is thinned takes a dot
        // of its own on the wave, whose card names it
        if (i >= spec.labels.size()) continue;
        const double r = present_or(spec.values[i], 0.0) / div * f.span + f.r0;
        put_f2(page, "<circle cx=\"", r * c + f.cx);
        put_f2(page, "\" cy=\"", r * s + f.cy);
        put_i(page, "\" r=\"3\" fill=\"transparent\" data-idx=\"", static_cast<std::int64_t>(i));
        write_card(page, spec, i, spec.values[i]);
        page.append("\"/>");
        continue;
      }
      const double l = radius(i);
      label_text(page, spec, i, c, c * l + f.cx, s * l + f.cy + 4.0);
    }
  }
  close_page(page, id, hover);
  return page;
}

}  // namespace korv::plot
