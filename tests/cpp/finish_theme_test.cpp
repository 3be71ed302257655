#include <gtest/gtest.h>

#include <string>

#include "services/plot/statistical/theme/theme_effect.hpp"

namespace kp = korv::plot;
using kp::ThemeEffect;

namespace {

// A small chart page with the markers the theme effect looks for.
std::string svg_page(std::string_view wrapper_id = "zkp12", std::string_view marks = "<rect data-idx=\"0\"/>") {
  std::string p = "<!DOCTYPE html><html><head><title>T</title><style>.zk-bg{fill:#ffffff}</style></head><body>";
  if (!wrapper_id.empty()) p.append("<div id=\"").append(wrapper_id).append("\" style=\"x\">");
  p.append("<svg width=\"600\" height=\"400\">").append(marks).append("</svg>");
  p.append("<script>var w=document.getElementById('").append(wrapper_id).append("');</script>");
  if (!wrapper_id.empty()) p.append("</div>");
  p.append("</body></html>");
  return p;
}

std::size_t count(const std::string& s, std::string_view what) {
  std::size_t n = 0;
  for (std::size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + 1)) ++n;
  return n;
}

}  // namespace

TEST(ThemeEffectId, WordsAndPrefixes) {
  struct Case {
    const char* word;
    ThemeEffect want;
  };
  const Case cases[] = {
      {"none", ThemeEffect::None},      {"light", ThemeEffect::None},       {"dark", ThemeEffect::Deluxe},
      {"premium", ThemeEffect::Deluxe}, {"rainbow", ThemeEffect::Prism},    {"borealis", ThemeEffect::Aurora},
      {"volcanic", ThemeEffect::Inferno}, {"blizzard", ThemeEffect::Frost}, {"halo", ThemeEffect::Glow},
      {"translucent", ThemeEffect::Glass}, {"neon_light", ThemeEffect::Neon}, {"universe", ThemeEffect::Cosmic},
      {"fr_neon", ThemeEffect::Neon},   {"en-neon", ThemeEffect::Neon},     {"fr-neon", ThemeEffect::Neon},
      {"en_neon", ThemeEffect::Neon},   {"Neon", ThemeEffect::None},        {"fr_", ThemeEffect::None},
      {"fr_fr_neon", ThemeEffect::None}, {"", ThemeEffect::None},           {"mauve", ThemeEffect::None},
  };
  for (const Case& c : cases) EXPECT_EQ(kp::theme_effect_id(c.word), c.want) << c.word;
}

TEST(ApplyThemeEffect, EachThemeNamesItsClassAndFilters) {
  const struct {
    const char* word;
    const char* name;
  } themes[] = {{"deluxe", "deluxe"}, {"prism", "prism"}, {"aurora", "aurora"},   {"inferno", "inferno"},
                {"frost", "frost"},   {"glow", "glow"},   {"glass", "glass"},     {"neon", "neon"},
                {"cosmic", "cosmic"}};
  for (const auto& t : themes) {
    const std::string n = t.name;
    const std::string r = kp::apply_theme_effect(svg_page(), t.word);
    EXPECT_EQ(kp::theme_effect_name(kp::theme_effect_id(t.word)), n);
    EXPECT_NE(r.find("<div id=\"zkp12\" class=\"zk-t-" + n + "\" style=\"x\">"), std::string::npos) << n;
    EXPECT_NE(r.find("</title><style>.zk-t-" + n + " svg circle[data-idx],.zk-t-" + n + " svg ellipse[data-idx],"),
              std::string::npos)
        << n;
    EXPECT_NE(r.find(".zk-t-" + n + " svg g[data-series] circle{filter:url(#" + n + "-p12) "), std::string::npos) << n;
    EXPECT_NE(r.find(".zk-t-" + n + " svg rect[data-idx]{filter:url(#" + n + "-p12-f) "), std::string::npos) << n;
    EXPECT_NE(r.find("<defs><filter id='" + n + "-p12' "), std::string::npos) << n;
    EXPECT_NE(r.find("</filter><filter id='" + n + "-p12-f' "), std::string::npos) << n;
    EXPECT_NE(r.find("</filter></defs></svg>"), std::string::npos) << n;
    EXPECT_EQ(count(r, "<filter "), 2u) << n;
    EXPECT_EQ(count(r, "</filter>"), 2u) << n;
    // Every filter ends with a merge.
    EXPECT_EQ(count(r, "</feMerge></filter>"), 2u) << n;
    // The script's lookup of the wrapper is not an id attribute.
    EXPECT_EQ(count(r, "class=\"zk-t-"), 1u) << n;
  }
}

TEST(ApplyThemeEffect, DarkSelectsDeluxeWithTheChartSuffix) {
  const std::string r = kp::apply_theme_effect(svg_page("zkp12"), "dark");
  EXPECT_NE(r.find("class=\"zk-t-deluxe\""), std::string::npos);
  EXPECT_NE(r.find("<filter id='deluxe-p12' x='-30%' y='-30%' width='160%' height='160%' "
                   "color-interpolation-filters='sRGB'>"),
            std::string::npos);
  EXPECT_NE(r.find("<filter id='deluxe-p12-f' x='-20%' y='-20%' width='140%' height='140%' "
                   "color-interpolation-filters='sRGB'>"),
            std::string::npos);
  EXPECT_NE(r.find("{filter:url(#deluxe-p12) saturate(1.3) brightness(1.05) drop-shadow(0 0 8px "
                   "rgba(0,200,255,0.5))!important}"),
            std::string::npos);
}

TEST(ApplyThemeEffect, FilterRegions) {
  EXPECT_NE(kp::apply_theme_effect(svg_page(), "neon").find("<filter id='neon-p12' x='-60%' y='-60%' width='220%' "
                                                            "height='220%'><"),
            std::string::npos);
  EXPECT_NE(kp::apply_theme_effect(svg_page(), "glow").find("<filter id='glow-p12-f' x='-40%' y='-40%' "
                                                            "width='180%' height='180%'><"),
            std::string::npos);
  EXPECT_NE(kp::apply_theme_effect(svg_page(), "cosmic").find("<filter id='cosmic-p12-f' x='-25%' y='-25%' "
                                                              "width='150%' height='150%' "
                                                              "color-interpolation-filters='sRGB'>"),
            std::string::npos);
}

TEST(ApplyThemeEffect, PageWithoutChartIdUsesZk0) {
  const std::string r = kp::apply_theme_effect(svg_page(""), "frost");
  EXPECT_EQ(r.find("class=\"zk-t-"), std::string::npos);
  EXPECT_NE(r.find("url(#frost--0)"), std::string::npos);
  EXPECT_NE(r.find("<filter id='frost--0-f' "), std::string::npos);
  EXPECT_NE(r.find("</title><style>.zk-t-frost "), std::string::npos);
}

TEST(ApplyThemeEffect, ChartIdIsReadFromAnIdAttributeOnly) {
  // "data-id" and "grid" are other attributes; every leading "zk" is dropped.
  const std::string page = "<head><title></title></head><p data-id=\"zkq1\" grid=\"zkq2\"></p><div id=\"zkzkp3\"></div>"
                           "<svg></svg><span id=\"zkzkp3\"></span>";
  const std::string r = kp::apply_theme_effect(page, "glow");
  EXPECT_NE(r.find("url(#glow-p3)"), std::string::npos);
  EXPECT_EQ(count(r, "id=\"zkzkp3\" class=\"zk-t-glow\""), 2u);
  EXPECT_EQ(r.find("zkq1\" class"), std::string::npos);
}

TEST(ApplyThemeEffect, UnsafeChartIdIsNotWrittenIntoTheStyle) {
  const std::string page = "<head><title></title></head><div id=\"zk</style><script>x()</script>\"></div><svg></svg>";
  const std::string r = kp::apply_theme_effect(page, "neon");
  const std::size_t open = r.find("</title><style>") + 15;
  const std::string rules = r.substr(open, r.find("</style>", open) - open);
  EXPECT_EQ(rules.find('<'), std::string::npos);
  EXPECT_NE(rules.find("url(#neon--0)"), std::string::npos);
  EXPECT_EQ(r.find("class=\"zk-t-"), std::string::npos);
}

TEST(ApplyThemeEffect, RedirectsStyledRendererFilters) {
  const std::string marks =
      "<rect data-idx=\"0\" filter=\"url(#dlxgf)\"/><rect data-idx=\"1\" filter=\"url(#dlxgf)\"/>"
      "<circle filter=\"url(#prsf)\"/><circle filter=\"url(#prsmf)\"/>";
  const std::string r = kp::apply_theme_effect(svg_page("zkp12", marks), "dark");
  EXPECT_EQ(count(r, "filter=\"url(#deluxe-p12)\""), 3u);
  EXPECT_EQ(count(r, "url(#dlxgf)"), 0u);
  EXPECT_EQ(count(r, "filter=\"url(#prsmf)\""), 1u);
}

TEST(ApplyThemeEffect, ThreeDPageGetsShadowAndCanvasFilterOnly) {
  const std::string page =
      "<html><head><title>T</title><style>.a{}</style><style>.b{}</style></head><body><div id=\"zkp1\" "
      "class=\"c3w\"><canvas></canvas></div><svg></svg></body></html>";
  const std::string r = kp::apply_theme_effect(page, "ice");
  EXPECT_EQ(r, "<html><head><title>T</title><style>.a{}body{}.c3w{box-shadow:0 0 0 1px rgba(120,210,255,0.2),0 0 60px "
               "rgba(100,200,255,0.55),0 0 120px rgba(50,130,220,0.28)!important}.c3w canvas{filter:saturate(1.5) "
               "hue-rotate(185deg) brightness(1.08)!important}</style><style>.b{}</style></head><body><div id=\"zkp1\" "
               "class=\"c3w\"><canvas></canvas></div><svg></svg></body></html>");
}

TEST(ApplyThemeEffect, NoEffectWordsLeaveThePageUnchanged) {
  const std::string page = svg_page();
  for (const char* w : {"light", "none", "default", "", "Dark"}) EXPECT_EQ(kp::apply_theme_effect(page, w), page) << w;
}

TEST(ApplyThemeEffect, MissingMarkersSkipOnlyTheirStep) {
  // No title and no svg end: only the wrapper class is added.
  EXPECT_EQ(kp::apply_theme_effect("<div id=\"zkp4\"></div>", "glass"), "<div id=\"zkp4\" class=\"zk-t-glass\"></div>");
}

TEST(ApplyThemeEffect, KeySwatchesTakeTheFilterOfTheirMarks) {
  const struct {
    const char* marks;
    const char* filter;
  } cases[] = {{"<rect data-idx=\"0\"/>", "url(#deluxe-p12-f)"},
               {"<rect x=\"1\"/><circle data-idx=\"0\"/><rect data-idx=\"1\"/>", "url(#deluxe-p12)"},
               {"<polyline data-idx=\"0\"/>", "url(#deluxe-p12)"}};
  for (const auto& c : cases) {
    const std::string r = kp::apply_theme_effect(svg_page("zkp12", c.marks), "dark");
    EXPECT_NE(r.find(".zk-t-deluxe svg .zk-leg-sw,.zk-t-deluxe svg g[data-legend] rect{filter:" + std::string(c.filter)),
              std::string::npos)
        << c.marks;
  }
}
