/*
 * Checks the steps that change a finished chart page: background colour, hidden axes and rotation.
 * Each takes the page as text and returns a changed one, adding its styles just before the head
 * ends, so they come after the page's own rules and win over equal selectors. The same background
 * step is also reached through the "set_bg" registry entry, which takes a JSON request. The last
 * two tests cover per-thread chart defaults and run in threads of their own, so values set there
 * do not reach other tests.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "services/registry/call_registry.hpp"
#include "services/plot/html/hover/background.hpp"
#include "platform/text/escape.hpp"
#include "services/plot/html/hover/page.hpp"
#include "services/plot/statistical/common/thread_defaults.hpp"

namespace h = korv::plot::html;
namespace kp = korv::plot;

namespace {

// The default svg has a plain numeric size, which the rotation tests rely on, and a rectangle with
// the class that the background rule fills.
std::string chart_page(std::string_view svg = "<svg width=\"600\" height=\"400\"><rect class=\"zk-bg\"/><text>t</text></svg>") {
  return h::write_chart_page("T", svg, "[]");
}

std::size_t count(const std::string& s, std::string_view what) {
  std::size_t n = 0;
  for (std::size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + 1)) ++n;
  return n;
}

// Runs the registered handler as a caller would. ASSERT_NE cannot be used in a function that
// returns a value, so a missing entry is recorded as a failure and the if keeps the null pointer
// from being used.
std::string call_set_bg(std::string_view json) {
  const korv::CallEntry* e = korv::find_call("set_bg");
  EXPECT_NE(e, nullptr);
  std::string out;
  if (e) e->handler(json, out);
  return out;
}

}  // namespace

TEST(PageBackground, ColourWordsAndOtherTexts) {
  // The title rule: the light title colour where it reads better than the
  // dark one, nothing on a light page or where the lightness is not known.
  struct Case {
    const char* given;
    const char* written;
    const char* title;
  };
  constexpr const char* L = ".zk-ttl{fill:#e2e8f0}";
  // Lower-case names are replaced by fixed hex values, while "Red" and hex colours are written as
  // given. Purple and grey get the light title, red and blue do not, so these rows pin down where
  // the rule switches. "#00000070" and "rgb(1,2,3)" are accepted as colours but add no title rule.
  const Case cases[] = {
      {"red", "#e63946", ""},          {"blue", "#1d7ce7", ""},        {"green", "#2a9d8f", ""},
      {"yellow", "#ffd166", ""},       {"orange", "#f4a261", ""},      {"purple", "#9d4edd", L},
      {"pink", "#e91e8c", ""},         {"grey", "#6c757d", L},         {"gray", "#6c757d", L},
      {"black", "#1a1a2e", L},         {"white", "#ffffff", ""},       {"none", "transparent", ""},
      {"transparent", "transparent", ""}, {"Red", "Red", ""},          {"#123abc", "#123abc", L},
      {"#000", "#000", L},             {"#00000070", "#00000070", ""}, {"rgb(1,2,3)", "rgb(1,2,3)", ""},
  };
  for (const Case& c : cases) {
    const std::string r = h::set_page_background(chart_page(), std::string_view(c.given));
    const std::string w = c.written;
    EXPECT_NE(r.find(".zk-bg{fill:" + w + "}"), std::string::npos) << c.given;
    // The page starts with a white rule, so finding it after any colour but white would mean that
    // the new rule was added beside it instead of replacing it.
    EXPECT_EQ(count(r, ".zk-bg{fill:#ffffff}"), w == "#ffffff" ? 1u : 0u) << c.given;
    EXPECT_NE(r.find("<style>html,body{background:" + w + "!important}" + c.title + "</style></head>"),
              std::string::npos)
        << c.given;
  }
}

// The first call leaves a light title rule in the page. The second has to write the dark title
// colour explicitly, and its style comes later in the head, so it overrides the earlier one.
TEST(PageBackground, ALightPageAfterADarkOneTurnsTheTitleBack) {
  const std::string dark = h::set_page_background(chart_page(), std::string_view("#111111"));
  const std::string light = h::set_page_background(dark, std::string_view("#f0f0f0"));
  EXPECT_NE(light.find("{background:#f0f0f0!important}.zk-ttl{fill:#1a202c}</style>"), std::string::npos);
  // Without an earlier dark page a light one adds no title rule.
  EXPECT_EQ(count(h::set_page_background(chart_page(), std::string_view("#f0f0f0")), ".zk-ttl"), 0u);
}

// The whole page is compared, so not even an empty style element may be added.
TEST(PageBackground, EmptyOrAbsentColourLeavesThePage) {
  const std::string page = chart_page();
  EXPECT_EQ(h::set_page_background(page, std::nullopt), page);
  EXPECT_EQ(h::set_page_background(page, std::string_view("")), page);
}

// The body colour does not depend on the chart rule: with no rule to replace, the style is still
// added, and the name is still turned into its hex value.
TEST(PageBackground, PageWithoutBgRuleGetsOnlyTheBodyStyle) {
  const std::string page = "<html><head><style>.c3w{}</style></head><body><div class=\"c3w\"></div></body></html>";
  EXPECT_EQ(h::set_page_background(page, std::string_view("white")),
            "<html><head><style>.c3w{}</style><style>html,body{background:#ffffff!important}</style></head><body>"
            "<div class=\"c3w\"></div></body></html>");
}

// The inner page sits in a srcdoc attribute, so its markup is escaped and its head end reads
// "&lt;/head&gt;". The style added there has to be escaped in the same way, or its text would not
// match the page around it. The outer page has no chart rule of its own, hence the single replaced
// one.
TEST(PageBackground, ReachesNestedPages) {
  std::string inner = chart_page();
  std::string enc;
  korv::text::push_xml_escaped(enc, inner);
  const std::string outer = "<html><head></head><body><iframe srcdoc=\"" + enc + "\"></iframe></body></html>";
  const std::string r = h::set_page_background(outer, std::string_view("black"));
  EXPECT_EQ(count(r, "&lt;style&gt;html,body{background:#1a1a2e!important}.zk-ttl{fill:#e2e8f0}&lt;/style&gt;"
                     "&lt;/head&gt;"),
            1u);
  EXPECT_EQ(count(r, ".zk-bg{fill:#1a1a2e}"), 1u);
  EXPECT_EQ(r.find("<html><head><style>html,body{background:#1a1a2e!important}.zk-ttl{fill:#e2e8f0}</style></head>"),
            0u);
}

TEST(PageBackground, TextsThatAreNoColourLeaveThePage) {
  // Each would end the rule or the element, or fetch from the network.
  const char* refused[] = {
      "red}</style><script>alert(1)</script><style>",
      "red}body{display:none}",
      "red;background:url(http://127.0.0.1:9/leak)",
      "#fff}[data-lbl^=a]{background:url(//x/a)",
      "rgb(1,2,3)}",
      "Redd",
  };
  const std::string page = chart_page();
  // The same check has to hold on all three ways in. "Redd" consists of letters alone and is still
  // refused, so testing for forbidden characters would not be enough. json_quote keeps the request
  // valid, so it is the colour that is turned down and not the JSON.
  for (const char* c : refused) {
    EXPECT_EQ(h::set_page_background(page, std::string_view(c)), page) << c;
    EXPECT_EQ(h::hide_axes(page, std::string_view(c), true, true), page) << c;
    EXPECT_EQ(call_set_bg(std::string("{\"html\":\"<head></head>\",\"color\":") + korv::text::json_quote(c) + "}"),
              "<head></head>")
        << c;
  }
  // The apply step itself still writes "<" as a CSS escape.
  EXPECT_EQ(h::apply_page_background("<head></head>", "a<b"),
            "<head><style>html,body{background:a\\3c b!important}</style></head>");
}

// Without a closing brace everything after the rule's start is dropped and a brace is written. The
// rule is replaced before the head end is looked up: in the opposite order the second page would
// get its style inside the rule and lose it with the old text.
TEST(PageBackground, UnclosedRuleRunsToTheEnd) {
  EXPECT_EQ(h::apply_page_background("<head></head>.zk-bg{fill:#fff", "#000"),
            "<head><style>html,body{background:#000!important}.zk-ttl{fill:#e2e8f0}</style></head>.zk-bg{fill:#000}");
  // A head end inside the replaced rule is gone with it; the next one is used.
  EXPECT_EQ(h::apply_page_background(".zk-bg{fill:</head>}<p></head>", "#000"),
            ".zk-bg{fill:#000}<p><style>html,body{background:#000!important}.zk-ttl{fill:#e2e8f0}</style></head>");
}

// The two flags mean "show", x before y, so true for both with no colour returns the page
// untouched. Each hidden axis adds a style element of its own.
TEST(HideAxes, StylesFollowTheBackground) {
  const std::string page = chart_page();
  EXPECT_EQ(h::hide_axes(page, std::nullopt, true, true), page);

  const std::string x = h::hide_axes(page, std::nullopt, false, true);
  EXPECT_NE(x.find("<style>.zk-ax-x,.zk-xt,.zk-xl{display:none}</style></head>"), std::string::npos);
  EXPECT_EQ(x.find(".zk-ax-y,.zk-yt"), std::string::npos);

  // The order is fixed: background first, then the x axis, then the y axis, all ahead of the head
  // end.
  const std::string both = h::hide_axes(page, std::string_view("black"), false, false);
  EXPECT_NE(both.find("background:#1a1a2e!important}.zk-ttl{fill:#e2e8f0}</style><style>.zk-ax-x,.zk-xt,.zk-xl{"
                      "display:none}</style>"
                      "<style>.zk-ax-y,.zk-yt,.zk-yl{display:none}</style></head>"),
            std::string::npos);
}

// The inner box keeps the svg's size, and the outer one swaps width and height for a quarter turn:
// 600 by 400 becomes 400 by 600 at 90 and 270, while 180 keeps 900 by 480. A width of "100%" is no
// usable size, so both sides fall back to 900 by 480 and the given height of 400 is ignored. If a
// later svg has numeric sides, as in the last row, its size is used instead.
TEST(RotateChartPage, SizesAndAngles) {
  struct Case {
    const char* svg;
    int angle;
    const char* outer;
    const char* inner;
  };
  const Case cases[] = {
      {"<svg width=\"600\" height=\"400\"></svg>", 90, "width:400px;height:600px", "width:600px;height:400px"},
      {"<svg width=\"600\" height=\"400\"></svg>", 270, "width:400px;height:600px", "width:600px;height:400px"},
      {"<svg width=\"900\" height=\"480\"></svg>", 180, "width:900px;height:480px", "width:900px;height:480px"},
      {"<svg width=\"100%\" height=\"400\"></svg>", 90, "width:480px;height:900px", "width:900px;height:480px"},
      {"<svg width=\"100%\"></svg><svg width=\"300\" height=\"200\"></svg>", 90, "width:200px;height:300px",
       "width:300px;height:200px"},
  };
  for (const Case& c : cases) {
    const std::string r = h::rotate_chart_page(chart_page(c.svg), c.angle);
    EXPECT_NE(r.find(std::string(".zk-rot-wrap{display:inline-block;position:relative;") + c.outer), std::string::npos)
        << c.svg << " " << c.angle;
    EXPECT_NE(r.find(std::string(".zk-rot-inner{position:absolute;top:50%;left:50%;") + c.inner), std::string::npos)
        << c.svg;
  }
}

// Texts are turned by the opposite angle so that they stay upright. The card's overflow changes
// from hidden to visible, since a turned chart may reach past its box. The two wrappers close
// right after the svg, which leaves the selection overlay outside the rotation.
TEST(RotateChartPage, WrapsTheSvgAndTurnsTextsBack) {
  const std::string page = chart_page();
  EXPECT_EQ(h::rotate_chart_page(page, 0), page);
  const std::string r = h::rotate_chart_page(page, 90);
  EXPECT_NE(r.find("rotate(90deg);transform-origin:center center}"), std::string::npos);
  EXPECT_NE(r.find("transform:rotate(-90deg)}</style></head>"), std::string::npos);
  EXPECT_NE(r.find("overflow:visible;box-shadow:0 2px 8px rgba(0,0,0,.07),0 0 0 1px rgba(0,0,0,.04)\">"
                   "<div class=\"zk-rot-wrap\"><div class=\"zk-rot-inner\"><svg"),
            std::string::npos);
  EXPECT_NE(r.find("</svg></div></div><div class=\"zk-sel-ov\""), std::string::npos);
  EXPECT_EQ(r.find("overflow:hidden;box-shadow"), std::string::npos);

  // Negative angles and the lowest angle are written without overflow.
  EXPECT_NE(h::rotate_chart_page(page, -45).find("rotate(-45deg);"), std::string::npos);
  EXPECT_NE(h::rotate_chart_page(page, -45).find("transform:rotate(45deg)}"), std::string::npos);
  // The lowest int is written as a subtraction because 2147483648 does not fit an int as a
  // literal. Its negation does not fit either, so the opposite angle has to be formed in a wider
  // type.
  const std::string low = h::rotate_chart_page(page, -2147483647 - 1);
  EXPECT_NE(low.find("transform:rotate(2147483648deg)}"), std::string::npos);
}

// A request is an object with "html" and "color" in any order, or an array of exactly those two. A
// null colour leaves the page as it is, and a null or absent page gives an empty result. A request
// that cannot be read is returned byte for byte, so a caller sees its own input instead of an
// error.
TEST(SetBg, Requests) {
  const std::string red_body = "<style>html,body{background:#e63946!important}</style></head>";
  struct Case {
    const char* json;
    std::string want;
  };
  // In the raw literals a backslash stays a backslash, so "\x" reaches the reader as an invalid
  // JSON escape. The two rows in ordinary literals put a real 0xff or 0x01 byte into the string. A
  // repeated "html", a leading zero as in 01 and a number too large for a double, as 1e999, each
  // fail the whole request.
  const Case cases[] = {
      {R"({"html":"<html><head></head><body></body></html>","color":"red"})",
       "<html><head>" + red_body + "<body></body></html>"},
      {R"( ["<head></head>", "red"] )", "<head>" + red_body},
      {R"({"color":"red","other":[1,{"x":2}],"html":"<head></head>"})", "<head>" + red_body},
      {R"({"html":"<head></head>","color":null})", "<head></head>"},
      {R"({"html":null,"color":"red"})", ""},
      {R"({})", ""},
      {R"([null,null])", ""},
      // Malformed requests come back as they are.
      {R"([1])", R"([1])"},
      {R"(not json)", R"(not json)"},
      {R"(["<head></head>"])", R"(["<head></head>"])"},
      {R"(["a","b","c"])", R"(["a","b","c"])"},
      {R"({"html":"a","html":"b"})", R"({"html":"a","html":"b"})"},
      {R"({"html":5})", R"({"html":5})"},
      {R"({"html":"a"} x)", R"({"html":"a"} x)"},
      {R"("just a string")", R"("just a string")"},
      // Members it does not use are read over, their syntax still checked.
      {R"({"m":[1,-2.5e3,"a\u00e9\n",true,null,{"k":[]}],"html":"<head></head>","color":"red"})", "<head>" + red_body},
      {R"({"m":[1,01],"html":"<head></head>"})", R"({"m":[1,01],"html":"<head></head>"})"},
      {R"({"m":-,"html":"<head></head>"})", R"({"m":-,"html":"<head></head>"})"},
      {R"({"m":1e999,"html":"<head></head>"})", R"({"m":1e999,"html":"<head></head>"})"},
      {R"({"m":"\x","html":"<head></head>"})", R"({"m":"\x","html":"<head></head>"})"},
      {"{\"m\":\"\xff\",\"html\":\"<head></head>\"}", "{\"m\":\"\xff\",\"html\":\"<head></head>\"}"},
      {"{\"m\":\"\x01\",\"html\":\"<head></head>\"}", "{\"m\":\"\x01\",\"html\":\"<head></head>\"}"},
      {R"({"m":{"a":1,},"html":"<head></head>"})", R"({"m":{"a":1,},"html":"<head></head>"})"},
      {R"({"m":[1,2)", R"({"m":[1,2)"},
  };
  for (const Case& c : cases) EXPECT_EQ(call_set_bg(c.json), c.want) << c.json;
  // Nesting past the reader's limit inside an unused member fails the request too.
  const std::string deep = "{\"m\":" + std::string(5000, '[') + std::string(5000, ']') + ",\"html\":\"x\"}";
  // The brackets are balanced, so depth is the reason for the failure. Had the request been
  // accepted, the result would be "x".
  EXPECT_EQ(call_set_bg(deep), deep);
  // A long unused list is read over whole.
  std::string big = "{\"html\":\"<head></head>\",\"m\":[";
  for (int i = 0; i < 100000; ++i) big += i ? ",0.125" : "0.125";
  big += "]}";
  // No colour is given, so a successful read hands back the page itself; a failed one would return
  // the long request.
  EXPECT_EQ(call_set_bg(big), "<head></head>");
}

// A new thread starts with untouched defaults, whatever earlier tests did on the main one. The
// inner thread starts while the outer one still holds its values, which shows that they are not
// inherited. Each temporary thread must be joined in the same statement, because destroying a
// joinable std::thread ends the program.
TEST(ThreadChartDefaults, InitialValuesAndWriters) {
  std::thread([] {
    EXPECT_FALSE(kp::thread_background());
    EXPECT_TRUE(kp::thread_palette().empty());
    EXPECT_FALSE(kp::thread_shadow());
    EXPECT_FALSE(kp::thread_watermark());
    EXPECT_FALSE(kp::thread_despine());
    EXPECT_FALSE(kp::thread_gridlines());

    kp::set_thread_background("black");
    kp::set_thread_palette({0x112233, 0x445566});
    kp::set_thread_shadow(kp::ThreadShadow{24, "red"});
    kp::set_thread_watermark(kp::ThreadWatermark{"draft", 0.08});
    EXPECT_EQ(kp::thread_background(), "black");
    EXPECT_EQ(kp::thread_palette(), (std::vector<std::uint32_t>{0x112233, 0x445566}));
    EXPECT_EQ(kp::thread_shadow()->blur, 24);
    EXPECT_EQ(kp::thread_shadow()->color, "red");
    EXPECT_EQ(kp::thread_watermark()->text, "draft");

    // Another thread sees none of it.
    std::thread([] {
      EXPECT_FALSE(kp::thread_background());
      EXPECT_TRUE(kp::thread_palette().empty());
    }).join();

    // Passing nullopt takes a default back to unset, so the getter is empty again as it was at the
    // start.
    kp::set_thread_background(std::nullopt);
    kp::set_thread_shadow(std::nullopt);
    EXPECT_FALSE(kp::thread_background());
    EXPECT_FALSE(kp::thread_shadow());
  }).join();
}

// The two resolvers treat an explicit argument differently. Grid lines are on if either the
// argument or the thread's value is true, so false with a true default still gives true. For
// despine the argument wins when there is one, and the thread's value is used only when it is
// absent.
TEST(ThreadChartDefaults, GridlinesAndDespineFallbacks) {
  std::thread([] {
    EXPECT_FALSE(kp::resolve_gridlines(std::nullopt));
    EXPECT_TRUE(kp::resolve_gridlines(true));
    kp::thread_chart_defaults().gridlines = true;
    // An explicit false cannot switch off the thread's grid lines.
    EXPECT_TRUE(kp::resolve_gridlines(false));
    EXPECT_TRUE(kp::resolve_gridlines(std::nullopt));

    kp::thread_chart_defaults().despine = true;
    EXPECT_TRUE(kp::resolve_despine(std::nullopt));
    EXPECT_FALSE(kp::resolve_despine(false));
  }).join();
}
