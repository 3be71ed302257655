// Colour bindings, the 3D configuration patch, the bar radius value and the
// broken-lock paths of the settings.
#include <gtest/gtest.h>

#include <string>

#include "services/plot/settings/color_bindings.hpp"
#include "services/plot/settings/global_config.hpp"
#include "services/plot/settings/page_wrap.hpp"

namespace st = korv::settings;

// Leading hash signs are dropped and the rest is read as one hexadecimal number, so #f00 is
// 0x000F00 and not a short form of red. A leading plus is accepted. Text that is no such number
// gives 0, the same result as black. The 32-bit limit goes by value, not by length: 1ffffffff is
// too large, while 00000000ff is just 0xFF.
TEST(ColorText, Forms) {
  struct Case {
    const char* in;
    std::uint32_t want;
  };
  const Case cases[] = {
      {"#ff0000", 0xFF0000},   {"##ff0000", 0xFF0000}, {"red", 0},         {"#f00", 0x000F00},
      {"#ff000080", 0xFF000080}, {"+ff", 0xFF},        {"", 0},            {"#", 0},
      {"-1", 0},               {"#+", 0},              {"1ffffffff", 0},   {"00000000ff", 0xFF},
  };
  for (const auto& c : cases) EXPECT_EQ(st::parse_color_text(c.in), c.want) << c.in;
}

TEST(ColorBindings, MergeInjectAndClear) {
  // The bindings outlive a single test, so this one starts and ends by emptying them.
  st::clear_color_bindings();
  const std::string page = "<html><head></head><body><svg></svg></body></html>";
  EXPECT_EQ(st::inject_color_bindings(page), page);

  st::bind_colors({{"A", 0xFF0000}, {"B", 0x00FF00}, {"big", 0xFF000080}});
  // Binding a label again changes its colour in place: A keeps the first position and takes the
  // new blue, while C is appended, which leaves four entries and not five.
  st::bind_colors({{"A", 0x0000FF}, {"C", 0x1}});
  auto snap = st::color_bindings_snapshot();
  ASSERT_EQ(snap.size(), 4u);
  EXPECT_EQ(snap[0].label, "A");
  EXPECT_EQ(snap[0].color, 0x0000FFu);
  EXPECT_EQ(snap[3].label, "C");

  std::string out = st::inject_color_bindings(page);
  // Colours above 0xFFFFFF are written with eight digits, the others padded to six, so 0x1 becomes
  // #000001.
  EXPECT_NE(out.find("var m={\"A\":\"#0000FF\",\"B\":\"#00FF00\",\"big\":\"#FF000080\",\"C\":\"#000001\"};"),
            std::string::npos);
  EXPECT_NE(out.find("})()</script></body>"), std::string::npos);

  st::clear_color_bindings();
  // The label ends up inside a script element, where a literal closing tag would end the script
  // early. Angle brackets must therefore come out as unicode escapes, and the quote and backslash
  // with a backslash in front.
  st::bind_colors({{"</script><b>\"\\", 0xABCDEF}});
  out = st::inject_color_bindings(page);
  EXPECT_EQ(out.find("</script><b>"), std::string::npos);
  EXPECT_NE(out.find("\"\\u003c/script\\u003e\\u003cb\\u003e\\\"\\\\\":\"#ABCDEF\""), std::string::npos);

  // Nested documents receive the script as well.
  std::string nested = "<body><iframe srcdoc=\"&lt;body&gt;&lt;/body&gt;\"></iframe></body>";
  out = st::inject_color_bindings(nested);
  EXPECT_NE(out.find("&lt;script&gt;(function(){var m="), std::string::npos);
  st::clear_color_bindings();
}

// The container's id becomes part of the name of a function looked up on window, and the call is
// skipped when no such function exists. Since the id is pasted into a quoted script string, one
// with a quote in it leaves the page as it was.
TEST(Inject3dConfig, FindsContainerId) {
  std::string page = "<body><div id=\"zkp7\" class=\"c3w\"></div></body>";
  std::string out = st::inject_3d_config(page, "{\"exportBtn\":true}");
  EXPECT_NE(out.find("<script>(function(){var f=window['__zk3dCfg_zkp7'];if(f)f({\"exportBtn\":true});})();</script></body>"),
            std::string::npos);
  const std::string unchanged[] = {
      "<body><div class=\"c3w\"></div></body>",  // no id before the container
      "<body><div id=\"zkp7\"></div></body>",    // no container
      "<div id=\"a'];alert(1);//\" class=\"c3w\"></div></body>",  // an id unfit for a script name
  };
  for (const auto& p : unchanged) EXPECT_EQ(st::inject_3d_config(p, "{}"), p);
}

TEST(BarRadius, Values) {
  struct Case {
    const char* in;
    const char* want;
  };
  const Case cases[] = {
      {"6", "6"},      {"6.0", "6"},        {"4.50", "4.5"}, {"-3", "-3"},       {"1e2", "100"},
      {"+2", "2"},     {".5", "0.5"},       {"25%", "\"25%\""}, {"6px", "\"6px\""}, {"", "\"\""},
      {"1e999", "\"1e999\""}, {"inf", "\"inf\""}, {"1.", "1"},   {"e5", "\"e5\""},   {"</x>", "\"\\u003c/x\\u003e\""},
  };
  for (const auto& c : cases) EXPECT_EQ(st::bar_radius_value(c.in), c.want) << c.in;
  EXPECT_EQ(st::radius_text(2.5), "2.5");
  EXPECT_EQ(st::radius_text(4.0), "4");
  EXPECT_EQ(st::radius_text(0.1), "0.1");
  EXPECT_EQ(st::radius_text(std::int64_t(-3)), "-3");
}

TEST(GlobalSettings, WrapAtLoadValuesAddsOnlyAxisScript) {
  st::reset_config();
  std::string out = st::apply_global_settings("<html><head></head><body></body></html>");
  EXPECT_EQ(out.find("<style>"), std::string::npos);
  // rfind with position 0 tests for a prefix, so this also proves that the head stays empty and
  // the script comes first in the body.
  EXPECT_EQ(out.rfind("<html><head></head><body><script>(function(){if(window.__zkac__)return;", 0), 0u);
  EXPECT_NE(out.find("})();</script></body></html>"), std::string::npos);
  EXPECT_EQ(st::apply_global_settings(""), "");
}

// A broken lock: setters change nothing, readers see unset; the other
// settings keep working. Poisoning is permanent, so this runs last in its
// own process-wide slots (a text slot nobody else reads in these tests).
TEST(GlobalSettings, PoisonedSlotsAreSkipped) {
  st::reset_config();
  st::GlobalChartConfig& c = st::global_config();
  c.uniform_text_mode.poison_for_test();
  // One update carries both a value for the broken slot and one for a working slot, to show that
  // skipping the first does not stop the second.
  st::ConfigUpdate u;
  u.uniform_text_mode = "hide";
  u.text_position = "top";
  st::apply_config(u);
  EXPECT_FALSE(c.uniform_text_mode.get());
  EXPECT_EQ(c.text_position.get(), std::optional<std::string>("top"));
  st::reset_config();

  st::poison_color_bindings_for_test();
  st::bind_colors({{"A", 1}});
  EXPECT_TRUE(st::color_bindings_snapshot().empty());
  // With the bindings unreadable, injection behaves as if there were none and returns the page
  // unchanged.
  EXPECT_EQ(st::inject_color_bindings("<body></body>"), "<body></body>");
}
