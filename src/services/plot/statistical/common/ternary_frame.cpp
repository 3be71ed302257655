/*
 * Places the triangle of a ternary chart and writes its fixed SVG parts. place_ternary_frame comes
 * first, since the grid, outline and corner labels all read the frame it returns. Grid lines pass
 * through ternary_point, the mapping from three parts to pixels, while the outline and labels work
 * out the vertices from the frame directly. Each writer appends to svg, so the order of calls is
 * the order of painting.
 */
#include "services/plot/statistical/common/ternary_frame.hpp"

#include <algorithm>
#include <cmath>

#include "platform/text/numtext.hpp"
#include "platform/text/escape.hpp"
#include "services/plot/statistical/common/frame.hpp"
#include "services/plot/statistical/common/value_span.hpp"

namespace korv::plot {

TernaryFrame place_ternary_frame(double W, double H, bool titled, bool top_label) noexcept {
  // The title's text reaches 27 px down; a corner label's 12 px text
  // stands 10 px above the apex and rises 11 px over its baseline.
  const double T = top_label ? (titled ? 50 : 24) : (titled ? 40 : 10);
  TernaryFrame f;
  // The tighter of width and height decides the side, with 56 px kept at the left, at the right
  // and below the base. A titled 600 x 500 chart without a top label has T = 40, so the height
  // allows 466.5 and the width 488: side is 466.5, left 66.7 and base 444.
  f.side = std::min(W - 112, (H - T - 56) / TERNARY_H);
  f.left = (W - f.side) * 0.5;
  f.base = TERNARY_H * f.side + T;
  return f;
}

// The parts are changed in place so that a caller dividing them by the total has both in the same
// unit. A NaN sum also takes the floor.
double ternary_total(double& a, double& b, double& c) noexcept {
  double s = a + b + c;
  // An infinite sum of finite parts can only be overflow; a part that is itself infinite is not
  // rescaled.
  if (std::isinf(s) && std::isfinite(a) && std::isfinite(b) && std::isfinite(c)) {
    const int u = sum_unit(std::max({std::fabs(a), std::fabs(b), std::fabs(c)}), 3);
    a = std::ldexp(a, -u);
    b = std::ldexp(b, -u);
    c = std::ldexp(c, -u);
    s = a + b + c;
  }
  // (a tiny sum is its own: only none takes the floor)
  return s > 0.0 ? s : 1e-12;
}

void ternary_point(const TernaryFrame& f, double a, double b, double c, double& x, double& y) noexcept {
  // The parts need not add up to 1, and c counts only through the total. For 1, 1, 2 the total is
  // 4 and as and bs are 0.25, so the point lies 0.375 of a side right of the left vertex and about
  // 0.217 of a side above the base.
  const double s = ternary_total(a, b, c);
  const double as = a / s, bs = b / s;
  x = f.left + (0.5 * as + bs) * f.side;
  y = f.base - (TERNARY_H * as) * f.side;
}

void write_ternary_svg_open(std::string& svg, std::string_view title, std::int32_t w, std::int32_t h) {
  write_svg_open(svg, w, h);
  if (title.empty()) return;
  write_title_text(svg, title, w / 2, 22);
}

void write_ternary_grid(std::string& svg, const TernaryFrame& f) {
  const auto line = [&](double a1, double b1, double c1, double a2, double b2, double c2) {
    double x1, y1, x2, y2;
    ternary_point(f, a1, b1, c1, x1, y1);
    ternary_point(f, a2, b2, c2, x2, y2);
    text::put_f2(svg, "<line x1=\"", x1);
    text::put_f2(svg, "\" y1=\"", y1);
    text::put_f2(svg, "\" x2=\"", x2);
    text::put_f2(svg, "\" y2=\"", y2);
    svg.append("\" stroke=\"#e2e8f0\" stroke-width=\"0.6\"/>");
  };
  // Each d draws three lines, holding a, then b, then c at d. For 0.2 the first runs level from
  // (0.2, 0, 0.8) to (0.2, 0.8, 0). The steps 0 and 1 are left out: the one would repeat the
  // outline, the other shrink to a vertex.
  for (double d : {0.2, 0.4, 0.6, 0.8}) {
    line(d, 0, 1 - d, d, 1 - d, 0);
    line(1 - d, d, 0, 0, d, 1 - d);
    line(1 - d, 0, d, 0, 1 - d, d);
  }
}

void write_ternary_outline(std::string& svg, const TernaryFrame& f) {
  text::put_f2(svg, "<polygon points=\"", 0.5 * f.side + f.left);
  text::put_f2(svg, ",", f.base - TERNARY_H * f.side);
  text::put_f2(svg, " ", f.side + f.left);
  text::put_f2(svg, ",", f.base);
  text::put_f2(svg, " ", f.left);
  text::put_f2(svg, ",", f.base);
  svg.append("\" fill=\"none\" stroke=\"#334155\" stroke-width=\"1.4\"/>");
}

void write_ternary_corner_labels(std::string& svg, const TernaryFrame& f, std::string_view top,
                                 std::string_view right, std::string_view left) {
  const auto label = [&](double x, double y, std::string_view anchor, std::string_view t) {
    text::put_f2(svg, "<text x=\"", x);
    text::put_f2(svg, "\" y=\"", y);
    svg.append("\" text-anchor=\"");
    svg.append(anchor);
    svg.append("\" font-family=\"Arial,sans-serif\" font-size=\"12\" font-weight=\"600\" fill=\"#334155\">");
    // Escaped because a label holding "<" or "&" would otherwise break the markup.
    text::push_xml_escaped(svg, t);
    svg.append("</text>");
  };
  label(0.5 * f.side + f.left, (f.base - TERNARY_H * f.side) - 10, "middle", top);
  // The "start" and "end" anchors make the two bottom labels grow away from the triangle, into the
  // side margins.
  label((f.side + f.left) + 8, f.base + 4, "start", right);
  label(f.left - 8, f.base + 4, "end", left);
}

}  // namespace korv::plot
