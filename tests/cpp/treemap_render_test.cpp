/*
 * Pins down the exact markup and numbers of the treemap chart, from single writers up to whole
 * pages. The low-level tests call one writer on a hand-built one-tile layout, so that a wrong
 * digit points to one function. The render tests fill an Input, turn it into a spec and search the
 * text that render_treemap leaves in a string. Coordinates are compared as printed, with two
 * decimals, so a change in rounding, attribute order or spacing fails here even when the picture
 * looks the same. Limits are checked from both sides, with tiles just at and just past them.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "services/plot/statistical/common/titled_frame.hpp"
#include "services/plot/statistical/treemap/common/treemap_tiles.hpp"
#include "services/plot/statistical/treemap/treemap_record.hpp"
#include "svg_wellformed.hpp"

using namespace korv::plot;

namespace {

// Owns the strings and numbers a spec is filled from. Trailing members may be left out of the
// braces, as in Input{"", {"A"}, {5}}, and then stay empty, 0 or false. Each Input here lives at
// least as long as the use of its spec; a temporary one lasts to the end of the full
// render_treemap statement.
struct Input {
  std::string title{};
  std::vector<std::string> labels{};
  std::vector<double> values{};
  std::vector<std::string> parents{};
  std::vector<double> comparisons{};
  std::uint8_t variant = 0;
  bool show_text = false;
  // Width and height are not set here, so pages made from an Input have the spec's default size.
  TreemapSpec spec() const {
    TreemapSpec s;
    s.title = title;
    s.labels = labels;
    s.values = values;
    s.parents = parents;
    s.comparisons = comparisons;
    s.variant = variant;
    s.show_text = show_text;
    return s;
  }
};

// Cuts a page down to its drawing, from the first opening tag to the last closing one; the 6 is
// the length of the closing tag. The page must hold a drawing: on an empty page find gives npos
// and substr throws.
std::string svg_of(const std::string& page) {
  const auto a = page.find("<svg"), b = page.rfind("</svg>");
  return page.substr(a, b + 6 - a);
}

std::size_t count(const std::string& s, const std::string& needle) {
  std::size_t n = 0;
  // The search resumes one character past the last find, so overlapping matches count too: "aa" is
  // found twice in "aaa".
  for (auto p = s.find(needle); p != std::string::npos; p = s.find(needle, p + 1)) ++n;
  return n;
}

// A one-tile layout whose tile is r, for the label writer; the label's text
// stays the caller's, as the chart record's texts do.
TreemapLayout one_tile(TreemapRect r, std::string_view label) {
  TreemapLayout L;
  L.labels = {label};
  L.values = {1};
  L.parents = {""};
  L.order = {0};
  L.kept = {0};
  L.kept_values = {1};
  L.tiles = {r};
  L.palette = {0x636efa};
  L.count = 1;
  // With the only value at 1, a sum of 1 makes the tile's share 100.00%, the text the share line
  // tests look for.
  L.total.sum = 1;
  return L;
}

// The label written on a tile of `fill` (the palette's first colour unless
// told), without the tile.
std::string label_of(TreemapRect r, std::string label, bool pct = false, std::string_view fill = "#636efa") {
  // The layout is the same whatever `fill` is, so the text already in `out` is the only way the
  // label writer can learn the tile's colour. The rect therefore has to stand there before the
  // call, and cutting it off afterwards leaves exactly "" when no label was written.
  std::string out = "<rect fill=\"";
  out.append(fill).append("\"/>");
  const std::size_t tile = out.size();
  write_tile_label(out, one_tile(r, label), 0, "#fff", pct);
  return out.substr(tile);
}

}  // namespace

TEST(TreemapCatalog, VariantWords) {
  struct Case { const char* word; std::uint8_t want; };
  // A two-letter lowercase prefix ending in _ or - is dropped before the lookup, so "en_heat" is
  // heat, while "EN_heat" and "Heat" show that case counts. A word that is not known, or a prefix
  // with nothing behind it, falls back to the basic variant.
  const Case cases[] = {{"en_heat", TREEMAP_HEAT}, {"fr-ramp", TREEMAP_HEAT}, {"EN_heat", TREEMAP_BASIC},
                        {"Heat", TREEMAP_BASIC},   {"fr_", TREEMAP_BASIC},     {"yoy", TREEMAP_TREND},
                        {"parent", TREEMAP_NESTED}, {"tiled", TREEMAP_FLAT},   {"wireframe", TREEMAP_OUTLINED},
                        {"padded", TREEMAP_GAPPED}, {"uniform", TREEMAP_MONO}, {"rounded", TREEMAP_BASIC},
                        {"", TREEMAP_BASIC}};
  for (const Case& c : cases) EXPECT_EQ(resolve_treemap_variant(c.word), c.want) << c.word;
  std::size_t words = 0;
  // A variant's number is its index in the table, so reordering the entries breaks this loop. The
  // totals pin the table's size: 8 names and 24 aliases make 32 words, and a new alias has to
  // raise that number. The render tests that loop v up to 8 rely on the same count.
  for (std::size_t i = 0; i < treemap_variants().size(); ++i) {
    const auto& v = treemap_variants()[i];
    EXPECT_EQ(resolve_treemap_variant(v.name), i);
    for (auto a : v.aliases) EXPECT_EQ(resolve_treemap_variant(a), i) << a;
    words += 1 + v.aliases.size();
  }
  EXPECT_EQ(treemap_variants().size(), 8u);
  EXPECT_EQ(words, 32u);
}

TEST(TreemapFrame, TitledFrame) {
  std::string s;
  write_svg_open_titled(s, std::string_view("Sales"), 900, 520, 24);
  // The title is centred, so its x is half the width: 900 / 2 = 450.
  EXPECT_NE(s.find("<text x=\"450\" y=\"24\" text-anchor=\"middle\""), std::string::npos);
}

TEST(TreemapTiles, DataAttributes) {
  TreemapLayout L = one_tile({0, 0, 10, 10}, "A&B");
  // The second value has no label or tile here and only stands for the rest of the chart. The
  // share is taken of the sum: 3 / 4 gives 75.00%. The group attribute comes from the parent's
  // name and is expected once the layout is marked as grouped.
  L.values = {3, 1};
  L.kept_values = {3};
  L.total.sum = 4;
  L.parents = {"G"};
  L.grouped = true;
  std::string s;
  write_tile_data_attrs(s, L, 0);
  EXPECT_EQ(s, " data-idx=\"0\" data-lbl=\"A&amp;B\" data-v=\"3.00\" data-kv-Pct=\"75.00%\" data-kv-Group=\"G\"");
}

TEST(TreemapTiles, FillHexAndRect) {
  std::string s;
  // The written text starts by closing the quote of the attribute before it and leaves its own
  // value open, so the caller has to have one attribute open and must close this one.
  write_fill_hex(s, 0x636efa);
  EXPECT_EQ(s, "\" fill=\"#636efa");
  s.clear();
  // Only the low 24 bits are the colour: 0x1000000 has just bit 24 set and comes out as 000000.
  write_fill_hex(s, 0x1000000);
  EXPECT_EQ(s, "\" fill=\"#000000");
  s.clear();
  write_rect_attrs(s, 12, 38, 300.5, 120.25);
  EXPECT_EQ(s, " x=\"12.00\" y=\"38.00\" width=\"300.50\" height=\"120.25\"");
}

TEST(TreemapTiles, LabelSizes) {
  // A label needs a tile at least 30 wide and 18 high; a hundredth less on either side gives no
  // text at all, and 30 x 18 itself still gets one, in the smallest size and cut to three letters.
  EXPECT_EQ(label_of({0, 0, 29.99, 50}, "abc"), "");
  EXPECT_EQ(label_of({0, 0, 50, 17.99}, "abc"), "");
  EXPECT_EQ(label_of({0, 0, 30, 18}, "abcdef"),
            "<text x=\"15.00\" y=\"9.00\" text-anchor=\"middle\" font-family=\"Arial,sans-serif\" font-size=\"8\" "
            "font-weight=\"600\" fill=\"#fff\" dy=\"0.35em\" pointer-events=\"none\">abc\xe2\x80\xa6</text>");
  struct Case { TreemapRect r; const char* size; };
  // Both sides must pass a step for the larger font. 101 x 41 takes 12, but at exactly 100 wide
  // the size falls to 10; 61 x 29 takes 10, and at exactly 28 high it falls to 8.
  const Case cases[] = {{{0, 0, 101, 41}, "font-size=\"12\""}, {{0, 0, 100, 41}, "font-size=\"10\""},
                        {{0, 0, 61, 29}, "font-size=\"10\""},  {{0, 0, 61, 28}, "font-size=\"8\""}};
  for (const Case& c : cases) EXPECT_NE(label_of(c.r, "x").find(c.size), std::string::npos) << c.size;
  // Up to a height of 36 the name sits on the tile's middle; above that it moves up to leave room
  // for a second line, even where, as here, no share was asked for.
  EXPECT_NE(label_of({0, 0, 60, 36}, "x").find("dy=\"0.35em\""), std::string::npos);
  EXPECT_NE(label_of({0, 0, 60, 36.01}, "x").find("dy=\"-0.3em\""), std::string::npos);
}

TEST(TreemapTiles, ShareLineOnlyOnTallTilesWhenAsked) {
  EXPECT_EQ(count(label_of({0, 0, 101, 41}, "x", false), "<text"), 1u);
  const std::string two = label_of({0, 0, 101, 41}, "x", true);
  EXPECT_EQ(count(two, "<text"), 2u);
  // Both lines are anchored at the tile's centre, 101 / 2 = 50.50 and 41 / 2 = 20.50, and only dy
  // keeps them apart: 1.0em here against -0.3em for the name.
  EXPECT_NE(two.find("class=\"zk-val\" x=\"50.50\" y=\"20.50\" text-anchor=\"middle\" font-family=\"Arial,sans-serif\" "
                     "font-size=\"11\" fill=\"#fff\" opacity=\"0.78\" dy=\"1.0em\" pointer-events=\"none\">100.00%</text>"),
            std::string::npos);
  EXPECT_EQ(count(label_of({0, 0, 101, 30}, "x", true), "<text"), 1u);
}

TEST(TreemapTiles, LabelInkReadsOnItsTile) {
  // white on the palette's green reads 2.08:1: the name and its share take
  // the dark ink (which still reads faded)
  const std::string green = label_of({0, 0, 101, 41}, "x", true, "#00cc96");
  EXPECT_EQ(count(green, "fill=\"#1a202c\""), 2u) << green;
  EXPECT_NE(green.find("fill=\"#1a202c\" opacity=\"0.78\""), std::string::npos) << green;
  // on the palette's red white reads (3.48:1) but not at the share's fade
  // (2.67:1): the share is written whole
  const std::string red = label_of({0, 0, 101, 41}, "x", true, "#ef553b");
  EXPECT_EQ(count(red, "fill=\"#fff\""), 2u) << red;
  EXPECT_EQ(red.find("opacity="), std::string::npos) << red;
  // On the default blue both lines stay white, and the share keeps its 0.78 fade, as the test
  // before this one shows.
  EXPECT_EQ(count(label_of({0, 0, 101, 41}, "x", true), "fill=\"#fff\""), 2u);
}

TEST(TreemapTiles, LabelCutKeepsCharactersWhole) {
  // A tile 30 wide takes four bytes of label; a longer one keeps three bytes and the ellipsis.
  // "aa\xC3\xA9z" is five bytes, and its third would be half of a two-byte letter, so the cut
  // steps back to "aa".
  EXPECT_NE(label_of({0, 0, 30, 20}, "aa\xC3\xA9z").find(">aa\xe2\x80\xa6</text>"), std::string::npos);
  // The literal is split after \x89 because the c that follows is a hex digit and would be read as
  // part of the escape.
  EXPECT_NE(label_of({0, 0, 30, 20}, "\xC3\x89" "clair").find(">\xC3\x89" "c\xe2\x80\xa6</text>"), std::string::npos);
  EXPECT_NE(label_of({0, 0, 30, 20}, "\xC3\x89" "cl").find(">\xC3\x89" "cl</text>"), std::string::npos);
  // The length is measured before escaping: "a<b" is three bytes and fits, though it is written as
  // six.
  EXPECT_NE(label_of({0, 0, 30, 20}, "a<b").find(">a&lt;b</text>"), std::string::npos);
}

TEST(TreemapTiles, HeatRampAndMonoOpacity) {
  // Arguments are value, low end, high end. With equal ends there is no span to divide by, and the
  // low colour is expected.
  EXPECT_EQ(heat_color(10, 10, 10), 0x1e3a8au);
  EXPECT_EQ(heat_color(10, 10, 20), 0x1e3a8au);
  // Halfway, each channel is the mean of the two ends: red (30 + 220) / 2 = 125 = 7d, green (58 +
  // 38) / 2 = 48 = 30, blue (138 + 38) / 2 = 88 = 58.
  EXPECT_EQ(heat_color(15, 10, 20), 0x7d3058u);
  EXPECT_EQ(heat_color(20, 10, 20), 0xdc2626u);
  // Opacity runs evenly from 0.95 for the first tile to 0.35 for the last, in steps of 0.6 / (n -
  // 1): 0.3 for three tiles, 0.2 for four. A lone tile has no step and takes 0.95.
  EXPECT_DOUBLE_EQ(mono_opacity(0, 1), 0.95);
  const double three[] = {0.95, 0.65, 0.35};
  for (std::size_t k = 0; k < 3; ++k) EXPECT_NEAR(mono_opacity(k, 3), three[k], 1e-12);
  const double four[] = {0.95, 0.75, 0.55, 0.35};
  for (std::size_t k = 0; k < 4; ++k) EXPECT_NEAR(mono_opacity(k, 4), four[k], 1e-12);
}

TEST(TreemapBadge, Cases) {
  struct Case { TreemapRect r; double v, c; const char* want; };
  // The change is (v - c) / |c|: 40 against 34 is 6 / 34 = 17.6%. The arrow alone carries the
  // sign, no change counts as up, and dividing by the size of c makes 10 against -5 a rise of 15 /
  // 5 = 300%.
  const Case cases[] = {
      {{0, 0, 100, 50}, 40, 34, "\xE2\x96\xB2 17.6%"}, {{0, 0, 100, 50}, 25, 27, "\xE2\x96\xBC 7.4%"},
      {{0, 0, 100, 50}, 20, 15, "\xE2\x96\xB2 33.3%"}, {{0, 0, 100, 50}, 5, 5, "\xE2\x96\xB2 0.0%"},
      {{0, 0, 100, 50}, 10, -5, "\xE2\x96\xB2 300.0%"}, {{0, 0, 46.01, 30.01}, 2, 1, "\xE2\x96\xB2 100.0%"},
  };
  for (const Case& c : cases) {
    std::string s;
    write_change_badge(s, c.r, c.v, c.c);
    EXPECT_NE(s.find(std::string(">") + c.want + "</text>"), std::string::npos) << c.want;
    EXPECT_TRUE(korv_test::well_formed("<svg>" + s + "</svg>"));
  }
  std::string s;
  write_change_badge(s, {0, 0, 100, 50}, 40, 34);
  // The badge hangs in the tile's top right corner, 4 in from both edges: 46.80 + 49.20 = 96 = 100
  // - 4.
  EXPECT_NE(s.find("<rect class=\"zk-val\" x=\"46.80\" y=\"4.00\" width=\"49.20\" height=\"15\" rx=\"7\" "
                   "fill=\"#10B981\" opacity=\"0.92\"/>"),
            std::string::npos);
  // Sides of exactly 46 or 30 are still too small; the 46.01 x 30.01 case above is just large
  // enough.
  for (const TreemapRect r : {TreemapRect{0, 0, 46, 50}, TreemapRect{0, 0, 100, 30}}) {
    std::string none;
    write_change_badge(none, r, 2, 1);
    EXPECT_EQ(none, "");
  }
  // Without a finite percentage there is no badge. 1e-320 is finite and not 0, but 2 / 1e-320 goes
  // past the largest double and becomes infinite.
  for (double c : {0.0, std::numeric_limits<double>::infinity(), std::nan(""), 1e-320}) {
    std::string none;
    write_change_badge(none, {0, 0, 100, 50}, 2, c);
    EXPECT_EQ(none, "") << c;
  }
}

TEST(TreemapRender, EmptyInputGivesNoPage) {
  for (std::uint8_t v = 0; v < 8; ++v) {
    // Starting from "x" shows that the buffer is replaced, not added to. Values that sum to 0 and
    // a chart with no entries at all both leave it empty, whatever the variant.
    std::string out = "x";
    render_treemap(out, Input{"T", {"a"}, {0}, {}, {}, v}.spec());
    EXPECT_EQ(out, "");
    render_treemap(out, Input{}.spec());
    EXPECT_EQ(out, "");
  }
}

TEST(TreemapRender, EveryVariantIsWellFormed) {
  const Input inputs[] = {
      {"Sales & <co>", {"A&B", "a1", "a2", "b1", "tiny"}, {10, 3, 1, 4, 0.0001}, {"", "R&D", "R&D", "B", "B"}},
      {"", {"A", "B", "C", "D", "E", "F", "G"}, {40, 25, 20, 10, 5, 8, 12}, {}, {34, 27, 15, 12, 4, 10, 9}},
      {"x", {"\xC3\x89" "clair", "b"}, {1, 2}},
  };
  for (const Input& base : inputs)
    for (std::uint8_t v = 0; v < 8; ++v) {
      Input in = base;
      in.variant = v;
      in.show_text = true;
      std::string out;
      render_treemap(out, in.spec());
      // Stops here on an empty page, since svg_of would throw on it.
      ASSERT_FALSE(out.empty());
      EXPECT_TRUE(korv_test::well_formed(svg_of(out))) << int(v);
    }
}

TEST(TreemapRender, BasicTileMarkup) {
  std::string out;
  render_treemap(out, Input{"", {"A"}, {5}}.spec());
  // A single tile fills the whole chart area: 1092 x 508 is the default 1100 x 520 less 8 and 12.
  // Ungrouped input has no group attribute.
  EXPECT_NE(out.find("<rect data-idx=\"0\" data-lbl=\"A\" data-v=\"5.00\" data-kv-Pct=\"100.00%\" x=\"4.00\" "
                     "y=\"8.00\" width=\"1092.00\" height=\"508.00\" rx=\"4\" fill=\"#636efa\" stroke=\"#fff\" "
                     "stroke-width=\"2\"/>"),
            std::string::npos);
}

TEST(TreemapRender, VariantPaint) {
  struct Case { std::uint8_t v; const char* paint; };
  // Each text runs up to the end of the tag, so a stray attribute fails too: the flat tile has no
  // rounding or stroke after its height. A single value has equal ends on the heat ramp and so
  // takes its low colour, and a lone mono tile takes 0.95.
  const Case cases[] = {
      {TREEMAP_FLAT, "height=\"508.00\" fill=\"#636efa\"/>"},
      {TREEMAP_OUTLINED, " rx=\"3\" fill=\"#636efa\" fill-opacity=\"0.18\" stroke=\"#636efa\" stroke-width=\"2\"/>"},
      {TREEMAP_GAPPED, " rx=\"6\" fill=\"#636efa\"/>"},
      {TREEMAP_NESTED, " rx=\"3\" fill=\"#636efa\" stroke=\"#fff\" stroke-width=\"1.5\"/>"},
      {TREEMAP_HEAT, " rx=\"2\" fill=\"#1e3a8a\" stroke=\"#0f172a\" stroke-width=\"0.5\"/>"},
      {TREEMAP_MONO, " rx=\"3\" fill=\"#636efa\" fill-opacity=\"0.95\" stroke=\"#fff\" stroke-width=\"1.5\"/>"},
      {TREEMAP_TREND, " rx=\"4\" fill=\"#636efa\" stroke=\"#fff\" stroke-width=\"2\"/>"},
  };
  for (const Case& c : cases) {
    Input in{"", {"A"}, {5}};
    in.variant = c.v;
    std::string out;
    render_treemap(out, in.spec());
    EXPECT_NE(out.find(c.paint), std::string::npos) << int(c.v);
  }
  Input out_in{"", {"A"}, {5}};
  out_in.variant = TREEMAP_OUTLINED;
  std::string out;
  render_treemap(out, out_in.spec());
  EXPECT_NE(out.find("fill=\"#1f2937\""), std::string::npos);
}

TEST(TreemapRender, GappedShrinksLargeTilesOnly) {
  Input in{"", {"A"}, {5}};
  in.variant = TREEMAP_GAPPED;
  std::string out;
  render_treemap(out, in.spec());
  // The gap takes 4 from each side: x 4 + 4 = 8, width 1092 - 8 = 1084, height 508 - 8 = 500.
  EXPECT_NE(out.find("x=\"8.00\" y=\"12.00\" width=\"1084.00\" height=\"500.00\" rx=\"6\""), std::string::npos);
  // One tile fills the area {4, 8, width - 8, height - 12}; both sides must be above 10.
  struct Case { std::int32_t width, height; const char* rect; };
  const Case cases[] = {
      {19, 32, " x=\"8.00\" y=\"12.00\" width=\"3.00\" height=\"12.00\" rx=\"6\""},   // 11 x 20
      {18, 62, " x=\"4.00\" y=\"8.00\" width=\"10.00\" height=\"50.00\" rx=\"6\""},   // 10 x 50
      {19, 22, " x=\"4.00\" y=\"8.00\" width=\"11.00\" height=\"10.00\" rx=\"6\""},   // 11 x 10
  };
  for (const Case& c : cases) {
    TreemapSpec s = in.spec();
    s.width = c.width;
    s.height = c.height;
    render_treemap(out, s);
    EXPECT_NE(out.find(c.rect), std::string::npos) << c.width << "x" << c.height;
  }
}

TEST(TreemapRender, HalfPixelTilesAreSkipped) {
  TreemapSpec s;
  std::vector<std::string> labels{"A"};
  std::vector<double> values{1};
  s.labels = labels;
  s.values = values;
  s.width = 8;  // area width 0
  std::string out;
  render_treemap(out, s);
  // The value is positive, so unlike empty input this still gives a page with a drawing, only
  // without a tile in it.
  EXPECT_EQ(count(svg_of(out), "data-idx"), 0u);
  EXPECT_TRUE(korv_test::well_formed(svg_of(out)));
}

TEST(TreemapRender, NestedFramesComeBeforeTiles) {
  Input in{"", {"apple", "pear", "kale"}, {3, 2, 4}, {"Fruit", "Fruit", "R&D"}};
  in.variant = TREEMAP_NESTED;
  std::string out;
  render_treemap(out, in.spec());
  const std::string svg = svg_of(out);
  EXPECT_EQ(count(svg, "stroke-width=\"1.4\""), 2u);
  // The last frame stands before the first tile. SVG paints in document order, so a frame written
  // later would cover the tiles of its group.
  EXPECT_LT(svg.rfind("stroke-width=\"1.4\""), svg.find("data-idx"));
  EXPECT_NE(svg.find(">Fruit</text>"), std::string::npos);
  EXPECT_NE(svg.find(">R&amp;D</text>"), std::string::npos);
  EXPECT_NE(svg.find("data-kv-Group=\"R&amp;D\""), std::string::npos);
  Input one{"", {"apple"}, {3}, {"Fruit"}};
  one.variant = TREEMAP_NESTED;
  render_treemap(out, one.spec());
  // Group area {18, 22, 1064, 480} after the padding of 14; the frame is 8 wider each side, 22 above, 8 below.
  EXPECT_NE(out.find("<rect x=\"10.00\" y=\"0.00\" width=\"1080.00\" height=\"510.00\" rx=\"6\" fill=\"#636efa\" "
                     "fill-opacity=\"0.10\" stroke=\"#636efa\" stroke-width=\"1.4\"/><text x=\"20.00\" y=\"14.00\" "
                     "font-family=\"Arial,sans-serif\" font-size=\"11\" font-weight=\"700\" fill=\"#636efa\" "
                     "pointer-events=\"none\">Fruit</text>"),
            std::string::npos);
  // The two Fruit entries are not neighbours in the input, yet they must share one frame.
  Input two{"", {"apple", "kale", "pear"}, {3, 4, 2}, {"Fruit", "Veg", "Fruit"}};
  two.variant = TREEMAP_NESTED;
  const TreemapSpec two_spec = two.spec();
  render_treemap(out, two_spec);
  const std::string two_svg = svg_of(out);
  // 14 has to be the padding the nested variant is rendered with; with another one the group
  // areas, and so the frames looked for, would not match the page.
  const auto L = treemap_layout(two_spec, 14);
  ASSERT_TRUE(L);
  ASSERT_EQ(L->groups.size(), 2u);
  for (const TreemapGroup& g : L->groups) {
    std::string frame = "<rect";
    write_rect_attrs(frame, g.rect.x - 8, g.rect.y - 22, g.rect.w + 16, g.rect.h + 30);
    EXPECT_NE(two_svg.find(frame), std::string::npos) << g.name;
    EXPECT_LT(two_svg.find(frame), two_svg.find("data-idx")) << g.name;
    EXPECT_NE(two_svg.find(">" + std::string(g.name) + "</text>"), std::string::npos);
  }
  // Without parents there are no groups, and the nested variant draws no frames.
  Input flat{"", {"a", "b"}, {1, 2}};
  flat.variant = TREEMAP_NESTED;
  render_treemap(out, flat.spec());
  EXPECT_EQ(count(out, "stroke-width=\"1.4\""), 0u);
}

TEST(TreemapRender, TrendBadgesAndPlainWithoutComparisons) {
  // Only the first three of seven values have a comparison: 40 against 34 and 20 against 15 rise,
  // 25 against 27 falls. That gives two green badges and one red, and the other four tiles get
  // none.
  Input in{"", {"A", "B", "C", "D", "E", "F", "G"}, {40, 25, 20, 10, 5, 8, 12}, {}, {34, 27, 15}};
  in.variant = TREEMAP_TREND;
  std::string out;
  render_treemap(out, in.spec());
  EXPECT_EQ(count(out, "#10B981"), 2u);
  EXPECT_EQ(count(out, "#EF4444"), 1u);
  in.comparisons.clear();
  render_treemap(out, in.spec());
  std::string basic;
  Input b = in;
  b.variant = TREEMAP_BASIC;
  render_treemap(basic, b.spec());
  // Only the drawing up to its closing tag is compared, so the rest of the two pages may differ.
  auto strip = [](std::string s) { return s.substr(s.find("<svg")); };
  EXPECT_EQ(strip(out).substr(0, strip(out).find("</svg>")), strip(basic).substr(0, strip(basic).find("</svg>")));
}
