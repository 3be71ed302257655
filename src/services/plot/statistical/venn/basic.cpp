// The venn renderer: a fixed pattern of circles by set count; the euler
// variant sizes them by value, the exclusive one masks out the overlaps.
#include <algorithm>
#include <cmath>

#include "platform/text/numtext.hpp"
#include "services/plot/html/hover/escape.hpp"
#include "services/plot/html/hover/page.hpp"
#include "services/plot/statistical/common/frame.hpp"
#include "services/plot/statistical/common/view_box.hpp"
#include "services/plot/statistical/common/legend.hpp"
#include "services/plot/statistical/common/missing.hpp"
#include "services/plot/statistical/venn/venn_record.hpp"

namespace korv::plot {
namespace {

void circle_geom(std::string& out, const VennCircle& c) {
  text::put_f2(out, " cx=\"", c.x);
  text::put_f2(out, "\" cy=\"", c.y);
  text::put_f2(out, "\" r=\"", c.r);
  out.push_back('"');
}

// Mask ids carry the chart id: pages that inline several charts' SVG keep
// each chart's masks its own.
void mask_id(std::string& out, std::uint64_t chart, std::size_t i) {
  out.append("vex");
  text::append_uint(out, chart);
  out.push_back('_');
  text::append_uint(out, i);
}

}  // namespace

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
      double f = std::sqrt(v / std::max(M, 1.0));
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
  const std::size_t masks = in.exclusive ? std::min<std::size_t>(n, 256) : 1;
  out.reserve(std::min<std::size_t>(n, 1u << 14) * 300 * masks + 4096);
  html::write_page_head(out, in.title, id);
  out.append("<svg xmlns=\"").append(SVG_NS).append("\" role=\"group\"");
  text::put_i(out, " width=\"", in.width);
  text::put_i(out, "\" height=\"", in.height);
  out.push_back('"');
  append_view_box(out, in.width, in.height);
  out.append("><rect class=\"zk-bg\" width=\"100%\" height=\"100%\"/>");
  if (in.exclusive) {
    out.append("<defs>");
    for (std::size_t i = 0; i < n; ++i) {
      out.append("<mask id=\"");
      mask_id(out, id, i);
      out.append("\" maskUnits=\"userSpaceOnUse\"><rect x=\"0\" y=\"0\" width=\"100%\" height=\"100%\" fill=\"black\"/>");
      out.append("<circle");
      circle_geom(out, circles[i]);
      out.append(" fill=\"white\"/>");
      for (std::size_t j = 0; j < n; ++j) {
        if (j == i) continue;
        out.append("<circle");
        circle_geom(out, circles[j]);
        out.append(" fill=\"black\"/>");
      }
      out.append("</mask>");
    }
    out.append("</defs>");
  }
  if (!in.title.empty()) {
    text::put_f2(out, "<text x=\"", double(in.width) / 2);
    out.append("\" y=\"18\" text-anchor=\"middle\" font-family=\"Arial,sans-serif\" font-size=\"13\" "
               "font-weight=\"700\" fill=\"#1a202c\" class=\"zk-ttl\">");
    html::push_xml_escaped(out, in.title);
    out.append("</text>");
  }
  // A set whose size is missing has no Euler circle; its label stays, and no
  // variant writes a count for it.
  const auto missing = [&](std::size_t i) { return i < in.values.size() && is_missing(in.values[i]); };
  for (std::size_t i = 0; i < n; ++i) {
    if (in.euler && missing(i)) continue;
    const std::uint32_t col = series_colour(in.palette, i);
    out.append("<circle");
    circle_geom(out, circles[i]);
    text::put_i(out, " data-idx=\"", static_cast<std::int64_t>(i));
    if (in.filled) {
      text::put_hex(out, "\" fill=\"", col);
      out.append("\" fill-opacity=\"0.55\" stroke=\"none\"/>");
    } else if (in.minimal) {
      text::put_hex(out, "\" fill=\"none\" stroke=\"", col);
      out.append("\" stroke-width=\"2\"/>");
    } else if (in.exclusive) {
      text::put_hex(out, "\" fill=\"", col);
      out.append("\" fill-opacity=\"0.14\" stroke=\"none\"/>");
    } else {
      text::put_hex(out, "\" fill=\"", col);
      text::put_hex(out, "\" fill-opacity=\"0.38\" stroke=\"", col);
      out.append("\" stroke-width=\"1.5\" stroke-opacity=\"0.5\"/>");
    }
  }
  if (in.exclusive)
    for (std::size_t i = 0; i < n; ++i) {
      out.append("<circle");
      circle_geom(out, circles[i]);
      text::put_hex(out, " fill=\"", series_colour(in.palette, i));
      out.append("\" fill-opacity=\"0.7\" mask=\"url(#");
      mask_id(out, id, i);
      out.append(")\"/>");
    }
  for (std::size_t i = 0; i < n; ++i) {
    const VennCircle& c = circles[i];
    const double dx = c.x - Cx, dy = c.y - Cy, len = std::hypot(dx, dy);
    double lx = c.x, ly = c.y - c.r / 2;
    if (!(len < 1)) {
      lx = c.x + 0.72 * c.r * dx / len;
      ly = c.y + 0.72 * c.r * dy / len;
    }
    text::put_f2(out, "<text x=\"", lx);
    text::put_f2(out, "\" y=\"", ly + 4);
    out.append("\" text-anchor=\"middle\" font-family=\"Arial,sans-serif\" font-size=\"11\" font-weight=\"600\" "
               "fill=\"#1e293b\">");
    html::push_xml_escaped(out, in.labels[i]);
    out.append("</text>");
    if (i < in.values.size() && !missing(i)) {
      text::put_f2(out, "<text x=\"", lx);
      text::put_f2(out, "\" y=\"", ly + 17);
      out.append("\" text-anchor=\"middle\" font-family=\"Arial,sans-serif\" font-size=\"9\" fill=\"#475569\">");
      text::append_int(out, text::to_i64_sat(in.values[i]));
      out.append("</text>");
    }
  }
  out.append("</svg>");
  html::write_page_tail(out, id, html::hover_data_json(in.hover));
  return out;
}

}  // namespace korv::plot
