#include "services/plot/html/hover/background.hpp"

#include <algorithm>
#include <array>
#include <utility>

#include "services/registry/call_registry.hpp"
#include "platform/json/json.hpp"
#include "platform/text/numtext.hpp"
#include "services/plot/html/hover/css_value.hpp"
#include "services/plot/html/ink_script.hpp"
#include "platform/text/escape.hpp"
#include "services/plot/html/hover/transform.hpp"

namespace korv::plot::html {
namespace {

struct ColourWord {
  std::string_view word;
  std::string_view colour;
};
constexpr std::array<ColourWord, 13> kColourWords{{
    {"red", "#e63946"},
    {"blue", "#1d7ce7"},
    {"green", "#2a9d8f"},
    {"yellow", "#ffd166"},
    {"orange", "#f4a261"},
    {"purple", "#9d4edd"},
    {"pink", "#e91e8c"},
    {"grey", "#6c757d"},
    {"gray", "#6c757d"},
    {"black", "#1a1a2e"},
    {"white", "#ffffff"},
    {"none", "transparent"},
    {"transparent", "transparent"},
}};

constexpr std::string_view kBgRule = ".zk-bg{fill:";
constexpr std::string_view kLightTitleRule = ".zk-ttl{fill:#e2e8f0}";
constexpr std::string_view kHeadEnd = "</head>";
// The fixed inks the families write their texts on the page in (category
// names, axis and legend texts): on a background the caller chose, a text in
// one that would read below 3:1 there takes the ink rule's colour in the
// browser, on what is drawn under it.
constexpr std::array<std::string_view, 12> kPageInks{"#0f172a", "#111827", "#1e293b", "#1f2937", "#334155", "#374151",
                                                     "#475569", "#4b5563", "#64748b", "#6b7280", "#94a3b8", "#cbd5e1"};
constexpr std::string_view kHideX = "<style>.zk-ax-x,.zk-xt,.zk-xl{display:none}</style></head>";
constexpr std::string_view kHideY = "<style>.zk-ax-y,.zk-yt,.zk-yl{display:none}</style></head>";
constexpr std::string_view kWrapEnd =
    "border-radius:12px;overflow:hidden;box-shadow:0 2px 8px rgba(0,0,0,.07),0 0 0 1px rgba(0,0,0,.04)\">";
constexpr std::string_view kWrapEndRotated =
    "border-radius:12px;overflow:visible;box-shadow:0 2px 8px rgba(0,0,0,.07),0 0 0 1px rgba(0,0,0,.04)\">"
    "<div class=\"zk-rot-wrap\"><div class=\"zk-rot-inner\">";
constexpr std::string_view kOverlay = "<div class=\"zk-sel-ov\"";
constexpr std::string_view kOverlayRotated = "</div></div><div class=\"zk-sel-ov\"";

// Width and height of the first svg tag that gives both as positive numbers.
std::pair<std::int32_t, std::int32_t> chart_size(std::string_view page) {
  for (std::size_t at = find_text(page, "<svg"); at != std::string_view::npos; at = find_text(page, "<svg", at + 1)) {
    const std::size_t gt = page.find('>', at);
    const std::string_view tag = page.substr(at, gt == std::string_view::npos ? std::string_view::npos : gt - at);
    const std::int32_t w = find_int_after(tag, "width=\"");
    const std::int32_t h = find_int_after(tag, "height=\"");
    if (w > 0 && h > 0) return {w, h};
  }
  return {900, 480};
}

// Both fields of set_bg: a string or null; anything else fails the request.
bool read_text_or_null(const json::Value& v, std::optional<std::string>& out) {
  if (v.is_null()) return true;
  if (!v.is_string()) return false;
  out = v.str();
  return true;
}

// Read on the cursor: the members it does not want are read over, never
// built, so a page request carrying large data answers at the speed of a scan.
bool read_set_bg(std::string_view text, std::optional<std::string>& html, std::optional<std::string>& color) {
  try {
    json::Cursor c(text);
    if (c.begin_array()) {
      bool first = true;
      for (std::optional<std::string>* field : {&html, &color})
        if (!c.next_element(first) || !read_text_or_null(c.read_value(), *field)) return false;
      c.end_tuple();
    } else if (c.begin_object()) {
      bool first = true, seen_html = false, seen_color = false;
      std::string scratch;
      while (c.next_member(first)) {
        const std::string_view key = c.read_key(scratch);
        bool* seen = key == "html" ? &seen_html : key == "color" ? &seen_color : nullptr;
        if (!seen) {
          c.skip_value();
          continue;
        }
        if (*seen) return false;
        *seen = true;
        if (!read_text_or_null(c.read_value(), seen == &seen_html ? html : color)) return false;
      }
      c.end_object();
    } else {
      return false;
    }
    c.finish();
    return true;
  } catch (const json::Error&) {
    return false;
  }
}

}  // namespace

std::string_view resolve_page_colour(std::string_view colour) noexcept {
  for (const ColourWord& w : kColourWords)
    if (w.word == colour) return w.colour;
  return colour;
}

namespace {

// The background's edits of one page: its rule replaced, and a style before
// the head's end. `title_from_page` is set when the title colour they write
// depends on a rule that may lie anywhere in the page.
struct BackgroundEdits {
  std::string rule;
  std::string head;
  std::array<Splice, 2> splices;
  std::size_t n = 0;
  bool title_from_page = false;
};

// The page ink script for the page inks the page's texts are written in
// that the ink rule replaces on this background (nothing on a background
// whose colour is not known, or for a page that holds its head only).
void append_page_ink_script(std::string& out, std::string_view page, std::string_view colour) {
  const std::optional<std::uint32_t> bg = opaque_rgb(colour);
  if (!bg) return;
  std::size_t listed = 0;
  for (const std::string_view usual : kPageInks) {
    if (text_ink(*bg, usual) == usual) continue;
    std::string attr("fill=\"");
    attr.append(usual).push_back('"');
    if (find_text(page, attr) == std::string_view::npos) continue;
    if (listed++ == 0) out.append("<script>").append(page_ink_js(page)).append("zkPageInk([");
    else out.push_back(',');
    out.append("'").append(usual).append("'");
  }
  if (listed) out.append("]);</script>");
}

void plan_background_edits(std::string_view page, std::string_view colour, BackgroundEdits& ed) {
  std::string c;
  c.reserve(colour.size() + 8);
  text::push_css_text(c, colour);

  const std::size_t b = find_text(page, kBgRule);
  std::size_t e = 0;
  if (b != std::string::npos) {
    const std::size_t close = page.find('}', b);
    e = close == std::string::npos ? page.size() : close + 1;
    ed.rule.append(kBgRule).append(c).push_back('}');
    ed.splices[ed.n++] = {b, e - b, ed.rule};
  }
  // Neither the rule nor its replacement can hold part of "</head>", so the
  // head's end is the first one outside the replaced span.
  std::size_t h = find_text(page, kHeadEnd);
  if (b != std::string::npos && h != std::string::npos && h >= b && h < e) h = find_text(page, kHeadEnd, e);
  if (h != std::string::npos) {
    ed.head.append("<style>html,body{background:").append(c).append("!important}");
    // Titles take the one of their two colours that reads on this background
    // (a title colour of the chart's own options outranks this rule); back
    // on a light page, a title made light for an earlier dark one turns dark.
    const std::string_view title = readable_title_colour(colour);
    ed.title_from_page = title == kDarkTitle;
    if (title == kLightTitle || (title == kDarkTitle && find_text(page, kLightTitleRule) != std::string::npos))
      ed.head.append(".zk-ttl{fill:").append(title).append("}");
    ed.head.append("</style>");
    append_page_ink_script(ed.head, page, colour);
    ed.head.append("</head>");
    ed.splices[ed.n++] = {h, kHeadEnd.size(), ed.head};
  }
}

// A background edit made in a page's head before its SVG was written: the
// spans it wrote, at their places in the page, and what they replaced.
struct EarlyBackground {
  bool set = false;
  std::string colour;
  std::size_t count = 0;
  std::array<std::size_t, 2> at{};
  std::array<std::string, 2> was, now;
};
thread_local std::optional<std::string> planned;
thread_local EarlyBackground early;
constexpr std::uint32_t kPageWhite = 0xffffff;
thread_local std::uint32_t drawn_rgb = kPageWhite;

}  // namespace

std::string apply_page_background(std::string page, std::string_view colour) {
  BackgroundEdits ed;
  plan_background_edits(page, colour, ed);
  if (ed.n == 0) return page;
  return apply_splices_in_place(std::move(page), std::span<Splice>(ed.splices.data(), ed.n));
}

void plan_page_background(std::optional<std::string_view> colour) {
  planned.reset();
  drawn_rgb = kPageWhite;
  if (!colour) return;
  planned.emplace(*colour);
  if (const std::optional<std::string_view> c = page_colour(*colour))
    drawn_rgb = opaque_rgb(*c).value_or(kPageWhite);
}

std::uint32_t drawn_page_rgb() noexcept { return drawn_rgb; }

std::size_t take_planned_background(std::string& page, std::size_t head_bytes) {
  if (!planned) return head_bytes;
  const std::optional<std::string> want = std::move(planned);
  planned.reset();
  const std::optional<std::string_view> c = page_colour(std::string_view(*want));
  if (!c || page.size() != head_bytes) return head_bytes;
  BackgroundEdits ed;
  plan_background_edits(page, *c, ed);
  // A title colour that follows the rest of the page waits for the page.
  if (ed.n == 0 || ed.title_from_page) return head_bytes;
  std::stable_sort(ed.splices.begin(), ed.splices.begin() + ed.n,
                   [](const Splice& a, const Splice& b) { return a.pos < b.pos; });
  EarlyBackground mark;
  mark.set = true;
  mark.colour.assign(*c);
  std::size_t shift = 0;
  for (std::size_t k = 0; k < ed.n; ++k) {
    const Splice& sp = ed.splices[k];
    mark.at[k] = sp.pos + shift;
    mark.was[k].assign(page, sp.pos, sp.len);
    mark.now[k].assign(sp.text);
    shift += sp.text.size() - sp.len;
  }
  mark.count = ed.n;
  page = apply_splices_in_place(std::move(page), std::span<Splice>(ed.splices.data(), ed.n));
  early = std::move(mark);
  return page.size();
}

std::string settle_planned_background(std::string page, std::optional<std::string_view> colour,
                                      std::size_t& done) {
  done = 0;
  drawn_rgb = kPageWhite;
  if (!early.set) return page;
  EarlyBackground mark = std::move(early);
  early = EarlyBackground{};
  for (std::size_t k = 0; k < mark.count; ++k)
    if (page.compare(mark.at[k], mark.now[k].size(), mark.now[k]) != 0) return page;  // another page
  const std::optional<std::string_view> c = page_colour(colour);
  // Inner pages take the background too: a page that holds any is edited
  // as a whole, as before.
  if (c && *c == mark.colour && find_text(page, "srcdoc=\"") == std::string::npos) {
    done = mark.count ? mark.now[mark.count - 1].size() : 0;
    if (mark.count && mark.was[mark.count - 1] == kHeadEnd) {
      done -= kHeadEnd.size();
      // the texts are written now: the ink script for theirs follows the
      // style the head took
      std::string script;
      append_page_ink_script(script, page, *c);
      if (!script.empty()) {
        page.insert(mark.at[mark.count - 1] + done, script);
        done += script.size();
      }
    } else {
      done = 0;
    }
    if (done == 0) done = 1;  // only the rule: nothing stands before the head's end
    return page;
  }
  // Not this page's background after all: the head goes back as it was.
  std::array<Splice, 2> back;
  for (std::size_t k = 0; k < mark.count; ++k) back[k] = {mark.at[k], mark.now[k].size(), mark.was[k]};
  return apply_splices(page, std::span<Splice>(back.data(), mark.count));
}

std::optional<std::string_view> page_colour(std::optional<std::string_view> colour) noexcept {
  if (!colour) return std::nullopt;
  const std::string_view c = resolve_page_colour(*colour);
  if (!is_css_colour(c)) return std::nullopt;
  return c;
}

std::string set_page_background(std::string page, std::optional<std::string_view> colour) {
  const std::optional<std::string_view> c = page_colour(colour);
  if (!c) return page;
  return transform_page_deep(std::move(page), apply_page_background_closure(*c));
}

std::string hide_axes(std::string page, std::optional<std::string_view> background, bool x_kept, bool y_kept) {
  page = set_page_background(std::move(page), background);
  if (!x_kept) page = transform_page_deep(std::move(page), insert_before_head_end(kHideX));
  if (!y_kept) page = transform_page_deep(std::move(page), insert_before_head_end(kHideY));
  return page;
}

std::string rotate_chart_page(std::string page, std::int32_t angle) {
  if (angle == 0) return page;
  const auto [w, h] = chart_size(page);
  const bool quarter = angle == 90 || angle == 270;
  const std::int32_t ow = quarter ? h : w;
  const std::int32_t oh = quarter ? w : h;
  // The texts turn back by -angle; in 64 bits so that the lowest angle negates.
  const std::int64_t back = -static_cast<std::int64_t>(angle);

  std::string style;
  style.reserve(560);
  style.append("<style>.zk-rot-wrap{display:inline-block;position:relative;width:");
  text::append_int(style, ow);
  style.append("px;height:");
  text::append_int(style, oh);
  style.append("px;overflow:visible}.zk-rot-inner{position:absolute;top:50%;left:50%;width:");
  text::append_int(style, w);
  style.append("px;height:");
  text::append_int(style, h);
  style.append("px;transform:translate(-50%,-50%) rotate(");
  text::append_int(style, angle);
  style.append(
      "deg);transform-origin:center center}.zk-rot-inner > svg{display:block}"
      ".zk-rot-inner svg text{transform-box:fill-box;transform-origin:center;transform:rotate(");
  text::append_int(style, back);
  style.append("deg)}</style></head>");

  // The three markers and their replacements cannot overlap or form one
  // another, so one pass over the page makes all three changes.
  std::array<Splice, 3> splices;
  std::size_t n = 0;
  if (const std::size_t at = find_text(page, kHeadEnd); at != std::string::npos)
    splices[n++] = {at, kHeadEnd.size(), style};
  if (const std::size_t at = find_text(page, kWrapEnd); at != std::string::npos)
    splices[n++] = {at, kWrapEnd.size(), kWrapEndRotated};
  if (const std::size_t at = find_text(page, kOverlay); at != std::string::npos)
    splices[n++] = {at, kOverlay.size(), kOverlayRotated};
  if (n == 0) return page;
  return apply_splices(page, std::span<Splice>(splices.data(), n));
}

void set_bg(std::string_view json, std::string& out) {
  try {
    std::optional<std::string> html, color;
    if (!read_set_bg(json, html, color)) {
      out.append(json);
      return;
    }
    std::optional<std::string_view> c;
    if (color) c = *color;
    out.append(set_page_background(html ? std::move(*html) : std::string(), c));
  } catch (...) {
    out.append(json);
  }
}

}  // namespace korv::plot::html

KORV_REGISTER_CALL(set_bg, &korv::plot::html::set_bg)
