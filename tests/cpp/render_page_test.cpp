/*
 * Pins the HTML chart page byte for byte: the style rules, the head, the tail with its script, and
 * the hover data embedded in that script. The expected text is built here from literal pieces and
 * from kRules, apart from the script body, which is taken from page_script() itself. A page is a
 * head, then the SVG, then a tail, and the same chart id must go to head and tail, since the
 * script finds its wrapper element by that id. Other tests cover the one-call form, the id counter
 * across threads and the escaping of hover text.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "services/plot/html/hover/page.hpp"
#include "services/plot/html/page_script.hpp"

namespace h = korv::plot::html;
using korv::plot::HoverSlot;

namespace {

// The page rules, one literal per rule, in page order.
const char* const kRules[39] = {
    "#zk-tip{position:absolute;z-index:999999;pointer-events:none;opacity:0;transition:opacity .15s,transform .15s;transform:translateY(6px) scale(.97);background:#0b0e18;color:#f1f5f9;font-family:-apple-system,BlinkMacSystemFont,'Segoe UI',Roboto,sans-serif;font-size:13px;border-radius:10px;min-width:160px;max-width:340px;box-shadow:0 4px 20px rgba(0,0,0,.45),0 0 0 1px rgba(255,255,255,.08);overflow:hidden}",
    "#zk-tip.zk-vis{opacity:1;transform:translateY(0) scale(1)}",
    "#zk-tip.zk-pin .zk-nav-btn:not(.zk-nav-dis),#zk-tip.zk-pin video,#zk-tip.zk-pin a,#zk-tip.zk-pin button{pointer-events:auto}",
    "#zk-tip .zk-nav{display:flex;align-items:center;justify-content:space-between;padding:5px 10px;border-top:1px solid rgba(255,255,255,.08)}",
    "#zk-tip .zk-nav-btn{cursor:pointer;padding:0 10px;border-radius:5px;height:22px;line-height:22px;font-size:18px;background:rgba(255,255,255,.10);color:#e2e8f0;user-select:none;flex-shrink:0}",
    "#zk-tip .zk-nav-btn:hover{background:rgba(255,255,255,.22)}",
    "#zk-tip .zk-nav-dis{opacity:.25;pointer-events:none}",
    "#zk-tip .zk-nav-ctr{flex:1;text-align:center;font-size:11px;color:#94a3b8}",
    "#zk-tip .zk-head{padding:10px 14px 6px;font-weight:700;font-size:14px;color:#e2e8f0;border-bottom:1px solid rgba(255,255,255,.08)}",
    "#zk-tip .zk-body{padding:8px 14px 12px}",
    "#zk-tip .zk-row{display:flex;justify-content:space-between;align-items:baseline;gap:14px;padding:3px 0;border-bottom:1px solid rgba(255,255,255,.04)}",
    "#zk-tip .zk-row:last-child{border-bottom:none}",
    "#zk-tip .zk-key{color:#94a3b8;font-size:12px;white-space:nowrap}",
    "#zk-tip .zk-val{font-weight:600;font-size:12px;color:#f8fafc;text-align:right;word-break:break-all}",
    "#zk-tip img{display:block;width:100%;max-height:210px;object-fit:contain;border-top:1px solid rgba(255,255,255,.07)}",
    "#zk-tip video{display:block;width:100%;border-top:1px solid rgba(255,255,255,.07)}",
    "#zk-tip .zk-html{padding:8px 14px;font-size:12px;border-top:1px solid rgba(255,255,255,.07)}",
    "[data-idx]{cursor:pointer;transition:opacity .25s,filter .2s,transform .25s}",
    "[data-idx]:hover{filter:brightness(1.12) saturate(1.08)}",
    ".zk-cpanel{position:absolute;bottom:10px;left:50%;transform:translateX(-50%);background:#0b0e18;color:#f1f5f9;border-radius:10px;padding:8px 16px;font-size:12px;font-family:-apple-system,Arial,sans-serif;box-shadow:0 8px 24px rgba(0,0,0,.4);z-index:20;white-space:nowrap;display:none}",
    ".zk-cls-x{cursor:pointer;color:#94a3b8;margin-left:6px;font-size:13px}",
    ".zk-cls-x:hover{color:#f87171}",
    "body{margin:0;background:transparent;display:flex;justify-content:center;padding:0}",
    "@keyframes zk-i{from{opacity:0;transform:translateY(8px) scale(.94)}}",
    "@keyframes zk-bar{from{opacity:0;transform:scaleY(0)}}",
    "@keyframes zk-pop{0%{opacity:0;transform:scale(0)}70%{transform:scale(1.08)}100%{opacity:1;transform:scale(1)}}",
    "@keyframes zk-arc{from{opacity:0;transform:scale(.82) rotate(-6deg)}}",
    "@keyframes zk-fn{from{opacity:0;transform:scaleX(.7) translateY(8px)}}",
    "svg rect[data-idx]{transform-box:fill-box;transform-origin:bottom center;animation:zk-bar .5s cubic-bezier(.22,.61,.36,1) both}",
    "svg circle[data-idx]{transform-box:fill-box;transform-origin:center;animation:zk-pop .42s cubic-bezier(.34,1.56,.64,1) both}",
    "svg path[data-idx]{transform-box:fill-box;transform-origin:center;animation:zk-arc .48s cubic-bezier(.22,.61,.36,1) both}",
    "svg polygon[data-idx]{transform-box:fill-box;transform-origin:center;animation:zk-fn .48s cubic-bezier(.22,.61,.36,1) both}",
    "svg line[data-idx]{animation:zk-i .45s cubic-bezier(.22,.61,.36,1) both}",
    "svg rect[data-idx]:hover{transform:scaleY(1.03);filter:brightness(1.12) saturate(1.1)}",
    "svg circle[data-idx]:hover{transform:scale(1.3);filter:brightness(1.15)}",
    "svg path[data-idx]:hover{filter:brightness(1.1) drop-shadow(0 2px 8px rgba(0,0,0,.2))}",
    ".zk-bg{fill:#ffffff}",
    "@media (prefers-contrast: more){.zk-xt,.zk-yt,.zk-xl,.zk-yl{fill:#1f2937!important}.zk-ax-x,.zk-ax-y{stroke:#000000!important;stroke-width:1.5!important}.zk-gl{stroke:#94a3b8!important}}",
    ".zk-sr-only{position:absolute;width:1px;height:1px;padding:0;margin:-1px;overflow:hidden;clip:rect(0,0,0,0);white-space:nowrap;border:0}",
};

// Both ends must lie within 1 to 39, as nothing checks the index. The groups used below are 1 to
// 22 (tooltip), 23 to 37 (motion) and 38 to 39 (access).
std::string rules(int from, int to) {  // 1-based, inclusive
  std::string s;
  for (int i = from; i <= to; ++i) s += kRules[i - 1];
  return s;
}

const std::string kDocOpen = "<!DOCTYPE html><html lang=\"en\"><head><meta charset=\"utf-8\"><title>";
const std::string kWrapStyle =
    "\" style=\"position:relative;display:inline-block;border-radius:12px;overflow:hidden;box-shadow:0 2px 8px "
    "rgba(0,0,0,.07),0 0 0 1px rgba(0,0,0,.04)\">";
const std::string kOverlay = "<div class=\"zk-sel-ov\" style=\"display:none\"></div><div class=\"zk-cpanel\"></div>";
const std::string kScript1 = "<script>(function(){\nvar wrap=document.getElementById('";
// The script removes the wrapper's id once it holds the element, so the id serves for that single
// lookup. The text stops right after "var data=" because the hover JSON follows directly.
const std::string kScript2 =
    "');if(!wrap)return;wrap.removeAttribute('id');\nvar svg=wrap.querySelector('svg');if(!svg)return;var data=";
// Closes the wrapper div and the main div that expected_head() leaves open. It has no closing
// script tag, because page_script() brings its own.
const std::string kClose = "</div></div></body></html>";

// Takes a title that is already escaped and uses it twice, in the title element and in the hidden
// heading. The access rules end the second style block here, which is where the one-call form
// differs.
std::string expected_head(const std::string& esc_title, unsigned long long id) {
  return kDocOpen + esc_title + "</title><style>" + rules(1, 22) + "</style><style>" + rules(23, 37) +
         rules(38, 39) + "</style></head><body><div role=\"main\"><h1 class=\"zk-sr-only\">" + esc_title +
         "</h1><div id=\"zkp" + std::to_string(id) + kWrapStyle;
}

std::string expected_tail(unsigned long long id, const std::string& hover) {
  return kOverlay + kScript1 + "zkp" + std::to_string(id) + kScript2 + hover + std::string(h::page_script()) + kClose;
}

// Moves on by one character after each hit, so overlapping matches would count too.
std::size_t count(const std::string& s, const std::string& needle) {
  std::size_t n = 0;
  for (auto p = s.find(needle); p != std::string::npos; p = s.find(needle, p + 1)) ++n;
  return n;
}

}  // namespace

// Guards the literals of this test itself: a character lost while editing them shows up here
// rather than as a long mismatch in the page tests.
TEST(RenderPage, ConstantPiecesHaveTheirLengths) {
  EXPECT_EQ(kDocOpen.size(), 66u);
  EXPECT_EQ(kOverlay.size(), 79u);
  EXPECT_EQ(kClose.size(), 26u);
  EXPECT_EQ(kScript1.size(), 55u);
  EXPECT_EQ(kScript2.size(), 105u);
}

TEST(RenderPage, CssRulesInTheirGroups) {
  EXPECT_EQ(h::tooltip_css(), rules(1, 22));
  EXPECT_EQ(h::motion_css(), rules(23, 37));
  EXPECT_EQ(h::access_css(), rules(38, 39));
  // The white background rule has to stay last in the motion group, since the one-call page is
  // expected to end its second style block with it.
  EXPECT_TRUE(h::motion_css().ends_with(".zk-bg{fill:#ffffff}"));
}

TEST(RenderPage, HeadAndTailAreExact) {
  std::string out;
  // The title covers the characters that need escaping in text and in double-quoted attributes;
  // the apostrophe is expected to stay as it is.
  h::write_page_head(out, "A<B & \"C\" it's", 7);
  const std::string esc = "A&lt;B &amp; &quot;C&quot; it's";
  EXPECT_EQ(out, expected_head(esc, 7));
  std::string tail;
  h::write_page_tail(tail, 7, "[]");
  EXPECT_EQ(tail, expected_tail(7, "[]"));
}

// The default has to reach both places that show the title, the title element and the heading.
TEST(RenderPage, EmptyTitleUsesDefault) {
  std::string out;
  h::write_page_head(out, "", 3);
  EXPECT_EQ(count(out, "<title>Korvanth Chart</title>"), 1u);
  EXPECT_EQ(count(out, "<h1 class=\"zk-sr-only\">Korvanth Chart</h1>"), 1u);
}

TEST(RenderPage, OneCallFormMovesOnlyTheAccessRules) {
  const std::string svg = "<svg><rect data-idx=\"0\"/></svg>";
  const std::string page = h::write_chart_page("T", svg, "[]", {}, false);
  // Recover the id the page took, then rebuild the two-call form with it.
  const auto p = page.find("id=\"zkp") + 7;
  const unsigned long long id = std::stoull(page.substr(p, page.find('"', p) - p));
  std::string two;
  h::write_page_head(two, "T", id);
  two += svg;
  h::write_page_tail(two, id, "[]");
  // Shows that the two forms really differ, so the comparison after the move cannot pass with the
  // rules left where they were.
  EXPECT_NE(page, two);
  std::string moved = two;
  const std::string acc = rules(38, 39);
  // The erase must come before the insert. With the order swapped, find(acc) would hit the fresh
  // copy in the first style block and remove that one, leaving the text unchanged.
  moved.erase(moved.find(acc), acc.size());
  moved.insert(moved.find("</style><style>"), acc);
  EXPECT_EQ(page, moved);
  EXPECT_NE(page.find(".zk-bg{fill:#ffffff}</style></head><body>"), std::string::npos);
  // The id appears twice: as the wrapper's attribute and in the script's lookup.
  EXPECT_EQ(count(page, "zkp" + std::to_string(id)), 2u);
}

TEST(RenderPage, IdsIncreaseAndStayUniqueAcrossThreads) {
  const auto a = korv::plot::next_chart_id();
  const auto b = korv::plot::next_chart_id();
  EXPECT_GE(a, 1u);
  // Exact succession can be expected only here, before other threads start drawing ids.
  EXPECT_EQ(b, a + 1);
  // The outer vector gets its full size before any thread starts, so the captured references stay
  // valid, and each thread appends to its own inner vector without a lock.
  std::vector<std::vector<std::uint64_t>> got(4);
  std::vector<std::thread> th;
  for (auto& g : got)
    th.emplace_back([&g] {
      for (int i = 0; i < 1000; ++i) g.push_back(korv::plot::next_chart_id());
    });
  // The vectors may be read only after every thread has been joined.
  for (auto& t : th) t.join();
  std::set<std::uint64_t> all;
  for (auto& g : got) all.insert(g.begin(), g.end());
  // Four threads with 1000 ids each give 4000 distinct values only if no id was handed out twice.
  EXPECT_EQ(all.size(), 4000u);
  EXPECT_GT(*all.begin(), b);
}

TEST(RenderPage, HoverDataJson) {
  HoverSlot only_title{"x", {}, std::nullopt, std::nullopt, std::nullopt};
  HoverSlot empty_image{"x", {}, std::string(), std::nullopt, std::nullopt};
  HoverSlot full = h::hover_item_add_kv(h::hover_item_add_kv(HoverSlot{"T", {}, "i.png", "v.mp4", "<b>b</b>"}, "k1", "v1"),
                                        "k2", "</script>");
  const struct {
    std::vector<HoverSlot> slots;
    std::string want;
  } cases[] = {
      {{}, "[]"},
      {{only_title}, R"([{"title":"x","kv":[]}])"},
      {{empty_image}, R"([{"title":"x","kv":[],"image":""}])"},
      {{full, only_title},
       R"([{"title":"T","kv":[["k1","v1"],["k2","\u003c/script\u003e"]],"image":"i.png","video":"v.mp4","html":"\u003cb\u003eb\u003c/b\u003e"},{"title":"x","kv":[]}])"},
  };
  for (const auto& c : cases) EXPECT_EQ(h::hover_data_json(c.slots), c.want);
}

// An HTML parser ends a script element at the first closing tag it meets, even inside a JavaScript
// string. Row text must therefore add no such tag, and the page may hold just as many as
// page_script() does.
TEST(RenderPage, HostileRowKeepsOneScriptClose) {
  HoverSlot s = h::hover_item_add_kv(HoverSlot{}, "k", "</script><script>alert(1)</script>");
  const std::string page = h::write_chart_page("t", "<svg></svg>", h::hover_data_json({s}));
  EXPECT_EQ(count(page, "</script>"), count(std::string(h::page_script()), "</script>"));
}

// With no hover items the data must still be a valid array, followed by the statement end and the
// first statement of the body.
TEST(RenderPage, EmptyHoverListStartsTheScriptBody) {
  std::string tail;
  h::write_page_tail(tail, 1, "[]");
  EXPECT_NE(tail.find("var data=[];\n\nvar dpts=Array.prototype.slice.call(svg.querySelectorAll('[data-idx]'));"),
            std::string::npos);
}

TEST(RenderPage, TooltipKeysFollowTheDataStatement) {
  struct Case {
    std::vector<std::string_view> keys;
    const char* between;  // what stands between the hover data and the script body
  };
  const Case cases[] = {
      {{}, ";\n\n"},
      {{"Mean", "Q1"}, ";\n\nvar kvKeys=[\"Mean\",\"Q1\"];\n\n"},
      {{"a\"</script>"}, ";\n\nvar kvKeys=[\"a\\\"\\u003c/script\\u003e\"];\n\n"},
  };
  for (const Case& c : cases) {
    std::string tail;
    h::write_page_tail(tail, 3, "[{\"title\":\"t\",\"kv\":[]}]", c.keys);
    const std::string want = std::string("var data=[{\"title\":\"t\",\"kv\":[]}]") + c.between + "var dpts=";
    EXPECT_NE(tail.find(want), std::string::npos) << c.between;
    // The hover data still ends at the first semicolon and two line feeds.
    const std::size_t data = tail.find("var data=") + 9;
    EXPECT_EQ(tail.substr(data, tail.find(";\n\n", data) - data), "[{\"title\":\"t\",\"kv\":[]}]");
    EXPECT_EQ(count(tail, "</script>"), 1u);
  }
  // Leaving the keys argument out must give the same bytes as the plain tail.
  std::string plain;
  h::write_page_tail(plain, 7, "[]");
  EXPECT_EQ(plain, expected_tail(7, "[]"));
}
