#include "services/plot/html/hover/page.hpp"

#include <algorithm>
#include <limits>

#include "platform/alloc/page_buffer.hpp"
#include "services/plot/html/hover/background.hpp"
#include "services/plot/html/hover/transform.hpp"
#include "services/plot/html/js_3d/page_3d.hpp"

#include "platform/text/numtext.hpp"
#include "platform/text/escape.hpp"
#include "services/plot/html/page_script.hpp"
#include "services/registry/build_facts.hpp"

namespace korv::plot {

constinit std::atomic<std::uint64_t> CHART_ID_COUNTER{1};

namespace {
thread_local double t_svg_width = std::numeric_limits<double>::infinity();
}  // namespace

void note_svg_width(double width) noexcept { t_svg_width = width; }
double noted_svg_width() noexcept { return t_svg_width; }

namespace {
thread_local ScratchPageIds* t_scratch_ids = nullptr;
}  // namespace

std::uint64_t next_chart_id() noexcept {
  t_svg_width = std::numeric_limits<double>::infinity();
  if (t_scratch_ids) return t_scratch_ids->chart_++;
  return CHART_ID_COUNTER.fetch_add(1, std::memory_order_seq_cst);
}

std::uint32_t next_page3d_id() noexcept {
  if (t_scratch_ids) return t_scratch_ids->page3d_++;
  return html::PAGE3D_ID_COUNTER.fetch_add(1, std::memory_order_relaxed);
}

ScratchPageIds::ScratchPageIds() noexcept
    : chart_(CHART_ID_COUNTER.load(std::memory_order_seq_cst)),
      page3d_(html::PAGE3D_ID_COUNTER.load(std::memory_order_relaxed)),
      was_(t_scratch_ids) {
  t_scratch_ids = this;
}

ScratchPageIds::~ScratchPageIds() { t_scratch_ids = was_; }

}  // namespace korv::plot

namespace korv::plot::html {
namespace {

constexpr std::string_view kTooltipCss =
    "#zk-tip{position:absolute;z-index:999999;pointer-events:none;opacity:0;transition:opacity .15s,transform .15s;transform:translateY(6px) scale(.97);background:#0b0e18;color:#f1f5f9;font-family:-apple-system,BlinkMacSystemFont,'Segoe UI',Roboto,sans-serif;font-size:13px;border-radius:10px;min-width:160px;max-width:340px;box-shadow:0 4px 20px rgba(0,0,0,.45),0 0 0 1px rgba(255,255,255,.08);overflow:hidden}"  // 1
    // The card follows the pointer, so it takes no pointer events: a quick
    // move would land on it instead of the next mark. A pinned card holds
    // still, and only then its own controls answer.
    "#zk-tip.zk-vis{opacity:1;transform:translateY(0) scale(1)}"  // 2
    "#zk-tip.zk-pin .zk-nav-btn:not(.zk-nav-dis),#zk-tip.zk-pin video,#zk-tip.zk-pin a,#zk-tip.zk-pin button{pointer-events:auto}"
    // The card's rules name the card: its classes also mark chart texts (a
    // value text is zk-val), which keep the size, weight and ink their
    // writer gave them.
    "#zk-tip .zk-nav{display:flex;align-items:center;justify-content:space-between;padding:5px 10px;border-top:1px solid rgba(255,255,255,.08)}"  // 3
    "#zk-tip .zk-nav-btn{cursor:pointer;padding:0 10px;border-radius:5px;height:22px;line-height:22px;font-size:18px;background:rgba(255,255,255,.10);color:#e2e8f0;user-select:none;flex-shrink:0}"  // 4
    "#zk-tip .zk-nav-btn:hover{background:rgba(255,255,255,.22)}"  // 5
    "#zk-tip .zk-nav-dis{opacity:.25;pointer-events:none}"  // 6
    "#zk-tip .zk-nav-ctr{flex:1;text-align:center;font-size:11px;color:#94a3b8}"  // 7
    "#zk-tip .zk-head{padding:10px 14px 6px;font-weight:700;font-size:14px;color:#e2e8f0;border-bottom:1px solid rgba(255,255,255,.08)}"  // 8
    "#zk-tip .zk-body{padding:8px 14px 12px}"  // 9
    "#zk-tip .zk-row{display:flex;justify-content:space-between;align-items:baseline;gap:14px;padding:3px 0;border-bottom:1px solid rgba(255,255,255,.04)}"  // 10
    "#zk-tip .zk-row:last-child{border-bottom:none}"  // 11
    "#zk-tip .zk-key{color:#94a3b8;font-size:12px;white-space:nowrap}"  // 12
    "#zk-tip .zk-val{font-weight:600;font-size:12px;color:#f8fafc;text-align:right;word-break:break-all}"  // 13
    "#zk-tip img{display:block;width:100%;max-height:210px;object-fit:contain;border-top:1px solid rgba(255,255,255,.07)}"  // 14
    "#zk-tip video{display:block;width:100%;border-top:1px solid rgba(255,255,255,.07)}"  // 15
    "#zk-tip .zk-html{padding:8px 14px;font-size:12px;border-top:1px solid rgba(255,255,255,.07)}"  // 16
    "[data-idx]{cursor:pointer;transition:opacity .25s,filter .2s,transform .25s}"  // 17
    "[data-idx]:hover{filter:brightness(1.12) saturate(1.08)}"  // 18
    ".zk-cpanel{position:absolute;bottom:10px;left:50%;transform:translateX(-50%);background:#0b0e18;color:#f1f5f9;border-radius:10px;padding:8px 16px;font-size:12px;font-family:-apple-system,Arial,sans-serif;box-shadow:0 8px 24px rgba(0,0,0,.4);z-index:20;white-space:nowrap;display:none}"  // 19
    ".zk-cls-x{cursor:pointer;color:#94a3b8;margin-left:6px;font-size:13px}"  // 20
    ".zk-cls-x:hover{color:#f87171}"  // 21
    ;

constexpr std::string_view kMotionCss =
    "body{margin:0;background:transparent;display:flex;justify-content:center;padding:0}"  // 22
    "@keyframes zk-i{from{opacity:0;transform:translateY(8px) scale(.94)}}"  // 23
    "@keyframes zk-bar{from{opacity:0;transform:scaleY(0)}}"  // 24
    "@keyframes zk-pop{0%{opacity:0;transform:scale(0)}70%{transform:scale(1.08)}100%{opacity:1;transform:scale(1)}}"  // 25
    "@keyframes zk-arc{from{opacity:0;transform:scale(.82) rotate(-6deg)}}"  // 26
    "@keyframes zk-fn{from{opacity:0;transform:scaleX(.7) translateY(8px)}}"  // 27
    "svg rect[data-idx]{transform-box:fill-box;transform-origin:bottom center;animation:zk-bar .5s cubic-bezier(.22,.61,.36,1) both}"  // 28
    "svg circle[data-idx]{transform-box:fill-box;transform-origin:center;animation:zk-pop .42s cubic-bezier(.34,1.56,.64,1) both}"  // 29
    "svg path[data-idx]{transform-box:fill-box;transform-origin:center;animation:zk-arc .48s cubic-bezier(.22,.61,.36,1) both}"  // 30
    "svg polygon[data-idx]{transform-box:fill-box;transform-origin:center;animation:zk-fn .48s cubic-bezier(.22,.61,.36,1) both}"  // 31
    "svg line[data-idx]{animation:zk-i .45s cubic-bezier(.22,.61,.36,1) both}"  // 32
    "svg rect[data-idx]:hover{transform:scaleY(1.03);filter:brightness(1.12) saturate(1.1)}"  // 33
    "svg circle[data-idx]:hover{transform:scale(1.3);filter:brightness(1.15)}"  // 34
    "svg path[data-idx]:hover{filter:brightness(1.1) drop-shadow(0 2px 8px rgba(0,0,0,.2))}"  // 35
    ".zk-bg{fill:#ffffff}"  // 36
    ;

// What a page of many marks gives up, overwritten in place and at the same
// length (so that edits that took positions in the head keep them): rules 23
// to 35, the key frames, the entry animations and the hover transforms,
// whose change on one mark repaints all of them, take the still rule; rule
// 18, the hover highlight of the first style element, is blanked.
constexpr std::size_t kMoveFrom = kMotionCss.find("@keyframes zk-i{");
constexpr std::size_t kMoveTo = kMotionCss.find(".zk-bg{fill:#ffffff}");
constexpr std::string_view kMoveCss = kMotionCss.substr(kMoveFrom, kMoveTo - kMoveFrom);
constexpr std::string_view kHoverCss = "[data-idx]:hover{filter:brightness(1.12) saturate(1.08)}";
constexpr std::size_t kHoverAt = kTooltipCss.find(kHoverCss);
// Important, so that animations and transitions added to the page later
// (a method's, the configuration's, the legend script's) stay off too.
constexpr std::string_view kStillCss = "[data-idx]{animation:none!important;transition:none!important}";
static_assert(kMoveFrom != std::string_view::npos && kMoveTo > kMoveFrom && kStillCss.size() < kMoveCss.size() &&
              kHoverAt != std::string_view::npos);

// `head` padded with blanks to n bytes, made when the module is built: the
// page's head is stilled from a noexcept function, where a text made on
// first use would allocate.
template <std::size_t N>
struct Padded {
  char text[N];
  constexpr explicit Padded(std::string_view head) : text() {
    for (std::size_t i = 0; i < N; ++i) text[i] = i < head.size() ? head[i] : ' ';
  }
  constexpr std::string_view view() const { return {text, N}; }
};
constexpr Padded<kMoveCss.size()> kStillMoveCss(kStillCss);
constexpr Padded<kHoverCss.size()> kBlankHoverCss("");

// The still rule padded with blanks to the length of the rules it stands for.
constexpr std::string_view still_move_css() { return kStillMoveCss.view(); }
constexpr std::string_view blank_hover_css() { return kBlankHoverCss.view(); }

// The rules css, with the part at `at` (as long as `with`) given as `with`.
void append_rules(std::string& out, std::string_view css, std::size_t at, std::string_view with) {
  out.append(css.substr(0, at)).append(with).append(css.substr(at + with.size()));
}

void append_tooltip_css(std::string& out, bool still) {
  if (still) append_rules(out, kTooltipCss, kHoverAt, blank_hover_css());
  else out.append(kTooltipCss);
}

void append_motion_css(std::string& out, bool still) {
  if (still) append_rules(out, kMotionCss, kMoveFrom, still_move_css());
  else out.append(kMotionCss);
}

constexpr std::string_view kAccessCss =
    "@media (prefers-contrast: more){.zk-xt,.zk-yt,.zk-xl,.zk-yl{fill:#1f2937!important}.zk-ax-x,.zk-ax-y{stroke:#000000!important;stroke-width:1.5!important}.zk-gl{stroke:#94a3b8!important}}"  // 37
    ".zk-sr-only{position:absolute;width:1px;height:1px;padding:0;margin:-1px;overflow:hidden;clip:rect(0,0,0,0);white-space:nowrap;border:0}"  // 38
    ;

constexpr std::string_view kDocOpen =
    "<!DOCTYPE html><html lang=\"en\"><head><meta charset=\"utf-8\"><title>";
constexpr std::string_view kBodyOpen = "<div role=\"main\"><h1 class=\"zk-sr-only\">";
constexpr std::string_view kWrapOpen = "</h1><div id=\"zkp";
constexpr std::string_view kWrapStyle =
    "\" style=\"position:relative;display:inline-block;border-radius:12px;overflow:hidden;"
    "box-shadow:0 2px 8px rgba(0,0,0,.07),0 0 0 1px rgba(0,0,0,.04)\">";
constexpr std::string_view kOverlayPanel =
    "<div class=\"zk-sel-ov\" style=\"display:none\"></div><div class=\"zk-cpanel\"></div>";
constexpr std::string_view kScriptOpen1 = "<script>(function(){\nvar wrap=document.getElementById('zkp";
constexpr std::string_view kScriptOpen2 =
    "');if(!wrap)return;wrap.removeAttribute('id');\n"
    "var svg=wrap.querySelector('svg');if(!svg)return;var data=";
constexpr std::string_view kPageClose = "</div></div></body></html>";
constexpr std::string_view kResponsiveCss =
    "<style>html,body{max-width:100%;overflow:hidden}body>div{max-width:100%;min-width:0}"
    "svg{max-width:100%;width:100%;height:auto;display:block}"
    "canvas,.c3w,.zk-wrap,.chart-container{max-width:100%;overflow:hidden}</style>";
constexpr std::string_view kDefaultTitle = "Korvanth Chart";

// The pieces where the earlier build's page differs: no lang, no access
// rules, no main division with its heading (one division fewer at the end).
struct Skeleton {
  std::string_view doc_open, access_css, page_close;
  bool heading, default_title;
};
constexpr Skeleton kCurrentSkeleton{kDocOpen, kAccessCss, kPageClose, true, true};
constexpr Skeleton kEarlierSkeleton{"<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>", {},
                                    "</div></body></html>", false, false};

const Skeleton& skeleton() noexcept {
  static const Skeleton& s = build::page_forms().access ? kCurrentSkeleton : kEarlierSkeleton;
  return s;
}

std::string_view page_title(std::string_view title) {
  return title.empty() && skeleton().default_title ? kDefaultTitle : title;
}

// Body opening through the wrapper's start tag; the head is written already.
void write_body_open(std::string& out, std::string_view title, std::uint64_t chart_id) {
  if (skeleton().heading) {
    out.append(kBodyOpen);
    text::push_html_quoted(out, title);
    out.append(kWrapOpen);
  } else {
    out.append("<div id=\"zkp");
  }
  text::append_uint(out, chart_id);
  out.append(kWrapStyle);
}

}  // namespace

std::string_view tooltip_css() { return kTooltipCss; }
std::string_view motion_css() { return kMotionCss; }
std::string_view access_css() { return skeleton().access_css; }
std::string_view responsive_css() { return kResponsiveCss; }

std::size_t count_marks(std::string_view text, std::size_t enough) noexcept {
  constexpr std::string_view kMark = "data-idx=\"";
  std::size_t n = 0;
  for (std::size_t at = find_text(text, kMark); at != std::string_view::npos && n < enough;
       at = find_text(text, kMark, at + kMark.size()))
    ++n;
  return n;
}

bool crowded(std::string_view text) noexcept { return count_marks(text, kStillMarks + 1) > kStillMarks; }

namespace {

// Where text stands in the head of a page, or npos.
std::size_t in_head(std::string_view page, std::string_view text) noexcept {
  // The title is escaped, so the first "</title><style>" ends it.
  const std::size_t t = find_text(page, "</title><style>");
  if (t == std::string_view::npos) return t;
  const std::size_t head_end = find_text(page, "</head>", t);
  return find_text(page.substr(0, head_end), text, t);
}

void overwrite(std::string& page, std::size_t at, std::string_view text) noexcept {
  std::copy(text.begin(), text.end(), page.begin() + static_cast<std::ptrdiff_t>(at));
}

}  // namespace

bool still_head(std::string& page) noexcept {
  const std::size_t move = in_head(page, kMoveCss);
  if (move == std::string_view::npos) return is_still_page(page);
  // The hover highlight stands before the motion rules, in the first style.
  const std::size_t hover = find_text(std::string_view(page).substr(0, move), kHoverCss);
  overwrite(page, move, still_move_css());
  if (hover != std::string_view::npos) overwrite(page, hover, blank_hover_css());
  return true;
}

bool is_still_page(std::string_view page) noexcept { return in_head(page, kStillCss) != std::string_view::npos; }

std::size_t page_frame_size(std::string_view title) {
  const std::size_t t = page_title(title).size();
  return kDocOpen.size() + kTooltipCss.size() + kMotionCss.size() + kAccessCss.size() + kResponsiveCss.size() + 64 +
         kBodyOpen.size() + kWrapOpen.size() + kWrapStyle.size() + 2 * 6 * t + 40 +
         kOverlayPanel.size() + kScriptOpen1.size() + kScriptOpen2.size() +
         std::max(page_script().size(), still_page_script().size()) + kPageClose.size();
}

namespace {

void write_head(std::string& out, std::string_view title, std::uint64_t chart_id, bool responsive) {
  title = page_title(title);
  out.append(skeleton().doc_open);
  text::push_html_quoted(out, title);
  out.append("</title><style>");
  append_tooltip_css(out, false);
  out.append("</style><style>");
  append_motion_css(out, false);
  out.append(skeleton().access_css);
  out.append("</style>");
  if (responsive) out.append(kResponsiveCss);
  out.append("</head><body>");
  write_body_open(out, title, chart_id);
}

}  // namespace

void write_page_head(std::string& out, std::string_view title, std::uint64_t chart_id) {
  write_head(out, title, chart_id, false);
}

void write_chart_page_head(std::string& out, std::string_view title, std::uint64_t chart_id) {
  write_head(out, title, chart_id, true);
}

std::string chart_page_buffer(std::string_view title, std::uint64_t chart_id, std::size_t reserve) {
  std::string out = alloc::take_page_buffer(reserve);
  write_head(out, title, chart_id, true);
  take_planned_background(out, out.size());
  return out;
}

namespace {

// After "var tipTexts=": slots that name shared texts read them when the
// card is drawn, so the browser never holds one copy a mark either.
constexpr std::string_view kTipTextsRead =
    ";\ndata.forEach(function(s){\n"
    "  if(!s||typeof s!=='object')return;\n"
    "  var t=s.title,h=s.html,k=s.title_tail;\n"
    "  if(k!=null&&tipTexts[k]!=null)Object.defineProperty(s,'title',{get:function(){return String(t)+tipTexts[k];}});\n"
    "  if(s.html_refs&&typeof h==='string')Object.defineProperty(s,'html',{get:function(){\n"
    "    return h.replace(/<!--t([0-9]+)-->/g,function(_,i){return tipTexts[i]!=null?tipTexts[i]:'';});}});\n"
    "})";

}  // namespace

std::size_t page_tail_size(std::size_t hover_bytes, KvKeys kv_keys, TipTexts tip_texts) {
  std::size_t keys = 0;
  for (std::string_view k : kv_keys) keys += 3 + 6 * k.size();
  if (!tip_texts.empty()) keys += 24 + kTipTextsRead.size();
  for (std::string_view t : tip_texts) keys += 3 + 6 * t.size();
  return kOverlayPanel.size() + kScriptOpen1.size() + 20 + kScriptOpen2.size() + hover_bytes + keys + 24 +
         std::max(page_script().size(), still_page_script().size()) + kPageClose.size() + kPageEditRoom;
}

namespace {

void append_tail(std::string& out, std::uint64_t chart_id, std::string_view hover_json, KvKeys kv_keys,
                 TipTexts tip_texts, bool still) {
  note_svg_width(std::numeric_limits<double>::infinity());
  // One growth for the whole tail: the page script alone is larger than
  // most charts' SVG, and growing in steps would copy the page each time.
  out.reserve(out.size() + page_tail_size(hover_json.size(), kv_keys, tip_texts));
  out.append(kOverlayPanel);
  out.append(kScriptOpen1);
  text::append_uint(out, chart_id);
  out.append(kScriptOpen2);
  out.append(hover_json);
  // After the data statement's ";\n\n", so that replacing the hover data
  // keeps the list; the page script's own ";\n\n" ends it.
  if (!kv_keys.empty()) {
    out.append(";\n\nvar kvKeys=[");
    for (std::size_t i = 0; i < kv_keys.size(); ++i) {
      if (i) out.push_back(',');
      text::hover_json_string(out, kv_keys[i]);
    }
    out.push_back(']');
  }
  if (!tip_texts.empty()) {
    out.append(";\n\nvar tipTexts=[");
    for (std::size_t i = 0; i < tip_texts.size(); ++i) {
      if (i) out.push_back(',');
      text::hover_json_string(out, tip_texts[i]);
    }
    out.push_back(']');
    out.append(kTipTextsRead);
  }
  out.append(still ? still_page_script() : page_script());
  out.append(skeleton().page_close);
}

}  // namespace

void write_page_tail(std::string& out, std::uint64_t chart_id, std::string_view hover_json, KvKeys kv_keys,
                     TipTexts tip_texts, std::size_t script_marks) {
  // The head and the SVG stand in `out` already: a page of many marks turns
  // its entry motion off before the tail is written.
  const bool many = script_marks > kStillMarks || count_marks(out, kStillMarks + 1) + script_marks > kStillMarks;
  const bool still = many && still_head(out);
  append_tail(out, chart_id, hover_json, kv_keys, tip_texts, still);
}

namespace {

void write_one_call_open(std::string& out, std::string_view title, std::uint64_t id, bool responsive, bool still) {
  title = page_title(title);
  out.append(skeleton().doc_open);
  text::push_html_quoted(out, title);
  out.append("</title><style>");
  append_tooltip_css(out, still);
  out.append(skeleton().access_css);
  out.append("</style><style>");
  append_motion_css(out, still);
  out.append("</style>");
  if (responsive) out.append(kResponsiveCss);
  out.append("</head><body>");
  write_body_open(out, title, id);
}

}  // namespace

void write_chart_page_open(std::string& out, std::string_view title, std::uint64_t id, bool responsive) {
  write_one_call_open(out, title, id, responsive, false);
}

std::string write_chart_page(std::string_view title, std::string_view svg, std::string_view hover_json,
                             KvKeys kv_keys, bool responsive) {
  const std::uint64_t id = next_chart_id();
  std::string out;
  // The head's bound and the tail's own room, so that the tail does not move
  // the page again.
  out.reserve(page_frame_size(title) + svg.size() + page_tail_size(hover_json.size(), kv_keys));
  const bool still = crowded(svg);
  write_one_call_open(out, title, id, responsive, still);
  out.append(svg);
  append_tail(out, id, hover_json, kv_keys, {}, still);
  return out;
}

void append_hover_data_json(std::string& out, const std::vector<HoverSlot>& slots) {
  out.push_back('[');
  bool first = true;
  for (const HoverSlot& s : slots) {
    if (!first) out.push_back(',');
    first = false;
    out.append("{\"title\":");
    text::hover_json_string(out, s.title);
    out.append(",\"kv\":[");
    bool first_row = true;
    for (const auto& [k, v] : s.kv) {
      if (!first_row) out.push_back(',');
      first_row = false;
      out.push_back('[');
      text::hover_json_string(out, k);
      out.push_back(',');
      text::hover_json_string(out, v);
      out.push_back(']');
    }
    out.push_back(']');
    if (s.image) {
      out.append(",\"image\":");
      text::hover_json_string(out, *s.image);
    }
    if (s.video) {
      out.append(",\"video\":");
      text::hover_json_string(out, *s.video);
    }
    if (s.html) {
      out.append(",\"html\":");
      text::hover_json_string(out, *s.html);
    }
    if (s.title_tail) {
      out.append(",\"title_tail\":");
      text::append_uint(out, *s.title_tail);
    }
    if (s.html_refs) out.append(",\"html_refs\":1");
    out.push_back('}');
  }
  out.push_back(']');
}

std::string hover_data_json(const std::vector<HoverSlot>& slots) {
  std::string out;
  out.reserve(slots.size() * 128 + 4);
  append_hover_data_json(out, slots);
  return out;
}

HoverSlot hover_item_add_kv(HoverSlot slot, std::string key, std::string value) {
  slot.kv.emplace_back(std::move(key), std::move(value));
  return slot;
}

}  // namespace korv::plot::html
