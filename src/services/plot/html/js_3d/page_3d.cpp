#include "services/plot/html/js_3d/page_3d.hpp"

#include "services/plot/html/hover/page.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/alloc/page_buffer.hpp"
#include "platform/text/numtext.hpp"
#include "services/plot/html/hover/css_value.hpp"
#include "platform/text/escape.hpp"
#include "services/registry/build_facts.hpp"

namespace korv::plot::html {
namespace {

constexpr std::string_view kStyle =
    "body{margin:0;background:transparent;display:flex;justify-content:center;padding:16px 0}"
    ".c3w{position:relative;display:inline-block;user-select:none;cursor:grab;border-radius:12px;overflow:hidden;"
    "background:";
constexpr std::string_view kStyleTail =
    "}.c3w:active{cursor:grabbing}"
    ".c3x{position:absolute;top:8px;right:8px;z-index:101;width:28px;height:28px;border-radius:8px;border:none;"
    "cursor:pointer;display:none;align-items:center;justify-content:center;background:rgba(15,23,42,.55);"
    "color:#cbd5e1;opacity:.45;transition:opacity .15s,background .15s;font-size:14px}"
    ".c3x.v{display:flex}"
    ".c3x:hover{opacity:1;background:rgba(15,23,42,.85);color:#f1f5f9}"
    ".c3t{position:absolute;z-index:99;pointer-events:none;opacity:0;transition:opacity .15s,transform .15s;"
    "transform:translateY(4px) scale(.97);background:rgba(11,14,24,.92);color:#f1f5f9;";
// The earlier build's tooltip has no prefixed declaration.
constexpr std::string_view kPrefixedBlur = "-webkit-backdrop-filter:blur(8px);";
constexpr std::string_view kStyleTooltip =
    "backdrop-filter:blur(8px);"
    "font:12px -apple-system,BlinkMacSystemFont,'Segoe UI',Roboto,sans-serif;border-radius:10px;"
    "padding:10px 14px;min-width:140px;box-shadow:0 8px 24px rgba(0,0,0,.5),0 0 0 1px rgba(255,255,255,.08)}"
    ".c3t.v{opacity:1;transform:translateY(0) scale(1)}"
    ".c3t.p{pointer-events:auto;cursor:default}"
    ".c3t b{font-size:13px;display:block;margin-bottom:6px;color:#e2e8f0}"
    ".c3t span{color:#64748b;margin-right:6px;font-size:11px}"
    ".c3t .tv{color:#f8fafc;font-weight:600}";

constexpr std::string_view kPalette =
    "'#636efa','#ef553b','#00cc96','#ab63fa','#ffa15a','#19d3f3','#ff6692','#b6e880','#ff97ff','#fecb52'";

// Nearest integer with halves away from zero, into i32; NaN as 0.
// A colour value as the whole number the script indexes its palette and
// labels with (0 for a missing one): past the 32-bit range in the value form,
// never saturated ("3000000000.00", "1.7e308").
char* colour_index(char* p, double v) noexcept {
  if (std::isnan(v)) return text::write_int(p, 0);
  const double r = std::round(v);
  if (std::fabs(r) < 2147483648.0) return text::write_int(p, static_cast<std::int32_t>(r));
  return text::write_value(p, r);
}

void coordinates(std::string& out, std::span<const double> v, std::size_t n, bool drawn) {
  char buf[text::kValueMax + 1];
  for (std::size_t i = 0; i < n; ++i) {
    char* p = buf;
    if (i) *p++ = ',';
    // Drawn shapes keep two decimals while they hold no more digits than
    // the value has; past 2^45 they would saturate or invent digits.
    p = drawn && !(std::fabs(v[i]) >= 35184372088832.0) ? text::write_two_decimals(p, v[i]) : text::write_value(p, v[i]);
    out.append(buf, static_cast<std::size_t>(p - buf));
  }
}

void quoted(std::string& out, std::string_view s) {
  out += '\'';
  js_escape(out, s);
  out += '\'';
}

void names(std::string& out, std::span<const std::string> list) {
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (i) out += ',';
    quoted(out, list[i]);
  }
}

// The style rule takes the background only when it is a colour; a text
// that is none (a quote, "<", ";" or a brace in it) would end the rule.
std::string_view page_background(const std::optional<std::string_view>& bg) noexcept {
  if (!bg || *bg == "none" || *bg == "transparent" || !is_css_colour(*bg)) return "transparent";
  return *bg;
}

}  // namespace

void js_escape(std::string& out, std::string_view s) {
  std::size_t run = 0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    std::string_view rep;
    std::size_t skip = 1;
    switch (c) {
      case '\\': rep = "\\\\"; break;
      case '\'': rep = "\\'"; break;
      case '\n': rep = "\\n"; break;
      case '\r': rep = "\\r"; break;
      case '<': rep = "\\x3c"; break;
      case 0xE2:
        // U+2028 and U+2029 end a line inside older script engines' strings.
        if (i + 2 < s.size() && static_cast<unsigned char>(s[i + 1]) == 0x80) {
          const unsigned char t = static_cast<unsigned char>(s[i + 2]);
          if (t == 0xA8) rep = "\\u2028", skip = 3;
          else if (t == 0xA9) rep = "\\u2029", skip = 3;
        }
        break;
      default: break;
    }
    if (rep.empty()) {
      ++run;
      continue;
    }
    out.append(s.data() + i - run, run);
    run = 0;
    out += rep;
    i += skip - 1;
  }
  out.append(s.data() + s.size() - run, run);
}

void build_3d_page(std::string& out, const Page3D& pg) {
  const std::size_t n = std::min({pg.x.size(), pg.y.size(), pg.z.size()});
  if (n == 0) return;
  const std::uint32_t k = next_page3d_id();
  std::string id = "c3d";
  text::append_uint(id, k);
  const std::string_view bg = page_background(pg.background);
  const std::string_view engine = page3d_engine();

  // 40 bytes a point covers the three coordinates and a colour value; the
  // styles, the texts (escaped, up to 4 bytes a byte), the labels and the
  // caller's script come on top. Short of the page, the last appends would
  // move it to a larger buffer.
  std::uint64_t texts = pg.title.size() + pg.x_label.size() + pg.y_label.size() + pg.z_label.size();
  for (const std::string& l : pg.point_labels) texts += l.size() + 3;
  for (const std::string& l : pg.row_names) texts += l.size() + 3;
  for (const std::string& l : pg.col_names) texts += l.size() + 3;
  const std::uint64_t want = 32768ull + engine.size() + pg.extra_script.size() + 4 * texts +
                             40ull * std::min<std::uint64_t>(n, 1ull << 26);
  // A page of its own takes the thread's page buffer: room lent by the
  // Python string it goes to, when it is large, so it is never copied there.
  if (out.empty()) out = alloc::take_page_buffer(static_cast<std::size_t>(want));
  else out.reserve(out.size() + static_cast<std::size_t>(want));

  out += "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><style>";
  out += kStyle;
  out += bg;
  const build::Page3dForms& forms = build::page3d_forms(build::this_build());
  out += kStyleTail;
  if (forms.prefixed_blur) out += kPrefixedBlur;
  out += kStyleTooltip;
  out += "</style></head><body>";
  out += "<div id=\"";
  out += id;
  text::put_i(out, "\" class=\"c3w\" style=\"width:", pg.width);
  out += "px;max-width:100%;aspect-ratio:";
  text::append_int(out, pg.width);
  text::put_i(out, "/", pg.height);
  out += "\"><canvas id=\"";
  out += id;
  out += "c\"";
  if (forms.canvas_name) {
    out += " role=\"img\" aria-label=\"";
    text::push_xml_escaped(out, pg.title.empty() ? std::string_view("3D chart") : pg.title);
    out += '"';
  }
  out += " style=\"width:100%;height:100%\"></canvas><div id=\"";
  out += id;
  out += "t\" class=\"c3t\"></div><button id=\"";
  out += id;
  out += "x\" class=\"c3x\" title=\"Export PNG\">\xE2\xA4\x93</button></div>";

  text::put_i(out, "<script>(function(){var W=", pg.width);
  text::put_i(out, ",H=", pg.height);
  out += ",cid='";
  out += id;
  text::put_i(out, "',M=", static_cast<std::uint8_t>(pg.mode));
  out += ",BG=";
  quoted(out, bg);
  const std::uint8_t style = parse_bar3d_style(pg.style);
  out += ",SCENE='";
  out += bar3d_style_key(style);
  out += "',CMAP='jet',CCAT=";
  out += style >= 2 ? "true" : "false";
  out += ";var X=[";
  coordinates(out, pg.x, n, pg.drawn);
  out += "],Y=[";
  coordinates(out, pg.y, n, pg.drawn);
  out += "],Z=[";
  coordinates(out, pg.z, n, pg.drawn);
  out += "],C=[";
  if (pg.color_values.size() >= n) {
    char buf[text::kValueMax + 1];
    for (std::size_t i = 0; i < n; ++i) {
      char* p = buf;
      if (i) *p++ = ',';
      p = colour_index(p, pg.color_values[i]);
      out.append(buf, static_cast<std::size_t>(p - buf));
    }
  }
  out += "];var PAL=[";
  out += kPalette;
  out += "];var CL=[";
  if (pg.row_names.empty()) names(out, pg.point_labels);
  else {
    out += "];var CR=[";
    names(out, pg.row_names);
    out += "];var CC=[";
    names(out, pg.col_names);
  }
  out += "];var xl=";
  quoted(out, pg.x_label);
  out += ",yl=";
  quoted(out, pg.y_label);
  out += ",zl=";
  quoted(out, pg.z_label);
  out += ",ttl=";
  quoted(out, pg.title);
  out += ';';
  out += pg.extra_script;
  out += engine;
}

std::string build_3d_page(const Page3D& page) {
  std::string out;
  build_3d_page(out, page);
  return out;
}

}  // namespace korv::plot::html
