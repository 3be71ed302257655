/*
 * Builds small chart pages, runs them through the page finisher with options parsed from JSON, and
 * checks the HTML that comes out, either whole or by searching for the styles and markup that
 * should or should not be there. Three entry points are compared: the full finish, the one that
 * leaves out the turn asked for by "orientation", and the basic one that here adds a background
 * alone. A background can also come from a per-thread default, so the test bodies run on threads
 * of their own. Pages are written by the HTML writers and not typed out, except where a test needs
 * a nested page or one with a canvas wrapper.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "services/plot/chart_input/parse/chart_input.hpp"
#include "platform/text/escape.hpp"
#include "services/plot/html/hover/page.hpp"
#include "services/plot/statistical/common/thread_defaults.hpp"
#include "services/plot/utils/finish.hpp"

namespace h = korv::plot::html;
namespace kp = korv::plot;

namespace {

// Has to match the finisher's style byte for byte: tests compare whole pages with it and count its
// occurrences, so a change to the style there needs the same change here.
const std::string kResponsive =
    "<style>html,body{max-width:100%;overflow:hidden}body>div{max-width:100%;min-width:0}"
    "svg{max-width:100%;width:100%;height:auto;display:block}"
    "canvas,.c3w,.zk-wrap,.chart-container{max-width:100%;overflow:hidden}</style>";

// A page without the responsive style, so that the finisher's own insertion shows.
std::string chart_page(bool responsive = false) {
  return h::write_chart_page("T", "<svg width=\"600\" height=\"400\"><rect class=\"zk-bg\"/><text>t</text></svg>", "[]",
                             {}, responsive);
}

// Going through the JSON parser lets a case tell a missing key from an empty one, which matters
// for backgrounds.
kp::ChartOptions options(std::string_view json) { return kp::parse_chart_input(json).options; }

// The search resumes one character after each match starts, so overlapping matches count: "aa" is
// found twice in "aaa".
std::size_t count(const std::string& s, std::string_view what) {
  std::size_t n = 0;
  for (std::size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + 1)) ++n;
  return n;
}

// Runs f on a fresh thread, so that thread defaults set by other tests do not
// leak in and the ones set here do not leak out.
template <class F>
void on_fresh_thread(F f) {
  // Joining before returning keeps alive what f captured by reference. An ASSERT that fails inside
  // f leaves only f, and an exception that escapes it ends the whole test program.
  std::thread(f).join();
}

}  // namespace

TEST(FinishChartPage, NothingSetAddsOnlyTheResponsiveStyle) {
  on_fresh_thread([] {
    const std::string page = chart_page();
    const std::string r = kp::finish_chart_page(page, options("{}"));
    std::string want = page;
    // The 7 is the length of "</head>", which is put back after the style, so the style is
    // expected as the last thing in the head.
    want.replace(want.find("</head>"), 7, kResponsive + "</head>");
    EXPECT_EQ(r, want);
    EXPECT_EQ(kp::finish_chart_page_unrotated(page, options("{}")), want);
    // A page written with the style in its head is left as it is.
    const std::string styled = chart_page(true);
    // Shows that the writer already put the style right before "</head>"; the next check then
    // proves that the finisher does not add a second one.
    EXPECT_EQ(count(styled, kResponsive + "</head>"), 1u);
    EXPECT_EQ(kp::finish_chart_page(styled, options("{}")), styled);
  });
}

TEST(FinishChartPage, HeadStylesStandInStepOrder) {
  on_fresh_thread([] {
    // Turns on the background, axis, rotation and theme steps at once, so that the order of their
    // output can be compared in one page.
    const std::string r = kp::finish_chart_page(
        chart_page(), options(R"({"background":"black","no_x_axis":true,"orientation":"horizontal","theme":"neon"})"));
    const std::size_t resp = r.find(kResponsive);
    const std::size_t bg = r.find("<style>html,body{background:#1a1a2e!important}.zk-ttl{fill:#e2e8f0}</style>");
    const std::size_t ax = r.find("<style>.zk-ax-x,.zk-xt,.zk-xl{display:none}</style>");
    const std::size_t rot = r.find("<style>.zk-rot-wrap{");
    const std::size_t head_end = r.find("</head>");
    // These come before the order checks because npos is the largest size_t: a missing style on
    // the right of EXPECT_LT would otherwise pass as standing last.
    ASSERT_NE(resp, std::string::npos);
    ASSERT_NE(bg, std::string::npos);
    ASSERT_NE(ax, std::string::npos);
    ASSERT_NE(rot, std::string::npos);
    EXPECT_LT(resp, bg);
    EXPECT_LT(bg, ax);
    EXPECT_LT(ax, rot);
    EXPECT_LT(rot, head_end);
    EXPECT_NE(r.find("rotate(90deg)"), std::string::npos);
    // The background colours the chart's own zk-bg rectangle as well as the page around it, with
    // "black" written as #1a1a2e in both.
    EXPECT_NE(r.find(".zk-bg{fill:#1a1a2e}"), std::string::npos);
    // The theme effect runs last: its class sits on the wrapper and its
    // definitions close the svg.
    EXPECT_NE(r.find(" class=\"zk-t-neon\""), std::string::npos);
    // One unbroken match from the definitions to the zk-sel-ov element, so it also fails if
    // something is written between the svg's end and the closing divs.
    EXPECT_NE(r.find("</defs></svg></div></div><div class=\"zk-sel-ov\""), std::string::npos);
  });
}

TEST(FinishChartPage, BackgroundChoice) {
  on_fresh_thread([] {
    // An empty background falls back to the thread; bg_color is not looked at.
    EXPECT_EQ(count(kp::finish_chart_page(chart_page(), options(R"({"background":"","bg_color":"red"})")),
                    "html,body{background:"),
              0u);
    // With no "background" key, bg_color is used; the empty string in the check before is a key
    // that is present, and so blocks it.
    const std::string black = kp::finish_chart_page(chart_page(), options(R"({"bg_color":"black"})"));
    EXPECT_NE(black.find(".zk-bg{fill:#1a1a2e}"), std::string::npos);
    EXPECT_NE(black.find("html,body{background:#1a1a2e!important}"), std::string::npos);

    // From here the thread has a default, and the JSON that produced no background in the first
    // check now gives green, #2a9d8f.
    kp::set_thread_background("green");
    const std::string thread_bg =
        kp::finish_chart_page(chart_page(), options(R"({"background":"","bg_color":"red"})"));
    EXPECT_NE(thread_bg.find("html,body{background:#2a9d8f!important}"), std::string::npos);
    EXPECT_EQ(thread_bg.find("#e63946"), std::string::npos);
    // The chart's own option wins over the thread's.
    EXPECT_NE(kp::finish_chart_page(chart_page(), options(R"({"background":"white"})")).find("background:#ffffff!"),
              std::string::npos);

    // Another thread finishing the same chart does not see this thread's background.
    std::thread([] {
      // The outer thread still has green set while it waits in join, so a default shared between
      // threads would show up here.
      EXPECT_EQ(kp::finish_chart_page(chart_page(), options("{}")).find("html,body{background:"), std::string::npos);
    }).join();
  });
}

TEST(FinishChartPage, BackgroundThatIsNoColourCountsAsEmpty) {
  // In the third case a bad "background" acts as an empty one, not a missing one: bg_color "blue"
  // stays ignored and the thread's green is written. In the fifth a bad thread value does not stop
  // bg_color "#abc".
  struct Case {
    const char* thread;  // nullptr: none
    const char* json;
    const char* written;  // nullptr: no page background
  };
  // The raw strings use the delimiter j because some of the JSON contains a parenthesis followed
  // by a quote, which would end a plain raw string early.
  const Case cases[] = {
      {nullptr, R"j({"background":"red}body{display:none}"})j", nullptr},
      {nullptr, R"j({"bg_color":"red;background:url(//x/)"})j", nullptr},
      {"green", R"j({"background":"x}y{","bg_color":"blue"})j", "#2a9d8f"},
      {"red}body{display:none}", R"j({})j", nullptr},
      {"red}body{display:none}", R"j({"bg_color":"#abc"})j", "#abc"},
      {nullptr, R"j({"background":"rgba(0,0,0,.5)"})j", "rgba(0,0,0,.5)"},
  };
  for (const Case& c : cases) {
    // A thread for each case keeps one case's default out of the next.
    on_fresh_thread([&] {
      if (c.thread) kp::set_thread_background(c.thread);
      const std::string r = kp::finish_chart_page(chart_page(), options(c.json));
      // This is the text that would result from pasting "red}body{display:none}" unchanged between
      // "background:" and "!important".
      EXPECT_EQ(r.find("display:none}!important"), std::string::npos) << c.json;
      EXPECT_EQ(r.find("url("), std::string::npos) << c.json;
      if (c.written)
        EXPECT_NE(r.find(std::string("html,body{background:") + c.written + "!important}"), std::string::npos) << c.json;
      else
        EXPECT_EQ(r.find("html,body{background:"), std::string::npos) << c.json;
      if (c.thread) kp::set_thread_background(std::nullopt);
    });
  }
}

TEST(FinishChartPage, RotationChoice) {
  // When orientation_option is present it decides alone: 1 and even the out-of-range 5 give no
  // turn despite "horizontal". Values 2 to 4 turn by (n - 1) * 90 degrees, so 3 gives 180, and
  // they do so in the unrotated finish too, which drops only the turn from "orientation".
  struct Case {
    const char* json;
    int rotated;
    int unrotated;
  };
  const Case cases[] = {
      {R"({"orientation":"horizontal"})", 90, 0},
      {R"({"orientation":"h"})", 90, 0},
      {R"({"orientation_option":1,"orientation":"horizontal"})", 0, 0},
      {R"({"orientation_option":5,"orientation":"horizontal"})", 0, 0},
      {R"({"orientation_option":2})", 90, 90},
      {R"({"orientation_option":3})", 180, 180},
      {R"({"orientation_option":4})", 270, 270},
      {R"({"orientation":"vertical"})", 0, 0},
  };
  // The 28 is the length of the searched text, so stoi starts at the number and stops at its unit:
  // "90deg" reads as 90. A page without the transform reads as 0.
  const auto angle = [](const std::string& page) {
    const std::size_t at = page.find("translate(-50%,-50%) rotate(");
    if (at == std::string::npos) return 0;
    return std::stoi(page.substr(at + 28));
  };
  // One thread serves the whole table, since no case sets a thread default.
  on_fresh_thread([&] {
    for (const Case& c : cases) {
      EXPECT_EQ(angle(kp::finish_chart_page(chart_page(), options(c.json))), c.rotated) << c.json;
      EXPECT_EQ(angle(kp::finish_chart_page_unrotated(chart_page(), options(c.json))), c.unrotated) << c.json;
    }
  });
}

TEST(FinishChartPage, AxisFlags) {
  on_fresh_thread([] {
    // An explicit false must act like a missing flag; the searched text is the start of the rule
    // that hides the x axis.
    EXPECT_EQ(kp::finish_chart_page(chart_page(), options(R"({"no_x_axis":false})")).find(".zk-ax-x,.zk-xt"),
              std::string::npos);
    const std::string y = kp::finish_chart_page(chart_page(), options(R"({"no_y_axis":true})"));
    EXPECT_NE(y.find("<style>.zk-ax-y,.zk-yt,.zk-yl{display:none}</style>"), std::string::npos);
    EXPECT_EQ(y.find(".zk-ax-x,.zk-xt"), std::string::npos);
  });
}

TEST(FinishChartPage, ResponsiveStyleReachesNestedPages) {
  on_fresh_thread([] {
    std::string enc;
    korv::text::push_xml_escaped(enc, chart_page());
    // The inner page sits escaped in an attribute, so its head end is not a literal "</head>" and
    // the style has to be inserted there in escaped form.
    const std::string outer = "<html><head></head><body><iframe srcdoc=\"" + enc + "\"></iframe></body></html>";
    const std::string r = kp::finish_chart_page(outer, options("{}"));
    std::string enc_resp;
    korv::text::push_xml_escaped(enc_resp, kResponsive);
    // The raw and the escaped style differ in their angle brackets, so the two counts do not
    // overlap: one is the outer head, the other the nested one.
    EXPECT_EQ(count(r, kResponsive), 1u);
    EXPECT_EQ(count(r, enc_resp), 1u);
  });
}

TEST(FinishPageBasic, BackgroundOnlyAndNoThemeOrRotation) {
  on_fresh_thread([] {
    const std::string page3d =
        "<html><head><style>.c3w{}</style></head><body><div id=\"c1\" class=\"c3w\"></div></body></html>";
    // The theme and the 180 degree turn are asked for but leave no trace, and the responsive style
    // is not added either.
    EXPECT_EQ(kp::finish_page_basic(page3d, options(R"({"background":"white","theme":"ice","orientation_option":3})")),
              "<html><head><style>.c3w{}</style><style>html,body{background:#ffffff!important}</style></head><body>"
              "<div id=\"c1\" class=\"c3w\"></div></body></html>");
    const std::string page = chart_page();
    // Axis flags are ignored here as well: the page comes back byte for byte.
    EXPECT_EQ(kp::finish_page_basic(page, options(R"({"no_x_axis":true})")), page);
  });
}

// A renderer that writes the responsive style with the head gets the same
// finished page as one whose head the finisher opens up.
TEST(FinishChartPage, ResponsiveHeadFromTheRendererFinishesTheSame) {
  const char* const cases[] = {
      "{}",
      R"({"background":"black"})",
      R"({"no_x_axis":true,"no_y_axis":true})",
      R"({"orientation":"horizontal"})",
      R"({"orientation_option":3,"theme":"neon"})",
      R"({"annotations":[{"type":"text","x":0.5,"y":0.5,"text":"a<b"}]})",
  };
  // The two pages differ only in the function that writes the head; the id 77 is the same in head
  // and tail, so any difference after finishing comes from the style's handling.
  const auto page = [](bool responsive_head) {
    std::string p;
    if (responsive_head) h::write_chart_page_head(p, "T", 77);
    else h::write_page_head(p, "T", 77);
    p += "<svg width=\"600\" height=\"400\"><rect class=\"zk-bg\"/><text>t</text></svg>";
    h::write_page_tail(p, 77, "[]");
    return p;
  };
  on_fresh_thread([&] {
    // Without this the comparisons below could pass with neither head carrying the style, and
    // would say nothing about a head that already has it.
    EXPECT_EQ(count(page(true), kResponsive), 1u);
    for (const char* json : cases) {
      EXPECT_EQ(kp::finish_chart_page(page(true), options(json)), kp::finish_chart_page(page(false), options(json)))
          << json;
      EXPECT_EQ(kp::finish_chart_page_unrotated(page(true), options(json)),
                kp::finish_chart_page_unrotated(page(false), options(json)))
          << json;
    }
  });
}
