#pragma once
// Text primitives of the page edits: anchors are found by plain,
// case-sensitive search; nothing parses the page as a document.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace korv::methods {

struct PlotArea {
  double left, top, width, height;
};
struct ValueRange {
  double min, max;
};

// The page with the element content after `class="<cls>">` up to the next
// </text> replaced by the escaped text; absent without such an element.
std::optional<std::string> replace_class_text(std::string_view page, std::string_view cls, std::string_view text);

// The four numbers of the first data-zk attribute.
std::optional<PlotArea> plot_area_of(std::string_view page);

// The value of the first `name="` in the tag replaced; the tag unchanged
// without it.
std::string replace_attr_value(std::string_view tag, std::string_view name, std::string_view value);

// Rewrites the width and height attributes the first svg tag already has.
std::string set_svg_size(std::string page, std::optional<std::int32_t> width, std::optional<std::int32_t> height);

// Smallest and largest finite-bounded value of every `data-v="` (or
// `data-y="`) attribute; absent without values or with an infinite one.
std::optional<ValueRange> data_value_range(std::string_view page, std::string_view opening);
// The same over the first ",Z=[...]" array of a 3D page.
std::optional<ValueRange> z_value_range(std::string_view page);

// A caller's text as a script string literal: JSON quoting with < > & as
// \u escapes, so no text can end the script element.
void push_script_string(std::string& out, std::string_view s);
// A number inside a script: the shortest round trip; infinities as
// Infinity/-Infinity and NaN as NaN, which scripts read back as such.
void push_script_number(std::string& out, double v);

// Deep insertions (the page and every srcdoc page inside it); a page
// without the tag comes back unchanged.
std::string add_head_style(std::string page, std::string_view style_element);
std::string add_body_script(std::string page, std::string_view script_element);

// Script function zkHz(bars, fallback): whether the bars lie horizontally.
// Bars that share their left edge but not their bottom are horizontal, the
// reverse vertical; only when that does not decide (one bar, negative bars)
// does the caller's guess from the first bar's shape count. A shape guess
// alone takes a few wide, short vertical bars for horizontal ones.
#define KORV_JS_BARS_HORIZONTAL                                                                              \
  "function zkHz(bs,fb){var n=bs.length;function q(e,a){return parseFloat(e.getAttribute(a))||0;}"          \
  "if(n>1){var x0=q(bs[0],'x'),b0=q(bs[0],'y')+q(bs[0],'height'),sx=true,sb=true;for(var i=1;i<n;i++){"     \
  "if(Math.abs(q(bs[i],'x')-x0)>0.5)sx=false;if(Math.abs(q(bs[i],'y')+q(bs[i],'height')-b0)>0.5)sb=false;}" \
  "if(sx!==sb)return sx;}return fb;}"

// The bar-gap layout script (reads window.__zk_bar_gap__, once per page),
// shared by the margin and bar-gap edits.
std::string_view bar_gap_script();

}  // namespace korv::methods
