// Reference lines and bands drawn over the marks in the browser.
#include <cmath>

#include "services/plot/edits/mark_edits.hpp"
#include "services/plot/edits/mark_script.hpp"
#include "services/plot/edits/marks.hpp"
#include "services/plot/edits/page_primitives.hpp"
#include "platform/text/numtext.hpp"

namespace korv::methods {

namespace {

using overlay::add_overlay;
using overlay::clamp01;

// Writes the two members g.c and g.op without braces or a leading comma, so a caller with earlier
// members must add the comma itself.
void colour_op(std::string& c, std::string_view color, double opacity) {
  c.append("\"c\":");
  push_script_string(c, color);
  c.append(",\"op\":");
  text::append_shortest(c, clamp01(opacity));
}

// On the bars' scale, else across a line's points on the line's own scale.
constexpr std::string_view kHlineBody =
    "var b=bars();if(!b.length)b=lineMarks();if(!b.length)return;var M=maxOf(b);if(!LY&&!(M>0))return;"
    "var y=Yv(g.v,M);if(!ok(y))return;"
    "svg.appendChild(mk('line',{x1:LX0,y1:y,x2:LX1,y2:y,stroke:g.c,'stroke-width':'1.5','stroke-dasharray':'6,4'}));"
    "if(typeof g.lbl==='string'&&g.lbl){var t=mk('text',{x:LX1-4,y:y-6,'text-anchor':'end','font-size':'11',"
    "fill:g.c});t.textContent=g.lbl;svg.appendChild(t)}";

// Sorted values with linear interpolation between closest ranks.
constexpr std::string_view kQuantile =
    "var n=s.length;function q(p){var r=p*(n-1),lo=Math.floor(r),hi=Math.ceil(r);"
    "return lo===hi?s[lo]:s[lo]+(s[hi]-s[lo])*(r-lo)}";

// The comparator is needed because a plain JavaScript sort compares as text and would put 10
// before 9. It leaves the sorted array s that kQuantile reads.
constexpr std::string_view kIqrHead =
    "var b=bars();if(!b.length)return;var s=b.map(val).sort(function(x,y){return x-y});";
// Uses the q of whole() when there is one, else the q that kQuantile defines. SVG y grows
// downwards, so the upper quartile gives the top edge y1, and Math.max keeps the band at least 1
// high when both quartiles fall together.
constexpr std::string_view kIqrTail =
    "var WH=whole(),Q=WH&&WH.q?WH.q:q,Y=barY(s,T,H);if(!Y)return;var y1=Y(Q(0.75)),y2=Y(Q(0.25));"
    "under(mk('rect',{x:L,y:y1,width:W,height:Math.max(1,y2-y1),fill:g.c,opacity:g.op}),'rect[data-idx]')";

// Takes marks that have data-idx and either data-v or data-y, so the band is not limited to what
// bars() returns.
constexpr std::string_view kPctHead =
    "var b=dataMarks('[data-idx][data-v],[data-idx][data-y]');if(!b.length)return;"
    "var s=b.map(val).sort(function(x,y){return x-y});";
// n comes from kQuantile, which must therefore stand before this text; s is sorted, so s[n-1] is
// the largest value. Without LY, a largest value that is not above zero draws nothing. The bounds
// arrive as percentages and are divided by 100 for Q.
constexpr std::string_view kPctTail =
    "var M=s[n-1],WH=whole(),Q=WH&&WH.q?WH.q:q;if(!LY&&!(M>0))return;"
    "var y1=Yv(Q(g.hi/100),M),y2=Yv(Q(g.lo/100),M);"
    "under(mk('rect',{x:LX0,y:y1,width:LX1-LX0,height:Math.max(1,y2-y1),fill:g.c,opacity:g.op}),'[data-idx]')";

// Each mark looks back over itself and up to w-1 marks before it, so the first marks use shorter
// windows and the very first has a deviation of 0. The squares are divided by the window's count:
// for values 2 and 4 the mean is 3, the deviation 1 and the band runs from 2 to 4. Upper points
// are pushed and lower ones unshifted, so the joined list goes out along the top and back along
// the bottom as one outline.
constexpr std::string_view kRollingStdBody =
    "var m=byIdx(dataMarks('[data-idx][data-v],[data-idx][data-y]'));if(m.length<2)return;var w=Math.max(1,g.w),M=maxOf(m);"
    "if(!LY&&!(M>0))return;var v=m.map(val),up=[],dn=[];function Y(x){return Yv(x,M)}"
    "for(var i=0;i<m.length;i++){var a=Math.max(0,i-w+1),c=i-a+1,sum=0,sq=0,j;for(j=a;j<=i;j++)sum+=v[j];"
    "var mean=sum/c;for(j=a;j<=i;j++)sq+=(v[j]-mean)*(v[j]-mean);var sd=Math.sqrt(sq/c),x=mid(m[i]);"
    "up.push(x+','+Y(mean+sd));dn.unshift(x+','+Y(mean-sd))}"
    "under(mk('polygon',{points:up.concat(dn).join(' '),fill:g.c,opacity:g.op}),'[data-idx]')";

// Takes the bounds in either order and includes both ends. The rectangle reaches from the leftmost
// edge to the rightmost edge of the matching bars plus 4 on each side: bars covering x 100 to 180
// give x 96 and width 88. If no bar matches, x0 and x1 are still infinite when ok tests them.
constexpr std::string_view kHighlightRange =
    "var b=bars();if(!b.length)return;var lo=Math.min(g.lo,g.hi),hi=Math.max(g.lo,g.hi),x0=Infinity,x1=-Infinity;"
    "b.forEach(function(e){var i=ix(e);if(i>=lo&&i<=hi){var x=num(e,'x');if(x<x0)x0=x;"
    "var r=x+num(e,'width');if(r>x1)x1=r}});if(!ok(x0,x1))return;"
    "under(mk('rect',{x:x0-4,y:T,width:x1-x0+8,height:H,fill:g.c,opacity:g.op}),'rect[data-idx]')";

// Closes the first polyline down to the base at T+H, last x before first x so that the outline
// does not cross itself. With the base at 200, "10,50 20,30" becomes "10,50 20,30 20,200 10,200".
// Inserting the polygon before the line paints the fill beneath it.
constexpr std::string_view kFillBetween =
    "var p=svg.querySelector('polyline');if(!p)return;var pts=(p.getAttribute('points')||'').trim();if(!pts)return;"
    "var pr=pts.split(/\\s+/),base=T+H,x0=pr[0].split(',')[0],x1=pr[pr.length-1].split(',')[0];"
    "p.parentNode.insertBefore(mk('polygon',{points:pts+' '+x1+','+base+' '+x0+','+base,fill:g.c,opacity:g.op,"
    "stroke:'none'}),p)";

}  // namespace

// The script measures against the bars, or against the line marks when there are no bars. A
// missing label is written as null, and the script adds text only for a string that is not empty.
std::string inject_hline(std::string page, double value, std::string_view color, std::optional<std::string_view> label) {
  std::string c = "{\"v\":";
  push_script_number(c, value);
  c.append(",\"c\":");
  push_script_string(c, color);
  c.append(",\"lbl\":");
  if (label) push_script_string(c, *label);
  else c.append("null");
  c.append("}");
  // Built once and reused, which works because the value, colour and label travel in c and not in
  // the body.
  static const std::string body = std::string(overlay::kLineHelpers) + std::string(kHlineBody);
  return add_overlay(std::move(page), "__zk_hline__", c, body, false);
}

// The order of the pieces matters: the head makes s, kQuantile defines q over it, and the tail
// calls q.
std::string inject_iqr_band(std::string page, std::string_view color, double opacity) {
  std::string c = "{";
  colour_op(c, color, opacity);
  c.append("}");
  std::string body;
  body.append(overlay::kWholeValues).append(kIqrHead).append(kQuantile).append(";").append(kIqrTail);
  return add_overlay(std::move(page), "__zk_iqr_band__", c, body, false);
}

std::string inject_percentile_band(std::string page, double low_pct, double high_pct, std::string_view color,
                                   double opacity) {
  // The negated test also sends NaN to 0, and 150 becomes 100. This keeps the fraction given to q
  // between 0 and 1, so its ranks stay inside the sorted array.
  auto pct = [](double p) { return !(p > 0) ? 0.0 : p > 100 ? 100.0 : p; };
  std::string c = "{\"lo\":";
  text::append_shortest(c, pct(low_pct));
  c.append(",\"hi\":");
  text::append_shortest(c, pct(high_pct));
  c.append(",");
  colour_op(c, color, opacity);
  c.append("}");
  std::string body;
  body.append(overlay::kLineHelpers).append(overlay::kDataMarks).append(overlay::kWholeValues);
  body.append(kPctHead).append(kQuantile).append(";");
  body.append(kPctTail);
  return add_overlay(std::move(page), "__zk_percentile_band__", c, body, false);
}

std::string inject_rolling_std_band(std::string page, std::uint64_t window, std::string_view color, double opacity) {
  std::string c = "{\"w\":";
  // A window of 0 is written as 1, which gives every mark a deviation of 0.
  text::append_uint(c, window == 0 ? 1 : window);
  c.append(",");
  colour_op(c, color, opacity);
  c.append("}");
  static const std::string body =
      std::string(overlay::kLineHelpers) + std::string(overlay::kDataMarks) + std::string(kRollingStdBody);
  return add_overlay(std::move(page), "__zk_rolling_std_band__", c, body, false);
}

// The bounds go out in the order given, since the script sorts them itself.
std::string inject_highlight_range(std::string page, std::uint64_t low, std::uint64_t high, std::string_view color,
                                   double opacity) {
  std::string c = "{\"lo\":";
  text::append_uint(c, low);
  c.append(",\"hi\":");
  text::append_uint(c, high);
  c.append(",");
  colour_op(c, color, opacity);
  c.append("}");
  return add_overlay(std::move(page), "__zk_highlight_range__", c, kHighlightRange, false);
}

std::string inject_fill_between(std::string page, std::string_view color, double opacity) {
  std::string c = "{";
  colour_op(c, color, opacity);
  c.append("}");
  return add_overlay(std::move(page), "__zk_fill_between__", c, kFillBetween, false);
}

// This and the adapters below read their arguments by fixed position without checking a length, so
// the array must follow the same order and hold every entry read. Here, present tells a label that
// was left out from one that is empty.
std::string edit_hline(std::string page, const Arg* a) {
  std::optional<std::string_view> label;
  if (a[2].present) label = a[2].text;
  return inject_hline(std::move(page), a[0].num, a[1].text, label);
}
std::string edit_iqr_band(std::string page, const Arg* a) {
  return inject_iqr_band(std::move(page), a[0].text, a[1].num);
}
std::string edit_percentile_band(std::string page, const Arg* a) {
  return inject_percentile_band(std::move(page), a[0].num, a[1].num, a[2].text, a[3].num);
}
std::string edit_rolling_std_band(std::string page, const Arg* a) {
  return inject_rolling_std_band(std::move(page), a[0].count, a[1].text, a[2].num);
}
// The bounds are whole mark indexes, so they come from count, while the opacity comes from num.
std::string edit_highlight_range(std::string page, const Arg* a) {
  return inject_highlight_range(std::move(page), a[0].count, a[1].count, a[2].text, a[3].num);
}
std::string edit_fill_between(std::string page, const Arg* a) {
  return inject_fill_between(std::move(page), a[0].text, a[1].num);
}

}  // namespace korv::methods
