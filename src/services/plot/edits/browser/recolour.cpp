// Marks recoloured by value (with or without a colour bar) and a texture
// laid over every filled mark.
#include <cmath>

#include "services/plot/edits/browser/browser_edits.hpp"
#include "services/plot/edits/browser/gradient_script.hpp"
#include "services/plot/edits/browser/script_form.hpp"
#include "services/plot/edits/page_primitives.hpp"
#include "platform/text/numtext.hpp"
#include "services/plot/html/hover/transform.hpp"

namespace korv::methods {
namespace {

using plot::html::find_text;
constexpr std::size_t npos = std::string::npos;

// Doubles as the marker by which edit_heatify recognises a page that already has a bar, so
// colour_bar must keep writing this exact text.
constexpr std::string_view kBarShadow = "box-shadow:0 2px 8px rgba(0,0,0,.25),0 0 0 1px rgba(255,255,255,.15)";

// The sizes are bare pixel numbers because colour_bar adds the unit, and the views point at string
// literals, so a returned BarPlace never dangles.
struct BarPlace {
  std::string_view pos, size_w, size_h, background, label, min_at, max_at;
};

constexpr std::string_view kVertical = "linear-gradient(to top,#6366f1,#06b6d4,#22c55e,#fbbf24,#ef4444)";
constexpr std::string_view kHorizontal = "linear-gradient(to right,#6366f1,#06b6d4,#22c55e,#fbbf24,#ef4444)";
// The 18px offset puts the numbers beside the 14px wide bar instead of on it; kLabelH does the
// same below a 14px high bar with 16px.
constexpr std::string_view kLabelV =
    "position:absolute;left:18px;font-size:10px;color:#94a3b8;font-family:-apple-system,Arial,sans-serif";
constexpr std::string_view kLabelH =
    "position:absolute;top:16px;font-size:10px;color:#94a3b8;font-family:-apple-system,Arial,sans-serif";

// Pairs each gradient direction with its label ends, so the first colour sits at the minimum:
// bottom for upright bars, left for flat ones. An unknown or empty name gives the right-hand bar.
BarPlace bar_place(std::string_view p) {
  if (p == "left") return {"top:50%;left:10px;transform:translateY(-50%)", "14", "150", kVertical, kLabelV, "bottom:0", "top:0"};
  if (p == "top") return {"top:10px;left:50%;transform:translateX(-50%)", "150", "14", kHorizontal, kLabelH, "left:0", "right:0"};
  if (p == "bottom")
    return {"bottom:10px;left:50%;transform:translateX(-50%)", "150", "14", kHorizontal, kLabelH, "left:0", "right:0"};
  return {"top:50%;right:10px;transform:translateY(-50%)", "14", "150", kVertical, kLabelV, "bottom:0", "top:0"};
}

// For "top" and the range 0 to 1 this gives a 150 by 14 pixel bar with 0.00 at its left end and
// 1.00 at its right.
std::string colour_bar(std::string_view position, ValueRange r) {
  const BarPlace b = bar_place(position);
  std::string s = "<div style=\"position:absolute;";
  s.append(b.pos).append(";width:").append(b.size_w).append("px;height:").append(b.size_h).append("px;background:");
  s.append(b.background).append(";border-radius:4px;").append(kBarShadow).append(";z-index:50\"><span style=\"");
  s.append(b.label).append(";").append(b.min_at).append("\">");
  text::append_fixed(s, r.min, 2);
  s.append("</span><span style=\"").append(b.label).append(";").append(b.max_at).append("\">");
  text::append_fixed(s, r.max, 2);
  s.append("</span></div>");
  return s;
}

// The size serves as both width and height of the repeat, and extra goes straight into the
// pattern's opening tag, so a non-empty one must begin with a space.
struct Tile {
  std::string_view size, content, extra;
};

// A flat stripe that slants only through the rotation "diagonal" adds; used without it, as the
// fallback tile, it gives horizontal lines.
constexpr std::string_view kDiag = "<rect width=\"12\" height=\"1.4\" fill=\"#000\"/>";

Tile tile(std::string_view n) {
  if (n == "dots" || n == "dotted") return {"10", "<circle cx=\"5\" cy=\"5\" r=\"1.1\" fill=\"#000\"/>", ""};
  if (n == "diagonal" || n == "diag") return {"12", kDiag, " patternTransform=\"rotate(45)\""};
  if (n == "crosshatch" || n == "cross" || n == "hatch" || n == "hatching")
    return {"12", "<path d=\"M0,0L12,12M12,0L0,12\" stroke=\"#000\" stroke-width=\"0.6\" fill=\"none\"/>", ""};
  if (n == "grid" || n == "waffle")
    return {"12", "<path d=\"M12,0L0,0L0,12\" stroke=\"#000\" stroke-width=\"0.6\" fill=\"none\"/>", ""};
  if (n == "noise" || n == "grain" || n == "static")
    return {"10",
            "<circle cx=\"2\" cy=\"2\" r=\"0.5\" fill=\"#000\"/><circle cx=\"7\" cy=\"4.5\" r=\"0.45\" fill=\"#000\"/>"
            "<circle cx=\"4\" cy=\"8\" r=\"0.4\" fill=\"#000\"/>",
            ""};
  return {"12", kDiag, ""};
}

// Each filled mark gets a copy placed right after it. The copy loses data-idx and class so that
// scripts selecting marks do not count it twice, and it ignores the pointer so that hovering still
// reaches the mark below.
constexpr std::string_view kTexture =
    "(function(){var cfg=window.__zk_texture__;if(!cfg)return;var svg=document.querySelector('svg');if(!svg)return;"
    "var T={rect:1,circle:1,path:1,polygon:1,ellipse:1};"
    "Array.prototype.slice.call(svg.querySelectorAll('[data-idx]')).forEach(function(m){"
    "if(!T[m.tagName.toLowerCase()]||m.getAttribute('fill')==='none')return;var c=m.cloneNode(false);"
    "c.removeAttribute('data-idx');c.removeAttribute('class');c.setAttribute('fill','url(#zk-texture-pat)');"
    "c.setAttribute('opacity',cfg.op);c.style.pointerEvents='none';"
    "if(m.parentNode)m.parentNode.insertBefore(c,m.nextSibling);});})()";

}  // namespace

// Without an argument no setting is written, so a scale already set on the page stays in force.
std::string edit_gradient(std::string page, const Arg* a) {
  std::string s;
  if (a[0].present) {
    s = "window.__zk_gradient__={scale:";
    browser::push_text(s, a[0].text);
    s += "};";
  }
  s += browser::gradient_recolour_script();
  return browser::body_script(std::move(page), s);
}

std::string edit_heatify(std::string page, const Arg* a) {
  const bool had_bar = find_text(page, kBarShadow) != npos;
  const bool is_3d = find_text(page, "class=\"c3w\"") != npos;
  std::optional<ValueRange> r = is_3d ? z_value_range(page) : data_value_range(page, "data-v=\"");
  if (!r && !is_3d) r = data_value_range(page, "data-y=\"");
  const std::string bar = colour_bar(a[0].text, r.value_or(ValueRange{0, 1}));
  page = browser::body_script(std::move(page), browser::gradient_recolour_script());
  // A repeated call still adds the script but leaves the first bar as it is, with its position and
  // numbers.
  if (had_bar) return page;
  if (is_3d) {
    const std::size_t at = find_text(page, "</button></div>");
    // The 9 is the length of "</button>", which puts the bar inside the div that holds the button.
    if (at != npos) page.insert(at + 9, bar);
    return page;
  }
  const std::size_t body = find_text(page, "</body>");
  if (body == npos) return page;
  // Looks backwards from the body's end so that the bar becomes the last child of the div that
  // closes there.
  const std::size_t div = std::string_view(page).substr(0, body).rfind("</div>");
  if (div == npos) return page;
  page.insert(div, bar);
  return page;
}

std::string edit_pattern_overlay(std::string page, const Arg* a) {
  const double op = browser::clamp01(a[1].num);
  // clamp01 turns infinities into 0 or 1 but lets NaN through, since both of its comparisons are
  // false for it.
  if (std::isnan(op)) return page;
  const Tile t = tile(a[0].text);
  const std::size_t open = find_text(page, "<svg");
  if (open != npos) {
    const std::size_t gt = page.find('>', open);
    if (gt != npos) {
      std::string defs = "<defs><pattern id=\"zk-texture-pat\" width=\"";
      defs.append(t.size).append("\" height=\"").append(t.size).append("\" patternUnits=\"userSpaceOnUse\"");
      defs.append(t.extra).append(">").append(t.content).append("</pattern></defs>");
      // The pattern goes just inside the svg's opening tag, where the url(#zk-texture-pat) fill of
      // the copies can find it.
      page.insert(gt + 1, defs);
    }
  }
  std::string s = "window.__zk_texture__={\"op\":";
  browser::push_real(s, op);
  s.append("};").append(kTexture);
  return browser::body_script(std::move(page), s);
}

}  // namespace korv::methods
