/*
 * Checks the SVG legend writers by comparing whole strings or by parsing the markup back. Tests
 * that draw several rows start from the fixed PlotFrame of frame(), let a writer append to its out
 * string, and pass that string to items(), which turns each legend group into an Item. Because
 * items() also fails on text outside the groups, the row tests check markup as well as position
 * and colour.
 */
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "services/plot/statistical/common/legend.hpp"

using namespace korv::plot;

namespace {
struct Item {
  std::string series, x, y, fill, name;
};

// Names come back still escaped, so callers compare against "&amp;" forms. A group that differs by
// one character is not matched, and then the byte total at the end falls short of svg.size().
std::vector<Item> items(const std::string& svg) {
  std::vector<Item> r;
  const std::regex g(
      "<g data-legend=\"1\" style=\"display:none\" tabindex=\"0\" role=\"button\" aria-label=\"([^\"]*)\" "
      "data-series=\"(-?\\d+)\"><rect x=\"(-?\\d+)\" y=\"(-?\\d+)\" width=\"12\" height=\"12\" rx=\"2\" "
      "fill=\"(#[0-9a-f]{6})\"/><text x=\"(-?\\d+)\" y=\"(-?\\d+)\" font-family=\"Arial,sans-serif\" "
      "font-size=\"10\" fill=\"#374151\">([^<]*)</text></g>");
  std::size_t matched = 0;
  for (auto it = std::sregex_iterator(svg.begin(), svg.end(), g); it != std::sregex_iterator(); ++it) {
    const auto& m = *it;
    EXPECT_EQ(m[1], m[8]);  // aria-label and text carry the same name
    // The text starts 16 right of the swatch: its width of 12 plus a gap of 4.
    EXPECT_EQ(std::stoi(m[6]), std::stoi(m[3]) + 16);
    EXPECT_EQ(std::stoi(m[7]), std::stoi(m[4]) + 10);
    r.push_back({m[2], m[3], m[4], m[5], m[8]});
    matched += m.length();
  }
  EXPECT_EQ(matched, svg.size()) << svg;  // nothing but legend groups
  return r;
}

// The plot area spans x 56 to 656 and y 42 to 342; the numbers expected in the tests below derive
// from these edges.
PlotFrame frame() {
  PlotFrame f;
  f.left = 56;
  f.top = 42;
  f.plot_width = 600;
  f.plot_height = 300;
  return f;
}
}  // namespace

TEST(RenderLegend, CutsOnCharacterBoundaries) {
  const struct {
    std::string name;
    std::size_t limit;
    std::string want;
  } cases[] = {
      {"Temperature (\xc2\xb0""C)", 14, "Temperature ("},
      {"fourteen bytes", 14, "fourteen bytes"},
      {"\xe2\x82\xac\xe2\x82\xac", 4, "\xe2\x82\xac"},       // euro signs, 3 bytes each
      {"\xf0\x9f\x98\x80x", 3, ""},                           // a 4-byte character does not fit
      {"\xf0\x9f\x98\x80x", 4, "\xf0\x9f\x98\x80"},
      {"abc", 0, ""},
  };
  // The limit counts bytes, but a character is kept whole or dropped. "Temperature (" takes 13
  // bytes and the degree sign needs bytes 14 and 15, so a limit of 14 gives 13 bytes back.
  for (const auto& c : cases) EXPECT_EQ(cut_name(c.name, c.limit), c.want) << c.name;
}

TEST(RenderLegend, ItemMarkup) {
  std::string s;
  // The colour's top byte FF is dropped: 0xFF00CC96 prints as #00cc96.
  write_legend_item(s, 3, "R&D", 0xFF00CC96, 10, 20, 20);
  EXPECT_EQ(s,
            "<g data-legend=\"1\" style=\"display:none\" tabindex=\"0\" role=\"button\" aria-label=\"R&amp;D\" "
            "data-series=\"3\"><rect x=\"10\" y=\"20\" width=\"12\" height=\"12\" rx=\"2\" fill=\"#00cc96\"/>"
            "<text x=\"26\" y=\"30\" font-family=\"Arial,sans-serif\" font-size=\"10\" fill=\"#374151\">R&amp;D</text>"
            "</g>");
  std::string none;
  write_legend_item(none, 0, "", 0, 0, 0, 14);
  EXPECT_EQ(none, "");
  // The limit counts raw bytes; the escaped text may be longer.
  std::string esc;
  // Sixteen raw bytes exceed the limit of 14, so 13 are kept and an ellipsis is added.
  write_legend_item(esc, 0, "&&&&&&&&&&&&&&&&", 0, 0, 0, 14);
  std::string thirteen;
  for (int i = 0; i < 13; ++i) thirteen += "&amp;";
  EXPECT_EQ(items(esc)[0].name, thirteen + "\xe2\x80\xa6");
}

TEST(RenderLegend, PaletteCycles) {
  std::vector<std::string> names;
  for (int i = 0; i < 12; ++i) names.push_back("s" + std::to_string(i));
  PlotFrame f = frame();
  write_legend_rows(f, names, {}, 700);
  const auto got = items(f.out);
  ASSERT_EQ(got.size(), 12u);
  const char* want[] = {"#636efa", "#ef553b", "#00cc96", "#ab63fa", "#ffa15a", "#19d3f3",
                        "#ff6692", "#b6e880", "#ff97ff", "#fecb52", "#636efa", "#ef553b"};
  // The built-in palette has ten colours, so rows 10 and 11 repeat the first two. Rows start at
  // the frame's top and step by 22.
  for (int i = 0; i < 12; ++i) {
    EXPECT_EQ(got[i].fill, want[i]);
    EXPECT_EQ(got[i].y, std::to_string(42 + 22 * i));
    EXPECT_EQ(got[i].x, "700");
  }
  const std::uint32_t three[] = {0x111111, 0x222222, 0x333333};
  EXPECT_EQ(series_colour(three, 3), 0x111111u);
  // An empty palette falls back to the built-in one, where index 10 wraps to the first colour.
  EXPECT_EQ(series_colour({}, 10), 0x636efau);
}

TEST(RenderLegend, Placement) {
  const std::vector<std::string> names = {"a", "b", "c"};
  const struct {
    std::string pos;
    std::string x, y0;
  } cases[] = {
      {"top", "652", "46"},          {"top-right", "652", "46"},     {"left", "64", "46"},
      {"top-left", "64", "46"},      {"bottom", "652", "276"},       {"bottom-right", "652", "276"},
      {"bottom-left", "64", "276"},  {"right", "670", "42"},         {"Top", "670", "42"},
      {"middle", "670", "42"},
  };
  // With the frame's edges, 652 is 656 - 4, 64 is 56 + 8 and 670 is 656 + 14; 276 is 342 less
  // three rows of 22. Words are case-sensitive, so "Top" lands where the unknown "middle" does.
  for (const auto& c : cases) {
    PlotFrame f = frame();
    write_legend_at(f, names, {}, c.pos);
    const auto got = items(f.out);
    ASSERT_EQ(got.size(), 3u) << c.pos;
    EXPECT_EQ(got[0].x, c.x) << c.pos;
    EXPECT_EQ(got[0].y, c.y0) << c.pos;
    EXPECT_EQ(std::stoi(got[2].y), std::stoi(c.y0) + 44) << c.pos;
  }
  for (std::string pos : {"", "none"}) {
    PlotFrame f = frame();
    write_legend_at(f, names, {}, pos);
    EXPECT_EQ(f.out, "") << pos;
  }
}

// An unnamed series draws nothing but still uses up its row and colour: "c" keeps index 2, so y is
// 42 + 2 * 22 = 86.
TEST(RenderLegend, EmptyNameKeepsRowsAndColours) {
  const std::vector<std::string_view> names = {"a", "", "c"};
  PlotFrame f = frame();
  write_legend_rows(f, names, {}, 5);
  const auto got = items(f.out);
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[1].series, "2");
  EXPECT_EQ(got[1].y, "86");
  EXPECT_EQ(got[1].fill, "#00cc96");
}
