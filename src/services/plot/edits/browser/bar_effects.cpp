// Bar gap, rounded bar corners, cuts through the bars and the starfield
// backdrop.
#include <cmath>

#include "services/plot/edits/browser/browser_edits.hpp"
#include "services/plot/edits/browser/script_form.hpp"
#include "services/plot/edits/page_primitives.hpp"
#include "services/plot/settings/page_wrap.hpp"
#include "services/plot/settings/wrap_scripts.hpp"
#include "platform/text/numtext.hpp"
#include "services/plot/html/hover/css_value.hpp"

namespace korv::methods {
namespace {

// Covers each bar with thin strips in the cut colour, so the cuts look like gaps where that colour
// matches the background. The first strip sits one step below the bar's top and the loop stops 1
// unit short of its bottom: a bar at y 100 with height 100 and step 30 gets strips at 130, 160 and
// 190. A step of 0 selects a twelfth of the plot height, at least 6, so 30 for the fallback height
// of 360. The strips ignore the pointer, so the bars beneath still receive hover and clicks.
constexpr std::string_view kCutBars =
    "(function(){var cfg=window.__zk_cut_bars__;if(!cfg)return;var svg=document.querySelector('svg');if(!svg)return;"
    "var bars=svg.querySelectorAll('rect[data-idx][data-v]');if(!bars.length)return;"
    "var zk=(svg.getAttribute('data-zk')||'').split(',').map(Number),pH=zk[3]||360;"
    "var st=cfg.sp>0?cfg.sp:Math.max(6,pH/12),gp=cfg.gp>0?cfg.gp:2,c=cfg.c||'#ffffff';"
    "var NS='http://www.w3.org/2000/svg',g=document.createElementNS(NS,'g');g.setAttribute('id','zk-cut-layer');"
    "bars.forEach(function(b){var x=parseFloat(b.getAttribute('x'))||0,y0=parseFloat(b.getAttribute('y'))||0,"
    "w=parseFloat(b.getAttribute('width'))||0,h=parseFloat(b.getAttribute('height'))||0;"
    "for(var y=y0+st;y<y0+h-1;y+=st){var r=document.createElementNS(NS,'rect');r.setAttribute('x',x);"
    "r.setAttribute('y',y);r.setAttribute('width',w);r.setAttribute('height',gp);r.setAttribute('fill',c);"
    "r.setAttribute('pointer-events','none');g.appendChild(r);}});svg.appendChild(g);})()";

// The starfield draws from a fixed xorshift state, so a chart of one size
// always gets the same sky. The page's background rectangle is filled by a
// class rule, which beats a fill attribute, so its inline style is set too.
constexpr std::string_view kVoidBg =
    "var svg=document.querySelector('svg');if(!svg)return;var NS='http://www.w3.org/2000/svg';"
    "var vb=(svg.getAttribute('viewBox')||'').split(/\\s+/).map(Number),sw,sh;"
    "if(vb.length===4&&vb[2]>0&&vb[3]>0){sw=vb[2];sh=vb[3];}"
    "else{sw=parseFloat(svg.getAttribute('width'))||900;sh=parseFloat(svg.getAttribute('height'))||500;}"
    "var f=svg.firstElementChild;if(f&&f.tagName.toLowerCase()==='rect'){f.setAttribute('fill',C);"
    "f.style.setProperty('fill',C);}"
    "else{var b=document.createElementNS(NS,'rect');b.setAttribute('width','100%');b.setAttribute('height','100%');"
    "b.setAttribute('fill',C);svg.insertBefore(b,svg.firstChild);}"
    "var n=Math.ceil(sw*sh/3800),s=2654435761;function nx(){s=(s^(s<<13))>>>0;s=(s^(s>>7))>>>0;s=(s^(s<<17))>>>0;"
    "return s/4294967296;}var g=document.createElementNS(NS,'g');g.setAttribute('pointer-events','none');"
    "for(var i=0;i<n;i++){var c=document.createElementNS(NS,'circle');c.setAttribute('cx',(nx()*sw).toFixed(1));"
    "c.setAttribute('cy',(nx()*sh).toFixed(1));c.setAttribute('r',(nx()*1.1+0.2).toFixed(2));"
    "c.setAttribute('fill','#ffffff');c.setAttribute('fill-opacity',(nx()*0.32+0.04).toFixed(2));g.appendChild(c);}"
    "var ch=svg.children;svg.insertBefore(g,ch.length>1?ch[1]:ch[0]||null);})()";

}  // namespace

std::string edit_bar_gap(std::string page, const Arg* a) {
  double r = a[0].num;
  // NaN has to be caught before the clamp: its comparisons are all false, so it would pass through
  // unchanged. Infinities need no such test, since the clamp turns them into 0 or 0.95.
  if (std::isnan(r)) return page;
  // A ratio of -0.3 becomes 0 and 1.2 becomes 0.95.
  r = r < 0 ? 0 : (r > 0.95 ? 0.95 : r);
  std::string s = "window.__zk_bar_gap__=";
  browser::push_real(s, r);
  s.append(";").append(bar_gap_script());
  return browser::body_script(std::move(page), s);
}

std::string edit_corner_radius_bars(std::string page, const Arg* a) {
  std::string s = "window.__zk_bar_r__=";
  // The radius is spliced in without quotes, so bar_radius_value must return text that stands as a
  // JavaScript value by itself. The assignment goes ahead of the script so that the value is set
  // when the script runs.
  s.append(settings::bar_radius_value(a[0].text)).append(";").append(settings::scripts::bar_radius());
  return browser::body_script(std::move(page), s);
}

// cut_bars(step=None, gap=2, color=None)
std::string edit_cut_bars(std::string page, const Arg* a) {
  // An omitted step is written as 0, which the script takes as a request to derive the spacing
  // from the plot height.
  double step = a[0].present ? a[0].num : 0;
  if (std::isnan(step) || step == INFINITY) return page;
  // Negative steps, minus infinity included, also fall back to the derived spacing. Passing one on
  // is pointless, as the script accepts a step only above 0.
  if (!(step > 0)) step = 0;
  // A gap below 2 becomes 1, so 0 and -5 both give strips 1 unit high. The value written is
  // therefore positive and the script's own default of 2 stays out of play.
  const std::int64_t gap = a[1].integer < 2 ? 1 : a[1].integer;
  std::string s = "window.__zk_cut_bars__={sp:";
  browser::push_real(s, step);
  s.append(",gp:");
  text::append_int(s, gap);
  s.append(",c:");
  browser::push_text(s, a[2].present ? a[2].text : "#ffffff");
  s.append("};").append(kCutBars);
  return browser::body_script(std::move(page), s);
}

// A colour that is no CSS colour could end the style rule it lands in, so
// such a page is left as it is.
std::string edit_void_bg(std::string page, const Arg* a) {
  const std::string_view c = a[0].present ? a[0].text : "#07090f";
  if (!plot::html::is_css_colour(c)) return page;
  // Text is lightened except on marks with data-idx and where the fill starts with #e, #f, #a or
  // #c, which is taken as light enough already: #334155 turns into #94a3b8, while #e2e8f0 stays.
  // Lines in the three listed pale strokes turn dark.
  std::string st = "<style>body,html{background:";
  st.append(c).append("!important}[id^='zkp'],.c3w{background:").append(c).append(
      "!important;border-radius:8px}svg text:not([data-idx]):not([fill^='#e']):not([fill^='#f']):not([fill^='#a'])"
      ":not([fill^='#c']){fill:#94a3b8!important}svg line[stroke='#e2e8f0'],svg line[stroke='#cbd5e1'],"
      "svg line[stroke='#f1f5f9']{stroke:#1e293b!important}</style>");
  page = add_head_style(std::move(page), st);
  // Opens the function that kVoidBg closes with its final })(). That constant is no complete
  // script alone: it reads the colour as C, which must be declared here first.
  std::string s = "(function(){var C=";
  browser::push_text(s, c);
  s.append(";").append(kVoidBg);
  return browser::body_script(std::move(page), s);
}

}  // namespace korv::methods
