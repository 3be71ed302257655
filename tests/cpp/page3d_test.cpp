/*
 * Pins what the 3D charts promise at each step between a request and its page: style words become
 * numbers, values become bar blocks or cluster groups, and these become script text. Most cases
 * compare exact output, so a change of number format or array order shows up here as a failure.
 * The page cases share one process-wide id counter, which moves on with each page built.
 * Non-finite input recurs throughout, since a bare NaN or infinity must not reach a page's script
 * as a number.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "services/plot/default/dbscan3d_chart.hpp"
#include "services/plot/html/js_3d/page_3d.hpp"
#include "services/plot/registry/chart_type_registry.hpp"
#include "services/plot/statistical/_3d/bar3d/bar3d_blocks.hpp"
#include "services/plot/statistical/_3d/scene_style.hpp"


using namespace korv::plot;

namespace {

TEST(Page3dStyle, Words) {
  struct Case {
    const char* word;
    int want;
  };
  // Matching is exact and case-sensitive, after at most one language prefix is dropped: "en_tower"
  // reads as "tower" and gives 2, but "en_fr_tower" leaves "fr_tower" and gives 0. An unknown
  // prefix such as "de_", or an upper-case one, is not dropped. Whatever is not recognised falls
  // back to 0, the default style.
  const Case cases[] = {{"tower", 2},       {"en_tower", 2},    {"fr-skyline", 2}, {"cylinder", 2},
                        {"Tower", 0},       {"TOWER", 0},       {" tower", 0},     {"fr_", 0},
                        {"de_tower", 0},    {"amphitheater", 4}, {"amphitheatre", 0}, {"categorical", 0},
                        {"classic", 0},     {"studio", 0},      {"en_fr_tower", 0}, {"", 0},
                        {"mountain", 1},    {"dense", 1},       {"polar", 3},      {"en-circular", 3},
                        {"FR_tower", 0},    {"stepped", 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.word);
    EXPECT_EQ(parse_bar3d_style(c.word), c.want);
  }
  EXPECT_EQ(bar3d_style_key(3), "radial");
  EXPECT_EQ(bar3d_style_key(9), "default");
}

TEST(Page3dStyle, DocsReadLastInFirstOut) {
  std::vector<std::string_view> names;
  bar3d_style_docs.for_each([&](const Bar3dStyleDoc& d) {
    // Other styles in the registry are passed over, so this pins only the order of these five
    // among themselves and a new style does not break it.
    if (d.name == "default" || d.name == "tower" || d.name == "radial" || d.name == "terrain" || d.name == "podium")
      names.push_back(d.name);
  });
  EXPECT_EQ(names, (std::vector<std::string_view>{"default", "tower", "radial", "terrain", "podium"}));
}

TEST(Page3dStyle, SeabornTypesDrawLikeTheDefaultOnes) {
  ChartRegistries r;
  init_group_loaders(r);
  load_group(r, "default");
  load_group(r, "seaborn");
  {
    // The guard lives in its own block so that the groups lock is released before the types lock
    // is taken below.
    auto g = r.plot3d_groups.lock();
    EXPECT_EQ(*plot_3d_group_types(**g, "seaborn"), (std::vector<std::uint8_t>{43, 44, 45}));
  }
  auto t = r.plot3d_types.lock();
  const struct {
    std::uint8_t seaborn, base;
    const char* name;
  } cases[] = {{43, 3, "seaborn_line_3d"}, {44, 4, "seaborn_scatter_3d"}, {45, 5, "seaborn_bar_3d"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ((*t)->types.at(c.seaborn).name, c.name);
    // The same draw entry and positioner must be registered under both ids, so a change to base
    // type 3 reaches 43 as well.
    EXPECT_EQ((*t)->types.at(c.seaborn).draw, (*t)->types.at(c.base).draw);
    EXPECT_EQ((*t)->positioners.at(c.seaborn), (*t)->positioners.at(c.base));
  }
}

TEST(Page3dText, JsEscape) {
  struct Case {
    std::string in, want;
  };
  const Case cases[] = {
      {"plain é", "plain é"},
      {"it's", "it\\'s"},
      {"a\\b", "a\\\\b"},
      {"l1\nl2\rl3", "l1\\nl2\\rl3"},
      {"</script>", "\\x3c/script>"},
      {"x\xE2\x80\xA8y\xE2\x80\xA9z", "x\\u2028y\\u2029z"},
      {"\xE2\x80\xA6", "\xE2\x80\xA6"},  // other three-byte characters are copied
      {"\xE2\x80", "\xE2\x80"},          // a cut sequence is copied as it is
  };
  for (const Case& c : cases) {
    // The text starts with a "<" of its own: js_escape must append after what is there and leave
    // it alone, while a "<" in its input becomes \x3c, so that "</script>" cannot end the script
    // element early.
    std::string out = "<";
    html::js_escape(out, c.in);
    EXPECT_EQ(out, "<" + c.want) << c.in;
  }
}

TEST(Page3dPage, EmptyCoordinatesTakeNoId) {
  const std::vector<double> a{1, 2}, none;
  html::Page3D pg;
  pg.x = a;
  pg.y = a;
  pg.z = none;
  // The counter is read, not assumed to be 0, because other cases in the same process build pages
  // too. The value read here is the id the next page takes, hence "c3d" plus `before` below.
  const std::uint32_t before = html::PAGE3D_ID_COUNTER.load();
  EXPECT_EQ(html::build_3d_page(pg), "");
  EXPECT_EQ(html::PAGE3D_ID_COUNTER.load(), before);
  pg.z = a;
  const std::string page = html::build_3d_page(pg);
  EXPECT_NE(page.find("<div id=\"c3d" + std::to_string(before) + "\" class=\"c3w\""), std::string::npos);
  EXPECT_EQ(html::PAGE3D_ID_COUNTER.load(), before + 1);
  EXPECT_NE(page.find("],Z=[1.00,2.00],C=[]"), std::string::npos);
}

TEST(Page3dPage, ColourValues) {
  // Halves round away from zero: 1.5 writes 2 and -2.5 writes -3. NaN writes 0, which keeps the
  // list as long as the points it colours.
  const std::vector<double> p{0, 0, 0}, c{1.5, -2.5, std::numeric_limits<double>::quiet_NaN()}, big{1e300, -1e300, 3};
  html::Page3D pg;
  pg.x = pg.y = pg.z = p;
  pg.color_values = c;
  EXPECT_NE(html::build_3d_page(pg).find(",C=[2,-3,0];"), std::string::npos);
  pg.color_values = big;
  // past the 32-bit range in the value form, never saturated
  EXPECT_NE(html::build_3d_page(pg).find(",C=[1e300,-1e300,3];"), std::string::npos);
}

// Data points read back as themselves; shapes a chart drew keep two
// decimals; neither saturates, and what is not finite writes 0.
TEST(Page3dPage, Coordinates) {
  const double inf = std::numeric_limits<double>::infinity(), nan = std::numeric_limits<double>::quiet_NaN();
  // The zeros in `o` match the eight values of `x`, one for each point.
  const std::vector<double> x{3.14159, -0.5, 0.004, -0.004, nan, inf, -inf, 1.85e17}, o(8, 0.0);
  html::Page3D pg;
  pg.x = x;
  pg.y = pg.z = o;
  EXPECT_NE(html::build_3d_page(pg).find("var X=[3.14159,-0.50,0.004,-0.004,0.00,0.00,0.00,1.85e17],Y=["),
            std::string::npos);
  // Marking the page as drawn changes the format alone: 3.14159 shortens to 3.14 and -0.004 to
  // -0.00, sign kept, while 1.85e17 and the zeros for non-finite values read the same in both
  // forms.
  pg.drawn = true;
  EXPECT_NE(html::build_3d_page(pg).find("var X=[3.14,-0.50,0.00,-0.00,0.00,0.00,0.00,1.85e17],Y=["),
            std::string::npos);
}

TEST(Bar3dBlocks, ScriptNumbers) {
  std::vector<BarBlock> b(2);
  b[0].x = 0.35;
  b[0].z1 = -0.5;
  b[0].series = 12;
  b[1].x = std::numeric_limits<double>::infinity();
  b[1].z1 = 2;
  std::string out;
  append_bar_block_script(out, b);
  // Block numbers carry four decimals and infinity writes 0.0000. The 0.3200 entries show what a
  // block has when the test sets no size, and series stay whole numbers.
  EXPECT_EQ(out,
            "var BN=2,BX=[0.3500,0.0000],BY=[0.0000,0.0000],BZ0=[0.0000,0.0000],BZ1=[-0.5000,2.0000],"
            "BHW=[0.3200,0.3200],BHD=[0.3200,0.3200],BCI=[12,0];");
}

TEST(Bar3dBlocks, NonFiniteBasicValuesAreLeftOut) {
  Bar3dLayoutInput in;
  in.values = {1, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(), 4};
  const auto b = bar3d_blocks(in);
  ASSERT_EQ(b.size(), 2u);
  // A block keeps the index of its value in the input: with items 1 and 2 dropped, the second
  // block is series 3 and not 1, so it can still be matched to its label.
  EXPECT_EQ(b[0].series, 0u);
  EXPECT_EQ(b[1].series, 3u);
  EXPECT_EQ(b[1].z1, 4);
}

TEST(Bar3dBlocks, PictogramBudget) {
  Bar3dLayoutInput in;
  in.variant = 7;
  // 1e18 stops at kBar3dIconCap, 5 gives five icons, and -3 and NaN give none. The total is
  // therefore the cap plus 5, and the last block belongs to series 1.
  in.values = {1e18, 5, -3, std::numeric_limits<double>::quiet_NaN()};
  const auto b = bar3d_blocks(in);
  // The first value takes its own cap; the second still gets its icons.
  EXPECT_EQ(b.size(), static_cast<std::size_t>(kBar3dIconCap) + 5);
  EXPECT_EQ(b.back().series, 1u);
}

TEST(Dbscan3dChart, Groups) {
  std::vector<double> colour;
  std::vector<std::string> names;
  // Noise (-1) takes the number after the last cluster, here 2, so each colour value is an index
  // into the names: 0 is "Cluster 1" and 2 is "Noise".
  dbscan3d_groups({1, -1, 0, 1}, 2, colour, names);
  EXPECT_EQ(colour, (std::vector<double>{1, 2, 0, 1}));
  EXPECT_EQ(names, (std::vector<std::string>{"Cluster 1", "Cluster 2", "Noise"}));
  // The vectors still hold the first call's result, so this also shows that names are replaced,
  // not added to, and that "Noise" is listed only when a point has it.
  dbscan3d_groups({0, 0}, 1, colour, names);
  EXPECT_EQ(names, (std::vector<std::string>{"Cluster 1"}));
}

}  // namespace
