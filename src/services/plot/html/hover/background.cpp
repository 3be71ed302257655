#include "services/plot/html/hover/background.hpp"

#include <array>
#include <utility>

#include "services/registry/call_registry.hpp"
#include "platform/json/json.hpp"
#include "platform/text/numtext.hpp"
#include "services/plot/html/hover/css_value.hpp"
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

std::string apply_page_background(std::string page, std::string_view colour) {
  std::string c;
  c.reserve(colour.size() + 8);
  text::push_css_text(c, colour);

  std::string rule;
  std::string head;
  std::array<Splice, 2> splices;
  std::size_t n = 0;

  const std::size_t b = find_text(page, kBgRule);
  std::size_t e = 0;
  if (b != std::string::npos) {
    const std::size_t close = page.find('}', b);
    e = close == std::string::npos ? page.size() : close + 1;
    rule.append(kBgRule).append(c).push_back('}');
    splices[n++] = {b, e - b, rule};
  }
  // Neither the rule nor its replacement can hold part of "</head>", so the
  // head's end is the first one outside the replaced span.
  std::size_t h = find_text(page, kHeadEnd);
  if (b != std::string::npos && h != std::string::npos && h >= b && h < e) h = find_text(page, kHeadEnd, e);
  if (h != std::string::npos) {
    head.append("<style>html,body{background:").append(c).append("!important}");
    // Titles take the one of their two colours that reads on this background
    // (a title colour of the chart's own options outranks this rule); back
    // on a light page, a title made light for an earlier dark one turns dark.
    const std::string_view title = readable_title_colour(colour);
    if (title == kLightTitle || (title == kDarkTitle && find_text(page, kLightTitleRule) != std::string::npos))
      head.append(".zk-ttl{fill:").append(title).append("}");
    head.append("</style></head>");
    splices[n++] = {h, kHeadEnd.size(), head};
  }
  if (n == 0) return page;
  return apply_splices_in_place(std::move(page), std::span<Splice>(splices.data(), n));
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
