#include "services/plot/statistical/common/axes.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/text/numtext.hpp"
#include "platform/text/escape.hpp"
#include "services/plot/html/hover/page.hpp"
#include "services/plot/statistical/common/value_span.hpp"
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

double tick_room(double x, TickAnchor anchor) noexcept {
  // (the right edge where the svg being written noted its width)
  const double right = noted_svg_width() - x;
  switch (anchor) {
    case TickAnchor::end: return x;
    case TickAnchor::middle: return 2.0 * std::min(x, right);
    case TickAnchor::start: break;
  }
  return right;
}

double number_text_width(std::string_view s, double font_px, bool bold) noexcept {
  // Advance widths in ems, the larger of Arial's and of the wider sans
  // serif faces a browser falls back to, so that a label fits either way.
  double em = 0;
  if (bold) {
    for (char c : s) {
      if (c >= '0' && c <= '9') em += 0.696;
      else if (c == '.' || c == ',') em += 0.381;
      else if (c == '-') em += 0.415;
      else if (c == '+') em += 0.838;
      else if (c == 'M') em += 0.995;
      else em += 0.78;
    }
    return em * font_px;
  }
  for (char c : s) {
    if (c >= '0' && c <= '9') em += 0.636;
    else if (c == '.' || c == ',') em += 0.318;
    else if (c == '-') em += 0.361;
    else if (c == '+') em += 0.838;
    else if (c == 'k') em += 0.579;
    else if (c == 'M') em += 0.863;
    else if (c == 'B') em += 0.686;
    else if (c == 'T') em += 0.611;
    else em += 0.65;
  }
  return em * font_px;
}

namespace {
// Ems of one character from its first byte; continuation bytes count 0.
double label_char_em(unsigned char c) noexcept {
  if ((c & 0xC0) == 0x80) return 0.0;
  return c >= 0xE1 ? 1.0 : 0.75;
}
}  // namespace

double label_text_width(std::string_view s, double font_px) noexcept {
  double em = 0.0;
  for (unsigned char c : s) em += label_char_em(c);
  return em * font_px;
}

std::string_view label_prefix_within(std::string_view s, double font_px, double room) noexcept {
  double em = 0.0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    const double e = label_char_em(static_cast<unsigned char>(s[i]));
    if (e > 0.0 && (em + e) * font_px > room) return s.substr(0, i);
    em += e;
  }
  return s;
}

double value_text_px(std::string_view s, double room) noexcept {
  constexpr double kFloorPx = 7.0;
  const double avail = room - 2.0;
  const double w = number_text_width(s, kValueShownPx, true);
  if (w <= avail) return kValueShownPx;
  const double px = std::floor(kValueShownPx * avail / w * 2.0) / 2.0;
  return px >= kFloorPx ? px : 0.0;
}

void append_compact_number(std::string& out, double v) {
  const double a = std::fabs(v);
  if (!(a >= 1000.0) || std::isinf(a)) {
    text::append_two_decimals(out, v);
    return;
  }
  static constexpr double kUnit[] = {1e3, 1e6, 1e9, 1e12};
  static constexpr char kName[] = {'k', 'M', 'B', 'T'};
  int u = 3;
  while (u > 0 && a < kUnit[u]) --u;
  double q = a / kUnit[u];
  int e = 0;  // exponent form beyond a thousand T
  if (q >= 1000.0 && u == 3) {
    e = static_cast<int>(std::floor(std::log10(a)));
    q = a / std::pow(10.0, e);
  }
  // Three significant digits, trailing zeros dropped; a rounding that
  // reaches 1000 moves up a unit.
  int d = q < 10.0 ? 2 : q < 100.0 ? 1 : 0;
  static constexpr double kScale[] = {1.0, 10.0, 100.0};
  std::uint64_t r = static_cast<std::uint64_t>(std::llround(q * kScale[d]));
  if (e == 0 && r >= 1000 * static_cast<std::uint64_t>(kScale[d]) && u < 3) {
    ++u;
    d = 2;
    r = 100;
  } else if (e != 0 && r >= 10 * static_cast<std::uint64_t>(kScale[d])) {
    ++e;
    r = 100;
  }
  if (v < 0) out.push_back('-');
  const std::uint64_t scale = static_cast<std::uint64_t>(kScale[d]);
  text::append_uint(out, r / scale);
  std::uint64_t f = r % scale;
  while (d > 0 && f % 10 == 0 && f != 0) {
    f /= 10;
    --d;
  }
  if (f != 0) {
    out.push_back('.');
    char digits[2];
    for (int i = d - 1; i >= 0; --i) {
      digits[i] = static_cast<char>('0' + f % 10);
      f /= 10;
    }
    out.append(digits, static_cast<std::size_t>(d));
  }
  if (e != 0) {
    out.push_back('e');
    text::append_int(out, e);
  } else {
    out.push_back(kName[u]);
  }
}

void append_fine_tick(std::string& out, double v, double step) {
  const double a = std::fabs(v);
  if (a < step * 1e-6) {
    out.push_back('0');
    return;
  }
  const int es = static_cast<int>(std::floor(std::log10(step)));
  if (es >= -4) {
    text::append_fixed(out, v, static_cast<unsigned>(1 - es));
    return;
  }
  int e = static_cast<int>(std::floor(std::log10(a)));
  int digits = std::clamp(e - es + 1, 0, 15);
  // a mantissa that rounds up to 10 ("9.96e-7" at one decimal) moves up a power
  const double scale = std::pow(10.0, digits);
  if (std::round(a / std::pow(10.0, e) * scale) / scale >= 10.0) {
    ++e;
    digits = std::clamp(e - es + 1, 0, 15);
  }
  text::append_fixed(out, v / std::pow(10.0, e), static_cast<unsigned>(digits));
  out.push_back('e');
  text::append_int(out, e);
}

void append_tick(std::string& out, double v, TickForm form, double room, double font_px, double step) {
  // (a step that is a rounding floor under equal values, a millionth of the
  // value or less, keeps the usual form)
  if (step > 0.0 && step < 0.01 && std::isfinite(v) && step > std::fabs(v) * 1e-6) {
    append_fine_tick(out, v, step);
    return;
  }
  const double a = std::fabs(v);
  // Two decimals hold a value while a hundred times it is a whole double,
  // below 2^53 / 100; past that their last digits are rounding noise, and 18
  // or more of them run into the next tick. The compact form takes such a
  // tick wherever its three digits still tell it from a step away; past
  // 1.8e17 the text saturates and always gives way.
  const bool decimals_hold =
      !(a >= 1.8e17) && (!(a >= 0x1p53 / 100) || (step > 0.0 && step < a * 0.01));
  bool exact = true;
  const std::size_t at = out.size();
  switch (form) {
    case TickForm::y_rule:
      exact = !(a >= 2147483648.0);
      append_y_tick_text(out, v);
      break;
    case TickForm::x_rule:
      exact = !(v >= 2147483648000.0) && decimals_hold;
      append_x_tick_text(out, v);
      break;
    case TickForm::two_decimals:
      exact = decimals_hold;
      text::append_two_decimals(out, v);
      break;
    case TickForm::whole:
      exact = !(a >= 2147483648.0);
      text::append_int(out, text::to_px(v));
      break;
    case TickForm::whole_from_1000:
      exact = !(v >= 2147483648.0) && decimals_hold;
      if (v >= 1000.0) text::append_int(out, text::to_px(v));
      else text::append_two_decimals(out, v);
      break;
  }
  fit_tick(out, at, v, exact, room, font_px);
}

void fit_tick(std::string& out, std::size_t at, double v, bool exact, double room, double font_px) {
  if (std::isinf(v)) return;  // no number to write shorter
  if (exact && number_text_width(std::string_view(out).substr(at), font_px) + 1.0 <= room) return;
  out.resize(at);
  append_compact_number(out, v);
}

void write_x_tick_label(std::string& out, std::int32_t x, std::int32_t y, double value, double step) {
  text::put_i(out, "<text x=\"", x);
  text::put_i(out, "\" y=\"", y);
  out.append(axis_text().x_tick);
  append_tick(out, value, TickForm::x_rule, tick_room(x, TickAnchor::middle), 9.0, step);
  out.append("</text>");
}

void write_y_tick_label(std::string& out, std::int32_t x, std::int32_t y, double value, double step) {
  write_y_tick_open(out, x, y);
  append_tick(out, value, TickForm::y_rule, tick_room(x, TickAnchor::end), 9.0, step);
  out.append("</text>");
}

void append_scaled_number(std::string& out, double m, int unit) {
  const double a = std::fabs(m);
  if (!(a > 0.0) || !std::isfinite(a)) {
    text::append_two_decimals(out, 0.0);
    return;
  }
  const double l = std::log10(a) + unit * 0.30102999566398120;
  int e = static_cast<int>(std::floor(l));
  auto r = std::llround(std::pow(10.0, l - e) * 100.0);
  if (r >= 1000) {
    ++e;
    r = 100;
  }
  if (m < 0) out.push_back('-');
  text::append_int(out, r / 100);
  int d = 2;
  long long f = r % 100;
  while (d > 0 && f != 0 && f % 10 == 0) {
    f /= 10;
    --d;
  }
  if (f != 0) {
    out.push_back('.');
    if (d == 2 && f < 10) out.push_back('0');
    text::append_int(out, f);
  }
  out.push_back('e');
  text::append_int(out, e);
}

void append_scale_tick(std::string& out, const SignedScale& s, int k, TickForm form, double room, double font_px) {
  const double v = std::ldexp(s.tick(k), s.unit);
  if (std::isfinite(v)) append_tick(out, v, form, room, font_px, std::ldexp(s.tick_step(), s.unit));
  else append_scaled_number(out, s.tick(k), s.unit);
}

void write_x_tick_label(std::string& out, std::int32_t x, std::int32_t y, const SignedScale& s, int k) {
  text::put_i(out, "<text x=\"", x);
  text::put_i(out, "\" y=\"", y);
  out.append(axis_text().x_tick);
  append_scale_tick(out, s, k, TickForm::x_rule, tick_room(x, TickAnchor::middle));
  out.append("</text>");
}

void write_y_tick_label(std::string& out, std::int32_t x, std::int32_t y, const SignedScale& s, int k) {
  write_y_tick_open(out, x, y);
  append_scale_tick(out, s, k, TickForm::y_rule, tick_room(x, TickAnchor::end));
  out.append("</text>");
}

void write_x_axis_label(std::string& out, std::string_view text, std::int32_t x, std::int32_t y) {
  if (text.empty()) return;
  text::put_i(out, "<text x=\"", x);
  text::put_i(out, "\" y=\"", y);
  out.append("\" text-anchor=\"middle\" font-family=\"Arial,sans-serif\" font-size=\"10\" fill=\"#6b7280\" class=\"zk-xl\">");
  text::push_xml_escaped(out, text);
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
  text::push_xml_escaped(out, text);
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

void write_zero_line(std::string& out, std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2) {
  write_line_open(out, x1, y1, x2, y2);
  out.append("\" stroke=\"#6b7280\" stroke-width=\"1\" class=\"zk-zero\"/>");
}

void write_count_y_axis(PlotFrame& f, double max, bool show) {
  if (max >= 1.0 && max < 5.0) {
    // Fifths of a count below 5 are no whole counts (rounded, they would
    // read 0, 1, 1, 2, 2, 3): one tick per count instead, where it lies.
    const int top = static_cast<int>(max);
    for (int i = 0; i <= top; ++i) {
      const std::int32_t y = add32(f.top, text::to_px(f.plot_height * (1.0 - i / max)));
      if (i > 0) write_h_grid_line(f.out, f.left, add32(f.left, f.plot_width), y, show);
      write_y_tick_open(f.out, add32(f.left, -4), add32(y, 3));
      append_tick(f.out, i, TickForm::whole, tick_room(add32(f.left, -4), TickAnchor::end));
      f.out.append("</text>");
    }
    return;
  }
  for (int i = 0; i <= 5; ++i) {
    const std::int32_t y = add32(f.top, text::to_px(f.plot_height * (1.0 - i / 5.0)));
    const double n = std::round(i / 5.0 * max);
    if (i > 0) write_h_grid_line(f.out, f.left, add32(f.left, f.plot_width), y, show);
    write_y_tick_open(f.out, add32(f.left, -4), add32(y, 3));
    append_tick(f.out, n, TickForm::whole, tick_room(add32(f.left, -4), TickAnchor::end));
    f.out.append("</text>");
  }
}

void write_x_value_axis(PlotFrame& f, double min, double max) {
  const std::int32_t bottom = add32(f.top, f.plot_height);
  for (int i = 0; i <= 6; ++i) {
    const double t = i / 6.0;
    const std::int32_t x = add32(f.left, text::to_px(f.plot_width * t));
    if (i > 0) write_v_grid_line(f.out, x, f.top, bottom, false);
    // (ends near +-1e308 take their span through halves)
    const double v = std::isfinite(max - min) ? t * (max - min) + min : span_point(min, max, t);
    write_x_tick_label(f.out, x, add32(bottom, 14), v, saturated_span(min, max) / 6.0);
  }
}

void write_y_value_axis(PlotFrame& f, double min, double max, bool show, int unit) {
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
    const double t = std::isfinite(max - min) ? i / 6.0 * (max - min) + min : span_point(min, max, i / 6.0);
    const double v = std::ldexp(t, unit);
    if (std::isfinite(v))
      append_tick(f.out, v, TickForm::two_decimals, tick_room(add32(f.left, -4), TickAnchor::end), 9.0,
                  std::ldexp(saturated_span(min, max) / 6.0, unit));
    else
      append_scaled_number(f.out, t, unit);
    f.out.append("</text>");
  }
}

}  // namespace korv::plot
