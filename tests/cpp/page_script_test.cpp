/*
 * Checks two fixed script texts as strings, without running them: how each starts and ends, which
 * markup must not occur in it, and which names it must contain. The searching is done by count, so
 * a function that is missing and one that is defined twice both fail.
 */
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "services/plot/html/page_script.hpp"

namespace h = korv::plot::html;

namespace {

size_t count(std::string_view text, std::string_view what) {
  size_t n = 0;
  for (size_t p = text.find(what); p != std::string_view::npos; p = text.find(what, p + 1)) ++n;
  return n;
}

}  // namespace

TEST(PageScript, BodyFollowsTheHoverDataAndClosesTheScript) {
  std::string_view s = h::page_script();
  EXPECT_TRUE(s.starts_with(";\n\nvar dpts=Array.prototype.slice.call(svg.querySelectorAll('[data-idx]'));"));
  EXPECT_TRUE(s.ends_with("})();</script>"));
  // Only the final closing tag may end the script element.
  EXPECT_EQ(count(s, "</script"), 1u);
  // An HTML parser that meets this mark inside a script element may take a later closing tag for
  // script text, so the element would run on.
  EXPECT_EQ(count(s, "<!--"), 0u);
  for (std::string_view fn : {"cardHTML", "placeTip", "getSlot", "renderTip", "svgRect", "animateVB",
                              "captureTicks", "linFit", "regenTicks", "restoreTicks", "resetVB", "reAnim",
                              "clearSel", "zkRescale"}) {
    EXPECT_EQ(count(s, "function " + std::string(fn) + "("), 1u) << fn;
  }
}

TEST(PageScript, LegendPlacementIsBareScript) {
  std::string_view s = h::legend_placement_script();
  EXPECT_TRUE(s.starts_with("(function(){"));
  EXPECT_TRUE(s.ends_with("})()"));
  EXPECT_EQ(count(s, "</script"), 0u);
  EXPECT_EQ(count(s, "<!--"), 0u);
  EXPECT_NE(s.find("window.__zkleg__"), std::string_view::npos);
  EXPECT_NE(s.find("window.__zk_legend_pos__"), std::string_view::npos);
}
