/*
 * Writes the parts of a chart page that surround its marks: the head, the svg's opening tag and
 * title, and the closing tail with the hover data. A PlotFrame carries the growing page text from
 * an open call to its matching close, which moves the text out and returns it. A page either takes
 * its chart id when it opens, or writes a provisional one and settles it when it closes. The svg
 * tag must be written before the title, because it notes the width the title is fitted to.
 */
#include "services/plot/statistical/common/frame.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/text/numtext.hpp"
#include "platform/text/escape.hpp"
#include "services/plot/statistical/common/axes.hpp"
#include "services/plot/html/hover/background.hpp"
#include "services/plot/html/hover/page.hpp"
#include "platform/alloc/page_buffer.hpp"
#include "services/registry/build_facts.hpp"

namespace korv::plot {
namespace {
// "<svg xmlns=.. role=.. width=.. height=.. viewBox=\"0 0 w h", left open.
void write_svg_tag_open(std::string& out, std::int32_t w, std::int32_t h) {
  // Looked up once, on the first call, and kept for the process. Both forms begin with the quote
  // that ends the xmlns value.
  static const std::string_view role = build::page_forms().access ? "\" role=\"group\" width=\"" : "\" width=\"";
  note_svg_width(w);
  out.append("<svg xmlns=\"");
  out.append(SVG_NS);
  text::put_i(out, role, w);
  text::put_i(out, "\" height=\"", h);
  text::put_i(out, "\" viewBox=\"0 0 ", w);
  text::put_i(out, " ", h);
}
}  // namespace

// Checks no bound: the caller must have kRectAttrsMost bytes free at p. Returns the place after
// the last byte written and adds no terminator.
char* write_rect_attrs(char* p, double x, double y, double w, double h) noexcept {
  p = text::write_lit(p, " x=\"");
  p = text::write_two_decimals(p, x);
  p = text::write_lit(p, "\" y=\"");
  p = text::write_two_decimals(p, y);
  p = text::write_lit(p, "\" width=\"");
  p = text::write_two_decimals(p, w);
  p = text::write_lit(p, "\" height=\"");
  p = text::write_two_decimals(p, h);
  *p++ = '"';
  return p;
}

void write_rect_attrs(std::string& out, double x, double y, double w, double h) {
  text::Room room(out, kRectAttrsMost);
  room.p = write_rect_attrs(room.p, x, y, w, h);
}

void write_svg_open(std::string& out, std::int32_t w, std::int32_t h) {
  write_svg_tag_open(out, w, h);
  out.append("\"><rect class=\"zk-bg\" width=\"100%\" height=\"100%\"/>");
}

void write_svg_open_plot_area(std::string& out, std::int32_t w, std::int32_t h, std::int32_t l, std::int32_t t,
                              std::int32_t pw, std::int32_t ph) {
  write_svg_tag_open(out, w, h);
  // The plot area goes out as left, top, width, height: 40, 20, 500 and 300 give "40,20,500,300".
  // The leading quote ends the viewBox left open above.
  text::put_i(out, "\" data-zk=\"", l);
  text::put_i(out, ",", t);
  text::put_i(out, ",", pw);
  text::put_i(out, ",", ph);
  out.append("\"><rect class=\"zk-bg\" width=\"100%\" height=\"100%\"/>");
}

void write_svg_title(std::string& out, std::string_view title, std::int32_t x, std::int32_t y) {
  // The earlier build names the chart only by its visible title.
  static const bool element = build::page_forms().access;
  // With the access form an untitled chart is still named "Chart" in the element, but gets no
  // visible text; without it an empty title writes nothing.
  if (element) {
    out.append("<title>");
    if (title.empty()) {
      out.append("Chart</title>");
      return;
    }
    text::push_xml_escaped(out, title);
    out.append("</title>");
  } else if (title.empty()) {
    return;
  }
  write_title_text(out, title, x, y);
}

void write_title_text(std::string& out, std::string_view title, std::int32_t x, std::int32_t y,
                      std::int32_t font_px) {
  constexpr double kPad = 4.0;
  const double px = font_px;
  const double svg_w = noted_svg_width();
  const double w = label_text_width(title, px);
  bool cut = false;
  // Text centred at x has room for twice the distance to the nearer edge: in a 400 px svg at x =
  // 100 that is 200 px, so a 240 px title does not fit there. With no width noted, the title stays
  // where it was asked for.
  if (svg_w > 0.0 && w > 2.0 * std::min<double>(x, svg_w - x)) {
    if (w <= svg_w - 2.0 * kPad) {
      x = static_cast<std::int32_t>(std::clamp<double>(x, std::ceil(w / 2.0 + kPad), std::floor(svg_w - w / 2.0 - kPad)));
    } else {
      // Too wide even with 4 px clear on each side, so it is centred and shortened below, to 392
      // px in a 400 px svg.
      x = static_cast<std::int32_t>(svg_w / 2.0);
      cut = true;
    }
  }
  text::put_i(out, "<text x=\"", x);
  text::put_i(out, "\" y=\"", y);
  text::put_i(out, "\" text-anchor=\"middle\" font-family=\"-apple-system,Arial,sans-serif\" font-size=\"", font_px);
  out.append("\" font-weight=\"700\" fill=\"#1a202c\" class=\"zk-ttl\">");
  // measured in the bold face it is drawn in
  if (cut) append_row_name(out, title, px, svg_w - 2.0 * kPad, true);
  else text::push_xml_escaped(out, title);
  out.append("</text>");
}

std::string close_svg_with_tail(PlotFrame&& frame, std::string_view hover_json, html::KvKeys kv_keys) {
  std::string out = std::move(frame.out);
  out.append("</svg>");
  html::write_page_tail(out, frame.chart_id, hover_json, kv_keys);
  return out;
}

PlotFrame open_svg_page(std::string_view title, std::size_t svg_bytes, std::size_t hover_bytes) {
  PlotFrame f;
  f.chart_id = next_chart_id();
  f.out = alloc::take_page_buffer(html::page_frame_size(title) + svg_bytes + html::page_tail_size(hover_bytes));
  html::write_chart_page_open(f.out, title, f.chart_id);
  html::take_planned_background(f.out, f.out.size());
  return f;
}

PlotFrame open_svg_in_page(std::string_view title, std::size_t svg_bytes, std::string hover_json, bool responsive) {
  PlotFrame f;
  // Reads the counter without advancing it, so the number is only provisional: another page may
  // take it before this one closes.
  f.chart_id = CHART_ID_COUNTER.load(std::memory_order_relaxed);
  f.hover_json = std::move(hover_json);
  // Sized from the frame's copy, since the argument has already been moved from.
  f.out = alloc::take_page_buffer(html::page_frame_size(title) + svg_bytes + html::page_tail_size(f.hover_json.size()));
  html::write_chart_page_open(f.out, title, f.chart_id, responsive);
  // Marks where the head ends, which limits the search for the id at closing.
  f.head_bytes = html::take_planned_background(f.out, f.out.size());
  return f;
}

std::string close_body_in_page(PlotFrame&& frame, html::KvKeys kv_keys) {
  // The id is really taken here; when it still equals the provisional one, the head is left
  // untouched.
  const std::uint64_t id = next_chart_id();
  std::string out = std::move(frame.out);
  if (id != frame.chart_id) {
    // The id is the head's last number: nothing after it but the wrapper's
    // constant style, so its last "zkp<id>" is the one.
    const std::string was = "zkp" + std::to_string(frame.chart_id);
    // Searching the head alone keeps a match in the chart's own text from being rewritten. With 9
    // written and 12 taken, "zkp9" becomes "zkp12": the offset of 3 skips the prefix, and the
    // replacement may be longer.
    const std::size_t at = std::string_view(out).substr(0, frame.head_bytes).rfind(was);
    if (at != std::string_view::npos) out.replace(at + 3, was.size() - 3, std::to_string(id));
  }
  html::write_page_tail(out, id, frame.hover_json, kv_keys, {}, frame.script_marks);
  return out;
}

// For frames whose body is one svg still open; a body that has closed its own markup goes straight
// to close_body_in_page.
std::string close_svg_in_page(PlotFrame&& frame, html::KvKeys kv_keys) {
  frame.out.append("</svg>");
  return close_body_in_page(std::move(frame), kv_keys);
}


}  // namespace korv::plot
