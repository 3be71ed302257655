// Data markers: the highest or lowest bar, the Pareto cut-off and the
// outliers, found in the browser from the marks' values.
#include <cmath>

#include "services/plot/edits/mark_edits.hpp"
#include "services/plot/edits/mark_script.hpp"
#include "services/plot/edits/marks.hpp"
#include "services/plot/edits/page_primitives.hpp"
#include "platform/text/numtext.hpp"

namespace korv::methods {
namespace {

using overlay::add_overlay;

// On a line the point itself is marked with a dot.
constexpr std::string_view kExtreme =
    "var b=bars(),on=!b.length;if(on)b=lineMarks();if(!b.length)return;var best=b[0],bv=raw(b[0]);"
    "for(var i=1;i<b.length;i++){var v=raw(b[i]);if(g.mode==='min'?v<bv:v>bv){best=b[i];bv=v}}"
    "if(on)svg.appendChild(mk('circle',{cx:mid(best),cy:num(best,'y'),r:'4.5',fill:g.c,stroke:'#fff',"
    "'stroke-width':'1.5'}));else best.style.setProperty('fill',g.c,'important');"
    "var s=on?[num(best,'y'),0]:window.__zkSpot(best,16);"
    "var t=mk('text',{x:mid(best),y:s[0]-8,'text-anchor':'middle','font-size':'11','font-weight':'700',"
    "fill:s[1]?window.__zkInk(best):g.c});t.textContent=typeof g.lbl==='string'&&g.lbl?g.lbl:String(bv);"
    "svg.appendChild(t)";

// Values that do not read sort after every number, in document order. On
// a thinned page the cut is the whole's, at the threshold's whole percent.
constexpr std::string_view kPareto = ZK_WHOLE_VALUES
    "var b=bars();if(!b.length)return;var WH=whole(),D=byIdx(b),C=WH&&WH.cut&&WH.cut.length===101&&"
    "WH.run.length===D.length?WH.cut:null;var s=b.map(function(e,i){return [raw(e),i,e]});s.sort(function(p,q){"
    "var a=p[0],c=q[0];if(isNaN(a)||isNaN(c))return isNaN(a)===isNaN(c)?p[1]-q[1]:isNaN(a)?1:-1;"
    "return c>a?1:c<a?-1:p[1]-q[1]});var tot=0;b.forEach(function(e){tot+=val(e)});if(!(tot>0))return;"
    "var r=0,cut=null;if(C&&WH.sum>0)cut=D[C[Math.min(100,Math.max(0,Math.ceil(g.t-1e-9)))]];"
    "else for(var i=0;i<s.length;i++){r+=val(s[i][2]);if(r/tot*100>=g.t){cut=s[i][2];break}}"
    "if(!cut)return;var x=num(cut,'x')+num(cut,'width');svg.appendChild(mk('line',{x1:x,x2:x,y1:T,y2:T+H,"
    "stroke:g.c,'stroke-width':'1.5','stroke-dasharray':'5,4'}));var t=mk('text',{x:x+4,y:T+10,"
    "'font-size':'10.5','font-weight':'700',fill:g.c});t.textContent=g.t.toFixed(0)+'%';svg.appendChild(t)";

// Scatter points are marks too (they carry data-y), so they are judged by
// their y values like every other mark.
constexpr std::string_view kOutliers = ZK_WHOLE_VALUES
    "var m=marks();if(m.length<2)return;var v=m.map(val),n=m.length,s=0,q=0;v.forEach(function(x){s+=x});"
    "var mean=s/n;v.forEach(function(x){q+=(x-mean)*(x-mean)});var sd=Math.sqrt(q/n),WH=whole();"
    "if(WH&&WH.q){mean=WH.mean;sd=WH.sd}if(!(sd>0))return;"
    "m.forEach(function(e,k){if(!(Math.abs(v[k]-mean)/sd>g.t))return;e.style.setProperty('fill',g.c,'important');"
    "e.style.setProperty('stroke',g.c,'important');e.style.setProperty('stroke-width','2','important');var x,y,ink=g.c;"
    "if(e.tagName.toLowerCase()==='circle'){x=num(e,'cx');y=num(e,'cy')-(num(e,'r')||4)-8}"
    "else if(e.hasAttribute('x')&&e.hasAttribute('width')){var sp=window.__zkSpot(e,18);x=mid(e);y=sp[0]-6;"
    "if(sp[1])ink=window.__zkInk(e)}"
    "else{try{var bb=e.getBBox();x=bb.x+bb.width/2;y=bb.y-8}catch(err){return}}"
    "var t=mk('text',{x:x,y:y,'text-anchor':'middle','font-size':'13','font-weight':'800',fill:ink});"
    "t.textContent='\\u26a0';svg.appendChild(t)})";

}  // namespace

// The script takes the bars, or the line's points on a page without bars, and keeps the first of
// equal extremes, as it compares strictly: of 3, 9, 9 in max mode the second bar is coloured and
// labelled 9. A mode other than min counts as max.
std::string inject_annotate_extreme(std::string page, std::string_view mode, std::string_view color,
                                    std::optional<std::string_view> label) {
  std::string c = "{\"mode\":";
  push_script_string(c, mode == "min" ? std::string_view("min") : std::string_view("max"));
  c.append(",\"c\":");
  push_script_string(c, color);
  c.append(",\"lbl\":");
  // With null, and with an empty label too, the script writes the value itself.
  if (label) push_script_string(c, *label);
  else c.append("null");
  c.append("}");
  // Joined once, on the first call, and kept for later ones. The line helpers must stand first,
  // since they set up LY and the extent before the marker code calls lineMarks().
  static const std::string body = std::string(overlay::kLineHelpers) + std::string(kExtreme);
  // The last argument brings in the stack helper, which defines the __zkSpot and __zkInk that the
  // script calls for bars.
  return add_overlay(std::move(page), "__zk_annotate_extreme__", c, body, true);
}

// The script adds up the bars from the greatest down and draws a dashed line at the right edge of
// the bar where the share first reaches the threshold. With 50, 30 and 20 and a threshold of 80
// the shares run 50, then 80, so the line stands at the bar of 30. Nothing is drawn unless the
// total is above 0.
std::string inject_pareto_marker(std::string page, double threshold_pct, std::string_view color) {
  // Held to 1..99, so 150 becomes 99: a share just under 100 is still reached when rounding leaves
  // the running sum a little short of the total.
  const double t = threshold_pct < 1 ? 1.0 : threshold_pct > 99 ? 99.0 : threshold_pct;  // NaN stays NaN
  std::string c = "{\"t\":";
  push_script_number(c, t);
  c.append(",\"c\":");
  push_script_string(c, color);
  c.append("}");
  // No stack helper here, as the label has a fixed place beside the line and claims no room over a
  // bar.
  return add_overlay(std::move(page), "__zk_pareto_marker__", c, kPareto, false);
}

// Marks each value that lies more than the threshold in standard deviations from the mean,
// dividing by n and not n - 1. Nine marks of 10 and one of 20 have mean 11 and deviation 3, so the
// 20 lies exactly 3 away: marked at 2.5, not at 3. Values that do not read count as 0. A thinned
// page that carries the whole's full statistics is judged by those.
std::string inject_outliers(std::string page, double threshold_std, std::string_view color) {
  // Zero and negative thresholds become 0.1 as well; at 0 every mark off the mean would be
  // flagged.
  const double t = threshold_std > 0.1 ? threshold_std : 0.1;  // NaN too
  std::string c = "{\"t\":";
  push_script_number(c, t);
  c.append(",\"c\":");
  push_script_string(c, color);
  c.append("}");
  return add_overlay(std::move(page), "__zk_outliers__", c, kOutliers, true);
}

// Expects the label at 0 and the colour at 1. An absent label is passed on as no value, which
// makes the script show the number.
std::string edit_annotate_max(std::string page, const Arg* a) {
  std::optional<std::string_view> label;
  if (a[0].present) label = a[0].text;
  return inject_annotate_extreme(std::move(page), "max", a[1].text, label);
}
std::string edit_annotate_min(std::string page, const Arg* a) {
  std::optional<std::string_view> label;
  if (a[0].present) label = a[0].text;
  return inject_annotate_extreme(std::move(page), "min", a[1].text, label);
}
// The threshold is in percent, not a fraction: 0.8 would be raised to 1, not read as 80.
std::string edit_pareto_marker(std::string page, const Arg* a) {
  return inject_pareto_marker(std::move(page), a[0].num, a[1].text);
}
// The number at 0 counts standard deviations, not units of the data.
std::string edit_outliers(std::string page, const Arg* a) {
  return inject_outliers(std::move(page), a[0].num, a[1].text);
}

}  // namespace korv::methods
