// Glow, shadow, outline, highlight, watermark, caption, subtitle and pulse.
// Colours that land in a style rule must be CSS colours (anything else
// could end the rule); the rule is left out otherwise.
#include "services/plot/edits/effects.hpp"

#include <cmath>

#include "services/plot/edits/edits.hpp"
#include "services/plot/edits/page_primitives.hpp"
#include "platform/text/numtext.hpp"
#include "services/plot/html/hover/css_value.hpp"
#include "platform/text/escape.hpp"
#include "services/plot/html/hover/transform.hpp"
#include "services/plot/html/ink_script.hpp"

namespace korv::methods {
namespace {

using plot::html::is_css_colour;

// Takes bare rules and adds the tags itself; the two tags are 15 characters long, which the
// reserve counts.
std::string style(std::string page, const std::string& rules) {
  std::string st;
  st.reserve(rules.size() + 15);
  st.append("<style>").append(rules).append("</style>");
  return add_head_style(std::move(page), st);
}

void push_index_selector(std::string& out, std::uint64_t i) {
  out.append("svg [data-idx=\"");
  text::append_uint(out, i);
  out.append("\"]");
}

constexpr std::string_view kPulse = "@keyframes zk-pulse{0%,100%{opacity:1}50%{opacity:.55}}";
// The two colours are custom properties set on each mark, so one animation can serve marks with
// different fills.
constexpr std::string_view kPulseColour =
    "@keyframes zk-pulse-c{0%,100%{fill:var(--zk-c0,currentColor)}50%{fill:var(--zk-c1,currentColor)}}";

}  // namespace

// The filter is defined in the svg and the head rule points to it by id, so the glow needs both
// parts and the id must match in both.
std::string inject_glow(std::string page, std::string_view color) {
  std::string defs =
      "<defs><filter id=\"zk-glow-f\" x=\"-60%\" y=\"-60%\" width=\"220%\" height=\"160%\"><feDropShadow dx=\"0\" "
      "dy=\"0\" stdDeviation=\"4\" flood-color=\"";
  // The colour goes into an attribute, not a rule, so it is quoted for HTML instead of being
  // tested as a CSS colour.
  text::push_html_quoted(defs, color);
  defs.append("\" flood-opacity=\"0.85\"/></filter></defs>");
  page = plot::html::insert_after_svg_open(std::move(page), defs);
  return style(std::move(page), "svg [data-idx]{filter:url(#zk-glow-f)}");
}

// A blur of 24 gives the shadow 0 12px 24px -8px; the halving drops the fraction, so 25 gives an
// offset of 12 as well.
std::string inject_shadow(std::string page, std::int32_t blur, std::string_view color) {
  if (!is_css_colour(color)) return page;
  std::string r = "body>:first-child{box-shadow:0 ";
  text::append_int(r, blur / 2);
  r.append("px ");
  text::append_int(r, blur);
  r.append("px -8px ").append(color).append(" !important}");
  return style(std::move(page), r);
}

std::string inject_outline(std::string page, std::string_view color, double width) {
  if (!is_css_colour(color)) return page;
  std::string r = "svg [data-idx]{stroke:";
  r.append(color).append(" !important;stroke-width:");
  text::append_shortest(r, width);
  r.append("px !important}");
  return style(std::move(page), r);
}

// The colour is used three times, for fill, stroke and drop shadow, so one failed check leaves the
// whole rule out.
std::string inject_highlight(std::string page, std::uint64_t index, std::string_view color) {
  if (!is_css_colour(color)) return page;
  std::string r;
  push_index_selector(r, index);
  r.append("{fill:").append(color).append("!important;stroke:").append(color);
  r.append("!important;filter:drop-shadow(0 0 6px ").append(color).append(")}");
  return style(std::move(page), r);
}

std::string inject_watermark(std::string page, std::string_view text_in, double opacity) {
  if (opacity < 0) opacity = 0;
  else if (opacity > 1) opacity = 1;
  std::string r =
      ".zk-watermark{position:fixed;top:50%;left:50%;transform:translate(-50%,-50%) rotate(-28deg);font-size:42px;"
      "font-weight:800;letter-spacing:.08em;color:rgba(148,163,184,";
  text::append_shortest(r, opacity);
  r.append(");pointer-events:none;z-index:1;white-space:nowrap;user-select:none;font-family:-apple-system,Arial,"
           "sans-serif}");
  page = style(std::move(page), r);
  std::string div = "<div class=\"zk-watermark\">";
  // The text stands between tags, where & and < are the characters that can start markup, so
  // quotes and > are copied as they are.
  for (char c : text_in) {
    if (c == '&') div += "&amp;";
    else if (c == '<') div += "&lt;";
    else div += c;
  }
  div += "</div>";
  return add_body_script(std::move(page), div);
}

// The script wraps the body's first element in a column and puts the caption under it. A second
// caption wraps that column in turn, so it appears below the first. After the wrap a
// body>:first-child rule, such as the shadow's, matches the column. The text is set as
// textContent, so tags in it show as plain characters.
std::string inject_caption(std::string page, std::string_view text_in) {
  page = style(std::move(page),
               ".zk-caption{text-align:center;font-size:11px;color:#94a3b8;margin:6px 0 0;"
               "font-family:-apple-system,Arial,sans-serif}");
  std::string sc = "<script>window.__zk_caption__=";
  push_script_string(sc, text_in);
  sc.append(
      ";(function(){var c=document.body&&document.body.firstElementChild;if(!c)return;"
      "var col=document.createElement('div');col.style.cssText='display:flex;flex-direction:column;"
      "align-items:center;width:100%';c.parentNode.insertBefore(col,c);col.appendChild(c);"
      "var cap=document.createElement('div');cap.className='zk-caption';cap.textContent=window.__zk_caption__;"
      "col.appendChild(cap)})()</script>");
  return add_body_script(std::move(page), sc);
}

// The script looks for the title when it runs and stops if there is none. It copies the title's x
// and anchor and goes 16 lower, so a title at y 22 gives a subtitle at 38; an unreadable y counts
// as 0.
std::string inject_subtitle(std::string page, std::string_view text_in) {
  // Its grey where that reads on the svg's background, else the ink rule's.
  std::string sc = "<script>(function(){";
  // Must share the function with the code below, which calls zkInk.
  sc.append(plot::html::kInkJs);
  sc.append(
      "var t=document.querySelector('.zk-ttl');if(!t)return;"
      "var s=document.createElementNS('http://www.w3.org/2000/svg','text');"
      "var y=parseFloat(t.getAttribute('y'));if(isNaN(y))y=0;"
      "s.setAttribute('x',t.getAttribute('x')||'0');s.setAttribute('y',y+16);"
      "s.setAttribute('text-anchor',t.getAttribute('text-anchor')||'middle');"
      "s.setAttribute('font-family','-apple-system,Arial,sans-serif');s.setAttribute('font-size','12');"
      "s.setAttribute('fill',t.ownerSVGElement?zkInk(t.ownerSVGElement,'#94a3b8'):'#94a3b8');"
      "s.setAttribute('class','zk-subtitle');s.textContent=");
  push_script_string(sc, text_in);
  sc.append(";t.parentNode.insertBefore(s,t.nextSibling)})()</script>");
  return add_body_script(std::move(page), sc);
}

// Picks one of three routes. With a colour, a script sets up each mark, as the mark's own fill has
// to be read. With neither colour nor threshold, a plain style rule is enough. A threshold without
// a colour needs a script again, because a style rule cannot compare data-v with a number.
std::string inject_pulse(std::string page, double duration, const std::vector<std::uint64_t>* indices,
                         std::optional<double> above, std::optional<std::string_view> color) {
  const double d = duration > 0.1 ? duration : 0.1;  // NaN fails the test too
  std::string targets;
  // Indices 2 and 5 become two selectors joined by a comma; a null or empty list leaves targets
  // empty, which the code below takes as no choice of marks.
  if (indices && !indices->empty()) {
    for (std::size_t i = 0; i < indices->size(); ++i) {
      if (i) targets += ',';
      push_index_selector(targets, (*indices)[i]);
    }
  }
  std::string thr;
  // The word null lets the colour script tell no threshold from a threshold of 0.
  if (above) push_script_number(thr, *above);
  else thr = "null";

  if (color) {
    std::string k;
    k.append(kPulse).append(kPulseColour);
    // Both animations are defined here because the script below starts both by name.
    page = style(std::move(page), k);
    // Listed marks come first; failing that, a threshold selects the marks with a value, and
    // otherwise every mark is taken. With a list and a threshold both must hold, and a listed mark
    // without a readable data-v is skipped, since NaN is not above anything.
    const std::string_view sel = !targets.empty() ? std::string_view(targets)
                                 : above           ? std::string_view("svg [data-v]")
                                                   : std::string_view("svg [data-idx]");
    std::string sc = "<script>(function(){var sel=";
    push_script_string(sc, sel);
    sc.append(",c=");
    // The colour arrives as a script string and is set as a custom property, not written into rule
    // text, so it is not put through is_css_colour here.
    push_script_string(sc, *color);
    sc.append(",d=");
    push_script_number(sc, d);
    sc.append(",thr=").append(thr).append(
        ";document.querySelectorAll(sel).forEach(function(el){if(thr!==null){var v=parseFloat(el.getAttribute("
        "'data-v'));if(!(v>thr))return;}var f=el.getAttribute('fill')||getComputedStyle(el).fill||'currentColor';"
        "el.style.setProperty('--zk-c0',f);el.style.setProperty('--zk-c1',c);el.style.setProperty('animation',"
        "'zk-pulse '+d+'s ease-in-out infinite, zk-pulse-c '+d+'s ease-in-out infinite','important')})})()</script>");
    return add_body_script(std::move(page), sc);
  }
  if (!above) {
    std::string r(kPulse);
    r.append(targets.empty() ? std::string_view("svg [data-idx]") : std::string_view(targets));
    r.append("{animation:zk-pulse ");
    text::append_shortest(r, d);
    r.append("s ease-in-out infinite !important}");
    return style(std::move(page), r);
  }
  page = style(std::move(page), std::string(kPulse));
  std::string sc = "<script>(function(){var thr=";
  sc.append(thr).append(",d=");
  push_script_number(sc, d);
  // The test is strict and passes over values that cannot be read: for a threshold of 10, 10 stays
  // still and 10.5 pulses.
  sc.append(
      ";document.querySelectorAll('svg [data-v]').forEach(function(el){var v=parseFloat(el.getAttribute('data-v'));"
      "if(v>thr)el.style.setProperty('animation','zk-pulse '+d+'s ease-in-out infinite','important')})})()</script>");
  return add_body_script(std::move(page), sc);
}

std::string edit_glow(std::string page, const Arg* a) {
  return inject_glow(std::move(page), a[0].present ? a[0].text : std::string_view("#6366f1"));
}
std::string edit_shadow(std::string page, const Arg* a) {
  return inject_shadow(std::move(page), std::int32_t(a[0].integer),
                       a[1].present ? a[1].text : std::string_view("rgba(0,0,0,.35)"));
}
// The width is read without asking whether it is present, so the conversion has to supply a
// number.
std::string edit_outline(std::string page, const Arg* a) {
  return inject_outline(std::move(page), a[0].present ? a[0].text : std::string_view("#6366f1"), a[1].num);
}
std::string edit_highlight(std::string page, const Arg* a) {
  return inject_highlight(std::move(page), a[0].count, a[1].present ? a[1].text : std::string_view("#f59e0b"));
}
std::string edit_watermark(std::string page, const Arg* a) {
  return inject_watermark(std::move(page), a[0].text, a[1].num);
}
std::string edit_caption(std::string page, const Arg* a) { return inject_caption(std::move(page), a[0].text); }
std::string edit_subtitle(std::string page, const Arg* a) { return inject_subtitle(std::move(page), a[0].text); }
// Absent arguments turn into a null pointer or an empty optional, so a threshold of 0 still counts
// as given. The indices are passed by address, so the argument array must last through the call.
std::string edit_pulse(std::string page, const Arg* a) {
  std::optional<double> above;
  if (a[2].present) above = a[2].num;
  std::optional<std::string_view> color;
  if (a[3].present) color = a[3].text;
  return inject_pulse(std::move(page), a[0].num, a[1].present ? &a[1].counts : nullptr, above, color);
}

}  // namespace korv::methods
