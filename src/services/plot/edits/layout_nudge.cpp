/*
 * Moves the title or legend of a finished SVG chart and turns its axis labels, by adding a small
 * script to the page that makes the change in the browser. Each public function writes its numbers
 * into a window global and puts the script that reads it right behind, in one element, because the
 * script runs at once. Offsets are relative to where the element stands, so repeated ones add up,
 * whereas a rotation replaces the previous angle. A page without the expected element is left as
 * it was.
 */
#include "services/plot/edits/layout_nudge.hpp"

#include <string_view>

#include "services/plot/edits/page_primitives.hpp"
#include "platform/text/numtext.hpp"

namespace korv::methods {
namespace {

// Coordinates that are missing or unreadable count as 0.
constexpr std::string_view kNum = "function n(v){v=parseFloat(v);return isNaN(v)?0:v}";

// Leaves the function open: kNum and then kTitleEnd have to follow, as the end calls n() and
// closes the function.
constexpr std::string_view kTitle =
    "(function(){var o=window.__zk_ttl_off__;if(!o)return;var s=document.querySelector('svg');if(!s)return;"
    "var t=s.querySelector('.zk-ttl');if(!t)return;";
// getAttribute returns text, so n() is needed for a sum: x of 200 moved by 15 becomes 215, where
// plain + would join them to 20015.
constexpr std::string_view kTitleEnd =
    "t.setAttribute('x',n(t.getAttribute('x'))+o.dx);t.setAttribute('y',n(t.getAttribute('y'))+o.dy)})()";

// A .zk-leg-grp group has the offset added to its own translate, and its other transforms are
// kept: translate(10,20) scale(2) moved by 5,-3 becomes translate(15,17) scale(2). Otherwise the
// g[data-legend] entries are gathered in a new translated group. That group is inserted before the
// first entry is moved, while the entry's parent is still the original one.
constexpr std::string_view kLegend =
    "(function(){var o=window.__zk_leg_off__;if(!o)return;var s=document.querySelector('svg');if(!s)return;"
    "var g=s.querySelector('.zk-leg-grp');if(g){var tr=g.getAttribute('transform')||'',ox=0,oy=0,"
    "m=/translate\\(\\s*([^,\\s)]+)(?:\\s*,\\s*|\\s+)([^,\\s)]+)\\s*\\)/.exec(tr);"
    "if(m){ox=parseFloat(m[1])||0;oy=parseFloat(m[2])||0}var rest=tr.replace(/translate\\([^)]*\\)/,'').trim();"
    "g.setAttribute('transform','translate('+(ox+o.dx)+','+(oy+o.dy)+')'+(rest?' '+rest:''));return}"
    "var gs=s.querySelectorAll('g[data-legend]');if(!gs.length)return;"
    "var w=document.createElementNS('http://www.w3.org/2000/svg','g');"
    "w.setAttribute('transform','translate('+o.dx+','+o.dy+')');gs[0].parentNode.insertBefore(w,gs[0]);"
    "for(var i=0;i<gs.length;i++)w.appendChild(gs[i])})()";

// zero_anchor is bare text placed inside quotes, while turned_anchor is a JavaScript expression
// and must bring its own quotes. The test is a==null because 0 is a valid angle: it removes the
// rotation and restores the level anchor. Other angles turn each label about its own x and y, such
// as rotate(45,100,300).
std::string rotation_script(std::string_view global, std::string_view cls, std::string_view zero_anchor,
                            std::string_view turned_anchor) {
  std::string s = "(function(){var a=window.";
  s.append(global).append(";if(a==null)return;var s=document.querySelector('svg');if(!s)return;").append(kNum);
  s.append("s.querySelectorAll('.").append(cls).append(
      "').forEach(function(t){var x=n(t.getAttribute('x')),y=n(t.getAttribute('y'));"
      "if(a===0){t.removeAttribute('transform');t.setAttribute('text-anchor','");
  s.append(zero_anchor).append(
      "')}else{t.setAttribute('transform','rotate('+a+','+x+','+y+')');t.setAttribute('text-anchor',");
  s.append(turned_anchor).append(")}})})()");
  return s;
}

// global must be the name that head reads. A zero offset still passes the script's test, since the
// global is an object and not a number.
std::string offset(std::string page, std::string_view global, std::int64_t dx, std::int64_t dy,
                   std::string_view head, std::string_view tail) {
  std::string sc = "<script>window.";
  sc.append(global).append("={dx:");
  text::append_int(sc, dx);
  sc.append(",dy:");
  text::append_int(sc, dy);
  sc.append("};").append(head).append(tail).append("</script>");
  return add_body_script(std::move(page), sc);
}

std::string rotation(std::string page, std::string_view global, std::int32_t deg, const std::string& script) {
  std::string sc = "<script>window.";
  sc.append(global).append("=");
  text::append_int(sc, deg);
  sc.append(";").append(script).append("</script>");
  return add_body_script(std::move(page), sc);
}

}  // namespace

std::string inject_title_offset(std::string page, std::int64_t dx, std::int64_t dy) {
  std::string head(kTitle);
  head.append(kNum);
  return offset(std::move(page), "__zk_ttl_off__", dx, dy, head, kTitleEnd);
}

std::string inject_legend_offset(std::string page, std::int64_t dx, std::int64_t dy) {
  return offset(std::move(page), "__zk_leg_off__", dx, dy, kLegend, "");
}

std::string inject_x_labels_rotation(std::string page, std::int32_t degrees) {
  // Built once, on the first call, since the script depends on the axis and not on the angle,
  // which rotation() writes on each call. Positive angles anchor at the end, negative ones at the
  // start.
  static const std::string script = rotation_script("__zk_xlrot__", "zk-xt", "middle", "a>0?'end':'start'");
  return rotation(std::move(page), "__zk_xlrot__", degrees, script);
}

std::string inject_y_labels_rotation(std::string page, std::int32_t degrees) {
  // Turned y labels are centred on their point for either sign; level ones end there.
  static const std::string script = rotation_script("__zk_ylrot__", "zk-yt", "end", "'middle'");
  return rotation(std::move(page), "__zk_ylrot__", degrees, script);
}

}  // namespace korv::methods
