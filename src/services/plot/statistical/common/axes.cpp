#include "services/plot/statistical/common/axes.hpp"

#include <algorithm>
#include <cmath>
#include <charconv>
#include <limits>

#include "platform/text/numtext.hpp"
#include "platform/text/escape.hpp"
#include "services/plot/html/hover/page.hpp"
#include "services/plot/statistical/common/legend.hpp"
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
  return anchored_room(x, anchor, noted_svg_width());
}

double anchored_room(double x, TickAnchor anchor, double page_w, double edge) noexcept {
  const double left = x - edge, right = page_w - x - edge;
  switch (anchor) {
    case TickAnchor::end: return left;
    case TickAnchor::middle: return 2.0 * std::min(left, right);
    case TickAnchor::start: break;
  }
  return right;
}

TickAnchor outward_anchor(double c) noexcept {
  if (c > 0.15) return TickAnchor::start;
  if (c < -0.15) return TickAnchor::end;
  return TickAnchor::middle;
}

std::string_view anchor_word(TickAnchor anchor) noexcept {
  switch (anchor) {
    case TickAnchor::end: return "end";
    case TickAnchor::middle: return "middle";
    case TickAnchor::start: break;
  }
  return "start";
}

std::string_view name_anchor(std::string_view name, double x, double font_px) noexcept {
  const double w = label_text_width(name, font_px);
  if (w <= tick_room(x, TickAnchor::middle)) return "middle";
  return noted_svg_width() - x < x ? "end" : "start";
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

// Thousandths of an em of each printable ASCII character: the wider of
// DejaVu Sans, which Chromium draws "Arial,sans-serif" with where Arial is
// missing (as on Debian), and Arial.
constexpr std::uint16_t kAsciiMilliEm[95] = {
    318, 401, 460, 838, 637, 951, 780, 275, 391, 391, 500, 838, 318, 361, 318, 337, 637, 637, 637,
    637, 637, 637, 637, 637, 637, 637, 337, 337, 838, 838, 838, 556, 1015, 685, 687, 722, 771, 667,
    611, 778, 752, 295, 500, 667, 558, 863, 749, 788, 667, 788, 722, 667, 611, 732, 685, 989, 686,
    667, 686, 391, 337, 391, 838, 556, 500, 613, 635, 550, 635, 616, 353, 635, 634, 278, 278, 580,
    278, 975, 634, 612, 635, 635, 412, 521, 393, 634, 592, 818, 592, 592, 525, 637, 337, 637, 838};
// The widest of the 64 characters under each two-byte lead byte 0xC2..0xDF
// as Chromium draws them here (Latin, Greek, Cyrillic, Hebrew, Arabic...);
// combining marks (0xCC) take no room.
constexpr std::uint16_t kTwoByteMilliEm[30] = {1000, 982, 917, 1070, 984, 1422, 999, 975,  1058, 519,
                                               0,    862, 872, 934,  1094, 1180, 1082, 1078, 1523, 980,
                                               974,  710, 1221, 1037, 1221, 783, 601,  601,  601,  1473};

// The same in the bold face (weights of 600 and more): DejaVu Sans Bold,
// Arial Bold, or the regular face where that is wider; where the bold face
// has no glyph Chromium emboldens the regular one, a tenth of an em wider.
constexpr std::uint16_t kAsciiBoldMilliEm[95] = {
    349, 457, 521, 838, 696, 1002, 873, 307, 458, 458, 523, 838, 380, 416, 380, 366, 696, 696, 696,
    696, 696, 696, 696, 696, 696, 696, 400, 400, 838, 838, 838, 611, 1015, 774, 763, 734, 831, 684,
    684, 821, 837, 373, 556, 775, 638, 996, 837, 851, 733, 851, 771, 721, 683, 813, 774, 1104, 771,
    725, 726, 458, 366, 458, 838, 556, 500, 675, 716, 593, 716, 679, 436, 716, 712, 343, 343, 666,
    343, 1042, 712, 688, 716, 716, 494, 596, 479, 712, 652, 924, 646, 652, 583, 712, 366, 712, 838};
constexpr std::uint16_t kTwoByteBoldMilliEm[30] = {1036, 1085, 974,  1167, 1083, 1556, 1088, 1042, 1215, 658,
                                                   0,    1022, 1009, 1093, 1326, 1406, 1291, 1225, 1523, 985,
                                                   1074, 810,  1321, 1137, 1321, 883,  701,  701,  701,  1573};

// The Latin letters with marks (U+00C0..U+017F, lead bytes 0xC3..0xC5) one
// by one, as wide as the plain letter under the mark or the drawn glyph,
// regular and bold.
constexpr std::uint16_t kLatinMilliEm[192] = {
     685,  685,  685,  685,  685,  685, 1000,  722,  667,  667,  667,  667,  295,  295,  295,  295,
     775,  749,  788,  788,  788,  788,  788,  838,  788,  732,  732,  732,  732,  667,  667,  630,
     613,  613,  613,  613,  613,  613,  982,  550,  616,  616,  616,  616,  278,  278,  278,  278,
     612,  634,  612,  612,  612,  612,  612,  838,  612,  634,  634,  634,  634,  592,  635,  592,
     685,  613,  685,  613,  685,  613,  722,  550,  722,  550,  722,  550,  722,  550,  771,  635,
     775,  635,  667,  616,  667,  616,  667,  616,  667,  616,  667,  616,  778,  635,  778,  635,
     778,  635,  778,  635,  752,  634,  917,  695,  295,  278,  295,  278,  295,  278,  295,  278,
     295,  278,  778,  556,  500,  278,  667,  580,  580,  558,  278,  558,  278,  558,  375,  558,
     342,  563,  285,  749,  634,  749,  634,  749,  634,  814,  749,  634,  788,  612,  788,  612,
     788,  612, 1070, 1023,  722,  412,  722,  412,  722,  412,  667,  521,  667,  521,  667,  521,
     667,  521,  611,  393,  611,  393,  611,  393,  732,  634,  732,  634,  732,  634,  732,  634,
     732,  634,  732,  634,  989,  818,  667,  592,  667,  686,  525,  686,  525,  686,  525,  353};
constexpr std::uint16_t kLatinBoldMilliEm[192] = {
     774,  774,  774,  774,  774,  774, 1085,  734,  684,  684,  684,  684,  373,  373,  373,  373,
     838,  837,  851,  851,  851,  851,  851,  838,  851,  813,  813,  813,  813,  725,  738,  720,
     675,  675,  675,  675,  675,  675, 1048,  593,  679,  679,  679,  679,  343,  343,  343,  343,
     688,  712,  688,  688,  688,  688,  688,  838,  688,  712,  712,  712,  712,  652,  716,  652,
     774,  675,  774,  675,  774,  675,  734,  593,  734,  593,  734,  593,  734,  593,  831,  716,
     838,  716,  684,  679,  684,  679,  684,  679,  684,  679,  684,  679,  821,  716,  821,  716,
     821,  716,  821,  716,  837,  712,  974,  791,  373,  343,  373,  343,  373,  343,  373,  343,
     373,  343,  833,  686,  556,  343,  775,  666,  666,  638,  343,  638,  343,  638,  480,  638,
     557,  643,  372,  837,  712,  837,  712,  837,  712,  983,  837,  712,  851,  688,  851,  688,
     851,  688, 1167, 1095,  771,  494,  771,  494,  771,  494,  721,  596,  721,  596,  721,  596,
     721,  596,  683,  479,  683,  479,  683,  479,  813,  712,  813,  712,  813,  712,  813,  712,
     813,  712,  813,  712, 1104,  924,  725,  652,  725,  726,  583,  726,  583,  726,  583,  436};

// Ems of the character of a shown name that starts at s[i]; continuation
// bytes count 0. Three-byte characters take an em (CJK and nearly all
// symbols), four-byte ones a quarter more (the fallback faces' pictographs).
double name_char_em(std::string_view s, std::size_t i, bool bold) noexcept {
  const unsigned char c = static_cast<unsigned char>(s[i]);
  if (c < 0x80) {
    if (c < 0x20 || c == 0x7F) return 0.0;
    return (bold ? kAsciiBoldMilliEm : kAsciiMilliEm)[c - 0x20] * 0.001;
  }
  if ((c & 0xC0) == 0x80) return 0.0;
  if (c >= 0xC3 && c <= 0xC5 && i + 1 < s.size() && (static_cast<unsigned char>(s[i + 1]) & 0xC0) == 0x80) {
    const unsigned k = ((c & 0x1Fu) << 6 | (static_cast<unsigned char>(s[i + 1]) & 0x3Fu)) - 0xC0u;
    return (bold ? kLatinBoldMilliEm : kLatinMilliEm)[k] * 0.001;
  }
  if (c >= 0xC2 && c <= 0xDF) return (bold ? kTwoByteBoldMilliEm : kTwoByteMilliEm)[c - 0xC2] * 0.001;
  return c >= 0xF0 ? 1.25 : 1.0;
}
}  // namespace

double name_text_width(std::string_view s, double font_px, bool bold) noexcept {
  double em = 0.0;
  for (std::size_t i = 0; i < s.size(); ++i) em += name_char_em(s, i, bold);
  return em * font_px;
}

double label_text_width(std::string_view s, double font_px) noexcept {
  double em = 0.0;
  for (unsigned char c : s) em += label_char_em(c);
  return em * font_px;
}

std::string_view label_prefix_within(std::string_view s, double font_px, double room, bool bold) noexcept {
  double em = 0.0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    const double e = name_char_em(s, i, bold);
    if (e > 0.0 && (em + e) * font_px > room) return s.substr(0, i);
    em += e;
  }
  return s;
}

NameFit fit_name(std::string_view name, double font_px, double room, std::size_t limit, bool bold) noexcept {
  if (name.size() <= limit && name_text_width(name, font_px, bold) <= room) return {name, true};
  // A cut name is at most `limit` - 1 bytes before its ellipsis.
  return {label_prefix_within(cut_name(name, limit > 0 ? limit - 1 : 0), font_px,
                              room - name_text_width(kEllipsis, font_px, bold), bold),
          false};
}

std::string fitted_name(std::string_view name, double font_px, double room, std::size_t limit, bool bold) {
  const NameFit f = fit_name(name, font_px, room, limit, bold);
  std::string out(f.start);
  if (!f.whole && !f.start.empty()) out.append(kEllipsis);
  return out;
}

bool append_fitted_name(std::string& out, std::string_view name, double font_px, double room, std::size_t limit,
                        bool bold) {
  const NameFit f = fit_name(name, font_px, room, limit, bold);
  text::push_xml_escaped(out, f.start);
  if (!f.whole && !f.start.empty()) out.append(kEllipsis);
  return !f.whole;
}

namespace {

RowNamesMargin margin_for_widest(double widest, std::int32_t gap, std::int32_t least, std::int32_t most) noexcept {
  // right of the value axis title, rotated at x = 14
  constexpr double kAxisTitle = 24.0;
  const double top = std::max(static_cast<double>(least), static_cast<double>(most));
  RowNamesMargin m;
  m.left = static_cast<std::int32_t>(std::clamp(std::ceil(widest) + gap + kAxisTitle, static_cast<double>(least), top));
  m.room = static_cast<double>(m.left) - gap - kAxisTitle;
  return m;
}

}  // namespace

RowNamesMargin row_names_margin(std::span<const std::string> names, double font_px, std::int32_t gap,
                                std::int32_t least, std::int32_t most) noexcept {
  double widest = 0.0;
  for (const std::string& name : names) widest = std::max(widest, name_text_width(name, font_px));
  return margin_for_widest(widest, gap, least, most);
}

RowNamesMargin row_names_margin(std::span<const std::string_view> names, double font_px, std::int32_t gap,
                                std::int32_t least, std::int32_t most) noexcept {
  double widest = 0.0;
  for (std::string_view name : names) widest = std::max(widest, name_text_width(name, font_px));
  return margin_for_widest(widest, gap, least, most);
}

void append_row_name(std::string& out, std::string_view name, double font_px, double room, bool bold,
                     std::string_view after) {
  const double rest = after.empty() ? 0.0 : name_text_width(after, font_px, bold);
  const bool cut = append_fitted_name(out, name, font_px, room - rest, kAnyLength, bold);
  text::push_xml_escaped(out, after);
  if (!cut) return;
  out.append("<title>");
  text::push_xml_escaped(out, name);
  out.append("</title>");
}

void append_name_on_page(std::string& out, std::string_view name, double font_px, double x, TickAnchor anchor,
                         double page_w, bool bold, std::string_view after) {
  append_row_name(out, name, font_px, anchored_room(x, anchor, page_w, 2.0), bold, after);
}

double name_on_page_width(std::string_view name, double font_px, double x, TickAnchor anchor, double page_w,
                          bool bold) noexcept {
  const NameFit f = fit_name(name, font_px, anchored_room(x, anchor, page_w, 2.0), kAnyLength, bold);
  if (f.whole) return name_text_width(name, font_px, bold);
  return f.start.empty() ? 0.0 : name_text_width(f.start, font_px, bold) + name_text_width(kEllipsis, font_px, bold);
}

double value_text_px(std::string_view s, double room) noexcept {
  const double avail = room - 2.0;
  const double w = number_text_width(s, kValueShownPx, true);
  if (w <= avail) return kValueShownPx;
  const double px = std::floor(kValueShownPx * avail / w * 2.0) / 2.0;
  return px >= kValueSmallestPx ? px : 0.0;
}

char* write_value_font(char* p, double px) noexcept {
  p = text::write_lit(p, " font-size=\"");
  if (px == kValueShownPx) p = text::write_lit(p, "12");
  else p = text::write_two_decimals(p, px);
  return text::write_lit(p, "\" font-weight=\"600\"");
}

void append_value_font(std::string& out, double px) {
  char buf[kValueFontMost];
  out.append(buf, static_cast<std::size_t>(write_value_font(buf, px) - buf));
}

EndTextPlace place_end_text(std::string_view text, double outside_room, double inside_room) noexcept {
  const double out = value_text_px(text, outside_room);
  if (out >= kValueShownPx) return {true, out};
  const double in = value_text_px(text, inside_room);
  return in > out ? EndTextPlace{false, in} : EndTextPlace{true, out};
}

void append_compact_number(std::string& out, double v, int digits) {
  const double a = std::fabs(v);
  if (!(a >= 1000.0) || std::isinf(a)) {
    text::append_two_decimals(out, v);
    return;
  }
  digits = std::clamp(digits, 3, 17);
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
  // `digits` significant digits, trailing zeros dropped; a rounding that
  // reaches 1000 moves up a unit.
  int d = std::max(digits - (q < 10.0 ? 1 : q < 100.0 ? 2 : 3), 0);
  const auto pow10 = [](int k) {
    std::uint64_t p = 1;
    while (k-- > 0) p *= 10;
    return p;
  };
  std::uint64_t scale = pow10(d);
  std::uint64_t r = static_cast<std::uint64_t>(std::llround(q * static_cast<double>(scale)));
  if (e == 0 && r >= 1000 * scale && u < 3) {
    ++u;
    d = digits - 1;
    scale = pow10(d);
    r = scale;
  } else if (e != 0 && r >= 10 * scale) {
    ++e;
    r = scale;
  }
  if (v < 0) out.push_back('-');
  text::append_uint(out, r / scale);
  std::uint64_t f = r % scale;
  while (d > 0 && f % 10 == 0 && f != 0) {
    f /= 10;
    --d;
  }
  if (f != 0) {
    out.push_back('.');
    char buf[20];
    for (int i = d - 1; i >= 0; --i) {
      buf[i] = static_cast<char>('0' + f % 10);
      f /= 10;
    }
    out.append(buf, static_cast<std::size_t>(d));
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
  // (a millionth of a subnormal step is 0: a tick of 0 is caught by name)
  if (a < step * 1e-6 || a == 0.0) {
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
  const double lead = e < -290 ? a * 1e300 / std::pow(10.0, e + 300) : a / std::pow(10.0, e);
  if (std::round(lead * scale) / scale >= 10.0) {
    ++e;
    digits = std::clamp(e - es + 1, 0, 15);
  }
  // 10^e for e below -307 is subnormal and loses digits, or 0: the
  // mantissa is taken in two steps there
  const double mantissa = e < -290 ? v * 1e300 / std::pow(10.0, e + 300) : v / std::pow(10.0, e);
  text::append_fixed(out, mantissa, static_cast<unsigned>(digits));
  out.push_back('e');
  text::append_int(out, e);
}

namespace {

// The fine form's rule: a step below 0.01 that is no rounding floor under
// equal values (a millionth of the value or less).
bool takes_fine_form(double v, double step, double below = 0.01) noexcept {
  return step > 0.0 && step < below && std::isfinite(v) && step > std::fabs(v) * 1e-6;
}

// The fewest decimals (2 at least) whose rounding, half their last digit,
// keeps a tick within a twentieth of `step` of its value.
int step_decimals(double step) noexcept {
  return std::clamp(static_cast<int>(std::ceil(-std::log10(step * 0.1) - 1e-9)), 2, 17);
}

// Whether two decimals may put a tick of an axis `step` apart more than a
// twentieth of a step from its value. Decided by the step (and the grid the
// ticks stand on), not by each tick, so every tick of an axis written one at a
// time takes the same form: hundredths hold on a step of 0.1 or more, or where
// the step and the tick are whole hundredths themselves.
bool hundredths_misplace(double v, double step) noexcept {
  if (!(step > 0.0) || step >= 0.1 || !std::isfinite(v) || std::fabs(v) >= 1e15) return false;
  if (step <= std::fabs(v) * 1e-6) return false;  // the floor of a span over equal values
  const auto whole = [](double x) { return std::fabs(x - std::round(x)) <= 1e-6; };
  return !(whole(step * 100.0) && whole(v * 100.0));
}

// The usual text of a tick in `form`; false where it does not hold the number.
bool append_usual_tick(std::string& out, double v, TickForm form, double step) {
  const double a = std::fabs(v);
  // Two decimals hold a value while a hundred times it is a whole double,
  // below 2^53 / 100; past that their last digits are rounding noise, and 18
  // or more of them run into the next tick. The compact form takes such a
  // tick wherever its three digits still tell it from a step away; past
  // 1.8e17 the text saturates and always gives way.
  const bool decimals_hold =
      !(a >= 1.8e17) && (!(a >= 0x1p53 / 100) || (step > 0.0 && step < a * 0.01));
  switch (form) {
    case TickForm::y_rule:
      append_y_tick_text(out, v);
      return !(a >= 2147483648.0);
    case TickForm::x_rule:
      append_x_tick_text(out, v);
      return !(v >= 2147483648000.0) && decimals_hold;
    case TickForm::two_decimals:
      text::append_two_decimals(out, v);
      return decimals_hold;
    case TickForm::whole:
      text::append_int(out, text::to_px(v));
      return !(a >= 2147483648.0);
    case TickForm::whole_from_1000:
      if (v >= 1000.0) text::append_int(out, text::to_px(v));
      else text::append_two_decimals(out, v);
      return !(v >= 2147483648.0) && decimals_hold;
    case TickForm::whole_digits:
      if (!(a < 0x1p53)) {
        text::append_two_decimals(out, v);
        return false;
      }
      text::append_int(out, static_cast<std::int64_t>(v));
      return std::trunc(v) == v;
  }
  return true;
}

// Half the number a compact text reads as, with its unit letter: a text
// past the largest double ("1.8e308") reads as its mantissa's half times
// its power of ten.
double compact_half(std::string_view t) noexcept;

// The number a compact text reads as, with its unit letter.
double compact_value(std::string_view t) noexcept {
  double unit = 1.0;
  if (!t.empty()) {
    switch (t.back()) {
      case 'k': unit = 1e3; break;
      case 'M': unit = 1e6; break;
      case 'B': unit = 1e9; break;
      case 'T': unit = 1e12; break;
      default: break;
    }
    if (unit != 1.0) t.remove_suffix(1);
  }
  double m = 0.0;
  std::from_chars(t.data(), t.data() + t.size(), m);
  return m * unit;
}

double compact_half(std::string_view t) noexcept {
  const std::size_t e = t.find('e');
  if (e == std::string_view::npos) return compact_value(t) * 0.5;
  double m = 0.0;
  int x = 0;
  std::from_chars(t.data(), t.data() + e, m);
  std::from_chars(t.data() + e + 1, t.data() + t.size(), x);
  return m * 0.5 * std::pow(10.0, x);
}

// Whether the ticks (0 aside) fall in more than one of the sizes the x or
// y rule writes apart.
bool rule_bands_mix(std::span<const double> values, TickForm f) noexcept {
  const auto band = [f](double v) {
    if (f == TickForm::x_rule) return v >= 10000 ? 2 : v >= 1000 ? 1 : 0;
    return std::fabs(v) >= 1000 ? 1 : 0;
  };
  int seen = -1;
  for (double v : values)
    if (v != 0.0) {
      if (seen >= 0 && band(v) != seen) return true;
      seen = band(v);
    }
  return false;
}

// The rules cut a tick to a whole number from 1000 up (the x rule to
// thousands from 10000): by up to 1 (1000) of its value, which misplaces it
// on an axis whose step is below 20 (20000) times that, unless the step and
// the tick are whole (thousands) themselves. The form for such an axis
// depends on its step, so each of its ticks takes the same: whole numbers
// where those hold them, else two decimals.
TickForm form_for_step(double v, TickForm form, double step) noexcept {
  if (!(step > 0.0)) return form;
  const auto cut_holds = [&](double unit) {
    return step >= 20.0 * unit || (std::fmod(step, unit) == 0.0 && std::fmod(v, unit) == 0.0);
  };
  switch (form) {
    case TickForm::y_rule:
    case TickForm::whole_from_1000:
      return std::fabs(v) >= 1000 && !cut_holds(1.0) ? TickForm::two_decimals : form;
    case TickForm::x_rule:
      if (v >= 1000 && !cut_holds(1.0)) return TickForm::two_decimals;
      return v >= 10000 && !cut_holds(1000.0) ? TickForm::whole_from_1000 : form;
    default: break;
  }
  return form;
}
}  // namespace

void append_tick(std::string& out, double v, TickForm form, double room, double font_px, double step) {
  if (takes_fine_form(v, step)) {
    append_fine_tick(out, v, step);
    return;
  }
  const std::size_t at = out.size();
  if (hundredths_misplace(v, step)) {
    text::append_fixed(out, v, static_cast<unsigned>(step_decimals(step)));
    fit_tick(out, at, v, true, room, font_px);
    return;
  }
  const bool exact = append_usual_tick(out, v, form_for_step(v, form, step), step);
  fit_tick(out, at, v, exact, room, font_px);
}

AxisTickTexts::AxisTickTexts(std::span<const double> values, std::span<const double> xs, TickAnchor anchor,
                             TickForm form, double step, double font_px, int unit, double fine_below)
    : font_px_(font_px) {
  choose(values, xs, anchor, form, step, font_px, unit, fine_below);
  if (xs.size() < ends_.size()) return;
  double ratio = 1.0;
  for (std::size_t k = 0; k < ends_.size(); ++k) {
    const std::size_t from = k == 0 ? 0 : ends_[k - 1];
    const double w = number_text_width(std::string_view(texts_).substr(from, ends_[k] - from), font_px) + 1.0;
    const double room = tick_room(xs[k], anchors_[k]);
    if (w > room) ratio = std::min(ratio, room / w);
  }
  if (ratio < 1.0) font_px_ = std::max(std::floor(font_px * ratio * 2.0) / 2.0, 6.0);
}

void AxisTickTexts::choose(std::span<const double> values, std::span<const double> xs, TickAnchor anchor,
                           TickForm form, double step, double font_px, int unit, double fine_below) {
  const std::size_t n = values.size();
  // A tick a thousandth of a step or less off 0 reads 0, as every form
  // would round it: the second sixth of -0.2 .. 1 is -2.8e-17 ("-0.00"), and
  // of subnormal ends a fraction of the least double ("-8.23e-325").
  std::vector<double> snapped;
  for (std::size_t k = 0; k < n; ++k)
    if (std::fabs(values[k]) <= std::fabs(step) * 1e-3 && (values[k] != 0.0 || std::signbit(values[k]))) {
      if (snapped.empty()) snapped.assign(values.begin(), values.end());
      snapped[k] = 0.0;
    }
  if (!snapped.empty()) values = snapped;
  const auto write_all = [&](auto&& write) {
    texts_.clear();
    ends_.clear();
    for (std::size_t k = 0; k < n; ++k) {
      write(k);
      ends_.push_back(texts_.size());
    }
  };
  const auto text_of = [&](std::size_t k) {
    const std::size_t from = k == 0 ? 0 : ends_[k - 1];
    return std::string_view(texts_).substr(from, ends_[k] - from);
  };
  const double right_edge = noted_svg_width();
  // Fits every label beside its anchor, leaning centred ones at the svg's
  // ends inward; the anchors it took and the widest overshoot.
  std::vector<TickAnchor> placed(n, anchor);
  const auto place = [&](std::vector<TickAnchor>& at) {
    double over = 0.0;
    for (std::size_t k = 0; k < n; ++k) {
      const double x = k < xs.size() ? xs[k] : 0.0;
      const double w = number_text_width(text_of(k), font_px) + 1.0;
      at[k] = anchor;
      double miss = w - tick_room(x, anchor);
      if (miss > 0.0 && anchor == TickAnchor::middle) {
        const bool right = right_edge - x < x;
        const double lean = right ? x : right_edge - x;
        if (w <= lean) {
          at[k] = right ? TickAnchor::end : TickAnchor::start;
          miss = 0.0;
        } else {
          miss = std::min(miss, w - lean);
        }
      }
      over = std::max(over, miss);
    }
    return over;
  };
  anchors_.assign(n, anchor);
  if (unit != 0) {
    // Ticks among the subnormal numbers: in the exponent form, with the
    // digits their step asks for.
    double top = 0.0;
    for (double v : values) top = std::max(top, std::fabs(v));
    const double ratio = step > 0.0 ? top / step : 1.0;
    const int digits = std::clamp(static_cast<int>(std::ceil(std::log10(std::max(ratio, 1.0)))) + 2, 3, 15);
    write_all([&](std::size_t k) {
      if (values[k] == 0.0) texts_.push_back('0');
      else append_scaled_number(texts_, values[k], unit, digits);
    });
    place(anchors_);
    return;
  }
  double top = 0.0;
  bool finite = true;
  for (double v : values) {
    top = std::max(top, std::fabs(v));
    finite = finite && std::isfinite(v);
  }
  if (finite && takes_fine_form(top, step, fine_below)) {
    write_all([&](std::size_t k) { append_fine_tick(texts_, values[k], step); });
    place(anchors_);
    return;
  }
  // The x and y rules write their ticks by size (thousands, whole numbers,
  // two decimals): an axis whose ticks (0 aside) take more than one of those
  // ("-78909432.02" beside "167207k") takes the y rule, and where that
  // mixes too, two decimals.
  if (finite) {
    if (form == TickForm::x_rule && rule_bands_mix(values, form)) form = TickForm::y_rule;
    if (form == TickForm::y_rule && rule_bands_mix(values, form)) form = TickForm::two_decimals;
  }
  // Whether neighbours read apart and each text reads within a twentieth
  // of a step of its tick: a rule that cuts its ticks to whole numbers
  // ("1000003" for 1000003.9) or thousands misplaces them on a fine axis.
  // (on halves of both, so that ticks near +-1e308 compare too)
  const double tolerance = step * 0.025 * (1.0 + 1e-9);
  const auto apart_and_close = [&] {
    for (std::size_t k = 1; k < n; ++k)
      if (text_of(k) == text_of(k - 1) && values[k] != values[k - 1]) return false;
    if (step > 0.0)
      for (std::size_t k = 0; k < n; ++k)
        if (std::fabs(compact_half(text_of(k)) - values[k] * 0.5) > tolerance) return false;
    return true;
  };
  // The usual forms of an axis reaching 1e9 ("1318683096.00" beside
  // "263736619.20", "51000000k") carry ten digits and more that the compact
  // form tells apart in a third of the room.
  const bool long_decimals = top >= 1e9;
  bool holds = !long_decimals;
  write_all([&](std::size_t k) { holds = append_usual_tick(texts_, values[k], form, step) && holds; });
  // (a form that writes two neighbours alike, "1000k" twice, tells them apart no better)
  const bool held = holds;
  holds = holds && apart_and_close();
  double usual_over = place(anchors_);
  if (!finite || (holds && usual_over == 0.0)) return;
  // (ticks too large for the rule, "10.8T", go compact as they always did)
  if (held && !holds && form != TickForm::two_decimals) {
    // a rule that writes neighbours alike ("1000" beside "1000") or cuts
    // their digits gives way to two decimals where those hold and fit
    holds = !long_decimals;
    write_all([&](std::size_t k) {
      holds = append_usual_tick(texts_, values[k], TickForm::two_decimals, step) && holds;
    });
    holds = holds && apart_and_close();
    usual_over = place(anchors_);
    if (holds && usual_over == 0.0) return;
  }
  // The compact form, with the digits that keep every tick within a
  // twentieth of a step of its value.
  std::string usual = std::move(texts_);
  std::vector<std::size_t> usual_ends = std::move(ends_);
  bool close = false;
  for (int digits = 3; digits <= 17 && !close; ++digits) {
    write_all([&](std::size_t k) { append_compact_number(texts_, values[k], digits); });
    close = true;
    for (std::size_t k = 0; k < n && close; ++k)
      close = !(std::fabs(compact_half(text_of(k)) - values[k] * 0.5) > step * 0.025);
  }
  // (0 reads alike in every unit)
  bool one_unit = true;
  char letter = 0;
  for (std::size_t k = 0; k < n && one_unit; ++k) {
    if (values[k] == 0.0 || text_of(k).empty()) continue;
    if (letter == 0) letter = text_of(k).back();
    one_unit = text_of(k).back() == letter;
  }
  if (long_decimals && top < 1e15 && step > 0.0 && (!close || !one_unit)) {
    // Compact texts of more than one unit ("264M" beside "1.32B"): one unit
    // for the whole axis, from its largest tick, with the decimals its step
    // asks for ("0.26B"), so that the ticks read in one form.
    const double unit = top >= 1e12 ? 1e12 : 1e9;
    const int decimals = std::max(0, static_cast<int>(std::ceil(-std::log10(step / unit * 0.05))));
    if (decimals <= 6) {
      std::string compact = texts_;
      std::vector<std::size_t> compact_ends = ends_;
      write_all([&](std::size_t k) {
        if (std::fabs(values[k]) < step * 1e-6) {
          texts_.append("0.00");
          return;
        }
        text::append_fixed(texts_, values[k] / unit, static_cast<unsigned>(decimals));
        texts_.push_back(top >= 1e12 ? 'T' : 'B');
      });
      if (apart_and_close()) {
        place(anchors_);
        return;
      }
      texts_ = std::move(compact);
      ends_ = std::move(compact_ends);
    }
  }
  // (a fine axis across a unit's edge, "999.9999386k" beside "1.00000001M",
  // reads better in one run of decimals)
  bool units_mix = false;
  for (std::size_t k = 1; k < n && close && step < 1.0; ++k) {
    const std::string_view a = text_of(k - 1), b = text_of(k);
    units_mix = units_mix || (!a.empty() && !b.empty() && a.back() != b.back() && values[k] != 0.0 &&
                              values[k - 1] != 0.0);
  }
  if ((!close || units_mix) && top < 1e15 && step > 0.0) {
    // ticks a small step apart that the compact form cannot hold (below 1000
    // it writes two decimals): fixed decimals that tell them apart
    const int decimals = step_decimals(step);
    write_all([&](std::size_t k) { text::append_fixed(texts_, values[k], static_cast<unsigned>(decimals)); });
  }
  const double compact_over = place(placed);
  if (holds && !(compact_over < usual_over)) {
    // the compact form fits no better: the usual one keeps the digits
    texts_ = std::move(usual);
    ends_ = std::move(usual_ends);
    return;
  }
  anchors_ = std::move(placed);
}

AxisTickTexts map_tick_texts(const AxisMap& m, int steps, std::span<const double> xs, TickAnchor anchor,
                             TickForm form, double font_px) {
  steps = std::max(steps, 1);
  std::vector<double> values(static_cast<std::size_t>(steps) + 1);
  for (int k = 0; k <= steps; ++k) values[static_cast<std::size_t>(k)] = m.tick(k / static_cast<double>(steps));
  return AxisTickTexts(values, xs, anchor, form, std::ldexp(saturated_span(0.0, m.span), -m.unit) / steps, font_px,
                       m.unit);
}

void AxisTickTexts::append(std::string& out, std::size_t k) const {
  if (k >= ends_.size()) return;
  const std::size_t from = k == 0 ? 0 : ends_[k - 1];
  out.append(texts_, from, ends_[k] - from);
}

std::string_view AxisTickTexts::anchor(std::size_t k) const noexcept {
  switch (k < anchors_.size() ? anchors_[k] : TickAnchor::middle) {
    case TickAnchor::end: return "end";
    case TickAnchor::start: return "start";
    case TickAnchor::middle: break;
  }
  return "middle";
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

void append_tick_px(std::string& out, double font_px) {
  if (font_px == std::floor(font_px)) text::append_int(out, static_cast<std::int64_t>(font_px));
  else text::append_fixed(out, font_px, 1);
}

void write_tick_text(std::string& out, std::int32_t x, std::int32_t y, const AxisTickTexts& ticks, std::size_t k,
                     std::string_view paint) {
  text::put_i(out, "<text x=\"", x);
  text::put_i(out, "\" y=\"", y);
  out.append("\" text-anchor=\"").append(ticks.anchor(k));
  out.append("\" font-family=\"Arial,sans-serif\" font-size=\"");
  append_tick_px(out, ticks.font_px());
  out.append("\" ").append(paint).push_back('>');
  ticks.append(out, k);
  out.append("</text>");
}

namespace {
// Tick label attributes with the size the axis's labels take, where it is
// below the usual 9.
void append_sized_attrs(std::string& out, std::string_view attrs, double font_px) {
  const std::size_t at = attrs.find("font-size=\"9\"");
  if (font_px >= 9.0 || at == std::string_view::npos) {
    out.append(attrs);
    return;
  }
  out.append(attrs.substr(0, at));
  out.append("font-size=\"");
  append_tick_px(out, font_px);
  out.push_back('"');
  out.append(attrs.substr(at + 13));
}
}  // namespace

void write_x_tick_label(std::string& out, std::int32_t x, std::int32_t y, const AxisTickTexts& ticks,
                        std::size_t k) {
  text::put_i(out, "<text x=\"", x);
  text::put_i(out, "\" y=\"", y);
  const std::string_view attrs = axis_text().x_tick, anchor = ticks.anchor(k);
  const std::size_t at = attrs.find("middle");
  if (anchor == "middle" || at == std::string_view::npos) {
    append_sized_attrs(out, attrs, ticks.font_px());
  } else {
    std::string a(attrs.substr(0, at));
    a.append(anchor);
    a.append(attrs.substr(at + 6));
    append_sized_attrs(out, a, ticks.font_px());
  }
  ticks.append(out, k);
  out.append("</text>");
}

void write_y_tick_label(std::string& out, std::int32_t x, std::int32_t y, const AxisTickTexts& ticks,
                        std::size_t k) {
  text::put_i(out, "<text x=\"", x);
  text::put_i(out, "\" y=\"", y);
  append_sized_attrs(out, axis_text().y_tick, ticks.font_px());
  ticks.append(out, k);
  out.append("</text>");
}

namespace {

// part / base x factor past the largest double, from the powers of two;
// false where the quotient q was finite or is no number to write.
bool append_quotient_past_range(std::string& out, double q, double part, double base, double factor, int unit) {
  if (std::isfinite(q) || !std::isfinite(part) || !std::isfinite(base) || base == 0.0) return false;
  int ep = 0, eb = 0;
  const double m = std::frexp(part, &ep) / std::frexp(base, &eb) * factor;
  append_scaled_number(out, m, ep - eb - unit);
  return true;
}

}  // namespace

void append_quotient_label(std::string& out, double q, double part, double base, double factor, int unit) {
  if (!append_quotient_past_range(out, q, part, base, factor, unit)) text::append_label(out, q);
}

void append_quotient_one_decimal(std::string& out, double q, double part, double base, double factor, int unit) {
  if (append_quotient_past_range(out, q, part, base, factor, unit)) return;
  if (std::fabs(q) < 1e15) text::append_fixed(out, q, 1);
  else text::append_compact_label(out, q);
}

void append_scaled_number(std::string& out, double m, int unit, int digits) {
  const double a = std::fabs(m);
  if (!(a > 0.0) || !std::isfinite(a)) {
    text::append_two_decimals(out, 0.0);
    return;
  }
  digits = std::clamp(digits, 1, 15);
  long long scale = 1;
  for (int i = 1; i < digits; ++i) scale *= 10;
  const double l = std::log10(a) + unit * 0.30102999566398120;
  int e = static_cast<int>(std::floor(l));
  auto r = std::llround(std::pow(10.0, l - e) * static_cast<double>(scale));
  if (r >= 10 * scale) {
    ++e;
    r = scale;
  }
  if (m < 0) out.push_back('-');
  text::append_int(out, r / scale);
  int d = digits - 1;
  long long f = r % scale;
  while (d > 0 && f != 0 && f % 10 == 0) {
    f /= 10;
    --d;
  }
  if (f != 0) {
    out.push_back('.');
    const std::string fd = std::to_string(f);
    out.append(static_cast<std::size_t>(d) - fd.size(), '0');
    out.append(fd);
  }
  out.push_back('e');
  text::append_int(out, e);
}

void append_scale_tick(std::string& out, const SignedScale& s, int k, TickForm form, double room, double font_px) {
  const double v = std::ldexp(s.tick(k), s.unit);
  if (std::isfinite(v)) append_tick(out, v, form, room, font_px, std::ldexp(s.tick_step(), s.unit));
  else append_scaled_number(out, s.tick(k), s.unit);
}

AxisTickTexts scale_tick_texts(const SignedScale& s, std::span<const double> xs, TickAnchor anchor, TickForm form) {
  std::vector<double> values;
  for (int k = 0; k <= s.steps; ++k) values.push_back(s.tick(k));
  // (an axis whose ticks the rule writes by more than one size takes the
  // y rule, else two decimals: AxisTickTexts)
  return AxisTickTexts(values, xs, anchor, form, s.tick_step(), 9.0, s.unit);
}

void write_x_tick_label(std::string& out, std::int32_t x, std::int32_t y, const SignedScale& s, int k) {
  text::put_i(out, "<text x=\"", x);
  text::put_i(out, "\" y=\"", y);
  out.append(axis_text().x_tick);
  append_scale_tick(out, s, k, TickForm::x_rule, tick_room(x, TickAnchor::middle));
  out.append("</text>");
}

void write_y_tick_label(std::string& out, std::int32_t x, std::int32_t y, const SignedScale& s, int k) {
  // Every tick of a y axis stands at this x: the axis's texts in one form,
  // tick k of them.
  double xs[64];
  const int n = std::clamp(s.steps + 1, 1, 64);
  std::fill(xs, xs + n, static_cast<double>(x));
  const AxisTickTexts ticks = scale_tick_texts(s, std::span<const double>(xs, static_cast<std::size_t>(n)),
                                               TickAnchor::end, TickForm::y_rule);
  write_y_tick_label(out, x, y, ticks, static_cast<std::size_t>(k));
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

CountTicks count_axis_ticks(double max) noexcept {
  CountTicks t;
  if (!(max >= 1.0) || !std::isfinite(max)) return CountTicks{1.0, 2};
  if (std::fmod(max, 5.0) == 0.0) {
    t.step = max / 5.0;
    t.count = 6;
    return t;
  }
  double step = std::ceil(max / 5.0);
  if (step >= 100.0) {
    const double unit = std::pow(10.0, std::floor(std::log10(step)) - 1.0);
    step = std::ceil(step / unit) * unit;
  }
  t.step = step;
  t.count = static_cast<int>(std::floor(max / step)) + 1;
  return t;
}

void write_count_y_axis(PlotFrame& f, double max, bool show) {
  const CountTicks ct = count_axis_ticks(max);
  const double top = max >= 1.0 && std::isfinite(max) ? max : 1.0;
  double values[6], xs[6];
  std::int32_t ys[6];
  const int n = std::min(ct.count, 6);
  for (int k = 0; k < n; ++k) {
    values[k] = ct.value(k);
    xs[k] = add32(f.left, -4);
    // Each tick at its own count: the bars are drawn on the same part of the plot.
    ys[k] = add32(f.top, text::to_px(f.plot_height * (1.0 - values[k] / top)));
  }
  const AxisTickTexts ticks(std::span<const double>(values, static_cast<std::size_t>(n)),
                            std::span<const double>(xs, static_cast<std::size_t>(n)), TickAnchor::end, TickForm::whole,
                            ct.step);
  for (int k = 0; k < n; ++k) {
    if (k > 0) write_h_grid_line(f.out, f.left, add32(f.left, f.plot_width), ys[k], show);
    write_y_tick_label(f.out, add32(f.left, -4), add32(ys[k], 3), ticks, static_cast<std::size_t>(k));
  }
}

void write_x_value_axis(PlotFrame& f, double min, double max) {
  const std::int32_t bottom = add32(f.top, f.plot_height);
  // Each axis writes its ticks in one form (ends near +-1e308 take their
  // span through halves).
  // Subnormal ends are taken in a unit that holds their sixths.
  const int unit = axis_unit(min, max);
  min = std::ldexp(min, -unit);
  max = std::ldexp(max, -unit);
  double values[7], xs[7];
  for (int i = 0; i <= 6; ++i) {
    const double t = i / 6.0;
    xs[i] = add32(f.left, text::to_px(f.plot_width * t));
    values[i] = std::isfinite(max - min) ? t * (max - min) + min : span_point(min, max, t);
  }
  const AxisTickTexts ticks(values, xs, TickAnchor::middle, TickForm::x_rule, saturated_span(min, max) / 6.0, 9.0,
                            unit);
  for (int i = 0; i <= 6; ++i) {
    const std::int32_t x = static_cast<std::int32_t>(xs[i]);
    if (i > 0) write_v_grid_line(f.out, x, f.top, bottom, false);
    write_x_tick_label(f.out, x, add32(bottom, 14), ticks, static_cast<std::size_t>(i));
  }
}

void write_y_value_axis(PlotFrame& f, double min, double max, bool show, int unit) {
  // Subnormal values have no sixth of their own: the ticks are taken in a
  // unit that holds them.
  if (unit == 0) {
    unit = axis_unit(min, max);
    min = std::ldexp(min, -unit);
    max = std::ldexp(max, -unit);
  }
  const std::int32_t right = add32(f.left, f.plot_width);
  double values[7], xs[7];
  bool finite = true;
  for (int i = 0; i <= 6; ++i) {
    const double t = std::isfinite(max - min) ? i / 6.0 * (max - min) + min : span_point(min, max, i / 6.0);
    values[i] = std::ldexp(t, unit);
    finite = finite && std::isfinite(values[i]);
    xs[i] = add32(f.left, -4);
  }
  // (a stack whose sums pass the largest double, or subnormal values, write
  // every tick from their units)
  if (finite && unit < 0) finite = false;
  if (!finite)
    for (int i = 0; i <= 6; ++i)
      values[i] = std::isfinite(max - min) ? i / 6.0 * (max - min) + min : span_point(min, max, i / 6.0);
  const int u = finite ? 0 : unit;
  const AxisTickTexts ticks(values, xs, TickAnchor::end, TickForm::two_decimals,
                            finite ? std::ldexp(saturated_span(min, max) / 6.0, unit) : saturated_span(min, max) / 6.0,
                            9.0, u);
  for (int i = 0; i <= 6; ++i) {
    const std::int32_t y = add32(f.top, text::to_px(f.plot_height * (1.0 - i / 6.0)));
    if (i > 0) {
      write_line_open(f.out, f.left, y, right, y);
      f.out.append("\" stroke=\"#e2e8f0\" stroke-width=\".5\" class=\"zk-gl\"");
      if (!show && axis_text().grid_hiding) f.out.append(kHidden);
      f.out.append("/>");
    }
    write_y_tick_label(f.out, add32(f.left, -4), add32(y, 3), ticks, static_cast<std::size_t>(i));
  }
}

}  // namespace korv::plot
