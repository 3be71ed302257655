// Title and axis texts, SVG size, margin and bar gap, quarter turns,
// background, and the fixed styles that show or hide parts of a chart.
#include <algorithm>

#include "services/plot/edits/edits.hpp"
#include "services/plot/chart_input/parse/page_size.hpp"
#include "services/plot/edits/page_primitives.hpp"
#include "platform/text/numtext.hpp"
#include "services/plot/html/hover/background.hpp"
#include "platform/text/escape.hpp"
#include "services/plot/html/hover/transform.hpp"

namespace korv::methods {
namespace {

using plot::html::find_text;

// The values index the class list in label_edit, so both must keep the same order.
enum class Label { Title, X, Y };

// A later call finds the element it wrote (class last, closing the tag) and
// replaces its text instead of adding another.
std::string label_edit(std::string page, std::string_view text, Label which) {
  static constexpr std::string_view kClass[] = {"zk-ttl", "zk-xl", "zk-yl"};
  // Tried before the plot area is read, so an existing label can be changed even when no plot area
  // is found.
  if (auto done = replace_class_text(page, kClass[int(which)], text)) return std::move(*done);
  const auto area = plot_area_of(page);
  if (!area) return page;
  // The new text goes in just before the closing tag, so it is painted over what the svg already
  // holds.
  const std::size_t end = find_text(page, "</svg>");
  if (end == std::string::npos) return page;
  std::string el;
  el.reserve(text.size() + 220);
  std::string x, y;
  switch (which) {
    case Label::Title:
      // Centred over the plot rectangle, not the whole svg: left 50 and width 700 give x 400.
      text::append_shortest(x, area->left + area->width * 0.5);
      el.append("<text x=\"").append(x).append(
          "\" y=\"22\" text-anchor=\"middle\" font-family=\"-apple-system,Arial,sans-serif\" font-size=\"15\" "
          "font-weight=\"700\" fill=\"#1a202c\" class=\"zk-ttl\">");
      break;
    case Label::X:
      text::append_shortest(x, area->left + area->width * 0.5);
      // The label sits 42 below the plot: top 36 and height 360 give y 438.
      text::append_shortest(y, area->top + area->height + 42);
      el.append("<text x=\"").append(x).append("\" y=\"").append(y).append(
          "\" text-anchor=\"middle\" font-family=\"Arial,sans-serif\" font-size=\"10\" fill=\"#6b7280\" "
          "class=\"zk-xl\">");
      break;
    case Label::Y:
      // Placed 54 left of the plot but no further left than 14: left 80 gives 26, while left 50
      // would give -4 and becomes 14.
      text::append_shortest(x, std::max(area->left - 54, 14.0));
      text::append_shortest(y, area->top + area->height * 0.5);
      // The turn is about the text's own anchor point, so x and y still say where it stands;
      // without that centre it would swing around the svg's origin.
      el.append("<text x=\"").append(x).append("\" y=\"").append(y).append(
          "\" text-anchor=\"middle\" font-family=\"Arial,sans-serif\" font-size=\"10\" fill=\"#6b7280\" "
          "transform=\"rotate(-90,").append(x).append(",").append(y).append(")\" class=\"zk-yl\">");
      break;
  }
  // The text lands in markup, so it is escaped first and a < in a label shows as a character.
  el.append(text::escape_html(text)).append("</text>");
  page.insert(end, el);
  return page;
}

// The element must bring its own style tags, as the constants below do.
std::string style(std::string page, std::string_view element) { return add_head_style(std::move(page), element); }

// Besides hiding the tip, this takes the marks out of pointer handling, so hovering no longer
// reaches them. The !important marks let the rules win over inline styles.
constexpr std::string_view kNoHover =
    "<style>#zk-tip{display:none!important}[data-idx]{pointer-events:none!important}"
    "[data-idx]:hover{filter:none!important}</style>";
constexpr std::string_view kShowGrid = "<style>.zk-gl{display:block!important;opacity:1!important}</style>";
constexpr std::string_view kHideGrid = "<style>.zk-gl{display:none!important}</style>";

// Margin: every mark, tick, grid line and axis line maps into the plot
// rectangle shrunk by m on each side.
constexpr std::string_view kMarginScript =
    "(function(){if(window.__zkmg__)return;window.__zkmg__=1;var m=Number(window.__zk_margin_px__);"
    "if(!(m>0))return;var svg=document.querySelector('svg');if(!svg)return;var z=svg.getAttribute('data-zk');"
    "if(!z)return;var p=z.split(',').map(Number),pL=p[0],pT=p[1],pW=p[2],pH=p[3];if(2*m>=pW||2*m>=pH)return;"
    "var nL=pL+m,nT=pT+m,nW=pW-2*m,nH=pH-2*m,sx=nW/pW,sy=nH/pH;"
    "function rx(x){return nL+(x-pL)*sx}function ry(y){return nT+(y-pT)*sy}"
    "function g(e,a){var v=parseFloat(e.getAttribute(a));return isNaN(v)?0:v}"
    "function s(e,a,v){e.setAttribute(a,v)}"
    "function ln(e){s(e,'x1',rx(g(e,'x1')));s(e,'x2',rx(g(e,'x2')));s(e,'y1',ry(g(e,'y1')));s(e,'y2',ry(g(e,'y2')))}"
    "svg.querySelectorAll('[data-idx]').forEach(function(e){var t=e.tagName.toLowerCase();"
    "if(t==='rect'){var x=g(e,'x'),y=g(e,'y'),w=g(e,'width'),h=g(e,'height');s(e,'x',rx(x));s(e,'y',ry(y));"
    "s(e,'width',w*sx);s(e,'height',h*sy)}else if(t==='circle'){s(e,'cx',rx(g(e,'cx')));s(e,'cy',ry(g(e,'cy')))}"
    "else if(t==='line')ln(e)});"
    "svg.querySelectorAll('.zk-xt').forEach(function(e){var y=g(e,'y');s(e,'x',rx(g(e,'x')));"
    "if(y>pT+pH-2)s(e,'y',ry(pT+pH)+8)});"
    "svg.querySelectorAll('.zk-yt').forEach(function(e){var x=g(e,'x');s(e,'y',ry(g(e,'y')));"
    "if(x<pL+2)s(e,'x',rx(pL)-6)});"
    "svg.querySelectorAll('.zk-gl').forEach(ln);"
    "svg.querySelectorAll('.zk-ax-x,.zk-ax-y').forEach(function(e){['x1','x2'].forEach(function(a){"
    "if(e.hasAttribute(a))s(e,a,rx(g(e,a)))});['y1','y2'].forEach(function(a){if(e.hasAttribute(a))s(e,a,ry(g(e,a)))})});"
    "s(svg,'data-zk',[nL,nT,nW,nH].join(','))})()";

// Bar gap: the bars in n equal slots of the plot rectangle, each slot
// leaving the gap fraction empty. Bars on a signed axis keep their value
// extent: only the zero-based one is laid out again from the values.
constexpr std::string_view kBarGapScript =
    "(function(){if(window.__zkbg__)return;window.__zkbg__=1;var gap=window.__zk_bar_gap__;if(gap==null)return;"
    "var svg=document.querySelector('svg');if(!svg)return;"
    "var p=(svg.getAttribute('data-zk')||'').split(',').map(Number);"
    "var L=p[0]||50,T=p[1]||36,W=p[2]||700,H=p[3]||360;"
    "var rs=svg.querySelectorAll('rect[data-idx][data-v]'),n=rs.length;if(!n)return;"
    "function g(e,a){var v=parseFloat(e.getAttribute(a));return isNaN(v)?0:v}" KORV_JS_BARS_HORIZONTAL
    "var hz=zkHz(rs,g(rs[0],'width')>g(rs[0],'height')),mx=0,i;"
    "var neg=0;for(i=0;i<n;i++){var u0=g(rs[i],'data-v');mx=Math.max(mx,u0);if(u0<0)neg=1}if(mx<=0&&!neg)return;"
    "var xt=svg.querySelectorAll('.zk-xt'),k=Math.min(n,xt.length);"
    "if(hz){var sh=H/n,bh=sh*(1-gap);for(i=0;i<n;i++){var r=rs[i],v=g(r,'data-v');"
    "r.setAttribute('y',T+i*sh+(sh-bh)/2);r.setAttribute('height',bh);if(neg)continue;r.setAttribute('x',L);"
    "r.setAttribute('width',Math.max(1,v/mx*W))}for(i=0;i<k;i++)xt[i].setAttribute('y',T+i*H/n+H/n/2+4)}"
    "else{var sw=W/n,bw=sw*(1-gap);for(i=0;i<n;i++){var q=rs[i],u=g(q,'data-v'),bh2=u/mx*H;"
    "q.setAttribute('x',L+i*sw+(sw-bw)/2);q.setAttribute('width',Math.max(1,bw));if(neg)continue;q.setAttribute('height',bh2);"
    "q.setAttribute('y',T+H-bh2)}for(i=0;i<k;i++)xt[i].setAttribute('x',L+i*sw+sw/2)}})()";

// Thin white separators at the inner x tick positions.
constexpr std::string_view kSegmentScript =
    "<script>(function(){var svg=document.querySelector('svg');if(!svg)return;"
    "var t=svg.querySelectorAll('.zk-xt'),b=svg.querySelectorAll('rect[data-idx]');if(!t.length||!b.length)return;"
    "var xs=[];t.forEach(function(e){var v=parseFloat(e.getAttribute('x'));if(isFinite(v))xs.push(v)});"
    "xs.sort(function(a,c){return a-c});if(xs.length<2)return;"
    "var p=(svg.getAttribute('data-zk')||'').split(',').map(Number);"
    "var top=isFinite(p[1])?p[1]:36,h=isFinite(p[3])?p[3]:300;"
    "for(var i=1;i<xs.length-1;i++){var r=document.createElementNS('http://www.w3.org/2000/svg','rect');"
    "r.setAttribute('x',xs[i]-1);r.setAttribute('y',top);r.setAttribute('width',2);r.setAttribute('height',h);"
    "r.setAttribute('fill','#ffffff');r.style.pointerEvents='none';svg.appendChild(r)}})()</script>";

}  // namespace

// The text has no script tags, and window.__zk_bar_gap__ must be set before it runs, or it stops.
// It takes the rectangle from data-zk and moves the tick texts to the slot centres. With left 50,
// width 700, four upright bars and a gap of 0.2, a slot is 175 wide and a bar 140, so the first
// bar starts at 67.5. One negative value limits the change to slot position and thickness for all
// bars. When all values are zero it stops, since lengths are divided by the largest value.
std::string_view bar_gap_script() { return kBarGapScript; }

std::string edit_title(std::string page, const Arg* a) { return label_edit(std::move(page), a[0].text, Label::Title); }
std::string edit_x_label(std::string page, const Arg* a) { return label_edit(std::move(page), a[0].text, Label::X); }
std::string edit_y_label(std::string page, const Arg* a) { return label_edit(std::move(page), a[0].text, Label::Y); }

// A size that was not given stays an empty optional, so the calls below can tell it from 0.
std::string edit_size(std::string page, const Arg* a) {
  std::optional<std::int32_t> w, h;
  if (a[0].present) w = std::int32_t(a[0].integer);
  if (a[1].present) h = std::int32_t(a[1].integer);
  plot::fit_edit_size(w, h);
  return set_svg_size(std::move(page), w, h);
}
std::string edit_width(std::string page, const Arg* a) {
  std::optional<std::int32_t> w = std::int32_t(a[0].integer), h;
  plot::fit_edit_size(w, h);
  return set_svg_size(std::move(page), w, h);
}
std::string edit_height(std::string page, const Arg* a) {
  std::optional<std::int32_t> w, h = std::int32_t(a[0].integer);
  plot::fit_edit_size(w, h);
  return set_svg_size(std::move(page), w, h);
}

// Works in two steps: a head style spaces the body and the elements it names, then a body script
// moves the marks inside the svg. For 20 on the rectangle 50,36,700,360 the script maps to
// 70,56,660,320, scaling x by 660/700 and y by 320/360. A margin of 0 or less, or one that would
// use up the width or height, leaves the marks to the bar gap script alone. A window flag keeps a
// second call from shrinking the plot again.
std::string edit_margin(std::string page, const Arg* a) {
  const std::int64_t px = a[0].integer;
  std::string st = "<style>body{padding:";
  text::append_int(st, px);
  st.append("px!important;box-sizing:border-box}[id^='zkp'],.c3w{margin:");
  text::append_int(st, px);
  st.append("px!important}</style>");
  page = add_head_style(std::move(page), st);
  // The pixel value also sets the bar gap, as a fraction of 80: 20 gives 0.25. From 56 on it stays
  // at 0.7, so bars keep 30 percent of their slot, and negative values give 0.
  const double g = std::clamp(double(px) / 80.0, 0.0, 0.7);
  std::string sc;
  sc.reserve(kMarginScript.size() + kBarGapScript.size() + 96);
  sc.append("<script>window.__zk_margin_px__=");
  text::append_int(sc, px);
  sc.append(";window.__zk_bar_gap__=");
  text::append_fixed(sc, g, 4);
  // The margin script runs first and writes the shrunk rectangle back to data-zk, so the bar gap
  // script lays its slots out in the new one. The semicolon between them is needed: each is a
  // bracketed function call without one, and the second bracket would be taken as a call on the
  // first one's result.
  sc.append(";").append(kMarginScript).append(";").append(kBarGapScript).append(";</script>");
  return add_body_script(std::move(page), sc);
}

std::string edit_rotate(std::string page, const Arg* a) {
  // The remainder keeps the sign of the input, so -90 stays -90 and the next line makes it 270;
  // 450 becomes 90. After both lines c lies in 0 to 359.
  std::int64_t c = a[0].integer % 360;
  if (c < 0) c += 360;
  std::int32_t snapped = 0;
  // The bounds are inclusive and leave no gaps between the three cases: 134 still gives 90 and 135
  // gives 180. The rest, 0 to 44 and 316 to 359, keeps the 0 set above.
  if (c >= 45 && c <= 134) snapped = 90;
  else if (c >= 135 && c <= 224) snapped = 180;
  else if (c >= 225 && c <= 315) snapped = 270;
  return plot::html::rotate_chart_page(std::move(page), snapped);
}

std::string edit_set_bg(std::string page, const Arg* a) {
  // A < could open a tag where the colour is written into the page, so such a text is refused and
  // the page comes back as it was.
  if (!a[0].present || a[0].text.find('<') != std::string_view::npos) return page;
  return plot::html::set_page_background(std::move(page), a[0].text);
}

// True adds nothing, so it does not bring hover back on a page where an earlier call turned it
// off.
std::string edit_hover(std::string page, const Arg* a) {
  if (a[0].flag) return page;
  return style(std::move(page), kNoHover);
}
// Both rules use !important on the same class, so when a page has both, the one that stands later
// decides. The same goes for the show and hide pairs of the legend and the title below.
std::string edit_gridlines(std::string page, const Arg* a) {
  return style(std::move(page), a[0].flag ? kShowGrid : kHideGrid);
}

// The axis line, tick texts and label are hidden but stay in the svg, so scripts that read tick
// positions still find them.
std::string edit_hide_x_axis(std::string page, const Arg*) {
  return style(std::move(page), "<style>.zk-ax-x,.zk-xt,.zk-xl{display:none}</style>");
}
std::string edit_hide_y_axis(std::string page, const Arg*) {
  return style(std::move(page), "<style>.zk-ax-y,.zk-yt,.zk-yl{display:none}</style>");
}
std::string edit_hide_axes(std::string page, const Arg*) {
  return style(std::move(page), "<style>.zk-ax-x,.zk-ax-y,.zk-xt,.zk-yt,.zk-xl,.zk-yl{display:none}</style>");
}
// Takes away the two axis lines alone; tick texts and labels remain.
std::string edit_despine(std::string page, const Arg*) {
  return style(std::move(page), "<style>.zk-ax-x,.zk-ax-y{display:none!important}</style>");
}
std::string edit_show_grid(std::string page, const Arg*) { return style(std::move(page), kShowGrid); }
std::string edit_hide_grid(std::string page, const Arg*) { return style(std::move(page), kHideGrid); }
// Changes how grid lines are drawn but not whether they are shown, so a hidden grid stays hidden.
std::string edit_dashed_grid(std::string page, const Arg*) {
  return style(std::move(page), "<style>line.zk-gl{stroke-dasharray:4 4!important;stroke-opacity:.4!important}</style>");
}
std::string edit_show_legend(std::string page, const Arg*) {
  return style(std::move(page), "<style>g[data-legend]{display:block!important;visibility:visible!important}</style>");
}
std::string edit_hide_legend(std::string page, const Arg*) {
  return style(std::move(page), "<style>g[data-legend]{display:none!important}</style>");
}
std::string edit_hide_title(std::string page, const Arg*) {
  return style(std::move(page), "<style>.zk-ttl{display:none!important}</style>");
}
std::string edit_show_title(std::string page, const Arg*) {
  return style(std::move(page),
               "<style>.zk-ttl{display:block!important;visibility:visible!important;opacity:1!important}</style>");
}
std::string edit_hide_values(std::string page, const Arg*) {
  // the chart's value texts; the card's values stay
  return style(std::move(page), "<style>svg .zk-val{display:none!important}</style>");
}
std::string edit_no_hover(std::string page, const Arg*) { return style(std::move(page), kNoHover); }
// Applies to each svg in the page, and !important lets it win over a width or height set inline.
std::string edit_responsive(std::string page, const Arg*) {
  return style(std::move(page), "<style>svg{width:100%!important;height:auto!important}</style>");
}

// The script draws a strip 2 wide centred on each tick but the two outermost, so five ticks give
// three strips and two give none. The positions are sorted as numbers first, so the order of the
// ticks in the svg does not matter. The strips ignore the pointer, so hover still reaches the bars
// under them.
std::string edit_segment_bars(std::string page, const Arg*) {
  if (find_text(page, "</body>") == std::string::npos) return page;
  return add_body_script(std::move(page), kSegmentScript);
}

}  // namespace korv::methods
