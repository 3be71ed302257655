// Style rules with one value filled in, the transparent background, the
// bloom filter, fonts, scale, frame, tick angles, selection, one-direction
// grids, the entry animation and the caller's own CSS and script.
//
// A colour that lands in a style rule is taken only when it is a CSS
// colour: escaping "<" alone would still let "}" or ";" end the rule, so any
// other text leaves the page as it was.
#include <algorithm>
#include <cmath>

#include "services/plot/edits/edits.hpp"
#include "services/plot/edits/page_primitives.hpp"
#include "services/plot/settings/color_bindings.hpp"
#include "services/plot/settings/wrap_scripts.hpp"
#include "platform/diag.hpp"
#include "platform/text/numtext.hpp"
#include "services/plot/html/hover/css_value.hpp"
#include "services/plot/html/hover/page.hpp"
#include "platform/text/escape.hpp"
#include "services/plot/html/hover/transform.hpp"

namespace korv::methods {
namespace {

// Only the whole number varies; open and close must together make a complete rule, with the unit
// and the closing brace in close. The number's range is not checked here.
std::string rule(std::string page, std::string_view open, std::int64_t n, std::string_view close) {
  std::string st;
  st.reserve(open.size() + close.size() + 24);
  st.append("<style>").append(open);
  text::append_int(st, n);
  st.append(close).append("</style>");
  return add_head_style(std::move(page), st);
}

std::string colour_rule(std::string page, std::string_view open, std::string_view colour, std::string_view close) {
  // The colour is joined into the rule unescaped further down, so this test has to come first.
  if (!plot::html::is_css_colour(colour)) return page;
  std::string st;
  st.reserve(open.size() + close.size() + colour.size() + 16);
  st.append("<style>").append(open).append(colour).append(close).append("</style>");
  return add_head_style(std::move(page), st);
}

// The match is on the exact attribute text, so an element with a second class beside c3w does not
// count.
bool is_3d_page(std::string_view page) { return plot::html::find_text(page, "class=\"c3w\"") != std::string_view::npos; }

// These rules are used twice, in a style element and inside a double-quoted script string. They
// must therefore hold no double quote, backslash or line break, or the script would no longer
// parse.
constexpr std::string_view kNoBgRules =
    "html,body,.chart-container,.c3w,.zk-wrap,svg,canvas{background:transparent!important}"
    ".zk-bg{fill:transparent!important}body>:first-child{box-shadow:none!important}";

// Same-origin frames load after this script runs, so each gets the rules
// at once and again on load; cross-origin ones throw and are skipped.
constexpr std::string_view kNoBgScript =
    "function ap(d){try{if(!d)return;var s=d.createElement('style');s.textContent=css;"
    "(d.head||d.documentElement).appendChild(s);var fr=d.querySelectorAll('iframe');"
    "for(var i=0;i<fr.length;i++)(function(f){try{ap(f.contentDocument)}catch(e){}"
    "try{f.addEventListener('load',function(){try{ap(f.contentDocument)}catch(e){}})}catch(e){}})(fr[i])}"
    "catch(e){}}ap(document)";

// The observer is disconnected before the overlay is hidden and connected again afterwards,
// because its own write to the style attribute would otherwise call it again. A page without the
// overlay ends the script at once.
constexpr std::string_view kNoSelectScript =
    "<script>(function(){var o=document.querySelector('.zk-sel-ov');if(!o)return;"
    "var opt={attributes:true,attributeFilter:['style']};"
    "var mo=new MutationObserver(function(){if(o.style.display!=='none'){mo.disconnect();"
    "o.style.display='none';mo.observe(o,opt)}});mo.observe(o,opt)})()</script>";

// A line whose attributes a and b have the same text is hidden, the others are shown. With x1 and
// x2, a vertical line from 200 to 200 goes and a horizontal one from 50 to 750 stays, so
// edit_grid_x keeps the horizontal lines and edit_grid_y the vertical ones. The comparison is of
// text, so "200" and "200.0" count as different.
std::string one_direction_grid(std::string page, std::string_view a, std::string_view b) {
  // This rule first brings back grid lines that the page hides. The script can still hide some of
  // them, since an important inline style wins over an important rule in a sheet.
  page = add_head_style(std::move(page), "<style>.zk-gl{display:block!important;opacity:1!important}</style>");
  std::string sc =
      "<script>(function(){var svg=document.querySelector('svg');if(!svg)return;"
      "svg.querySelectorAll('line.zk-gl').forEach(function(l){l.style.setProperty('display',"
      "l.getAttribute('";
  sc.append(a).append("')===l.getAttribute('").append(b).append("')?'none':'block','important')})})()</script>");
  return add_body_script(std::move(page), sc);
}

}  // namespace

// The caller's sheet is CSS, not markup: a closing style tag in it is
// written so that CSS reads it the same and the element stays open.
std::string edit_inject_css(std::string page, const Arg* a) {
  std::string st;
  st.reserve(a[0].text.size() + 16);
  st.append("<style>");
  text::push_style_sheet(st, a[0].text);
  st.append("</style>");
  return add_head_style(std::move(page), st);
}

std::string edit_title_size(std::string page, const Arg* a) {
  return rule(std::move(page), ".zk-ttl{font-size:", a[0].integer, "px!important}");
}
std::string edit_set_font_size(std::string page, const Arg* a) {
  return rule(std::move(page), "svg text{font-size:", std::int64_t(a[0].count), "px!important}");
}
std::string edit_set_padding(std::string page, const Arg* a) {
  // With border-box the padding is taken from the inside, so a box of a set width does not grow.
  return rule(std::move(page), "[id^='zkp'],.c3w{padding:", a[0].integer, "px!important;box-sizing:border-box}");
}
std::string edit_border_radius(std::string page, const Arg* a) {
  // Without the hidden overflow the content's square corners would stick out past the rounded
  // ones.
  return rule(std::move(page), "[id^='zkp'],.c3w{border-radius:", a[0].integer, "px!important;overflow:hidden}");
}
std::string edit_rotate_labels(std::string page, const Arg* a) {
  // fill-box makes each label turn about its own centre; without it, center would mean the middle
  // of the svg's view and the labels would swing away from their ticks.
  return rule(std::move(page), ".zk-xt{transform-box:fill-box;transform-origin:center;transform:rotate(", a[0].integer,
              "deg)}");
}

std::string edit_set_opacity(std::string page, const Arg* a) {
  // The value is held to 0 to 1: 1.7 becomes 1 and -0.2 becomes 0. Of the chart, only indexed
  // rects and circles and the area paths fade; text, axes and plain lines keep their strength.
  double v = a[0].num;
  if (v < 0) v = 0;
  else if (v > 1) v = 1;
  std::string st = "<style>svg rect[data-idx],svg circle[data-idx],svg path.zk-area{opacity:";
  text::append_shortest(st, v);
  st.append("!important}</style>");
  return add_head_style(std::move(page), st);
}

std::string edit_title_color(std::string page, const Arg* a) {
  // On a 3D page the title's colour is a configuration value and not an svg fill, so it goes in as
  // a quoted script string and never reaches the style rule below.
  if (is_3d_page(page)) {
    std::string patch = "{\"titleColor\":";
    push_script_string(patch, a[0].text);
    patch += '}';
    return settings::inject_3d_config(std::move(page), patch);
  }
  return colour_rule(std::move(page), ".zk-ttl{fill:", a[0].text, "!important}");
}

std::string edit_no_background(std::string page, const Arg*) {
  std::string st;
  st.append("<style>").append(kNoBgRules).append("</style>");
  page = add_head_style(std::move(page), st);
  // A sheet in this page does not reach into its frames, so the script carries the same rules
  // there. css must be set before kNoBgScript, whose last statement already calls ap(document).
  std::string sc = "<script>(function(){var css=\"";
  sc.append(kNoBgRules).append("\";").append(kNoBgScript).append("})()</script>");
  return add_body_script(std::move(page), sc);
}

std::string edit_neon_bloom(std::string page, const Arg* a) {
  const std::string_view colour = a[0].present ? a[0].text : std::string_view("#6366f1");
  // The filter floods its region with the colour, cuts that to the mark's shape, blurs it at 16, 7
  // and 2.5 and stacks the results under the mark, the widest one twice for a stronger outer glow.
  // The region reaches far beyond the mark because the default margin of 10% would cut the blur
  // off.
  std::string defs =
      "<defs><filter id=\"zk-bloom\" x=\"-180%\" y=\"-180%\" width=\"560%\" height=\"560%\" "
      "color-interpolation-filters=\"sRGB\"><feFlood flood-color=\"";
  // The colour lands in an attribute here and not in a style rule, so it is escaped for quotes
  // instead of being tested as a CSS colour.
  text::push_html_quoted(defs, colour);
  defs.append(
      "\" flood-opacity=\"1\" result=\"fc\"/><feComposite in=\"fc\" in2=\"SourceGraphic\" operator=\"in\" "
      "result=\"col\"/><feGaussianBlur in=\"col\" stdDeviation=\"16\" result=\"o3\"/><feGaussianBlur in=\"col\" "
      "stdDeviation=\"7\" result=\"o2\"/><feGaussianBlur in=\"col\" stdDeviation=\"2.5\" result=\"o1\"/><feMerge>"
      "<feMergeNode in=\"o3\"/><feMergeNode in=\"o3\"/><feMergeNode in=\"o2\"/><feMergeNode in=\"o1\"/>"
      "<feMergeNode in=\"SourceGraphic\"/></feMerge></filter></defs>");
  page = plot::html::insert_after_svg_open(std::move(page), defs);
  // The rule finds the filter by its id, so it has an effect only together with the definition put
  // into the svg above. Paths and circles painted with "none" are skipped unless they carry
  // data-idx.
  return add_head_style(std::move(page),
                        "<style>svg [data-idx],svg path[stroke]:not([stroke=\"none\"]),svg circle[fill]:not("
                        "[fill=\"none\"]),svg line[stroke]{filter:url(#zk-bloom)}</style>");
}

std::string edit_font(std::string page, const Arg* a) {
  std::string st = "<style>svg text,body{font-family:'";
  plot::html::push_css_string(st, a[0].text);
  st.append("',system-ui,sans-serif!important}</style>");
  return add_head_style(std::move(page), st);
}

// A transform changes the painting and not the layout: at 1.5 an svg 400 wide is painted 600 wide
// but still takes up 400. The top left origin makes it grow to the right and down.
std::string edit_scale(std::string page, const Arg* a) {
  std::string st = "<style>svg{transform:scale(";
  text::append_shortest(st, a[0].num);
  st.append(");transform-origin:top left}</style>");
  return add_head_style(std::move(page), st);
}

std::string edit_set_frame(std::string page, const Arg* a) {
  std::string_view c = a[0].present ? a[0].text : std::string_view();
  // This must come before the colour test, so that an absent, empty or "none" value clears the
  // background instead of going through the test as it stands.
  if (c.empty() || c == "none") c = "transparent";
  if (!plot::html::is_css_colour(c)) return page;
  std::string st = "<style>svg{background:";
  st.append(c).append("!important}.c3w canvas{background:").append(c).append("!important}.c3w{background:");
  st.append(c).append("!important}</style>");
  return add_head_style(std::move(page), st);
}

// The two angles are independent, and one that is absent leaves its axis as it was. A given 0
// still writes a rotation of 0 degrees, which replaces an angle the labels had.
std::string edit_axis_label_angle(std::string page, const Arg* a) {
  std::string st = "<style>";
  if (a[0].present) {
    st.append(".zk-xt{transform-box:fill-box;transform-origin:center;transform:rotate(");
    text::append_int(st, a[0].integer);
    st.append("deg)}");
  }
  if (a[1].present) {
    st.append(".zk-yt{transform-box:fill-box;transform-origin:center;transform:rotate(");
    text::append_int(st, a[1].integer);
    st.append("deg)}");
  }
  st.append("</style>");
  return add_head_style(std::move(page), st);
}

// The rule stops text selection, and the script keeps the page's own selection overlay hidden,
// which the rule does not affect.
std::string edit_no_select(std::string page, const Arg*) {
  page = add_head_style(std::move(page),
                        "<style>body,body *{user-select:none!important;-webkit-user-select:none!important}</style>");
  return add_body_script(std::move(page), kNoSelectScript);
}

std::string edit_grid_x(std::string page, const Arg*) { return one_direction_grid(std::move(page), "x1", "x2"); }
std::string edit_grid_y(std::string page, const Arg*) { return one_direction_grid(std::move(page), "y1", "y2"); }

std::string edit_animate(std::string page, const Arg* a) {
  std::string st =
      "<style>@keyframes zk-in{from{opacity:0;transform:translateY(8px)}to{opacity:1;transform:none}}"
      "svg rect[data-idx],svg circle[data-idx],svg path.zk-area{animation:zk-in ";
  text::append_int(st, a[0].integer);
  // The text ends with the closing head tag because it takes that tag's place further down; sc
  // does the same for the body. The fill mode "both" holds a mark at its invisible start until its
  // delay has passed.
  st.append("ms ease-out both}</style></head>");
  std::string sc = "<script>";
  sc.append(settings::scripts::stagger()).append("</script></body>");
  // The outer page is tested first, so a still one is returned whole, with a message, before its
  // nested pages are looked at.
  if (plot::html::is_still_page(page)) {
    diag::write_line("korvanth: animate: a page of more than " + std::to_string(plot::html::kStillMarks) +
                     " marks draws them still (an entrance of so many holds the browser); the chart is unchanged\n");
    return page;
  }
  // Pages nested in this one that draw still stay so.
  auto animate = [&](std::string p) {
    // A nested page that draws still is passed over without a message, while the pages around it
    // get the animation.
    if (plot::html::is_still_page(p)) return p;
    p = plot::html::replace_first(std::move(p), "</head>", st);
    return plot::html::replace_first(std::move(p), "</body>", sc);
  };
  return plot::html::transform_page_deep(std::move(page), animate);
}

std::string edit_inject_js(std::string page, const Arg* a) {
  std::string sc;
  // The 17 is the length of the two script tags together.
  sc.reserve(a[0].text.size() + 17);
  sc.append("<script>").append(a[0].text).append("</script>");
  return add_body_script(std::move(page), sc);
}

}  // namespace korv::methods
