#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "services/plot/html/ink_script.hpp"
#include "services/plot/statistical/theme/theme_effect.hpp"
#include "services/plot/statistical/theme/theme_groups.hpp"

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

namespace {

namespace th = korv::plot::theme;

// Marks without a size of their own: as many as a scatter's points keep their
// own filters under every word, and many more go to their groups.
const std::size_t kFew = 400;
const std::size_t kPast = 8000;

std::string num(std::size_t i) { return std::to_string(i); }
std::string bar(std::size_t i) { return "<rect data-idx=\"" + num(i) + "\"/>"; }
std::string dot(std::size_t i) { return "<circle data-idx=\"" + num(i) + "\"/>"; }
std::string text(std::size_t i) { return "<text>t" + num(i) + "</text>"; }

// f(0) + ... + f(n - 1).
template <class F>
std::string many(std::size_t n, F f) {
  std::string s;
  for (std::size_t i = 0; i < n; ++i) s += f(i);
  return s;
}

// The svg of a themed page up to the theme's definitions.
std::string svg_of(const std::string& page) {
  const std::size_t b = page.find("<svg"), e = page.find("<defs><filter id='");
  return page.substr(b, e - b);
}

}  // namespace

TEST(ThemedMarks, CountsWhatTheMarkRulesMatch) {
  const struct {
    const char* body;
    std::size_t marks;
  } cases[] = {
      {"<rect data-idx=\"0\"/><rect x=\"1\"/>", 1},
      {"<circle data-idx=\"0\"/><ellipse data-idx=\"1\"/><path data-idx=\"2\"/><polygon data-idx=\"3\"/>"
       "<polyline data-idx=\"4\"/><line data-idx=\"5\"/>",
       5},
      {"<circle data-series=\"0\"/><path data-series=\"1\"/><polygon data-series=\"2\"/>", 2},
      {"<g data-series=\"0\"><circle/><path/><polygon/><rect/><ellipse/></g>", 3},
      {"<g data-series=\"0\"><g><circle/></g></g><circle/>", 1},
      // inside definitions and texts nothing is a mark
      {"<defs><rect data-idx=\"0\"/></defs><clipPath><circle data-idx=\"1\"/></clipPath>"
       "<text><tspan data-idx=\"2\">a</tspan></text>",
       0},
      // names that only hold the attribute's name
      {"<rect data-idxs=\"0\"/><rect xdata-idx=\"1\"/>", 0},
      // a mark with content is one mark
      {"<path data-idx=\"0\"><title>a</title></path><circle data-idx=\"1\"></circle>", 2},
  };
  for (const auto& c : cases) {
    const std::string page = svg_page("zkp12", c.body);
    EXPECT_EQ(th::ThemedMarks(page, "zkp12").count(), c.marks) << c.body;
    // the rules need the wrapper's class: a page without it has none
    EXPECT_EQ(th::ThemedMarks(page, "").count(), 0u) << c.body;
  }
}

TEST(ThemedMarks, OnlyTheChartsOwnSvgsCount) {
  // another chart's wrapper, a script that writes markup and a nested div
  // before the wrapper's end, an svg after it
  const std::string page = "<title>T</title><div id=\"zkp3\"><svg>" + dot(0) +
                           "</svg></div><div id=\"zkp1\"><script>var s='<div><svg><rect data-idx=\"9\"/>';</script>"
                           "<div><p>x</p></div><svg>" +
                           bar(1) + bar(2) + "</svg></div><svg>" + bar(3) + "</svg>";
  const th::ThemedMarks first(page, "zkp1"), other(page, "zkp3");
  EXPECT_EQ(first.count(), 2u);
  EXPECT_TRUE(first.first_is_bar());
  EXPECT_EQ(other.count(), 1u);
  EXPECT_FALSE(other.first_is_bar());
}

TEST(ApplyThemeEffect, AFewHundredMarksKeepTheirOwnRules) {
  const std::string marks = many(kFew, bar);
  const std::string r = kp::apply_theme_effect(svg_page("zkp12", marks), "cosmic");
  EXPECT_NE(r.find(".zk-t-cosmic svg rect[data-idx]{filter:url(#cosmic-p12-f) "), std::string::npos);
  EXPECT_EQ(r.find("zk-tf"), std::string::npos);
  EXPECT_EQ(svg_of(r), "<svg width=\"600\" height=\"400\">" + marks);
}

TEST(ApplyThemeEffect, PastAFewHundredMarksTheirGroupsTakeTheFilters) {
  const std::string r = kp::apply_theme_effect(svg_page("zkp12", many(kPast, bar)), "cosmic");
  EXPECT_NE(r.find("</title><style>.zk-t-cosmic svg g.zk-tf{filter:url(#cosmic-p12) saturate(1.6) "), std::string::npos);
  EXPECT_NE(r.find("!important}.zk-t-cosmic svg g.zk-tfb{filter:url(#cosmic-p12-f) saturate(1.6) "), std::string::npos);
  EXPECT_EQ(r.find("[data-idx]{filter"), std::string::npos);
  // the key's swatch keeps its rule, the filters are the same
  EXPECT_NE(r.find(".zk-t-cosmic svg .zk-leg-sw,.zk-t-cosmic svg g[data-legend] rect{filter:url(#cosmic-p12-f) "),
            std::string::npos);
  const std::string one = kp::apply_theme_effect(svg_page("zkp12", bar(0)), "cosmic");
  EXPECT_EQ(r.substr(r.find("<defs><filter")), one.substr(one.find("<defs><filter")));
  EXPECT_EQ(svg_of(r), "<svg width=\"600\" height=\"400\"><g class=\"zk-tfb\">" + many(kPast, bar) + "</g>");
}

TEST(ApplyThemeEffect, GroupsDrawWhatLiesUnderTheirMarksBeforeThemAndTextsAfter) {
  const std::size_t n = kPast;
  const auto line = [](std::size_t i) { return "<line x1=\"" + num(i) + "\"/>"; };
  const auto series_dot = [](std::size_t i) { return "<g data-series=\"" + num(i) + "\"><circle/></g>"; };
  const struct {
    const char* name;
    const char* word;
    std::string body, want;
  } cases[] = {
      {"marks alone", "frost", many(n, bar), "<g class=\"zk-tfb\">" + many(n, bar) + "</g>"},
      {"a line before each mark and its text after: the lines under the group, the texts after it", "frost",
       text(99) + many(n, [&](std::size_t i) { return line(i) + bar(i) + text(i); }) + text(98),
       text(99) + line(0) + many(n - 1, [&](std::size_t i) { return line(i + 1); }) + "<g class=\"zk-tfb\">" +
           many(n, bar) + "</g>" + many(n, text) + text(98)},
      {"a track before each mark, a target and a text after: the tracks under, the targets over (the last mark's "
       "stay after the run)",
       "frost",
       many(n, [&](std::size_t i) { return "<rect x=\"" + num(i) + "\"/>" + bar(i) + line(i) + text(i); }),
       "<rect x=\"0\"/>" + many(n - 1, [&](std::size_t i) { return "<rect x=\"" + num(i + 1) + "\"/>"; }) +
           "<g class=\"zk-tfb\">" + many(n, bar) + "</g>" + many(n - 1, line) + many(n - 1, text) + line(n - 1) +
           text(n - 1)},
      {"without texts: the shapes drawn as those before the first mark lie under, the others over", "frost",
       text(99) + many(n, [&](std::size_t i) { return line(i) + dot(i) + dot(i) + "<circle r=\"1\"/>"; }),
       text(99) + line(0) + many(n - 1, [&](std::size_t i) { return line(i + 1); }) + "<g class=\"zk-tf\">" +
           many(n, [&](std::size_t i) { return dot(i) + dot(i); }) + "</g>" + many(n, [](std::size_t) {
             return std::string("<circle r=\"1\"/>");
           })},
      {"each dot in a series group of its own", "glow", many(n, series_dot),
       "<g class=\"zk-tf\">" + many(n, series_dot) + "</g>"},
      {"an element holding marks and texts has runs of its own", "glow",
       "<g transform=\"scale(2)\">" + many(n, [&](std::size_t i) { return dot(i) + text(i); }) + "</g>",
       "<g transform=\"scale(2)\"><g class=\"zk-tf\">" + many(n, dot) + "</g>" + many(n, text) + "</g>"},
      {"a script ends a run", "neon", many(n, bar) + "<script>f()</script>" + many(n, bar),
       "<g class=\"zk-tfb\">" + many(n, bar) + "</g><script>f()</script><g class=\"zk-tfb\">" + many(n, bar) + "</g>"},
      {"bars, then dots: a group each", "neon", many(n, bar) + many(n, dot),
       "<g class=\"zk-tfb\">" + many(n, bar) + "</g><g class=\"zk-tf\">" + many(n, dot) + "</g>"},
      {"kinds that keep changing: one group, of the more numerous kind", "neon",
       many(n, [&](std::size_t i) { return bar(i) + bar(i) + dot(i); }),
       "<g class=\"zk-tfb\">" + many(n, [&](std::size_t i) { return bar(i) + bar(i) + dot(i); }) + "</g>"},
      {"a mark in the definitions stays there", "neon", "<defs>" + bar(0) + "</defs>" + many(n, bar),
       "<defs>" + bar(0) + "</defs><g class=\"zk-tfb\">" + many(n, bar) + "</g>"},
      {"a run's marks and shapes draw through no filter of their own; outside it a deluxe glow takes the theme's",
       "dark",
       "<circle filter=\"url(#dlxgf)\"/>" + many(n, [&](std::size_t i) {
         return "<rect filter=\"url(#prsmf)\"/><rect data-idx=\"" + num(i) + "\" filter=\"url(#dlxgf)\"/>";
       }) + "<rect filter=\"url(#dlxgf)\"/>",
       "<circle filter=\"url(#deluxe-p12)\"/><rect filter=\"url(#prsmf)\"/>" +
           many(n - 1, [](std::size_t) { return std::string("<rect/>"); }) + "<g class=\"zk-tfb\">" + many(n, bar) +
           "</g><rect filter=\"url(#deluxe-p12)\"/>"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(svg_of(kp::apply_theme_effect(svg_page("zkp12", c.body), c.word)),
              "<svg width=\"600\" height=\"400\">" + c.want)
        << c.name;
}

TEST(ApplyThemeEffect, ThePageInkScriptReadsTheGroupsFilters) {
  namespace h = korv::plot::html;
  // the grouped form is the script with its theme check widened, once
  const std::string plain(h::kPageInkJs), grouped(h::page_ink_grouped_js());
  ASSERT_EQ(count(plain, h::kPageInkThemeCheck), 1u);
  std::string want = plain;
  want.replace(want.find(h::kPageInkThemeCheck), h::kPageInkThemeCheck.size(), h::kPageInkGroupCheck);
  EXPECT_EQ(grouped, want);
  const std::string script = "<script>" + plain + "zkPageInk(['#475569']);</script>";
  for (const std::size_t n : {kFew, kPast}) {
    const std::string r = kp::apply_theme_effect(svg_page("zkp12", many(n, bar) + script), "glass");
    const bool by_group = r.find(h::kThemeGroupOpen) != std::string::npos;
    EXPECT_EQ(by_group, n == kPast);
    EXPECT_EQ(count(r, by_group ? grouped : plain), 1u) << n;
    // and a background chosen after the theme writes the form the page needs
    EXPECT_EQ(h::page_ink_js(r), by_group ? std::string_view(grouped) : h::kPageInkJs) << n;
  }
}

namespace {

// A themed page's svg of 900 x 480 holding `marks`.
std::string plot_of(const std::string& marks) {
  std::string p = svg_page("zkp12", "");
  p.replace(p.find("<svg width=\"600\" height=\"400\">"), 30, "<svg width=\"900\" height=\"480\">" + marks);
  return p;
}

}  // namespace

TEST(ThemedMarks, PaintedIsTheMarksBoxesClippedToTheirSvg) {
  // reach 0: each mark's box, and the pass a filtered mark costs
  const struct {
    const char* mark;
    double area;
  } cases[] = {
      {"<rect data-idx=\"0\" x=\"5\" width=\"20\" height=\"10\"/>", 200},
      {"<circle data-idx=\"0\" cx=\"50\" r=\"5\"/>", 100},
      {"<ellipse data-idx=\"0\" rx=\"4\" ry=\"2\"/>", 32},
      {"<polygon data-idx=\"0\" points=\"10,10 30,10 30,50\"/>", 800},
      {"<path data-idx=\"0\" d=\"M10,10L30,10L30,50Z\"/>", 800},
      // relative steps, lines across and down, numbers run together
      {"<path data-idx=\"0\" d=\"m10 10h20v40-5-5z\"/>", 800},
      // the control points of a curve count
      {"<path data-idx=\"0\" d=\"M0,0C0,40 20,40 20,0\"/>", 800},
      // a larger arc takes its radii around the point it starts from
      {"<path data-idx=\"0\" d=\"M 100,100 A 10,10 0 1,1 110,100 Z\"/>", 400},
      {"<path data-idx=\"0\" d=\"M 100,100 A 10,10 0 0,1 110,100 Z\"/>", 0},
      // clipped to the svg: a box wider than the plot paints the plot
      {"<rect data-idx=\"0\" width=\"5000\" height=\"2\"/>", 1800},
      // a broken path counts up to where it breaks
      {"<path data-idx=\"0\" d=\"M0,0 L10,10 L20,x\"/>", 100},
      {"<path data-idx=\"0\" d=\"\"/>", 0},
  };
  for (const auto& c : cases) {
    const std::string page = plot_of(c.mark);
    EXPECT_DOUBLE_EQ(th::ThemedMarks(page, "zkp12").painted(), th::kPassArea + c.area) << c.mark;
  }
  // the reach grows each side of the box
  const std::string page = plot_of("<circle data-idx=\"0\" r=\"5\"/>");
  EXPECT_DOUBLE_EQ(th::ThemedMarks(page, "zkp12", 10).painted(), th::kPassArea + 30.0 * 30.0);
}

TEST(ApplyThemeEffect, TheSwitchWeighsWhatTheMarksPaint) {
  const auto dots = [](std::size_t n, int r) {
    return many(n, [&](std::size_t i) { return "<circle data-idx=\"" + num(i) + "\" r=\"" + std::to_string(r) + "\"/>"; });
  };
  // a band across the whole plot, as a stacked area draws each series
  const auto bands = [](std::size_t n) {
    return many(n, [](std::size_t i) { return "<path data-idx=\"" + num(i) + "\" d=\"M0,0H900V480H0Z\"/>"; });
  };
  const struct {
    const char* name;
    std::string marks;
    const char* word;
    bool grouped;
  } cases[] = {
      {"a few hundred points", dots(300, 5), "deluxe", false},
      {"as many large points", dots(300, 40), "deluxe", true},
      {"36 bands over the plot", bands(36), "prism", true},
      {"a band", bands(1), "prism", false},
      // the glow's two primitives over the plot, a band: its region holds
      // 220 % of the plot each way, but what lies past the svg is not painted
      {"69 bands under the light glow filter", bands(69), "glow", true},
      {"68 bands under the light glow filter", bands(68), "glow", false},
      {"3 bands beside a small point", bands(3) + "<circle data-idx=\"9\" r=\"2\"/>", "glow", false},
      // a region stretched to hold the glow of a small point stretches every
      // mark's, within the svg
      {"600 points of radius 20 under the glow", dots(600, 20), "glow", false},
      {"600 points of radius 20 beside a small point", dots(600, 20) + "<circle data-idx=\"9\" r=\"2\"/>", "glow",
       true},
      {"a thousand points under the glow", dots(1000, 5), "glow", false},
      {"a thousand points under the frost", dots(1000, 5), "frost", true},
  };
  for (const auto& c : cases) {
    const std::string r = kp::apply_theme_effect(plot_of(c.marks), c.word);
    EXPECT_EQ(r.find("<g class=\"zk-tf") != std::string::npos, c.grouped) << c.name;
  }
}

TEST(ApplyThemeEffect, AMarksFilterRegionHoldsWhatItPaintsPastIt) {
  const auto region = [](const std::string& page) {
    const std::size_t at = page.find("<filter id='");
    return page.substr(at, page.find('>', at) - at + 1);
  };
  const struct {
    const char* name;
    std::string marks;
    const char* word;
    const char* want;
  } cases[] = {
      // the deluxe shadow reaches 25 px past a mark: 250% of a point 10 px wide
      {"small points", "<circle data-idx=\"0\" r=\"5\"/>", "deluxe",
       "<filter id='deluxe-p12' x='-250%' y='-250%' width='600%' height='600%' color-interpolation-filters='sRGB'>"},
      {"a bar thin across", "<rect data-idx=\"0\" width=\"5\" height=\"250\"/>", "frost",
       "<filter id='frost-p12' x='-400%' y='-30%' width='900%' height='160%' color-interpolation-filters='sRGB'>"},
      {"large marks keep the region's own share", "<circle data-idx=\"0\" r=\"200\"/>", "glow",
       "<filter id='glow-p12' x='-60%' y='-60%' width='220%' height='220%'>"},
      // points on one another take a group each (as many as the budget pays
      // for): the region holds what the neon blurs reach past a point 4 px
      // wide, up to the most share
      {"grouped points on one another hold what their filter reaches", many(8000, [](std::size_t i) {
         return "<circle data-idx=\"" + num(i) + "\" r=\"2\"/>";
       }), "neon", "<filter id='neon-p12' x='-400%' y='-400%' width='900%' height='900%'>"},
      // groups over the plot, each of points apart (80 px, past the 37 px the
      // filter and its shadows reach on each side): their own share would
      // paint 60 % of the plot past each side, where the neon blurs reach 27 px
      {"a group over the plot holds what its filter reaches", many(8000, [](std::size_t i) {
         const std::size_t k = i % 66, g = i / 66;
         return "<circle data-idx=\"" + num(i) + "\" cx=\"" + num(2 + 80 * (k % 11) + g % 50) + "\" cy=\"" +
                num(2 + 80 * (k / 11) + g % 50) + "\" r=\"2\"/>";
       }), "neon", "<filter id='neon-p12' x='-4%' y='-6%' width='107%' height='112%'>"},
  };
  for (const auto& c : cases) EXPECT_EQ(region(kp::apply_theme_effect(plot_of(c.marks), c.word)), c.want) << c.name;
}

namespace {

// The data-idx of the marks in each theme group of a grouped page, in order.
std::vector<std::string> groups_of(const std::string& page) {
  std::vector<std::string> out;
  const std::string open = "<g class=\"" + std::string(th::kShapeGroupClass) + "\">";
  for (std::size_t at = page.find(open); at != std::string::npos; at = page.find(open, at + 1)) {
    const std::size_t end = page.find("</g>", at);
    std::string ids;
    for (std::size_t i = page.find("data-idx=\"", at); i < end; i = page.find("data-idx=\"", i + 1))
      ids += page[i + 10];
    out.push_back(ids);
  }
  return out;
}

}  // namespace

TEST(ThemedMarks, MarksWhoseFiltersMeetGoToGroupsInTheirOrder) {
  // circles of radius 5 under a filter reaching 10 px: grown boxes 30 px
  // wide, so centres 30 px apart or nearer meet
  const auto at = [](int i, int x, int y) {
    return "<circle data-idx=\"" + std::to_string(i) + "\" cx=\"" + std::to_string(x) + "\" cy=\"" + std::to_string(y) +
           "\" r=\"5\"/>";
  };
  // circles of radius 300: a region of 620 x 480 px, clipped to the svg
  const auto big = [](int i) { return "<circle data-idx=\"" + std::to_string(i) + "\" cx=\"450\" cy=\"240\" r=\"300\"/>"; };
  // a group of one small circle paints a pass and its grown box, as its own
  // filter would; the splits of three such circles (what their filters
  // paint weighed past twice the budget, less as its fourth power) pay at
  // `short` for one and a half groups on top of the run's own, at `heavy`
  // for less than one
  const double one = th::kPassArea + 30.0 * 30.0, past = 2 * th::kPaintBudget;
  const auto paying = [&](double marks, double groups) {
    return past / (marks * one) * std::pow(marks / groups, 1.0 / 5);
  };
  const double light = 1, short_ = paying(3, 1.5), heavy = paying(3, 0.8);
  const struct {
    std::string marks;
    double weight;
    std::vector<std::string> want;
  } cases[] = {
      {at(0, 100, 100) + at(1, 300, 100), light, {"01"}},
      {at(0, 100, 100) + at(1, 125, 100), light, {"0", "1"}},
      // just apart, and just meeting, across and down
      {at(0, 100, 100) + at(1, 131, 100) + at(2, 131, 129), light, {"01", "2"}},
      // a mark meets the group above it, not the groups above that
      {at(0, 100, 100) + at(1, 131, 100) + at(2, 100, 125), light, {"0", "12"}},
      {at(0, 100, 100) + at(1, 131, 100) + at(2, 100, 125) + at(3, 131, 125), light, {"01", "23"}},
      // marks apart across the plot paint less each in a group of its own
      // than in their shared box
      {at(0, 100, 100) + at(1, 300, 100) + at(2, 110, 100), light, {"0", "1", "2"}},
      {at(0, 100, 100) + at(1, 110, 100) + at(2, 300, 300) + at(3, 100, 105), light, {"0", "1", "2", "3"}},
      // stacked on one spot: a group each where the budget pays for it
      {at(0, 100, 100) + at(1, 100, 100) + at(2, 100, 100), light, {"0", "1", "2"}},
      // where it pays for fewer, every group holds as many marks as it does
      // pay for, from the last mark down: no mark keeps a group of its own
      // above a crowd that shares one
      {at(0, 100, 100) + at(1, 100, 100) + at(2, 100, 100), short_, {"0", "12"}},
      {at(0, 100, 100) + at(1, 100, 100) + at(2, 100, 100), heavy, {"012"}},
      // no weight: one group
      {at(0, 100, 100) + at(1, 100, 100), 0, {"01"}},
      // marks over most of the plot: each group paints 620 x 480 px; within
      // twice the budget, what their own filters paint pays for a group
      // each, past it for groups of three
      {big(0) + big(1) + big(2) + big(3) + big(4) + big(5) + big(6) + big(7), 30, {"0", "1", "2", "3", "4", "5", "6", "7"}},
      {big(0) + big(1) + big(2) + big(3) + big(4) + big(5) + big(6) + big(7), 60, {"01", "234", "567"}},
      // marks apart by more than a double spans: one group
      {"<circle data-idx=\"0\" cx=\"-1e308\" cy=\"0\" r=\"5\"/><circle data-idx=\"1\" cx=\"1e308\" cy=\"0\" r=\"5\"/>"
       "<circle data-idx=\"2\" cx=\"1e308\" cy=\"0\" r=\"5\"/>",
       light, {"012"}},
  };
  for (const auto& c : cases) {
    const std::string page = plot_of(c.marks);
    EXPECT_EQ(groups_of(th::ThemedMarks(page, "zkp12", 10).grouped(0, th::FilterCost{c.weight})), c.want) << c.marks;
  }
}

TEST(ThemedMarks, AGroupOfOneMarkLeavesTheShapesThatHoldDataOutOfItsFilter) {
  // a lollipop: each circle after its stem, a line no mark rule matches;
  // a filter a mark leaves the stems unfiltered, and so does a group of one
  // mark, where a group of several keeps them in their place among its
  // marks (each stem once drew its next circle's group's glow)
  const auto pop = [](int i, int x) {
    const std::string id = std::to_string(i), cx = std::to_string(x);
    return "<line data-idx=\"" + id + "\" x1=\"" + cx + "\" y1=\"300\" x2=\"" + cx + "\" y2=\"100\"/>" +
           "<circle data-idx=\"" + id + "\" cx=\"" + cx + "\" cy=\"100\" r=\"5\"/>";
  };
  const struct {
    std::string marks;
    std::vector<std::string> want;
  } cases[] = {
      {pop(0, 100) + pop(1, 110) + pop(2, 120), {"0", "1", "2"}},
      {pop(0, 100) + pop(1, 300) + pop(2, 500), {"01122"}},
      {pop(0, 100) + pop(1, 300) + pop(2, 310), {"0112", "2"}},
  };
  for (const auto& c : cases) {
    const std::string out = th::ThemedMarks(plot_of(c.marks), "zkp12", 10).grouped(0, th::FilterCost{1});
    EXPECT_EQ(groups_of(out), c.want) << c.marks;
    // every stem is on the page once, in its place
    std::string ids;
    for (std::size_t i = out.find("<line data-idx=\""); i != std::string::npos; i = out.find("<line data-idx=\"", i + 1))
      ids += out[i + 16];
    EXPECT_EQ(ids, "012") << out;
  }
}

TEST(ThemedMarks, AGroupOfOneMarkLeavesTheShapesNoRuleMatchesOutOfItsFilter) {
  // a curve: a g of its area (a shape of its series) and its stroke, a
  // polyline no rule matches, that a filter a mark leaves unfiltered (each
  // stroke once drew its group's glow): a group of one curve opens inside
  // its g, beside the stroke; a group of several draws its curves' strokes
  // in copies of their gs, those under their areas before it and the rest
  // after it, each g's data kept once
  const auto curve = [](int i, int x, bool stroke_first) {
    const std::string a = std::to_string(x), m = std::to_string(x + 100), b = std::to_string(x + 200);
    const std::string area = "<path d=\"M" + a + ",300 L" + m + ",100 L" + b + ",300 Z\"/>";
    const std::string stroke = "<polyline points=\"" + a + ",300 " + m + ",100 " + b + ",300\" stroke=\"red\"/>";
    return "<g data-series=\"" + std::to_string(i) + "\" data-idx=\"" + std::to_string(i) + "\">" +
           (stroke_first ? stroke + area : area + stroke) + "</g>";
  };
  const struct {
    std::string marks;
    std::size_t groups, strokes_before_groups;
  } cases[] = {
      {curve(0, 100, false) + curve(1, 110, false) + curve(2, 120, false), 3, 0},
      {curve(0, 100, true) + curve(1, 110, true) + curve(2, 120, true), 3, 1},
      {curve(0, 0, false) + curve(1, 300, false) + curve(2, 600, false), 1, 0},
      {curve(0, 0, true) + curve(1, 300, true) + curve(2, 600, true), 1, 3},
  };
  const std::string open = "<g class=\"" + std::string(th::kShapeGroupClass) + "\">";
  for (const auto& c : cases) {
    const std::string out = th::ThemedMarks(plot_of(c.marks), "zkp12", 10).grouped(0, th::FilterCost{1});
    // each g open, whether it is a group, read tag by tag
    std::vector<bool> open_gs;
    std::size_t groups = 0, strokes = 0, in_groups = 0, before = 0;
    for (std::size_t at = out.find('<'); at != std::string::npos; at = out.find('<', at + 1)) {
      if (out.compare(at, 3, "<g ") == 0 || out.compare(at, 3, "<g>") == 0) {
        const bool group = out.compare(at, open.size(), open) == 0;
        groups += group;
        open_gs.push_back(group);
      } else if (out.compare(at, 4, "</g>") == 0 && !open_gs.empty()) {
        open_gs.pop_back();
      } else if (out.compare(at, 9, "<polyline") == 0) {
        ++strokes;
        before += groups == 0;
        in_groups += std::find(open_gs.begin(), open_gs.end(), true) != open_gs.end();
      }
    }
    EXPECT_EQ(groups, c.groups) << out;
    EXPECT_EQ(strokes, 3u) << out;
    EXPECT_EQ(in_groups, 0u) << out;
    EXPECT_EQ(before, c.strokes_before_groups) << out;
    std::size_t data = 0;
    for (std::size_t at = out.find("data-idx=\""); at != std::string::npos; at = out.find("data-idx=\"", at + 1)) ++data;
    EXPECT_EQ(data, 3u) << out;
  }
}

TEST(ThemedMarks, AGroupHoldsTheOpacityItsMarksShare) {
  // a mark's opacity applies over what its own filter paints: in a group
  // it applies over the group's, or its glow and shadow are drawn from a
  // mark already faded
  const auto at = [](int i, int x, const char* opacity) {
    return "<circle data-idx=\"" + std::to_string(i) + "\" cx=\"" + std::to_string(x) + "\" cy=\"100\" r=\"5\"" +
           (*opacity ? std::string(" opacity=\"") + opacity + "\"" : std::string()) + " fill-opacity=\"0.5\"/>";
  };
  const std::string open = "<g class=\"" + std::string(th::kShapeGroupClass);
  const struct {
    std::string marks;
    std::vector<std::string> want;  // each group's tag and marks, as written
  } cases[] = {
      // apart (one group): one opacity for both
      {at(0, 100, "0.55") + at(1, 300, "0.55"),
       {open + "\" opacity=\"0.55\"><circle data-idx=\"0\" cx=\"100\" cy=\"100\" r=\"5\" fill-opacity=\"0.5\"/>"
               "<circle data-idx=\"1\" cx=\"300\" cy=\"100\" r=\"5\" fill-opacity=\"0.5\"/></g>"}},
      // apart with opacities of their own: they keep them
      {at(0, 100, "0.55") + at(1, 300, "0.8"),
       {open + "\"><circle data-idx=\"0\" cx=\"100\" cy=\"100\" r=\"5\" opacity=\"0.55\" fill-opacity=\"0.5\"/>"
               "<circle data-idx=\"1\" cx=\"300\" cy=\"100\" r=\"5\" opacity=\"0.8\" fill-opacity=\"0.5\"/></g>"}},
      // meeting: a group each, each with its mark's opacity
      {at(0, 100, "0.55") + at(1, 110, "0.8"),
       {open + "\" opacity=\"0.55\"><circle data-idx=\"0\" cx=\"100\" cy=\"100\" r=\"5\" fill-opacity=\"0.5\"/></g>",
        open + "\" opacity=\"0.8\"><circle data-idx=\"1\" cx=\"110\" cy=\"100\" r=\"5\" fill-opacity=\"0.5\"/></g>"}},
      // one without: none moves
      {at(0, 100, "0.55") + at(1, 300, ""),
       {open + "\"><circle data-idx=\"0\" cx=\"100\" cy=\"100\" r=\"5\" opacity=\"0.55\" fill-opacity=\"0.5\"/>"
               "<circle data-idx=\"1\" cx=\"300\" cy=\"100\" r=\"5\" fill-opacity=\"0.5\"/></g>"}},
  };
  for (const auto& c : cases) {
    const std::string out = th::ThemedMarks(plot_of(c.marks), "zkp12", 10).grouped(0, th::FilterCost{1});
    std::vector<std::string> got;
    for (std::size_t g = out.find(open); g != std::string::npos; g = out.find(open, g + 1))
      got.push_back(out.substr(g, out.find("</g>", g) + 4 - g));
    EXPECT_EQ(got, c.want) << c.marks;
  }
}

TEST(ThemedMarks, PastWhatTheBudgetPaysAGroupAMarkEveryGroupHoldsOneCount) {
  // n circles in a row 4 px apart under a filter reaching 10 px: each meets
  // the next five, so a group a mark is the picture of a filter a mark
  const auto row = [](std::size_t n, int y) {
    std::string out;
    for (std::size_t i = 0; i < n; ++i)
      out += "<circle data-idx=\"" + std::to_string(i % 10) + "\" cx=\"" + std::to_string(40 + 4 * i) + "\" cy=\"" +
             std::to_string(y) + "\" r=\"5\"/>";
    return out;
  };
  const std::string open = "<g class=\"" + std::string(th::kShapeGroupClass) + "\">";
  const struct {
    std::size_t marks;
    double weight;
    bool panels;  // the row drawn twice, in a panel each: a run each
  } cases[] = {{200, 1, false},   {200, 150, false}, {200, 190, false}, {200, 230, false}, {200, 300, false},
               {200, 400, false}, {60, 700, false},  {60, 900, false},  {190, 240, false}, {100, 190, true},
               {100, 300, true},  {100, 800, true}};
  for (const auto& c : cases) {
    const std::string page = plot_of(c.panels ? "<g>" + row(c.marks, 100) + "<text>a</text></g><g>" + row(c.marks, 300) +
                                                    "<text>b</text></g>"
                                              : row(c.marks, 200));
    const th::ThemedMarks marks(page, "zkp12", 10);
    const th::FilterCost cost{c.weight};
    const std::string out = marks.grouped(0, cost);
    // the marks in each group, from the lowest up
    std::vector<std::size_t> held;
    for (std::size_t at = out.find(open); at != std::string::npos; at = out.find(open, at + 1)) {
      const std::size_t end = out.find("</g>", at);
      std::size_t n = 0;
      for (std::size_t i = out.find("<circle", at); i < end; i = out.find("<circle", i + 1)) ++n;
      held.push_back(n);
    }
    ASSERT_FALSE(held.empty()) << c.weight;
    const std::size_t most = *std::max_element(held.begin(), held.end());
    const std::string said = ::testing::PrintToString(held) + " at weight " + std::to_string(c.weight);
    // every group above a run's lowest holds one count (each run the same
    // share of the splits), the lowest what is left
    const std::size_t runs = c.panels ? 2 : 1, per = held.size() / runs;
    ASSERT_EQ(per * runs, held.size()) << said;
    for (std::size_t k = 0; k < held.size(); ++k) {
      if (k % per) EXPECT_EQ(held[k], most) << said;
      else EXPECT_LE(held[k], most) << said;
    }
    // a group a mark where the splits paint within what the marks' own
    // filters would (up to twice the budget), fewer past it
    const bool paid = marks.paint().weighed(cost) <= 2 * th::kPaintBudget;
    EXPECT_EQ(most == 1, paid) << said;
  }
}

namespace {

// `n` ridges 5 px apart, each a g holding its area and its name.
std::string ridges(std::size_t n, std::size_t first = 0) {
  std::string out;
  for (std::size_t i = first; i < first + n; ++i) {
    const std::string y = std::to_string(40 + 5 * (i % 80));
    out += "<g data-series=\"" + std::to_string(i) + "\"><path d=\"M0 " + y + " H800 v8 H0 Z\"/><text>r" +
           std::to_string(i) + "</text></g>";
  }
  return out;
}

struct GroupsRead {
  std::size_t groups = 0, texts_in_groups = 0, texts = 0;
};
// How many shape groups a page has, and the texts drawn inside them.
GroupsRead read_groups(const std::string& page) {
  GroupsRead r;
  const std::string open = "<g class=\"" + std::string(th::kShapeGroupClass) + "\">";
  for (std::size_t at = page.find(open); at != std::string::npos; at = page.find(open, at + 1)) {
    ++r.groups;
    // the group's end: past as many closes as opens
    std::size_t depth = 0, p = at;
    for (; p < page.size(); ++p) {
      if (page.compare(p, 2, "<g") == 0) ++depth;
      else if (page.compare(p, 4, "</g>") == 0 && --depth == 0) break;
    }
    for (std::size_t t = page.find("<text", at); t < p; t = page.find("<text", t + 1)) ++r.texts_in_groups;
  }
  for (std::size_t t = page.find("<text"); t != std::string::npos; t = page.find("<text", t + 1)) ++r.texts;
  return r;
}

}  // namespace

TEST(ThemedMarks, ElementsOfMarksAndTextsMergeWhereTheirGroupsWouldPaintPastTheBudget) {
  // a filter of 20 primitives spreading 28 px: a ridge 8 px high has a region
  // 8 times its height, so 80 ridges' groups paint 4.8 M px, past the 3 M the
  // budget pays for, where 3 paint 0.2 M
  const th::FilterCost cost{20, 35, 28, 0.3};
  // a group of one ridge paints a pass and its box grown by the reach
  const double ridge = cost.weight * (th::kPassArea + (800 + 70.0) * (8 + 70.0));
  const std::string panels = "<g>" + ridges(40) + "<text>panel a</text></g><g>" + ridges(40, 40) +
                             "<text>panel b</text></g>";
  const struct {
    const char* name;
    std::string marks;
    // the groups: at least, and at most as many a run as the splits pay for
    // (and the run's own), runs
    std::size_t least_groups, runs, texts_in_groups;
  } cases[] = {
      // within the budget: a group a ridge, its name drawn after it
      {"a few ridges", ridges(3), 3, 1, 0},
      // past it: the ridges are one run, drawn in as many groups as the
      // splits pay for, their names after them
      {"many ridges", ridges(80), 2, 1, 0},
      // far past it the splits pay for no group of as many ridges as a
      // group would need to hold: one group
      {"ridges far past the budget", ridges(400), 1, 1, 0},
      // the lowest elements that bring it within merge: each panel's ridges,
      // not the panels
      {"ridges in panels", panels, 2, 2, 0},
  };
  for (const auto& c : cases) {
    const std::string page = plot_of(c.marks);
    const th::ThemedMarks marks(page, "zkp12", cost.reach);
    const std::string out = marks.grouped(0, cost);
    const GroupsRead r = read_groups(out);
    const auto most = std::min(read_groups(page).texts,
                               static_cast<std::size_t>(th::split_budget(marks.paint().weighed(cost)) / ridge) + c.runs);
    EXPECT_EQ(r.texts, read_groups(page).texts) << c.name;
    // a name keeps its place among the names
    EXPECT_LT(out.find(">r1<"), out.find(">r2<")) << c.name;
    EXPECT_GE(r.groups, c.least_groups) << c.name;
    EXPECT_LE(r.groups, most) << c.name;
    EXPECT_EQ(r.texts_in_groups, c.texts_in_groups) << c.name;
  }
  // a name drawn after the group keeps its ridge's presentation, not its data
  const std::string one = "<g data-series=\"7\" id=\"s7\" transform=\"translate(3 4)\" font-size=\"9\">"
                          "<path d=\"M0 40 H800 v8 H0 Z\"/><text>r7</text></g>";
  std::string many_ridges = ridges(80);
  many_ridges.insert(0, one);
  const std::string out = th::ThemedMarks(plot_of(many_ridges), "zkp12", cost.reach).grouped(0, cost);
  EXPECT_NE(out.find("<g transform=\"translate(3 4)\" font-size=\"9\"><text>r7</text></g>"), std::string::npos);
  EXPECT_EQ(out.find("id=\"s7\""), out.rfind("id=\"s7\""));
  // no weight: nothing is weighed, a group a ridge
  EXPECT_EQ(read_groups(th::ThemedMarks(plot_of(ridges(80)), "zkp12", 35).grouped(0)).groups, 80u);
}
