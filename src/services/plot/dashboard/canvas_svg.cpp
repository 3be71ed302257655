// SVG markup of canvas shape elements. Every stored text reaches an
// attribute or a text node through the XML escaper, so no element value can
// leave its attribute.
#include <cmath>

#include "platform/text/numtext.hpp"
#include "services/plot/dashboard/canvas.hpp"
#include "platform/text/escape.hpp"

namespace korv::canvas {

namespace {

constexpr double kPi = 3.141592653589793;

// Appends markup to a string owned by the caller, which must outlive this object. Methods that
// write an attribute put a space in front, so calls can be chained straight after a tag name.
struct Out {
  std::string& s;
  // Nothing is escaped here, so it is meant for fixed markup and for ids built in this code;
  // stored text has to go through attr or push_xml_escaped.
  void lit(std::string_view t) { s += t; }
  // The digits setting d is 2 for coordinates, 4 for opacities, 3 for gradient fractions and 1 for
  // marker sizes.
  void num(double v, unsigned d = 2) { text::append_markup_number(s, v, d); }
  void attr(std::string_view name, std::string_view value) {
    s += ' ';
    s += name;
    s += "=\"";
    text::push_xml_escaped(s, value);
    s += '"';
  }
  void attr(std::string_view name, double v, unsigned d = 2) {
    s += ' ';
    s += name;
    s += "=\"";
    num(v, d);
    s += '"';
  }
  void pt(double x, double y) {
    num(x);
    s += ',';
    num(y);
  }
  void tok_pt(double x, double y) {
    s += ' ';
    pt(x, y);
  }
  // The radius is written twice, as rx and ry, because the path arc command describes an ellipse.
  void radius(double r) {
    s += ' ';
    num(r);
    s += ',';
    num(r);
  }
  void name(const std::string& n) {
    if (!n.empty()) attr("data-zk-name", n);
  }
  void group(const std::string& g) {
    if (!g.empty()) attr("data-zk-grp", g);
  }
  void dash(const std::string& d) {
    if (!d.empty()) attr("stroke-dasharray", d);
  }
  // The negated comparison also returns for NaN, which a plain "less than" test would let through.
  // Angles are in degrees and (cx, cy) is the fixed point of the turn.
  void rotation(double rot, double cx, double cy) {
    if (!(std::fabs(rot) > 0.001)) return;
    s += " transform=\"rotate(";
    num(rot);
    s += ',';
    num(cx);
    s += ',';
    num(cy);
    s += ")\"";
  }
  // Draws from the current point to (x, y). Both flags must be 0 or 1, since each is turned into a
  // single digit by adding it to '0'. The axis rotation is fixed at 0, as it has no effect on a
  // circle.
  void arc(double r, int large, int sweep, double x, double y) {
    s += " A";
    radius(r);
    s += " 0 ";
    s += char('0' + large);
    s += ',';
    s += char('0' + sweep);
    tok_pt(x, y);
  }
};

// Angles start at twelve o'clock and run clockwise, because y grows downward in SVG. With centre
// (0, 0) and r 10, 0 degrees gives (0, -10) and 90 degrees gives (10, 0).
Point at_angle(double cx, double cy, double r, double deg) {
  double phi = (deg - 90.0) * kPi / 180.0;
  // (an angle whose radians pass the largest double is taken within its turn)
  if (!std::isfinite(phi) && std::isfinite(deg)) phi = (std::fmod(deg, 360.0) - 90.0) * kPi / 180.0;
  return {cx + r * std::cos(phi), cy + r * std::sin(phi)};
}

// Each line gets its own tspan, because a newline in SVG text does not break the line. Setting x
// again returns to the left edge, and dy moves down by step from the second line on. Empty text
// still yields one tspan.
void lines(Out& o, const std::string& text, double x, double step) {
  std::size_t from = 0;
  bool first = true;
  while (true) {
    const std::size_t nl = text.find('\n', from);
    const std::string_view line =
        std::string_view(text).substr(from, nl == std::string::npos ? std::string::npos : nl - from);
    o.lit("<tspan");
    o.attr("x", x);
    o.attr("dy", first ? 0.0 : step);
    o.lit(">");
    text::push_xml_escaped(o.s, line);
    o.lit("</tspan>");
    first = false;
    if (nl == std::string::npos) break;
    from = nl + 1;
  }
}

// Both colours go through attr and are escaped; the caller opens and closes the gradient element
// around the two stops.
void stops(Out& o, const std::string& from, const std::string& to) {
  o.lit("<stop offset=\"0\"");
  o.attr("stop-color", from);
  o.lit("/><stop offset=\"1\"");
  o.attr("stop-color", to);
  o.lit("/>");
}

}  // namespace

// Turns the points into cubic Bezier segments in the Catmull-Rom manner, so the curve passes
// through each of them. With t 0 the control points fall on the segment ends and the result is
// straight lines; a larger t bends more. No points give an empty string, one point a lone move
// command.
std::string curve_path_data(const Points& p, double t) {
  std::string s;
  if (p.empty()) return s;
  Out o{s};
  o.lit("M");
  o.tok_pt(p[0].x, p[0].y);
  const std::size_t n = p.size();
  for (std::size_t i = 0; i + 1 < n; ++i) {
    // At either end the missing neighbour is replaced by the end point itself. For (0,0), (6,0),
    // (12,6) with t 1, the first segment has p0 = p1 = (0,0), which puts its control points at
    // (1,0) and (4,-1).
    const Point p0 = p[i == 0 ? 0 : i - 1], p1 = p[i], p2 = p[i + 1], p3 = p[i + 2 < n ? i + 2 : n - 1];
    o.lit(" C");
    o.tok_pt(p1.x + ((p2.x - p0.x) * t) / 6, p1.y + ((p2.y - p0.y) * t) / 6);
    o.tok_pt(p2.x - ((p3.x - p1.x) * t) / 6, p2.y - ((p3.y - p1.y) * t) / 6);
    o.tok_pt(p2.x, p2.y);
  }
  return s;
}

// Appends to both strings and clears neither, so a caller can run through a list of elements.
// Gradients go only to defs, an arrow goes to both, the other shapes only to body. A type without
// a branch below, such as el::Chart, writes nothing.
void write_canvas_svg(const El& el, std::string& defs, std::string& body) {
  Out o{body};
  Out d{defs};
  std::visit(
      [&](const auto& v) {
        using T = std::remove_cvref_t<decltype(v)>;
        if constexpr (std::is_same_v<T, el::Text>) {
          o.lit("<text");
          o.attr("x", v.x), o.attr("y", v.y), o.attr("font-size", v.size), o.attr("fill", v.color);
          o.attr("opacity", v.opacity, 4), o.attr("font-weight", v.weight), o.attr("text-anchor", v.anchor);
          o.attr("font-family", v.font), o.attr("letter-spacing", v.ls);
          // The text turns about its own anchor point (x, y), not about the middle of its box.
          o.rotation(v.rotation, v.x, v.y), o.name(v.name), o.group(v.group);
          o.lit(">\n");
          // Line spacing is 1.25 times the font size, so size 20 steps by 25.
          lines(o, v.content, v.x, v.size * 1.25);
          o.lit("</text>\n");
        } else if constexpr (std::is_same_v<T, el::Line>) {
          if (v.group.empty()) {
            o.lit("<line");
            o.attr("x1", v.x1), o.attr("y1", v.y1), o.attr("x2", v.x2), o.attr("y2", v.y2);
            o.attr("stroke", v.color), o.attr("stroke-width", v.width), o.attr("opacity", v.opacity, 4);
            o.attr("stroke-linecap", v.cap), o.dash(v.dash), o.name(v.name);
            o.lit("/>\n");
          } else {
            // A grouped line is written twice. This first copy is the visible one and ignores the
            // pointer; its width and opacity are repeated in data attributes beside the live
            // stroke attributes.
            o.lit("<line class=\"zk-hvl\"");
            o.attr("data-zk-grp", v.group), o.attr("data-sw", v.width), o.attr("data-op", v.opacity, 4);
            o.attr("x1", v.x1), o.attr("y1", v.y1), o.attr("x2", v.x2), o.attr("y2", v.y2);
            o.attr("stroke", v.color), o.attr("stroke-width", v.width), o.attr("stroke-opacity", v.opacity, 4);
            o.attr("stroke-linecap", v.cap), o.dash(v.dash), o.name(v.name);
            o.lit(" pointer-events=\"none\"/>\n");
            // The second copy lies on top, invisible and 12 wide. With pointer-events set to
            // stroke it reacts along that whole width, so even a thin line is easy to hit.
            o.lit("<line class=\"zk-hvh\"");
            o.attr("data-zk-grp", v.group);
            o.attr("x1", v.x1), o.attr("y1", v.y1), o.attr("x2", v.x2), o.attr("y2", v.y2);
            o.lit(" stroke=\"transparent\" stroke-width=\"12\" pointer-events=\"stroke\" fill=\"none\"/>\n");
          }
        } else if constexpr (std::is_same_v<T, el::Curve>) {
          o.lit("<path");
          // The path data comes back unescaped from curve_path_data and passes through attr like
          // stored text.
          o.attr("d", curve_path_data(v.pts, v.tension)), o.attr("fill", v.fill), o.attr("stroke", v.color);
          o.attr("stroke-width", v.width), o.attr("opacity", v.opacity, 4);
          o.lit(" stroke-linejoin=\"round\" stroke-linecap=\"round\"");
          o.name(v.name);
          o.lit("/>\n");
        } else if constexpr (std::is_same_v<T, el::Connector>) {
          // The longer axis decides the direction in which the curve leaves and arrives, a tie
          // counting as horizontal. From (0,0) to (100,40) with bend 0.5 the control points are
          // (50,0) and (50,40), so both ends run level.
          const double dx = v.x2 - v.x1, dy = v.y2 - v.y1;
          Point c1, c2;
          if (std::fabs(dx) >= std::fabs(dy)) c1 = {v.x1 + dx * v.bend, v.y1}, c2 = {v.x1 + dx * v.bend, v.y2};
          else c1 = {v.x1, v.y1 + dy * v.bend}, c2 = {v.x2, v.y1 + dy * v.bend};
          o.lit("<path d=\"M");
          o.tok_pt(v.x1, v.y1);
          o.lit(" C");
          o.tok_pt(c1.x, c1.y), o.tok_pt(c2.x, c2.y), o.tok_pt(v.x2, v.y2);
          o.lit("\" fill=\"none\"");
          o.attr("stroke", v.color), o.attr("stroke-width", v.width), o.attr("opacity", v.opacity, 4);
          o.lit(" stroke-linecap=\"round\"");
          o.name(v.name);
          o.lit("/>\n");
        } else if constexpr (std::is_same_v<T, el::Circle>) {
          if (v.group.empty()) {
            o.lit("<circle");
          } else {
            // A grouped circle carries its radius a second time in data-r. It closes with
            // pointer-events none, so the pointer reaches whatever lies beneath it.
            o.lit("<circle class=\"zk-anch\"");
            o.attr("data-zk-grp", v.group), o.attr("data-r", v.r);
          }
          o.attr("cx", v.cx), o.attr("cy", v.cy), o.attr("r", v.r), o.attr("fill", v.fill);
          o.attr("stroke", v.stroke), o.attr("stroke-width", v.sw), o.attr("opacity", v.opacity, 4), o.name(v.name);
          o.lit(v.group.empty() ? "/>\n" : " pointer-events=\"none\"/>\n");
        } else if constexpr (std::is_same_v<T, el::Ring>) {
          // The radii may be given in either order; the larger becomes the outer one.
          double ro = std::max(v.r_inner, v.r_outer), ri = std::min(v.r_inner, v.r_outer);
          // std::max and std::min give an answer that depends on argument order when one value is
          // NaN, so this case is settled by hand: both radii take the usable value and the ring
          // has no thickness.
          if (std::isnan(v.r_inner)) ro = ri = v.r_outer;
          else if (std::isnan(v.r_outer)) ro = ri = v.r_inner;
          o.lit("<path d=\"M");
          o.tok_pt(v.cx + ro, v.cy);
          // A circle takes two half arcs, because SVG omits an arc whose end equals its start. The
          // inner circle below is built the same way, and the evenodd rule cuts it out as a hole.
          o.arc(ro, 1, 0, v.cx - ro, v.cy);
          o.arc(ro, 1, 0, v.cx + ro, v.cy);
          o.lit(" Z M");
          o.tok_pt(v.cx + ri, v.cy);
          o.arc(ri, 1, 1, v.cx - ri, v.cy);
          o.arc(ri, 1, 1, v.cx + ri, v.cy);
          o.lit(" Z\"");
          o.attr("fill", v.fill);
          o.lit(" fill-rule=\"evenodd\"");
          o.attr("stroke", v.stroke), o.attr("stroke-width", v.sw), o.attr("opacity", v.opacity, 4);
          o.lit("/>\n");
        } else if constexpr (std::is_same_v<T, el::Rect>) {
          o.lit("<rect");
          o.attr("x", v.x), o.attr("y", v.y), o.attr("width", v.w), o.attr("height", v.h), o.attr("fill", v.fill);
          o.attr("stroke", v.stroke), o.attr("stroke-width", v.sw), o.attr("rx", v.rx), o.attr("opacity", v.opacity, 4);
          // A rectangle turns about its centre: x 10 with width 40 puts the pivot at x 30.
          o.rotation(v.rotation, v.x + v.w * 0.5, v.y + 0.5 * v.h), o.name(v.name), o.group(v.group);
          o.lit("/>\n");
        } else if constexpr (std::is_same_v<T, el::Polygon>) {
          o.lit("<polygon points=\"");
          for (std::size_t i = 0; i < v.pts.size(); ++i) {
            // The separator goes only between points, so the list has no leading space.
            if (i) o.lit(" ");
            o.pt(v.pts[i].x, v.pts[i].y);
          }
          o.lit("\"");
          o.attr("fill", v.fill), o.attr("stroke", v.stroke), o.attr("stroke-width", v.sw);
          o.attr("opacity", v.opacity, 4), o.name(v.name);
          o.lit("/>\n");
        } else if constexpr (std::is_same_v<T, el::RawPath>) {
          o.lit("<path");
          o.attr("d", v.d), o.attr("fill", v.fill), o.attr("stroke", v.stroke), o.attr("stroke-width", v.sw);
          o.attr("opacity", v.opacity, 4), o.name(v.name);
          o.lit("/>\n");
        } else if constexpr (std::is_same_v<T, el::Arrow>) {
          // The counter gives each arrow a fresh marker id, so two arrows of different colour or
          // head size do not share a marker. As a result, writing the same arrow twice gives
          // different markup.
          const std::uint64_t n = ARROW_MARKER_COUNTER.fetch_add(1);
          // The marker is a square of side hs with a triangle inside. A head_size of 4 gives hs
          // 10, the corners 0,0 10,5 0,10 and the reference point (9.5, 5), just short of the tip.
          // Because markerUnits is strokeWidth, a line of width 2 shows it 20 units long.
          const double hs = v.head_size * 2.5;
          const std::string id = "zk-arr-" + std::to_string(n);
          d.lit("<marker id=\"");
          d.lit(id);
          d.lit("\"");
          d.attr("markerWidth", hs, 1), d.attr("markerHeight", hs, 1), d.attr("refX", hs - 0.5, 1);
          d.attr("refY", hs * 0.5, 1);
          d.lit(" orient=\"auto\" markerUnits=\"strokeWidth\"><polygon points=\"0,0 ");
          d.num(hs, 1), d.lit(","), d.num(hs * 0.5, 1), d.lit(" 0,"), d.num(hs, 1);
          d.lit("\"");
          d.attr("fill", v.color);
          d.lit("/></marker>\n");
          o.lit("<line");
          o.attr("x1", v.x1), o.attr("y1", v.y1), o.attr("x2", v.x2), o.attr("y2", v.y2);
          o.attr("stroke", v.color), o.attr("stroke-width", v.width), o.attr("opacity", v.opacity, 4);
          o.lit(" marker-end=\"url(#");
          // Must be the same id as the marker written to defs above, or the line loses its head.
          o.lit(id);
          o.lit(")\"");
          o.name(v.name);
          o.lit("/>\n");
        } else if constexpr (std::is_same_v<T, el::Annotate>) {
          // The leader first follows the longer axis and then turns by a right angle. From (0,0)
          // to a label at (100,30) the elbow is (100,0).
          const Point elbow = std::fabs(v.tx - v.ax) >= std::fabs(v.ty - v.ay) ? Point{v.tx, v.ay} : Point{v.ax, v.ty};
          o.lit("<polyline points=\"");
          o.pt(v.ax, v.ay), o.tok_pt(elbow.x, elbow.y), o.tok_pt(v.tx, v.ty);
          o.lit("\" fill=\"none\"");
          o.attr("stroke", v.color), o.attr("stroke-width", v.lw);
          o.lit(" stroke-linejoin=\"round\" opacity=\"0.65\"");
          o.dash(v.line_dash);
          o.lit("/>\n");
          // The backing box is written before the text, since later SVG elements paint over
          // earlier ones. An empty bg or "none" leaves it out.
          if (!v.bg.empty() && v.bg != "none") {
            double widest = 0;
            std::size_t nlines = 1, from = 0;
            while (true) {
              const std::size_t nl = v.text.find('\n', from);
              const std::size_t len = (nl == std::string::npos ? v.text.size() : nl) - from;
              // No font is measured: the width is estimated at 0.58 of the font size per byte of
              // the longest line. With size 10 and lines of 4 and 10 bytes, widest is 58 and the
              // box is 68 wide.
              widest = std::max(widest, double(len) * v.size * 0.58);
              if (nl == std::string::npos) break;
              ++nlines;
              from = nl + 1;
            }
            o.lit("<rect");
            // The y of SVG text is its baseline, so the box starts 0.85 of the font size above it:
            // size 20 at ty 100 gives 83. The extra 10 in the width leaves a margin of 5 on both
            // sides.
            o.attr("x", v.tx - 5), o.attr("y", v.ty - 0.85 * v.size), o.attr("width", widest + 10);
            // The factor 1.3 has to agree with the line step given to lines below, or the box and
            // the text drift apart as lines are added.
            o.attr("height", double(nlines) * (1.3 * v.size) + 6), o.attr("fill", v.bg);
            o.lit(" rx=\"3\"/>\n");
          }
          o.lit("<text");
          o.attr("x", v.tx), o.attr("y", v.ty), o.attr("font-size", v.size), o.attr("fill", v.color), o.name(v.name);
          o.lit(">\n");
          lines(o, v.text, v.tx, v.size * 1.3);
          o.lit("</text>\n");
        } else if constexpr (std::is_same_v<T, el::GradDef>) {
          d.lit("<linearGradient");
          // With objectBoundingBox the coordinates are fractions of the painted shape's box, hence
          // three digits. Shapes refer to the gradient through the id.
          d.attr("id", v.id), d.attr("x1", v.x1, 3), d.attr("y1", v.y1, 3), d.attr("x2", v.x2, 3), d.attr("y2", v.y2, 3);
          d.lit(" gradientUnits=\"objectBoundingBox\">");
          stops(d, v.from_color, v.to_color);
          d.lit("</linearGradient>\n");
        } else if constexpr (std::is_same_v<T, el::RadialGradDef>) {
          d.lit("<radialGradient");
          d.attr("id", v.id), d.attr("cx", v.cx, 3), d.attr("cy", v.cy, 3), d.attr("r", v.r, 3);
          d.lit(" gradientUnits=\"objectBoundingBox\">");
          stops(d, v.from_color, v.to_color);
          d.lit("</radialGradient>\n");
        } else if constexpr (std::is_same_v<T, el::Arc>) {
          const Point S = at_angle(v.cx, v.cy, v.r, v.start_deg), E = at_angle(v.cx, v.cy, v.r, v.end_deg);
          // SVG needs to be told which of the two possible arcs is meant. From 350 to 10 degrees
          // the difference is 340, so large is 1 and sweep is 0: the arc runs the long way round,
          // counter-clockwise.
          const int large = std::fabs(v.end_deg - v.start_deg) > 180 ? 1 : 0;
          const int sweep = v.end_deg >= v.start_deg ? 1 : 0;
          o.lit("<path d=\"M");
          o.tok_pt(S.x, S.y);
          o.arc(v.r, large, sweep, E.x, E.y);
          o.lit("\" fill=\"none\"");
          o.attr("stroke", v.color), o.attr("stroke-width", v.width), o.attr("opacity", v.opacity, 4);
          o.attr("stroke-linecap", v.cap), o.name(v.name);
          o.lit("/>\n");
        } else if constexpr (std::is_same_v<T, el::Wedge>) {
          const Point OS = at_angle(v.cx, v.cy, v.r_outer, v.start_deg), OE = at_angle(v.cx, v.cy, v.r_outer, v.end_deg);
          const int large = std::fabs(v.end_deg - v.start_deg) > 180 ? 1 : 0;
          o.lit("<path d=\"M");
          // An inner radius of practically zero gives a pie slice that starts at the centre. Any
          // larger one gives a ring section.
          if (v.r_inner <= 0.001) {
            o.tok_pt(v.cx, v.cy);
            o.lit(" L");
            o.tok_pt(OS.x, OS.y);
            o.arc(v.r_outer, large, 1, OE.x, OE.y);
          } else {
            const Point IS = at_angle(v.cx, v.cy, v.r_inner, v.start_deg), IE = at_angle(v.cx, v.cy, v.r_inner, v.end_deg);
            o.tok_pt(OS.x, OS.y);
            o.arc(v.r_outer, large, 1, OE.x, OE.y);
            o.lit(" L");
            o.tok_pt(IE.x, IE.y);
            // The inner arc runs back from end to start, so its sweep is the reverse of the outer
            // one. For 0 to 90 degrees with radii 10 and 5 about (0,0) the outline visits (0,-10),
            // (10,0), (5,0) and (0,-5) before closing.
            o.arc(v.r_inner, large, 0, IS.x, IS.y);
          }
          o.lit(" Z\"");
          o.attr("fill", v.fill), o.attr("stroke", v.stroke), o.attr("stroke-width", v.sw);
          o.attr("opacity", v.opacity, 4), o.name(v.name);
          o.lit("/>\n");
        } else if constexpr (std::is_same_v<T, el::Ribbon>) {
          const Point A0 = at_angle(v.cx, v.cy, v.r, v.a_start), A1 = at_angle(v.cx, v.cy, v.r, v.a_end);
          const Point B0 = at_angle(v.cx, v.cy, v.r, v.b_start), B1 = at_angle(v.cx, v.cy, v.r, v.b_end);
          const int la = std::fabs(v.a_end - v.a_start) > 180 ? 1 : 0;
          const int lb = std::fabs(v.b_start - v.b_end) > 180 ? 1 : 0;
          // The outline follows the circle from A0 to A1, crosses to B1, follows the circle to B0
          // and returns to A0. Both crossings are quadratic curves with the centre as control
          // point, which pulls the band inward.
          o.lit("<path d=\"M");
          o.tok_pt(A0.x, A0.y);
          o.arc(v.r, la, 1, A1.x, A1.y);
          o.lit(" Q");
          o.tok_pt(v.cx, v.cy), o.tok_pt(B1.x, B1.y);
          o.arc(v.r, lb, 1, B0.x, B0.y);
          o.lit(" Q");
          o.tok_pt(v.cx, v.cy), o.tok_pt(A0.x, A0.y);
          o.lit(" Z\"");
          o.attr("fill", v.fill), o.attr("opacity", v.opacity, 4), o.name(v.name);
          o.lit("/>\n");
        }
      },
      el);
}

}  // namespace korv::canvas
