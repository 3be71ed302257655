/*
 * Draws a chart's annotations as SVG and inserts them into a finished page just before its last
 * closing svg tag, so that they paint over the chart. draw_annotations runs one Writer per
 * annotation, and all of them append to the same markup string. The page comes back unchanged when
 * there is nothing to draw or no svg to put it in.
 */
#include "services/plot/chart_input/annotate/draw_annotations.hpp"

#include <cmath>
#include <string_view>

#include "platform/text/numtext.hpp"
#include "platform/text/escape.hpp"

namespace korv::plot {
namespace {

constexpr std::string_view DEFAULT_COLOR = "#ef4444";
constexpr std::string_view FONT = "Arial,sans-serif";

// Holds references to the output and the annotation, so it must not outlive either. The draw
// methods supply defaults for absent fields, and user strings go through push_html_quoted before
// they reach the markup.
struct Writer {
  std::string& out;
  const Annotation& a;
  bool frac;

  // As a fraction, 0.25 is written as 25.00%, which SVG resolves against the viewport. Otherwise
  // the number goes out as it is, in user units.
  void coord(double v) {
    if (frac) {
      text::append_fixed(out, v * 100.0, 2);
      out.push_back('%');
    } else {
      text::append_shortest(out, v);
    }
  }
  void attr_coord(std::string_view name, double v) {
    out.append(name);
    out.append("=\"");
    coord(v);
    out.push_back('"');
  }
  void color() { text::push_html_quoted(out, a.color ? std::string_view(*a.color) : DEFAULT_COLOR); }
  void stroke() {
    out.append(" stroke=\"");
    color();
    out.append("\" stroke-width=\"");
    text::append_shortest(out, a.stroke_width.value_or(1.5));
    out.push_back('"');
  }
  void dash() {
    if (a.dash && !a.dash->empty()) {
      out.append(" stroke-dasharray=\"");
      text::push_html_quoted(out, *a.dash);
      out.push_back('"');
    }
  }
  // Left out when within a millionth of 1, which is the SVG default anyway.
  void opacity() {
    if (a.opacity && std::fabs(*a.opacity - 1.0) >= 0.000001) {
      out.append(" opacity=\"");
      text::append_fixed(out, *a.opacity, 2);
      out.push_back('"');
    }
  }
  void font_size(double dflt) {
    out.append(" font-size=\"");
    text::append_shortest(out, a.font_size.value_or(dflt));
    out.push_back('"');
  }
  void label_text() {
    if (a.text) text::push_html_quoted(out, *a.text);
  }

  // <line x1 y1 x2 y2 stroke stroke-width D O
  void segment() {
    // The tag is left open on purpose: draw_line closes it at once, while draw_arrow first adds
    // its marker reference.
    out.append("<line ");
    attr_coord("x1", a.x.value_or(0.0));
    out.push_back(' ');
    attr_coord("y1", a.y.value_or(0.0));
    out.push_back(' ');
    attr_coord("x2", a.x2.value_or(1.0));
    out.push_back(' ');
    attr_coord("y2", a.y2.value_or(1.0));
    stroke();
    dash();
    opacity();
  }

  void draw_line() {
    segment();
    out.append("/>");
  }

  // The marker is defined per arrow because its fill carries that arrow's colour. The id is the
  // length of the markup before the arrow, which grows with each arrow drawn, so two arrows in one
  // list get different ids.
  void draw_arrow(std::size_t id) {
    out.append("<defs><marker id=\"zk-ar-");
    text::append_uint(out, id);
    out.append(
        "\" viewBox=\"0 0 10 10\" refX=\"9\" refY=\"5\" markerWidth=\"6\" markerHeight=\"6\" "
        "orient=\"auto\"><path d=\"M0,0 L10,5 L0,10 z\" fill=\"");
    color();
    out.append("\"/></marker></defs>");
    segment();
    out.append(" marker-end=\"url(#zk-ar-");
    text::append_uint(out, id);
    out.append(")\"/>");
  }

  void draw_rect() {
    const double x = a.x.value_or(0.0), y = a.y.value_or(0.0);
    double w = a.x2.value_or(1.0) - x, h = a.y2.value_or(1.0) - y;
    // A reversed rectangle collapses rather than flips; NaN collapses too.
    if (!(w > 0.0)) w = 0.0;
    // Written as a negated test because NaN > 0 is false, so NaN also ends up as 0. A y of 0.7
    // with a y2 of 0.2 gives -0.5 and a height of 0.
    if (!(h > 0.0)) h = 0.0;
    out.append("<rect ");
    attr_coord("x", x);
    out.push_back(' ');
    attr_coord("y", y);
    out.push_back(' ');
    attr_coord("width", w);
    out.push_back(' ');
    attr_coord("height", h);
    out.append(" fill=\"");
    text::push_html_quoted(out, a.fill ? std::string_view(*a.fill) : std::string_view("none"));
    out.push_back('"');
    stroke();
    dash();
    opacity();
    out.append("/>");
  }

  void draw_text() {
    out.append("<text ");
    attr_coord("x", a.x.value_or(0.5));
    out.push_back(' ');
    attr_coord("y", a.y.value_or(0.5));
    font_size(13.0);
    out.append(" font-family=\"");
    out.append(FONT);
    out.append("\" fill=\"");
    color();
    out.push_back('"');
    opacity();
    out.push_back('>');
    label_text();
    out.append("</text>");
  }

  // Spans the full width whatever the x fields hold. The label, if there is one, sits 3 units
  // above the line.
  void draw_hline() {
    const double y = a.y.value_or(0.5);
    out.append("<line x1=\"0\" x2=\"100%\" ");
    attr_coord("y1", y);
    out.push_back(' ');
    attr_coord("y2", y);
    stroke();
    dash();
    opacity();
    out.append("/>");
    if (a.text) {
      out.append("<text x=\"6\" ");
      attr_coord("y", y);
      out.append(" dy=\"-3\"");
      font_size(11.0);
      out.append(" fill=\"");
      color();
      out.append("\" font-family=\"");
      out.append(FONT);
      out.append("\">");
      label_text();
      out.append("</text>");
    }
  }

  // The upright counterpart of draw_hline, with its label near the top, 4 units right of the line.
  void draw_vline() {
    const double x = a.x.value_or(0.5);
    out.append("<line y1=\"0\" y2=\"100%\" ");
    attr_coord("x1", x);
    out.push_back(' ');
    attr_coord("x2", x);
    stroke();
    dash();
    opacity();
    out.append("/>");
    if (a.text) {
      out.append("<text ");
      attr_coord("x", x);
      out.append(" y=\"14\" dx=\"4\"");
      font_size(11.0);
      out.append(" fill=\"");
      color();
      out.append("\" font-family=\"");
      out.append(FONT);
      out.append("\">");
      label_text();
      out.append("</text>");
    }
  }
};

}  // namespace

std::string draw_annotations(std::string page, const ChartOptions& options) {
  if (!options.annotations || options.annotations->empty()) return page;
  const auto& list = *options.annotations;

  std::string markup;
  markup.reserve(256 * list.size());
  for (const Annotation& a : list) {
    // Coordinates count as fractions unless the annotation says otherwise.
    Writer w{markup, a, a.frac.value_or(true)};
    const std::string_view k = a.kind;
    // An unknown kind matches no branch and adds nothing, so the markup can stay empty even for a
    // non-empty list.
    if (k == "line") w.draw_line();
    else if (k == "arrow") w.draw_arrow(markup.size());
    else if (k == "rect") w.draw_rect();
    else if (k == "text") w.draw_text();
    else if (k == "hline") w.draw_hline();
    else if (k == "vline") w.draw_vline();
  }
  if (markup.empty()) return page;

  // Searching from the end picks the last svg of the page when it holds several.
  const std::size_t at = page.rfind("</svg>");
  if (at == std::string::npos) return page;

  // With pointer events off, the annotations do not block hovering over the chart beneath them.
  constexpr std::string_view OPEN = "<g class=\"zk-annotations\" pointer-events=\"none\">";
  constexpr std::string_view CLOSE = "</g>";
  std::string result;
  // The group's opening and closing tags take 52 characters, so the extra 64 covers them without
  // another allocation.
  result.reserve(page.size() + markup.size() + 64);
  result.append(page, 0, at);
  result.append(OPEN);
  result.append(markup);
  result.append(CLOSE);
  result.append(page, at, std::string::npos);
  return result;
}

}  // namespace korv::plot
