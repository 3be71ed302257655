// The canvas page: chart and image boxes between a back and a front SVG
// layer, the group-hover assets, custom CSS and scripts, the fit script.
#include <cmath>

#include "platform/text/numtext.hpp"
#include "services/plot/dashboard/canvas.hpp"
#include "services/plot/html/hover/css_value.hpp"
#include "platform/text/escape.hpp"

namespace korv::canvas {

namespace {

using text::push_xml_escaped;

// The animation name here must match the one kHoverScript assigns to solid elements, otherwise the
// pulse silently does nothing.
const char kHoverStyle[] =
    "@keyframes zk-sat-pulse{0%,100%{filter:none;transform:scale(1)}50%{filter:drop-shadow(0 0 14px "
    "rgba(99,102,241,0.5));transform:scale(1.04)}}\n";

// One group at a time is lit, held in `active`; entering another group first resets the old one.
// Resting sizes are read back from data-op, data-sw and data-r, so repeated hovers don't
// accumulate: a line without data-sw goes from 1.2 to 2.64 and returns to 1.2. On leaving, the
// walk up from relatedTarget keeps the group lit when the pointer lands on another member or
// inside one. Groups are matched by comparing attribute values, so a group name needs no escaping
// for a selector.
const char kHoverScript[] = R"JS((function(){
var root=document.getElementById('zk-canvas-root');if(!root)return;
var active=null;
function sel(cls,g){var out=[];root.querySelectorAll(cls).forEach(function(e){if(e.getAttribute('data-zk-grp')===g)out.push(e);});return out;}
function lines(g){return sel('.zk-hvl',g);}
function anch(g){return sel('.zk-anch',g);}
function solids(g){return sel('div[data-zk-grp],rect[data-zk-grp],text[data-zk-grp]',g);}
function deactivate(g){if(!g)return;active=null;
lines(g).forEach(function(l){l.style.filter='';l.setAttribute('stroke-opacity',l.getAttribute('data-op')||'0.29');l.setAttribute('stroke-width',l.getAttribute('data-sw')||'1.2');});
anch(g).forEach(function(c){c.setAttribute('r',c.getAttribute('data-r')||'5');c.style.filter='';});
solids(g).forEach(function(s){s.style.animation='';});}
function activate(g){if(g===active)return;if(active)deactivate(active);active=g;
lines(g).forEach(function(l){var c=l.getAttribute('stroke')||'#6366f1';l.style.filter='drop-shadow(0 0 4px '+c+') drop-shadow(0 0 10px '+c+'80)';l.setAttribute('stroke-opacity','1');var sw=parseFloat(l.getAttribute('data-sw'));l.setAttribute('stroke-width',String(2.2*(isNaN(sw)?1.2:sw)));});
anch(g).forEach(function(c){var r=parseFloat(c.getAttribute('data-r'));c.setAttribute('r',String(1.9*(isNaN(r)?5:r)));var f=c.getAttribute('fill')||'#6366f1';c.style.filter='drop-shadow(0 0 6px '+f+') drop-shadow(0 0 16px '+f+'60)';});
solids(g).forEach(function(s){s.style.animation='zk-sat-pulse 1.4s ease-in-out infinite';s.style.transformOrigin='center center';s.style.transformBox='fill-box';});}
root.querySelectorAll('.zk-hvh,div[data-zk-grp],rect[data-zk-grp],text[data-zk-grp],circle.zk-anch[data-zk-grp]').forEach(function(el){
var g=el.getAttribute('data-zk-grp');if(!g)return;el.style.cursor='pointer';
el.addEventListener('mouseenter',function(){activate(g);});
el.addEventListener('mouseleave',function(ev){var t=ev.relatedTarget;while(t&&t!==document){if(t.getAttribute&&t.getAttribute('data-zk-grp')===g)return;t=t.parentNode;}deactivate(g);});});
})();)JS";

// Leaves the div open: the caller writes the content and then the closing tag.
void box_open(std::string& o, double x, double y, double w, double h, double rotation, double opacity,
              const std::string& clip, const std::string& group, const std::string& name) {
  o += "<div style=\"position:absolute;left:";
  text::append_markup_number(o, x, 2);
  o += "px;top:";
  text::append_markup_number(o, y, 2);
  o += "px;width:";
  text::append_markup_number(o, w, 2);
  o += "px;height:";
  text::append_markup_number(o, h, 2);
  o += "px;overflow:hidden;";
  // Only the fixed text of a known preset reaches the style; an unknown clip word gives an empty
  // shape and the box stays unclipped.
  const std::string shape = clip_preset(clip);
  if (!shape.empty()) o += "clip-path:" + shape + ";-webkit-clip-path:" + shape + ";";
  // A NaN rotation fails this comparison too, so no transform is written for it; a NaN opacity is
  // dropped the same way below.
  if (std::fabs(rotation) > 0.001) {
    o += "transform:rotate(";
    text::append_markup_number(o, rotation, 4);
    o += "deg);transform-origin:center;";
  }
  if (opacity < 0.9999) {
    o += "opacity:";
    text::append_markup_number(o, opacity, 4);
    o += ";";
  }
  o += '"';
  if (!group.empty()) {
    o += " data-zk-grp=\"";
    text::push_xml_escaped(o, group);
    o += '"';
  }
  // The name is what the per-element rules in build_canvas_page select on. The four numbers repeat
  // the box as placed, before rotation.
  if (!name.empty()) {
    o += " data-zk-name=\"";
    text::push_xml_escaped(o, name);
    o += '"';
    const char* keys[] = {" data-zk-x=\"", " data-zk-y=\"", " data-zk-w=\"", " data-zk-h=\""};
    const double v[] = {x, y, w, h};
    for (int i = 0; i < 4; ++i) {
      o += keys[i];
      text::append_markup_number(o, v[i], 2);
      o += '"';
    }
  }
  o += ">\n";
}

// A finite native size above zero wins, then a finite box size above zero, then 1: native(0, 300)
// is 300 and native(0, -5) is 1. An infinite box stays infinite. The result is always above zero,
// so chart_box can divide by it.
double native(double n, double box) {
  if (std::isfinite(n) && n > 0) return n;
  if (std::isfinite(box) && box > 0) return box;
  return std::isnan(box) ? 1.0 : std::max(box, 1.0);
}

// The iframe is laid out at its native size and then shrunk or enlarged by one factor, so the
// chart keeps its proportions and is centred in the box. A box of 400 by 300 with a native size of
// 800 by 400 gives ratios 0.5 and 0.75, so s is 0.5, left is 0 and top is (300 - 200) / 2 = 50.
void chart_box(std::string& o, const el::Chart& c) {
  box_open(o, c.x, c.y, c.w, c.h, c.rotation, c.opacity, c.clip, c.group, c.name);
  const double nw = native(c.native_w, c.w), nh = native(c.native_h, c.h);
  const double qa = c.w / nw, qb = c.h / nh;
  // std::min with a NaN depends on argument order, so a NaN ratio is set aside explicitly and the
  // other one is used.
  double s = std::isnan(qa) ? qb : std::isnan(qb) ? qa : std::min(qa, qb);
  // Catches what is left, such as a box of zero width, whose ratio of 0 would make the chart
  // vanish.
  if (!(std::isfinite(s) && s > 0)) s = 1;
  o += "<iframe scrolling=\"no\" allowtransparency=\"true\" style=\"position:absolute;left:";
  text::append_markup_number(o, (c.w - nw * s) / 2, 2);
  o += "px;top:";
  text::append_markup_number(o, (c.h - nh * s) / 2, 2);
  o += "px;width:";
  text::append_markup_number(o, nw, 2);
  o += "px;height:";
  text::append_markup_number(o, nh, 2);
  // The offsets above assume scaling from the top left corner; another origin would shift the
  // chart. The scale gets more digits than the lengths because its rounding error is multiplied by
  // the native size.
  o += "px;border:none;background:transparent;display:block;overflow:hidden;transform:scale(";
  text::append_markup_number(o, s, 8);
  o += ");transform-origin:top left;\" srcdoc=\"";
  o.reserve(o.size() + c.html.size() + c.html.size() / 8 + 64);
  // The browser decodes the attribute once before parsing it as a document, so the ampersand has
  // to be escaped too: an entity &lt; in the chart becomes &amp;lt; and arrives as it was.
  for (char ch : c.html) {
    switch (ch) {
      case '&': o += "&amp;"; break;
      case '<': o += "&lt;"; break;
      case '>': o += "&gt;"; break;
      case '"': o += "&quot;"; break;
      default: o += ch;
    }
  }
  o += "\"></iframe>\n</div>\n";
}

// Unlike a chart, the image is stretched to the box on both axes.
void image_box(std::string& o, const el::Image& im) {
  box_open(o, im.x, im.y, im.w, im.h, im.rotation, im.opacity, im.clip, im.group, im.name);
  o += "<img src=\"";
  text::push_xml_escaped(o, im.src);
  o += "\" style=\"width:100%;height:100%;display:block;object-fit:fill;\" draggable=\"false\"/>\n</div>\n";
}

// `defs` and `body` go in as they are, so they must already be finished markup. With no viewBox,
// one SVG unit is one canvas pixel, which keeps shapes aligned with the boxes.
void layer_svg(std::string& o, const Canvas& c, const char* style, const std::string& defs, const std::string& body) {
  o += "<svg class=\"zk-cv\" style=\"";
  o += style;
  o += "\" width=\"" + std::to_string(c.width) + "\" height=\"" + std::to_string(c.height) +
       "\" xmlns=\"http://www.w3.org/2000/svg\">\n<defs>";
  o += defs;
  o += "</defs>\n";
  o += body;
  o += "</svg>\n";
}

}  // namespace

// Percentages are of the box, so shapes stretch with it: a hexagon on a 400 by 200 box has its top
// corners at x 100 and 300.
std::string clip_preset(std::string_view w) {
  if (w == "circle") return "circle(50%)";
  if (w == "diamond") return "polygon(50% 0%, 100% 50%, 50% 100%, 0% 50%)";
  if (w == "hex" || w == "hexagon") return "polygon(25% 0%, 75% 0%, 100% 50%, 75% 100%, 25% 100%, 0% 50%)";
  if (w == "tri" || w == "triangle") return "polygon(50% 0%, 100% 100%, 0% 100%)";
  if (w == "pent" || w == "pentagon") return "polygon(50% 0%, 100% 38%, 82% 100%, 18% 100%, 0% 38%)";
  return {};
}

// A first pass sizes the buffer and looks for a non-empty group; the second sorts elements into
// the layers. List order holds within a layer only: charts and images always lie between the two
// SVGs, wherever they stand in the list.
std::string build_canvas_page(const Canvas& c) {
  std::string back_defs, back, boxes, front_defs, front;
  std::size_t html_bytes = 0;
  bool hover = false;
  for (const El& e : c.elements) {
    if (const auto* ch = std::get_if<el::Chart>(&e)) html_bytes += ch->html.size() + ch->html.size() / 8;
    if (const std::string* g = el_group(e); g && !g->empty()) hover = true;
  }
  boxes.reserve(html_bytes + 512 * c.elements.size());
  for (const El& e : c.elements) {
    if (const auto* ch = std::get_if<el::Chart>(&e)) chart_box(boxes, *ch);
    else if (const auto* im = std::get_if<el::Image>(&e)) image_box(boxes, *im);
    else if (std::holds_alternative<el::GradDef>(e)) write_canvas_svg(e, back_defs, back);
    else if (std::holds_alternative<el::RadialGradDef>(e)) write_canvas_svg(e, front_defs, front);
    else {
      // An element type with no `layer` field goes to the front.
      const Layer l = std::visit(
          [](const auto& v) {
            if constexpr (requires { v.layer; }) return v.layer;
            else return Layer::Fg;
          },
          e);
      if (l == Layer::Bg) write_canvas_svg(e, back_defs, back);
      else write_canvas_svg(e, front_defs, front);
    }
  }
  // The background enters CSS only when it is a colour.
  const std::string bg = plot::html::is_css_colour(c.background) ? c.background : std::string("#0a0a0f");
  std::string o;
  o.reserve(boxes.size() + back.size() + front.size() + back_defs.size() + front_defs.size() + 8192);
  o += "<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n"
       "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n<style>\n*{box-sizing:border-box}\n";
  o += "html,body{margin:0;padding:0;overflow:hidden;background:";
  text::push_css_text(o, bg);
  o += ";width:100%;height:100%;display:flex;align-items:center;justify-content:center}\n";
  o += "#zk-canvas-root{position:relative;width:" + std::to_string(c.width) + "px;height:" + std::to_string(c.height) +
       "px;flex-shrink:0;overflow:hidden;background:";
  text::push_css_text(o, bg);
  o += ";transform-origin:center}\n.zk-cv{position:absolute;top:0;left:0}\n";
  if (hover) o += kHoverStyle;
  // A named entry holds bare declarations and is wrapped in a rule for that name; an unnamed one
  // is written as stylesheet text with its own selectors.
  for (const auto& [name, css] : c.custom_css) {
    if (!name.empty()) {
      o += "[data-zk-name='";
      plot::html::push_css_string(o, name);
      o += "']{";
      text::push_css_text(o, css);
      o += "}\n";
    } else {
      text::push_css_text(o, css);
      o += '\n';
    }
  }
  o += "</style>\n</head>\n<body>\n<div id=\"zk-canvas-root\">\n";
  // Pointer events are off so that the mouse reaches the boxes beneath the front layer; a shape
  // that should react has to turn them on for itself.
  layer_svg(o, c, "z-index:0;pointer-events:none", back_defs, back);
  o += boxes;
  layer_svg(o, c, "z-index:9999;pointer-events:none", front_defs, front);
  // The page only shrinks, never grows: a 1600 by 900 canvas in an 800 by 600 window gets min(0.5,
  // 0.67, 1) = 0.5. A zero-sized canvas can yield NaN, which falls back to 1.
  o += "</div>\n<script>(function(){var W=" + std::to_string(c.width) + ",H=" + std::to_string(c.height) +
       ";var root=document.getElementById('zk-canvas-root');if(!root)return;"
       "function fit(){var vw=window.innerWidth||document.documentElement.clientWidth||W;"
       "var vh=window.innerHeight||document.documentElement.clientHeight||H;"
       "var s=Math.min(vw/W,vh/H,1);if(!isFinite(s)||!(s>0))s=1;root.style.transform='scale('+s+')';}"
       "fit();window.addEventListener('resize',fit,{passive:true});})();</script>\n";
  // Comes after the root and its elements, since the script looks them up as soon as it runs.
  if (hover) {
    o += "<script>";
    o += kHoverScript;
    o += "</script>\n";
  }
  // Custom scripts run by design: a canvas carries the scripts its author added.
  for (const std::string& js : c.custom_js) o += "<script>" + js + "</script>\n";
  o += "</body>\n</html>";
  return o;
}

}  // namespace korv::canvas
