/*
 * Turns the process-wide settings into additions to a rendered page. The background is applied
 * first; then one style text and one script text are collected from the settings that are on, and
 * a deep transform puts them before the closing head and body tags of the page and of the pages
 * nested in it. Both texts exist in a moving and a still variant, chosen for each page. Script
 * settings are written as window variables ahead of the scripts that read them.
 */
#include "services/plot/settings/page_wrap.hpp"

#include <charconv>
#include <cmath>
#include <utility>

#include "services/plot/settings/global_config.hpp"
#include "services/plot/settings/wrap_scripts.hpp"
#include "platform/text/numtext.hpp"
#include "services/plot/html/hover/background.hpp"
#include "services/plot/html/hover/css_value.hpp"
#include "services/plot/html/hover/page.hpp"
#include "platform/text/escape.hpp"
#include "services/plot/html/hover/transform.hpp"

namespace korv::settings {
namespace {

// Optional sign, digits with an optional fraction (or a fraction alone), an
// optional exponent; nothing else.
bool is_decimal_number(std::string_view t) {
  std::size_t i = 0, n = t.size();
  // Moves the shared index past a run of digits and returns its length, so the caller can tell an
  // empty run from a real one.
  auto digits = [&] {
    std::size_t s = i;
    while (i < n && t[i] >= '0' && t[i] <= '9') ++i;
    return i - s;
  };
  if (i < n && (t[i] == '+' || t[i] == '-')) ++i;
  std::size_t whole = digits(), frac = 0;
  if (i < n && t[i] == '.') {
    ++i;
    frac = digits();
  }
  // One side of the point may be empty: "5." and ".5" pass, while "." and "+" fail.
  if (whole + frac == 0) return false;
  if (i < n && (t[i] == 'e' || t[i] == 'E')) {
    ++i;
    if (i < n && (t[i] == '+' || t[i] == '-')) ++i;
    if (digits() == 0) return false;
  }
  return i == n;
}

}  // namespace

// "50%" stays a quoted string, "+8.0" becomes the number 8, and "abc" is quoted, so whatever the
// text is, the result is one valid script value.
std::string bar_radius_value(std::string_view t) {
  if (!t.empty() && t.back() == '%') return text::json_quote(t);
  if (is_decimal_number(t)) {
    // std::from_chars takes a leading minus but no plus, so the plus is cut off first.
    std::string_view body = t.front() == '+' ? t.substr(1) : t;
    double v = 0;
    auto r = std::from_chars(body.data(), body.data() + body.size(), v);
    // A well-formed number can still be out of range, such as "1e999"; it then falls through and
    // is quoted.
    if (r.ec == std::errc() && r.ptr == body.data() + body.size() && std::isfinite(v)) return text::shortest(v);
  }
  return text::json_quote(t);
}

std::string apply_global_settings(std::string page) {
  GlobalChartConfig& c = global_config();
  auto rd = [](const std::atomic<std::int32_t>& w) { return w.load(std::memory_order_relaxed); };
  auto on = [](const std::atomic<bool>& f) { return f.load(std::memory_order_relaxed); };

  if (auto bg = c.background.get()) page = plot::html::set_page_background(std::move(page), *bg);

  std::string style;
  if (auto font = c.font.get()) {
    style += "svg text,body{font-family:'";
    plot::html::push_css_string(style, *font);
    style += "',system-ui,sans-serif!important}";
  }
  // Zero and negative sizes count as unset and write no rule.
  if (std::int32_t v = rd(c.font_size); v > 0) style += "svg text{font-size:" + text::int_text(v) + "px!important}";
  if (std::int32_t v = rd(c.title_size); v > 0) style += ".zk-ttl{font-size:" + text::int_text(v) + "px!important}";
  if (std::int32_t v = rd(c.border_radius); v > 0)
    style += ".chart-container,.c3w{border-radius:" + text::int_text(v) + "px!important;overflow:hidden}";
  if (auto op = c.opacity.get(); op && *op < 1.0)
    style += "svg rect[data-idx],svg circle[data-idx],svg path.zk-area{opacity:" + text::shortest(*op) + "!important}";
  if (on(c.responsive)) style += "svg{width:100%!important;height:auto!important}";
  if (std::int32_t v = rd(c.margin); v > 0) style += ".chart-container,.c3w{padding:" + text::int_text(v) + "px}";
  // A page that draws still (too many marks for an entrance) takes no
  // animation: it would hold the browser as the page's own would have.
  std::string motion;
  if (on(c.animation))
    motion = "@keyframes zk-in{from{opacity:0;transform:translateY(8px)}to{opacity:1;transform:none}}svg "
             "rect[data-idx],svg circle[data-idx],svg path.zk-area{animation:zk-in " +
             text::int_text(rd(c.animation_duration)) + "ms ease-out both}";

  std::string script;
  // Each script is a parenthesised function call. Without the semicolon, the opening parenthesis
  // of the next one would be read as a call on this one's result.
  if (on(c.crosshair)) (script += scripts::crosshair()) += ';';
  if (on(c.zoom)) (script += scripts::zoom()) += ';';
  if (on(c.export_button)) (script += scripts::download_button()) += ';';

  auto text_auto = c.text_auto.get();
  auto text_position = c.text_position.get();
  auto text_font_color = c.text_font_color.get();
  std::int32_t angle = rd(c.text_angle), tfs = rd(c.text_font_size);
  // These five settings switch the value labels on. The uniform size and mode only refine them, so
  // they add nothing by themselves.
  if (text_auto || text_position || text_font_color || angle != TEXT_ANGLE_UNSET || tfs > 0) {
    // The object has to stand before the label script, which reads it once as it runs. The comma
    // left after the last entry is legal in a script object.
    script += "window.__zk_text__={";
    if (text_auto) script += "format:" + text::json_quote(*text_auto) + ",";
    if (text_position) script += "position:" + text::json_quote(*text_position) + ",";
    if (angle != TEXT_ANGLE_UNSET) script += "angle:" + text::int_text(angle) + ",";
    if (tfs > 0) script += "font_size:" + text::int_text(tfs) + ",";
    if (text_font_color) script += "color:" + text::json_quote(*text_font_color) + ",";
    if (std::int32_t v = rd(c.uniform_text_min_size); v > 0) script += "uniform_min:" + text::int_text(v) + ",";
    if (auto m = c.uniform_text_mode.get()) script += "uniform_mode:" + text::json_quote(*m) + ",";
    script += "};";
    (script += scripts::value_labels()) += ';';
  }
  if (auto r = c.bar_corner_radius.get()) {
    script += "window.__zk_bar_r__=" + bar_radius_value(*r) + ";";
    (script += scripts::bar_radius()) += ';';
  }
  (script += scripts::axis_label_classing()) += ';';

  // The style and script of a page that moves, and of one that draws still;
  // each page, the outer one and those nested in it, takes its own.
  const std::string style_of[2] = {style.empty() && motion.empty() ? "" : "<style>" + style + motion + "</style></head>",
                                   style.empty() ? "" : "<style>" + style + "</style></head>"};
  // The script is never empty, since the axis classing is always added, so the body replacement
  // needs no test like the one for the style. The stagger goes in only where there is an animation
  // to delay.
  const std::string script_of[2] = {
      "<script>" + std::string(motion.empty() ? "" : scripts::stagger()) + script + "</script></body>",
      "<script>" + script + "</script></body>"};
  auto wrap = [&](std::string p) {
    // Index 0 is the moving variant and 1 the still one. With animation off the page is not
    // examined and 0 is used, which then holds the same text as 1.
    const int still = !motion.empty() && plot::html::is_still_page(p);
    // The inserted text ends with the tag it replaces, so the page keeps its closing tag.
    if (!style_of[still].empty()) p = plot::html::replace_first(std::move(p), "</head>", style_of[still]);
    return plot::html::replace_first(std::move(p), "</body>", script_of[still]);
  };
  return plot::html::transform_page_deep(std::move(page), wrap);
}

}  // namespace korv::settings
