/*
 * Serves a page's ink script, building the grouped form once from the plain one.
 */
#include "services/plot/html/ink_script.hpp"

#include <string>

#include "services/plot/html/hover/transform.hpp"

namespace korv::plot::html {

std::string_view page_ink_grouped_js() {
  static const std::string grouped = [] {
    std::string s(kPageInkJs);
    const std::size_t at = s.find(kPageInkThemeCheck);
    // kPageInkThemeCheck must remain an exact substring of kPageInkJs; otherwise at is npos and
    // replace throws std::out_of_range.
    s.replace(at, kPageInkThemeCheck.size(), kPageInkGroupCheck);
    return s;
  }();
  return grouped;
}

std::string_view page_ink_js(std::string_view page) {
  return find_text(page, kThemeGroupOpen) != std::string_view::npos ? page_ink_grouped_js() : kPageInkJs;
}

}  // namespace korv::plot::html
