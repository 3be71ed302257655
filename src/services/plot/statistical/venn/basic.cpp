// The venn renderer: a fixed pattern of circles by set count; the euler
// variant sizes them by value, the exclusive one draws where each lies alone.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

#include "platform/text/numtext.hpp"
#include "platform/text/escape.hpp"
#include "services/plot/html/hover/page.hpp"
#include "services/plot/statistical/common/reserve.hpp"
#include "services/plot/statistical/common/frame.hpp"
#include "services/plot/statistical/common/axes.hpp"
#include "services/plot/statistical/common/card_name.hpp"
#include "services/plot/statistical/common/ink.hpp"
#include "services/plot/statistical/common/label_room.hpp"
#include "services/plot/statistical/common/view_box.hpp"
#include "services/plot/statistical/common/legend.hpp"
#include "services/plot/statistical/common/missing.hpp"
#include "services/plot/statistical/common/small_marks.hpp"
#include "services/plot/statistical/common/value_span.hpp"
#include "services/plot/statistical/venn/exclusive_regions.hpp"
#include "services/plot/statistical/venn/venn_record.hpp"

namespace korv::plot {
namespace {

void circle_geom(std::string& out, const VennCircle& c) {
  text::put_f2(out, " cx=\"", c.x);
  text::put_f2(out, "\" cy=\"", c.y);
  text::put_f2(out, "\" r=\"", c.r);
  out.push_back('"');
}

// A whole size keeps its digits ("40"); any other is the shared value
// label ("0.45", "2.50", "1.2e-7").
void append_set_size(std::string& out, double v) {
  if (std::fabs(v) < 0x1p53 && std::trunc(v) == v) text::append_int(out, static_cast<std::int64_t>(v));
  else text::append_label(out, v);
}

}  // namespace

std::uint32_t venn_set_colour(const VennInput& in, std::size_t i) noexcept {
  return series_colour(in.palette, i < in.source.size() ? in.source[i] : i);
}

std::string render_venn(const VennInput& in) {
  std::string out;
  const std::size_t n = in.labels.size();
  if (n == 0) return out;
  const double T = in.title.empty() ? 0 : 22;
  const double R0 = std::max((double(std::min(in.width, in.height)) - T) / 2 - 24, 40.0) * 0.72;
  const double Cx = double(in.width) / 2, Cy = (T + double(in.height)) / 2;
  std::vector<VennCircle> circles(n);
  std::vector<double> radius(n, R0);
  if (in.euler && !in.values.empty()) {
    double M = 0;
    for (std::size_t i = 0; i < n; ++i) {
      const double v = i < in.values.size() ? in.values[i] : 1.0;
      if (is_present(v)) M = std::max(M, v);
    }
    for (std::size_t i = 0; i < n; ++i) {
      const double v = i < in.values.size() ? in.values[i] : 1.0;
      // Radii are shares of the largest size in any unit, so shares under 1
      // keep their proportions. A missing size (an infinite one among them)
      // takes the floor: it has no circle, and its label stays by the diagram.
      double f = is_present(v) ? std::sqrt(v / size_measure(M)) : 0.0;
      if (!(f >= 0.35)) f = 0.35;
      radius[i] = f * R0;
    }
  }
  for (std::size_t i = 0; i < n; ++i) {
    VennCircle& c = circles[i];
    c.r = radius[i];
    c.set = i;
    if (n == 1) {
      c.x = Cx, c.y = Cy;
    } else if (n == 2) {
      c.x = i == 0 ? Cx - 0.55 * radius[0] : Cx + 0.55 * radius[0];
      c.y = Cy;
    } else if (n == 3) {
      const double d = R0 / 2;
      if (i == 0) c.x = Cx - d, c.y = Cy + d / 2;
      else if (i == 1) c.x = Cx + d, c.y = Cy + d / 2;
      else c.x = Cx, c.y = Cy - 0.65 * d;
    } else {
      const double a = double(i) * 6.283185307179586 / double(n) - 1.5707963267948966;
      c.x = Cx + std::cos(a) * 0.55 * R0;
      c.y = Cy + std::sin(a) * 0.55 * R0;
    }
  }
  const std::uint64_t id = next_chart_id();
  const std::string hover = html::hover_data_json(in.hover);
  // Each circle's region where it lies alone, drawn once; one thinner than a
  // pixel shows nothing and is left out.
  std::vector<venn::Region> alone;
  std::vector<char> drawn_alone(n, 0);
  if (in.exclusive) {
    alone = venn::exclusive_regions(circles, Cx, Cy);
    std::size_t thin = 0;
    for (std::size_t i = 0; i < n; ++i) {
      if (alone[i].path.empty() || !(alone[i].thickness > 0)) continue;
      if (alone[i].thickness < 1) ++thin;
      else drawn_alone[i] = 1;
    }
    say_small_marks("venn", thin, n, "exclusive regions", "are thinner than a pixel and are left out");
  }
  std::size_t svg = capped_reserve(4096, 440, n);
  for (std::size_t i = 0; i < alone.size(); ++i)
    if (drawn_alone[i]) svg = sat_add(svg, alone[i].path.size() + 80);
  for (std::size_t i = 0; i < n; ++i) svg = sat_add(svg, 6 * in.labels[i].size());
  out = html::chart_page_buffer(in.title, id, sat_add(html::page_frame_size(in.title) + html::page_tail_size(hover.size()), svg));
  out.append("<svg xmlns=\"").append(SVG_NS).append(in.earlier_form ? "\"" : "\" role=\"group\"");
  text::put_i(out, " width=\"", in.width);
  text::put_i(out, "\" height=\"", in.height);
  out.push_back('"');
  append_view_box(out, in.width, in.height);
  out.append("><rect class=\"zk-bg\" width=\"100%\" height=\"100%\"/>");
  if (in.gradient) {
    // Circle i is filled from vg<i>: its colour fading outwards.
    out.append("<defs>");
    for (std::size_t i = 0; i < n; ++i) {
      const std::uint32_t col = venn_set_colour(in, i);
      text::put_i(out, "<radialGradient id=\"vg", static_cast<std::int64_t>(i));
      text::put_hex(out, "\"><stop offset=\"0%\" stop-color=\"", col);
      text::put_hex(out, "\" stop-opacity=\"0.65\"/><stop offset=\"100%\" stop-color=\"", col);
      out.append("\" stop-opacity=\"0.15\"/></radialGradient>");
    }
    out.append("</defs>");
  }
  if (!in.title.empty()) {
    text::put_f2(out, "<text x=\"", double(in.width) / 2);
    out.append("\" y=\"18\" text-anchor=\"middle\" font-family=\"Arial,sans-serif\" font-size=\"13\" "
               "font-weight=\"700\" fill=\"#1a202c\" class=\"zk-ttl\">");
    text::push_xml_escaped(out, in.title);
    out.append("</text>");
  }
  // A set whose size is missing has no Euler circle; its label stays, and no
  // variant writes a count for it.
  const auto missing = [&](std::size_t i) { return i < in.values.size() && is_missing(in.values[i]); };
  // Each set's name and count, out from its centre; the circles' fills laid
  // over their centres give their ink.
  // A set's name and count that would cross those written before them are
  // left to its circle's card.
  std::vector<std::pair<double, double>> at(n);
  constexpr std::size_t kUnwritten = static_cast<std::size_t>(-1);
  std::vector<std::size_t> slot(n, kUnwritten);
  SeenAtPoints seen;
  LabelRoom room;
  std::string count;
  for (std::size_t i = 0; i < n; ++i) {
    const VennCircle& c = circles[i];
    const double dx = c.x - Cx, dy = c.y - Cy, len = std::hypot(dx, dy);
    at[i] = {c.x, c.y - c.r / 2};
    if (!(len < 1)) at[i] = {c.x + 0.72 * c.r * dx / len, c.y + 0.72 * c.r * dy / len};
    const bool counted = i < in.values.size() && !missing(i);
    count.clear();
    if (counted) append_set_size(count, in.values[i]);
    const double hw = 0.5 * std::max(name_text_width(in.labels[i], 11.0, true), number_text_width(count, 9.0));
    const double lx = at[i].first, ly = at[i].second;
    if (!room.take(lx - hw, ly + 4 - 9.0, lx + hw, counted ? ly + 17 + 2.5 : ly + 4 + 3.0, 0.0)) continue;
    slot[i] = seen.add(lx, ly + 4 - 0.35 * 11);
    seen.add(lx, ly + 17 - 0.35 * 9);
  }
  const auto inside = [](const VennCircle& c, double x, double y) {
    return (x - c.x) * (x - c.x) + (y - c.y) * (y - c.y) <= c.r * c.r;
  };
  // Every circle over a text is laid in, however deep the ring runs: the
  // points are kept by x, so each circle looks only across its own width.
  const auto cover = [&](std::size_t i, std::uint32_t col, double opacity) {
    seen.cover_circle(circles[i].x, circles[i].y, circles[i].r, col, opacity);
  };
  for (std::size_t i = 0; i < n; ++i) {
    if (in.euler && missing(i)) continue;
    const std::uint32_t col = venn_set_colour(in, i);
    // the gradient's stops, 0.65 and 0.15, taken at their mean
    cover(i, col, in.filled ? 0.55 : in.minimal ? 0.0 : in.gradient ? 0.4 : in.exclusive ? 0.14 : 0.38);
    out.append("<circle");
    circle_geom(out, circles[i]);
    // every circle's card names its set and its size, written or not
    append_card_label(out, in.labels[i], {});
    if (i < in.values.size() && !missing(i)) {
      text::put_v(out, " data-v=\"", in.values[i]);
      out.push_back('"');
    }
    text::put_i(out, " data-idx=\"", static_cast<std::int64_t>(i));
    if (in.filled) {
      text::put_hex(out, "\" fill=\"", col);
      out.append("\" fill-opacity=\"0.55\" stroke=\"none\"/>");
    } else if (in.minimal) {
      text::put_hex(out, "\" fill=\"none\" stroke=\"", col);
      out.append("\" stroke-width=\"2\"/>");
    } else if (in.gradient) {
      text::put_i(out, "\" fill=\"url(#vg", static_cast<std::int64_t>(i));
      text::put_hex(out, ")\" stroke=\"", col);
      out.append("\" stroke-width=\"1.5\" stroke-opacity=\"0.6\"/>");
    } else if (in.exclusive) {
      text::put_hex(out, "\" fill=\"", col);
      out.append("\" fill-opacity=\"0.14\" stroke=\"none\"/>");
    } else {
      text::put_hex(out, "\" fill=\"", col);
      text::put_hex(out, "\" fill-opacity=\"0.38\" stroke=\"", col);
      out.append("\" stroke-width=\"1.5\" stroke-opacity=\"0.5\"/>");
    }
  }
  if (in.exclusive) {
    // A count is on circle i's own region where circle i is the only one
    // that holds it and that region is drawn.
    std::vector<std::uint32_t> holding(seen.size(), 0);
    for (std::size_t i = 0; i < n; ++i) {
      const VennCircle& c = circles[i];
      seen.visit(c.x - c.r, c.y - c.r, c.x + c.r, c.y + c.r, [&](std::size_t k, double x, double y) {
        if (inside(c, x, y)) ++holding[k];
      });
    }
    for (std::size_t i = 0; i < n; ++i) {
      const VennCircle& c = circles[i];
      // the regions drawn alone carry no data: the theme leaves them as drawn
      const std::uint32_t col = venn_set_colour(in, i);
      seen.cover_where(
          c.x - c.r, c.y - c.r, c.x + c.r, c.y + c.r, col, 0.7,
          [&](std::size_t k, double x, double y) { return drawn_alone[i] && holding[k] == 1 && inside(c, x, y); },
          theme::MarkKind::Plain);
    }
  }
  if (in.exclusive)
    for (std::size_t i = 0; i < n; ++i) {
      if (!drawn_alone[i]) continue;
      out.append("<path d=\"").append(alone[i].path);
      text::put_hex(out, "\" fill=\"", venn_set_colour(in, i));
      out.append("\" fill-opacity=\"0.7\" fill-rule=\"evenodd\"/>");
    }
  for (std::size_t i = 0; i < n; ++i) {
    if (slot[i] == kUnwritten) continue;
    const auto [lx, ly] = at[i];
    text::put_f2(out, "<text x=\"", lx);
    text::put_f2(out, "\" y=\"", ly + 4);
    out.append("\" text-anchor=\"middle\" font-family=\"Arial,sans-serif\" font-size=\"11\" font-weight=\"600\" "
               "fill=\"");
    out.append(seen.ink(slot[i], "#1e293b")).append("\">");
    append_name_on_page(out, in.labels[i], 11.0, lx, TickAnchor::middle, in.width, true);
    out.append("</text>");
    if (i < in.values.size() && !missing(i)) {
      text::put_f2(out, "<text x=\"", lx);
      text::put_f2(out, "\" y=\"", ly + 17);
      out.append("\" text-anchor=\"middle\" font-family=\"Arial,sans-serif\" font-size=\"9\" fill=\"");
      out.append(seen.ink(slot[i] + 1, "#475569")).append("\">");
      append_set_size(out, in.values[i]);
      out.append("</text>");
    }
  }
  out.append("</svg>");
  html::write_page_tail(out, id, hover);
  return out;
}

}  // namespace korv::plot
