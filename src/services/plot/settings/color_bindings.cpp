/*
 * Keeps one process-wide list of label colours behind a lock and turns it, or a list the caller
 * passes, into a script that recolours the marks of a finished page. Writers merge into the list
 * or clear it; readers take a copy, so the page is built after the lock is released. A separate
 * injector hands a 3D configuration patch to a function that the page keeps on window under its
 * container's id. Both injectors go through the deep page transform, with text that ends in its
 * own closing body tag.
 */
#include "services/plot/settings/color_bindings.hpp"

#include <utility>

#include <fmt/format.h>

#include "platform/sync/sync.hpp"
#include "platform/text/escape.hpp"
#include "services/plot/html/hover/transform.hpp"

namespace korv::settings {
namespace {

sync::PoisonMutex<std::vector<ColorBinding>>& bindings_list() {
  static sync::PoisonMutex<std::vector<ColorBinding>> m;
  return m;
}

}  // namespace

void bind_colors(std::vector<ColorBinding> add) {
  auto g = bindings_list().lock();
  if (!g) return;
  std::vector<ColorBinding>& list = **g;
  // The search also sees entries added earlier in this call: a=1, b=2, a=3 on an empty list leaves
  // a=3 first and b=2 second.
  for (ColorBinding& b : add) {
    bool found = false;
    for (ColorBinding& have : list) {
      if (have.label == b.label) {
        have.color = b.color;
        found = true;
        break;
      }
    }
    if (!found) list.push_back(std::move(b));
  }
}

void clear_color_bindings() {
  if (auto g = bindings_list().lock()) (*g)->clear();
}

std::vector<ColorBinding> color_bindings_snapshot() {
  if (auto g = bindings_list().lock()) return **g;
  return {};
}

std::optional<std::vector<ColorBinding>> try_color_bindings_snapshot() {
  if (auto g = bindings_list().lock()) return **g;
  return std::nullopt;
}

void poison_color_bindings_for_test() {
  try {
    auto g = bindings_list().lock();
    // Throwing while the guard is alive unwinds through it, and that is what poisons the mutex.
    throw 0;
  } catch (int) {
  }
}

std::uint32_t parse_color_text(std::string_view s) {
  while (!s.empty() && s.front() == '#') s.remove_prefix(1);
  // One plus sign may follow the hashes, so "#+ff" gives 255; a minus sign is no hex digit and
  // gives 0.
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  if (s.empty()) return 0;
  std::uint64_t v = 0;
  for (char ch : s) {
    unsigned d;
    if (ch >= '0' && ch <= '9') d = unsigned(ch - '0');
    else if (ch >= 'a' && ch <= 'f') d = unsigned(ch - 'a' + 10);
    else if (ch >= 'A' && ch <= 'F') d = unsigned(ch - 'A' + 10);
    else return 0;
    v = v * 16 + d;
    // Testing after each digit keeps v from overflowing: it enters a step with at most 32 bits and
    // leaves with at most 36. Leading zeros cost nothing, so the limit is on the value and not on
    // the length.
    if (v > 0xFFFFFFFFull) return 0;
  }
  return std::uint32_t(v);
}

std::string inject_color_bindings(std::string page) {
  return inject_color_bindings_list(std::move(page), color_bindings_snapshot());
}

std::string inject_color_bindings_list(std::string page, const std::vector<ColorBinding>& list) {
  if (list.empty()) return page;
  std::string s = "<script>(function(){var m={";
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (i) s += ',';
    s += text::json_quote(list[i].label);  // also writes < > & as \u escapes
    s += ':';
    fmt::format_to(std::back_inserter(s), "\"#{:06X}\"", list[i].color);
  }
  s += "};var svg=document.querySelector('svg');if(!svg)return;svg.querySelectorAll('[data-lbl]').forEach(function(el)"
       "{var lbl=el.getAttribute('data-lbl');if(m[lbl])el.style.setProperty('fill',m[lbl],'important');});})()</script>"
       "</body>";
  return plot::html::transform_page_deep(std::move(page), plot::html::insert_before_body_end(s));
}

std::string inject_3d_config(std::string page, std::string_view patch) {
  std::size_t c3w = page.find("class=\"c3w\"");
  if (c3w == std::string::npos) return page;
  // Searches backwards from the class, so the container has to write its id before its class.
  std::size_t id = std::string_view(page).substr(0, c3w).rfind("id=\"");
  if (id == std::string::npos) return page;
  std::size_t start = id + 4;
  std::size_t end = page.find('"', start);
  if (end == std::string::npos) return page;
  std::string cid = page.substr(start, end - start);
  // The id ends up in a script name: keep it to a safe alphabet.
  for (char ch : cid) {
    bool ok = (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') || ch == '_' || ch == '-';
    if (!ok) return page;
  }
  std::string s = "<script>(function(){var f=window['__zk3dCfg_" + cid + "'];if(f)f(";
  // The patch goes in verbatim as the call's argument, so it must be a complete script expression.
  s += patch;
  s += ");})();</script></body>";
  return plot::html::transform_page_deep(std::move(page), plot::html::insert_before_body_end(s));
}

}  // namespace korv::settings
