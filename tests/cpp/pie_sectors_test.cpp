/*
 * Compares the SVG text of pie sectors, the funnel stage layout and the two variant catalogues
 * with values worked out by hand. The sector tests start from box, change a field or two, render
 * through draw and search the markup, often with all. Expected coordinates are strings with two
 * decimals, so a change of layout constants or of number format fails here just as a change of
 * geometry does. Slices start at 12 o'clock and run clockwise, with y growing downwards.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <regex>
#include <string>
#include <vector>

#include "services/registry/chart_families.hpp"
#include "services/plot/statistical/funnel/funnel_record.hpp"
#include "services/plot/statistical/pie/pie_record.hpp"
#include "svg_wellformed.hpp"

namespace {

using korv::plot::draw_pie_sectors;
using korv::plot::PieRenderSpec;
using korv::plot::SectorSpec;

// Returns the first capture group of each match in text order, so a pattern needs a capturing
// pair, and literal parentheses must be escaped. With no match the result is empty; calls that
// take element 0 straight away count on a match.
std::vector<std::string> all(const std::string& s, const char* pattern) {
  std::vector<std::string> out;
  const std::regex re(pattern);
  for (auto it = std::sregex_iterator(s.begin(), s.end(), re); it != std::sregex_iterator(); ++it)
    out.push_back((*it)[1].str());
  return out;
}

// With these fields the centre is (223.20, 243.20) and the radius 154.98, numbers that recur in
// the tests below, so a change here moves them all.
SectorSpec box() {
  SectorSpec s;
  s.top = 30;
  s.width = 720;
  s.height = 410;
  s.side_legend = 1;
  return s;
}

std::string draw(const PieRenderSpec& spec, std::vector<std::string> labels, std::vector<double> values,
                 const SectorSpec& s, std::vector<double> pull = {}) {
  std::string out;
  draw_pie_sectors(out, spec, labels, values, pull, s);
  return out;
}

TEST(PieCatalog, FamiliesHoldTheirVariantsInOrder) {
  const struct {
    const char* family;
    std::vector<std::string> names;
  } cases[] = {
      {"pie",
       {"basic", "donut", "exploded", "subplots", "proportional", "semi", "kpi", "nested", "pattern", "nightingale",
        "waffle"}},
      {"funnel", {"basic", "stepped", "rounded", "chevron", "pyramid", "inverted", "conversion", "compare", "grouped"}},
  };
  for (const auto& c : cases) {
    const korv::ChartFamily* f = korv::find_chart_family(c.family);
    ASSERT_NE(f, nullptr) << c.family;
    const auto v = f->variants();
    ASSERT_EQ(v.size(), c.names.size()) << c.family;
    // Order matters as well as content: the resolve functions give positions in these lists, which
    // the next test states as numbers, such as 1 for donut.
    for (std::size_t i = 0; i < v.size(); ++i) EXPECT_EQ(v[i].name, c.names[i]);
    EXPECT_EQ(f->default_variant(), "basic");
  }
  EXPECT_EQ(korv::plot::pie_variants()[6].aliases.size(), 5u);
  EXPECT_EQ(korv::plot::pie_variants()[10].aliases[3], "squarepie");
}

TEST(PieCatalog, WordsGiveTheirRow) {
  const struct {
    const char* word;
    int pie, funnel;
  } cases[] = {
      {"en_donut", 1, 0}, {"fr-ring", 1, 0},     {"Donut", 0, 0},        {"EN_donut", 0, 0},  {"en_", 0, 0},
      {"half_pie", 5, 0}, {"polar_area", 9, 0},  {"area_proportional", 4, 0}, {"fr_waffle", 10, 0},
      {"grid pie", 0, 0}, {"multi", 3, 7},       {"fr_pyramid", 0, 4},   {"en-rate", 0, 6},   {"Stepped", 0, 0},
      {"upside_down", 0, 5}, {"shared_stages", 0, 8}, {"rectangle", 0, 1}, {"", 0, 0},        {"en_en_cone", 0, 0},
  };
  // One lower-case en or fr prefix, with _ or -, is dropped before the lookup: fr-ring gives 1,
  // while en_en_cone still has a prefix left and gives 0. Case counts, and a word that is not
  // found gives row 0, the default. A word may name different rows in the two catalogues, as multi
  // does with 3 and 7.
  for (const auto& c : cases) {
    EXPECT_EQ(korv::plot::resolve_pie_variant(c.word), c.pie) << c.word;
    EXPECT_EQ(korv::plot::resolve_funnel_variant(c.word), c.funnel) << c.word;
  }
}

TEST(PieSectors, WorkedGeometry) {
  PieRenderSpec spec;
  const struct {
    double inner, sweep;
    const char* first_path;
  } cases[] = {
      // Full pie: centre (223.2, 243.2), R 154.98.
      {0.0, 6.283185307179586, "M223.20,243.20 L223.20,88.22 A154.98,154.98 0 0,1 357.42,165.71 Z"},
      // Donut hole 0.55 R = 85.24.
      {0.55, 6.283185307179586, "M223.20,88.22 A154.98,154.98 0 0,1 357.42,165.71 L297.02,200.58 A85.24,85.24 0 0,0 223.20,157.96 Z"},
      // A half turn: R 205.34, cy 366.2; the first sixth of it from 12 o'clock.
      {0.0, 3.141592653589793, "M223.20,366.20 L223.20,160.86 A205.34,205.34 0 0,1 325.87,188.37 Z"},
  };
  for (const auto& c : cases) {
    SectorSpec s = box();
    s.inner_ratio = c.inner;
    s.sweep = c.sweep;
    // Values 1, 2, 3 make slice 0 a sixth of the sweep. In the full pie that is 60 degrees, ending
    // at x = 223.20 + 154.98 * sin 60 = 357.42 and y = 243.20 - 154.98 * cos 60 = 165.71.
    const std::string out = draw(spec, {"a", "b", "c"}, {1, 2, 3}, s);
    EXPECT_TRUE(korv_test::well_formed("<svg>" + out + "</svg>"));
    EXPECT_EQ(all(out, "<path data-idx=\"0\" d=\"([^\"]*)\"")[0], c.first_path);
  }
}

TEST(PieSectors, SweepAndScaleClamps) {
  PieRenderSpec spec;
  // A sweep of zero, below zero, above a full turn or just short of one is laid out as a full
  // turn, which keeps the radius at 154.98. The scale is held between 0.05 and 1: 0 gives 0.05 *
  // 154.98 = 7.75, and 3 gives no more than 154.98.
  const struct {
    double sweep, scale;
    const char* radius;
  } cases[] = {
      {0.0, 1.0, "154.98"},  {-1.0, 1.0, "154.98"}, {7.0, 1.0, "154.98"},  {6.2825, 1.0, "154.98"},
      {0.0, 0.0, "7.75"},    {0.0, 3.0, "154.98"},  {0.0, 0.5, "77.49"},
  };
  for (const auto& c : cases) {
    SectorSpec s = box();
    s.sweep = c.sweep;
    s.radius_scale = c.scale;
    const std::string out = draw(spec, {"a", "b"}, {1, 1}, s);
    const auto radii = all(out, " A([0-9.]+),");
    ASSERT_FALSE(radii.empty());
    EXPECT_EQ(radii[0], c.radius) << c.sweep << " " << c.scale;
  }
}

TEST(PieSectors, OffsetsShiftColoursAndPatternIdsButNotIndices) {
  PieRenderSpec spec;
  spec.palette = {0x111111, 0x222222, 0x333333};
  SectorSpec s = box();
  // Slice i takes palette entry (2 + i) mod 3, so the four slices use entries 2, 0, 1, 2.
  s.color_offset = 2;
  s.pattern_id_offset = 5;
  s.pattern = "dots";
  const std::string out = draw(spec, {"a", "b", "c", "d"}, {1, 1, 1, 1}, s);
  EXPECT_EQ(all(out, "<pattern id=\"zk-pat-([0-9]+)\""), (std::vector<std::string>{"5", "6", "7", "8"}));
  EXPECT_EQ(all(out, "height=\"10\" fill=\"#([0-9a-f]+)\""),
            (std::vector<std::string>{"333333", "111111", "222222", "333333"}));
  EXPECT_EQ(all(out, "<path data-idx=\"([0-9]+)\""), (std::vector<std::string>{"0", "1", "2", "3"}));
  EXPECT_EQ(all(out, "fill=\"url\\(#zk-pat-([0-9]+)\\)\""), (std::vector<std::string>{"5", "6", "7", "8"}));
  // Legend squares keep the plain slice colour.
  EXPECT_EQ(all(out, "rx=\"3\" fill=\"#([0-9a-f]+)\""),
            (std::vector<std::string>{"333333", "111111", "222222", "333333"}));
}

TEST(PieSectors, PatternIdsWrapIn32Bits) {
  PieRenderSpec spec;
  SectorSpec s = box();
  s.pattern = "stripes";
  s.pattern_id_offset = 0xFFFFFFFFull;  // -1 as a 32-bit id, then 0
  const std::string out = draw(spec, {"a", "b"}, {1, 1}, s);
  EXPECT_EQ(all(out, "<pattern id=\"zk-pat-(-?[0-9]+)\""), (std::vector<std::string>{"-1", "0"}));
}

TEST(PieSectors, CaptionNeedsFlagOneAndText) {
  PieRenderSpec spec;
  const struct {
    const char* caption;
    std::uint8_t flag;
    bool drawn;
  } cases[] = {{"Cap", 1, true}, {"Cap", 2, false}, {"", 1, false}, {"Cap", 0, false}};
  for (const auto& c : cases) {
    SectorSpec s = box();
    s.caption = c.caption;
    s.show_caption = c.flag;
    const std::string out = draw(spec, {"a"}, {1}, s);
    EXPECT_EQ(out.find(">Cap</text>") != std::string::npos, c.drawn);
    // The reserve moves the centre down by 18 px only with a drawn caption.
    EXPECT_EQ(out.find("M223.20,243.20") != std::string::npos, !c.drawn) << c.flag;
  }
}

TEST(PieSectors, NothingForNoItemsOrNoPositiveTotal) {
  PieRenderSpec spec;
  SectorSpec s = box();
  s.pattern = "dots";
  EXPECT_EQ(draw(spec, {}, {1}, s), "");
  EXPECT_EQ(draw(spec, {"a", "b"}, {-1, -2}, s), "");
  EXPECT_EQ(draw(spec, {"a", "b", "c"}, {0, 0, 0}, s), "");
  EXPECT_NE(draw(spec, {"a", "b"}, {2, -1}, s), "");
  // A negative slice is left out: the positive one takes the whole turn.
  const std::string one = draw(spec, {"a", "b"}, {-1, 1}, s);
  EXPECT_EQ(one.find("data-idx=\"0\""), std::string::npos);
  EXPECT_NE(one.find("data-idx=\"1\""), std::string::npos);
  // The -1 is left out of the total too: a plain sum of -1 and 1 would be 0, and nothing would be
  // drawn.
  EXPECT_NE(one.find("data-kv-Part=\"100.00%\""), std::string::npos);
}

TEST(PieSectors, PullMovesSliceCentreWithinLimits) {
  PieRenderSpec spec;
  SectorSpec s = box();
  // Without the side legend the centre lies at half the width, and 446.4 / 2 keeps it at 223.20.
  s.side_legend = 0;
  s.width = 446.4;  // same radius as the legend layout
  // Slice 0 spans the top-right third; its mid angle is -π/6.
  const std::string out = draw(spec, {"a", "b", "c"}, {1, 1, 1}, s, {1.0, -0.5});
  const auto starts = all(out, "<path data-idx=\"[0-9]\" d=\"M([0-9.]+,[0-9.]+)");
  // 0.6 R = 92.99 along (cos -π/6, sin -π/6).
  EXPECT_EQ(starts[0], "303.73,196.71");
  // A negative pull counts as none, and slice 2 has no entry in the shorter pull list, so both
  // keep the common centre.
  EXPECT_EQ(starts[1], "223.20,243.20");
  EXPECT_EQ(starts[2], "223.20,243.20");
}

TEST(PieSectors, WholeTurnSliceIsDrawnAsTwoHalves) {
  PieRenderSpec spec;
  for (double inner : {0.0, 0.5}) {
    SectorSpec s = box();
    s.inner_ratio = inner;
    const std::string out = draw(spec, {"only"}, {5}, s);
    const auto d = all(out, "<path data-idx=\"0\" d=\"([^\"]*)\"")[0];
    // Start and end of a full arc coincide; the half point keeps it visible.
    EXPECT_NE(d.find("A154.98,154.98 0 0,1 223.20,398.18 A154.98,154.98 0 0,1 223.20,88.22"), std::string::npos) << d;
  }
}

TEST(FunnelLayout, StageGeometry) {
  // The rows fit a width less 160, and a height less 66 and less 3 between stages, divided with
  // truncation toward zero: (480 - 66 - 6) / 3 = 136, and (60 - 66 - 3) / 2 = -4.5 gives -4. A
  // canvas too low for its stages thus yields a negative height, not an empty result.
  const struct {
    std::int32_t w, h;
    std::size_t n;
    std::int32_t plot_w, stage_h, cx;
  } cases[] = {{800, 480, 3, 640, 136, 400}, {800, 60, 2, 640, -4, 400}, {801, 480, 1, 641, 414, 400}};
  for (const auto& c : cases) {
    korv::plot::FunnelRender f;
    f.width = c.w;
    f.height = c.h;
    for (std::size_t i = 0; i < c.n; ++i) {
      f.labels.push_back("s");
      f.values.push_back(1.0);
    }
    const auto L = korv::plot::funnel_stage_layout(f);
    ASSERT_TRUE(L);
    EXPECT_EQ(L->plot_width, c.plot_w);
    EXPECT_EQ(L->stage_height, c.stage_h);
    EXPECT_EQ(L->center_x, c.cx);
  }
  korv::plot::FunnelRender none;
  none.labels = {"a"};
  EXPECT_FALSE(korv::plot::funnel_stage_layout(none));
}

TEST(FunnelLayout, MaxValueIgnoresNegativesAndNaN) {
  const struct {
    // With no positive value the maximum is held at 1e-12, so it is never zero. NaN comes first in
    // its row because a running maximum that started from it could stay there, as comparisons with
    // NaN are false.
    std::vector<double> values;
    double max;
  } cases[] = {{{0, -5}, 1e-12}, {{std::nan(""), 4}, 4}, {{30, 100, 60}, 100}};
  for (const auto& c : cases) {
    korv::plot::FunnelRender f;
    f.values = c.values;
    f.labels.assign(c.values.size(), "x");
    EXPECT_EQ(korv::plot::funnel_stage_layout(f)->max_value, c.max);
  }
}

}  // namespace
