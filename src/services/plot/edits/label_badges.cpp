// Value labels and badges computed from the marks in the browser. The
// labels over a bar stack through the shared stacked-label helper.
#include <algorithm>

#include "services/plot/edits/mark_edits.hpp"
#include "services/plot/edits/mark_script.hpp"
#include "services/plot/edits/marks.hpp"
#include "services/plot/edits/page_primitives.hpp"
#include "platform/text/numtext.hpp"

namespace korv::methods {
namespace {

using overlay::add_overlay;

// Labels share one text style; each takes the next slot of h px over the
// bar, or inside its top, in the ink that reads there, where the svg ends.
constexpr std::string_view kLabel =
    "function label(e,h,txt,fill,fs){var s=window.__zkSpot(e,h);var t=mk('text',{x:mid(e),y:s[0]-4,"
    "'text-anchor':'middle','font-size':fs,'font-weight':'700',fill:s[1]?window.__zkInk(e):fill});"
    "t.textContent=txt;svg.appendChild(t)}"
    // A number that rounds to 0 at the label's decimals reads 0, never "-0";
    // a signed one reads "+0.0".
    "function fx(v,d){var s=v.toFixed(d);return /^-[0.]+$/.test(s)?s.slice(1):s}"
    "function sfx(v,d){var s=fx(v,d);return s.charAt(0)==='-'?s:'+'+s}";

// Reads raw(), which can be NaN, so a bar without a readable value is skipped and takes no slot in
// the stack.
constexpr std::string_view kValueLabels =
    "bars().forEach(function(e){var v=raw(e);if(isNaN(v))return;label(e,16,fx(v,g.d),g.c,'11')})";

// Shares are of the drawn bars' sum, or of the whole's sum when whole() carries quantiles, in
// which case the labels need not add up to 100%. Negative bars lower the total: 30, -10 and 80 sum
// to 100 and the second reads -10% at 0 decimals. Written as !(tot>0), the test stops on NaN as
// well as on zero and negative totals, where a share has no meaning.
constexpr std::string_view kPctOfTotal = ZK_WHOLE_VALUES
    "var b=bars();if(!b.length)return;var tot=0,WH=whole();b.forEach(function(e){tot+=val(e)});"
    "if(WH&&WH.q)tot=WH.sum;if(!(tot>0))return;"
    "b.forEach(function(e){label(e,16,fx(val(e)/tot*100,g.d)+'%',g.c,'11')})";

// A step is skipped when either side does not read as a number: a label
// "NaN%" tells the reader nothing. On a thinned page the item before each
// drawn bar is the whole's.
constexpr std::string_view kDeltaLabels = ZK_WHOLE_VALUES
    "var b=byIdx(bars()),WH=whole(),P=WH&&WH.prev&&WH.prev.length===b.length?WH.prev:null;"
    "for(var i=P?0:1;i<b.length;i++){var p=P?P[i]:raw(b[i-1]),c=raw(b[i]);if(p===0||isNaN(p)||isNaN(c))"
    "continue;var ch=(c-p)/Math.abs(p)*100;label(b[i],15,sfx(ch,1)+'%',ch>=0?g.pc:g.nc,'10.5')}";

// Each label is the signed distance from the mean: 4, 8 and 12 read -4.0, +0.0 and +4.0. A bar
// exactly on the mean takes the colour for above. The mean is the whole's when whole() returns
// one.
constexpr std::string_view kDiffFromMean = ZK_WHOLE_VALUES
    "var b=bars();if(b.length<2)return;var s=0,WH=whole();b.forEach(function(e){s+=val(e)});"
    "var mean=WH?WH.mean:s/b.length;"
    "b.forEach(function(e){var d=val(e)-mean;label(e,15,sfx(d,1),d>=0?g.pc:g.nc,'10.5')})";

// Sorts by value downwards and settles ties by the order bars() returned, so equal bars get
// different ranks: for 5, 9, 9 and n=2 the second bar is 1 and the third is 2. When n exceeds the
// number of bars, all are ranked. Each badge claims 26 px of the bar's stack, enough for a circle
// of radius 10 and its stroke.
constexpr std::string_view kRankBadges =
    "var b=bars().map(function(e,i){return [val(e),i,e]});b.sort(function(p,q){return q[0]>p[0]?1:q[0]<p[0]?-1:"
    "p[1]-q[1]});b.slice(0,Math.max(1,g.n)).forEach(function(p,k){var e=p[2],"
    "x=mid(e),y=window.__zkSpot(e,26)[0]-12;"
    "var gr=mk('g',{});gr.appendChild(mk('circle',{cx:x,cy:y,r:'10',fill:g.c,stroke:'#fff','stroke-width':'1.5'}));"
    "var t=mk('text',{x:x,y:y+1,'text-anchor':'middle','dominant-baseline':'middle','font-size':'10',"
    "'font-weight':'800',fill:'#fff'});t.textContent=String(k+1);gr.appendChild(t);svg.appendChild(gr)})";

// The corner badge of the growth and correlation scripts. Points without
// spread have no coefficient: no badge, rather than an "r = 0.00".
constexpr std::string_view kBadge =
    "function badge(bw,txt){var x=L+W-bw-6,y=T+6,gr=mk('g',{});gr.appendChild(mk('rect',{x:x,y:y,width:bw,"
    "height:30,rx:'7',fill:g.c,opacity:'0.12',stroke:g.c,'stroke-width':'1.2'}));var t=mk('text',{x:x+bw/2,"
    "y:y+19,'text-anchor':'middle','font-size':'13','font-weight':'800',fill:g.c});t.textContent=txt;"
    "gr.appendChild(t);svg.appendChild(gr)}";

// Compares the first and last bar in index order, not in document order. Dividing by the absolute
// start keeps the sign true to the direction: -50 to -25 reads +50.0%. A start of 0 has no
// percentage and gives no badge. The plus sign is added here because sfx belongs to kLabel, which
// this script is not joined with.
constexpr std::string_view kGrowth =
    "var b=byIdx(bars());if(b.length<2)return;var f=val(b[0]),l=val(b[b.length-1]);if(f===0)return;"
    "var gr=(l-f)/Math.abs(f)*100;badge(110,(gr>=0?'+':'')+gr.toFixed(1)+'% total')";

// On a thinned page of points, r is the whole's pairs'.
constexpr std::string_view kCorrelation = ZK_WHOLE_PAIRS
    "var p=all('circle[data-idx][data-x][data-y]');if(p.length<2)return;var xs=p.map(function(e){return "
    "num(e,'data-x')}),ys=p.map(function(e){return num(e,'data-y')}),n=p.length,mx=0,my=0,i;"
    "for(i=0;i<n;i++){mx+=xs[i];my+=ys[i]}mx/=n;my/=n;var sn=0,sxx=0,syy=0;for(i=0;i<n;i++){var dx=xs[i]-mx,"
    "dy=ys[i]-my;sn+=dx*dy;sxx+=dx*dx;syy+=dy*dy}var P=pairs();if(P){sn=P.sxy;sxx=P.sxx;syy=P.syy}"
    "var den=Math.sqrt(sxx*syy);if(!(den>0))return;"
    "badge(86,'r = '+(sn/den).toFixed(2))";

// The clamp matters in the browser: toFixed throws a RangeError on a negative digit count, which
// would end the script before any label is drawn. The keys d and c are the g.d and g.c that the
// label scripts read.
std::string decimals_colour(std::int32_t decimals, std::string_view color) {
  std::string c = "{\"d\":";
  text::append_int(c, std::clamp(decimals, 0, kMaxDecimals));
  c.append(",\"c\":");
  push_script_string(c, color);
  c.append("}");
  return c;
}

// pc colours changes of zero or more and nc those below zero. Both are plain strings, so swapping
// the arguments would go unnoticed by the compiler.
std::string two_colours(std::string_view pos, std::string_view neg) {
  std::string c = "{\"pc\":";
  push_script_string(c, pos);
  c.append(",\"nc\":");
  push_script_string(c, neg);
  c.append("}");
  return c;
}

std::string colour_only(std::string_view color) {
  std::string c = "{\"c\":";
  push_script_string(c, color);
  c.append("}");
  return c;
}

// Joins a helper to the script that calls it. The helpers end with the closing brace of a function
// declaration, so no separator is needed between the two.
std::string with(std::string_view a, std::string_view b) {
  std::string s;
  s.reserve(a.size() + b.size());
  s.append(a).append(b);
  return s;
}

}  // namespace

std::string inject_value_labels(std::string page, std::int32_t decimals, std::string_view color) {
  return add_overlay(std::move(page), "__zk_value_labels__", decimals_colour(decimals, color),
                     with(kLabel, kValueLabels), true);
}

std::string inject_pct_of_total(std::string page, std::int32_t decimals, std::string_view color) {
  return add_overlay(std::move(page), "__zk_pct_of_total__", decimals_colour(decimals, color),
                     with(kLabel, kPctOfTotal), true);
}

// Each bar is compared with the one before it by index, relative to that one's absolute value: 40
// to 50 reads +25.0%, and -40 to -50 reads -25.0%. A bar that follows a zero gets no label. The
// first bar has one only when whole() supplies the item before it.
std::string inject_delta_labels(std::string page, std::string_view rise, std::string_view fall) {
  return add_overlay(std::move(page), "__zk_delta_labels__", two_colours(rise, fall), with(kLabel, kDeltaLabels),
                     true);
}

std::string inject_diff_from_mean(std::string page, std::string_view above, std::string_view below) {
  return add_overlay(std::move(page), "__zk_diff_from_mean__", two_colours(above, below),
                     with(kLabel, kDiffFromMean), true);
}

std::string inject_rank_badges(std::string page, std::uint64_t count, std::string_view color) {
  std::string c = "{\"n\":";
  // A count of 0 is raised to 1, so the edit always asks for at least the top bar.
  text::append_uint(c, count == 0 ? 1 : count);
  c.append(",\"c\":");
  push_script_string(c, color);
  c.append("}");
  return add_overlay(std::move(page), "__zk_rank_badges__", c, kRankBadges, true);
}

// The badge sits in the top right corner of the plot area and claims no space over a bar, hence
// false for the last argument; the correlation badge does the same.
std::string inject_growth_badge(std::string page, std::string_view color) {
  return add_overlay(std::move(page), "__zk_growth_badge__", colour_only(color), with(kBadge, kGrowth), false);
}

// The coefficient is the sum of products over the root of the two sums of squares: points (1,2),
// (2,4), (3,6) give 4/sqrt(2*8), shown as r = 1.00. Only circles carrying both data-x and data-y
// count, and fewer than two give no badge.
std::string inject_correlation_badge(std::string page, std::string_view color) {
  return add_overlay(std::move(page), "__zk_correlation_badge__", colour_only(color), with(kBadge, kCorrelation),
                     false);
}

// Slot 0 holds the number and slot 1 the colour, as in the percentage and rank edits below.
std::string edit_value_labels(std::string page, const Arg* a) {
  return inject_value_labels(std::move(page), std::int32_t(a[0].integer), a[1].text);
}
std::string edit_pct_of_total(std::string page, const Arg* a) {
  return inject_pct_of_total(std::move(page), std::int32_t(a[0].integer), a[1].text);
}
// Both slots are text, so their order alone decides which colour marks a rise and which a fall.
std::string edit_delta_labels(std::string page, const Arg* a) {
  return inject_delta_labels(std::move(page), a[0].text, a[1].text);
}
std::string edit_diff_from_mean(std::string page, const Arg* a) {
  return inject_diff_from_mean(std::move(page), a[0].text, a[1].text);
}
std::string edit_rank_badges(std::string page, const Arg* a) {
  return inject_rank_badges(std::move(page), a[0].count, a[1].text);
}
std::string edit_growth_badge(std::string page, const Arg* a) { return inject_growth_badge(std::move(page), a[0].text); }
std::string edit_correlation_badge(std::string page, const Arg* a) {
  return inject_correlation_badge(std::move(page), a[0].text);
}

}  // namespace korv::methods
