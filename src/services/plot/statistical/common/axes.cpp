#include "services/plot/statistical/common/axes.hpp"

#include <cmath>

#include "platform/text/numtext.hpp"
#include "services/plot/html/hover/escape.hpp"
#include "services/registry/build_facts.hpp"

namespace korv::plot {
namespace {

constexpr std::string_view kHidden = " style=\"display:none\"";

// The pieces of the shared writers whose colours or rules differ by build.
struct AxisText {
  std::string grid_style;  // grid line attributes after y2's number
  std::string axis_y, axis_x;
  std::string y_tick;      // y tick label attributes after y's number
  std::string x_tick;      // x tick label attributes after y's number
  bool grid_hiding;
};

const AxisText& axis_text() {
  static const AxisText t = [] {
    const build::PageForms& f = build::page_forms();
    const std::string stroke(f.rule_stroke), fill(f.tick_fill);
    return AxisText{
        "\" stroke=\"" + stroke + "\" stroke-width=\"0.8\" stroke-opacity=\"0.65\" class=\"zk-gl\"",
        "\" stroke=\"" + stroke + "\" stroke-width=\"1\" class=\"zk-ax-y\"/>",
        "\" stroke=\"" + stroke + "\" stroke-width=\"1\" class=\"zk-ax-x\"/>",
        "\" text-anchor=\"end\" font-family=\"Arial,sans-serif\" font-size=\"9\" fill=\"" + fill + "\" class=\"zk-yt\">",
        "\" text-anchor=\"middle\" font-family=\"Arial,sans-serif\" font-size=\"9\" fill=\"" + fill + "\" class=\"zk-xt\">",
        f.grid_hiding};
  }();
  return t;
}

// "<line x1=.. y1=.. x2=.. y2=..", the last attribute left open.
void write_line_open(std::string& out, std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2) {
  text::put_i(out, "<line x1=\"", x1);
  text::put_i(out, "\" y1=\"", y1);
  text::put_i(out, "\" x2=\"", x2);
  text::put_i(out, "\" y2=\"", y2);
}

void write_y_tick_open(std::string& out, std::int32_t x, std::int32_t y) {
  text::put_i(out, "<text x=\"", x);
  text::put_i(out, "\" y=\"", y);
  out.append(axis_text().y_tick);
}

}  // namespace

void append_x_tick_text(std::string& out, double v) {
  if (v >= 10000) {
    text::append_int(out, text::to_px(v / 1000));
    out.push_back('k');
  } else if (v >= 1000) {
    text::append_int(out, text::to_px(v));
  } else {
    text::append_two_decimals(out, v);
  }
}

void append_y_tick_text(std::string& out, double v) {
  if (std::fabs(v) >= 1000) text::append_int(out, text::to_px(v));
  else text::append_two_decimals(out, v);
}

void write_x_tick_label(std::string& out, std::int32_t x, std::int32_t y, double value) {
  text::put_i(out, "<text x=\"", x);
  text::put_i(out, "\" y=\"", y);
  out.append(axis_text().x_tick);
  append_x_tick_text(out, value);
  out.append("</text>");
}

void write_y_tick_label(std::string& out, std::int32_t x, std::int32_t y, double value) {
  write_y_tick_open(out, x, y);
  append_y_tick_text(out, value);
  out.append("</text>");
}

void write_x_axis_label(std::string& out, std::string_view text, std::int32_t x, std::int32_t y) {
  if (text.empty()) return;
  text::put_i(out, "<text x=\"", x);
  text::put_i(out, "\" y=\"", y);
  out.append("\" text-anchor=\"middle\" font-family=\"Arial,sans-serif\" font-size=\"10\" fill=\"#6b7280\" class=\"zk-xl\">");
  html::push_xml_escaped(out, text);
  out.append("</text>");
}

void write_y_axis_label(std::string& out, std::string_view text, std::int32_t x, std::int32_t top,
                        std::int32_t height) {
  if (text.empty()) return;
  const std::int32_t y = add32(top, height / 2);
  text::put_i(out, "<text x=\"", x);
  text::put_i(out, "\" y=\"", y);
  text::put_i(out, "\" text-anchor=\"middle\" font-family=\"Arial,sans-serif\" font-size=\"10\" fill=\"#6b7280\" transform=\"rotate(-90,", x);
  text::put_i(out, ",", y);
  out.append(")\" class=\"zk-yl\">");
  html::push_xml_escaped(out, text);
  out.append("</text>");
}

namespace {

// A grid line in one room: some charts draw one per category.
void write_grid_line(std::string& out, std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2,
                     bool show) {
  const AxisText& t = axis_text();
  const std::string_view style = t.grid_style;
  text::Room r(out, 4 * 20 + 32 + style.size() + kHidden.size());
  char* p = r.p;
  p = text::write_lit(p, "<line x1=\"");
  p = text::write_int(p, x1);
  p = text::write_lit(p, "\" y1=\"");
  p = text::write_int(p, y1);
  p = text::write_lit(p, "\" x2=\"");
  p = text::write_int(p, x2);
  p = text::write_lit(p, "\" y2=\"");
  p = text::write_int(p, y2);
  p = text::write_text(p, style);
  if (!show && t.grid_hiding) p = text::write_text(p, kHidden);
  p = text::write_lit(p, "/>");
  r.p = p;
}

}  // namespace

void write_h_grid_line(std::string& out, std::int32_t x1, std::int32_t x2, std::int32_t y, bool show) {
  write_grid_line(out, x1, y, x2, y, show);
}

void write_v_grid_line(std::string& out, std::int32_t x, std::int32_t y1, std::int32_t y2, bool show) {
  write_grid_line(out, x, y1, x, y2, show);
}

void write_axis_lines(std::string& out, std::int32_t l, std::int32_t t, std::int32_t pw, std::int32_t ph) {
  const std::int32_t b = add32(t, ph), r = add32(l, pw);
  const AxisText& a = axis_text();
  write_line_open(out, l, t, l, b);
  out.append(a.axis_y);
  write_line_open(out, l, b, r, b);
  out.append(a.axis_x);
}

void write_count_y_axis(PlotFrame& f, double max, bool show) {
  for (int i = 0; i <= 5; ++i) {
    const std::int32_t y = add32(f.top, text::to_px(f.plot_height * (1.0 - i / 5.0)));
    const std::int32_t n = text::to_px(std::round(i / 5.0 * max));
    if (i > 0) write_h_grid_line(f.out, f.left, add32(f.left, f.plot_width), y, show);
    write_y_tick_open(f.out, add32(f.left, -4), add32(y, 3));
    text::append_int(f.out, n);
    f.out.append("</text>");
  }
}

void write_x_value_axis(PlotFrame& f, double min, double max) {
  const std::int32_t bottom = add32(f.top, f.plot_height);
  for (int i = 0; i <= 6; ++i) {
    const double t = i / 6.0;
    const std::int32_t x = add32(f.left, text::to_px(f.plot_width * t));
    if (i > 0) write_v_grid_line(f.out, x, f.top, bottom, false);
    write_x_tick_label(f.out, x, add32(bottom, 14), t * (max - min) + min);
  }
}

void write_y_value_axis(PlotFrame& f, double min, double max, bool show) {
  const std::int32_t right = add32(f.left, f.plot_width);
  for (int i = 0; i <= 6; ++i) {
    const std::int32_t y = add32(f.top, text::to_px(f.plot_height * (1.0 - i / 6.0)));
    if (i > 0) {
      write_line_open(f.out, f.left, y, right, y);
      f.out.append("\" stroke=\"#e2e8f0\" stroke-width=\".5\" class=\"zk-gl\"");
      if (!show && axis_text().grid_hiding) f.out.append(kHidden);
      f.out.append("/>");
    }
    write_y_tick_open(f.out, add32(f.left, -4), add32(y, 3));
    text::append_two_decimals(f.out, i / 6.0 * (max - min) + min);
    f.out.append("</text>");
  }
}

}  // namespace korv::plot
