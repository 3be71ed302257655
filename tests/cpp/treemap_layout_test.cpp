/*
 * Tests the treemap's geometry in two layers. The first tests give squarify bare values and a
 * rectangle and compare the rectangles it returns, one for each value in input order. The later
 * ones go through treemap_layout, which picks, sorts and groups the items before placing them.
 * That layout is empty when nothing can be drawn, so it is tested before use where that matters.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "services/plot/statistical/treemap/common/treemap_layout.hpp"

using namespace korv::plot;

namespace {

void expect_rect(const TreemapRect& r, double x, double y, double w, double h) {
  EXPECT_NEAR(r.x, x, 1e-9);
  EXPECT_NEAR(r.y, y, 1e-9);
  EXPECT_NEAR(r.w, w, 1e-9);
  EXPECT_NEAR(r.h, h, 1e-9);
}

// Owns the texts and numbers that a spec points into, so a test keeps it as a named variable until
// it has finished with the layout.
struct Input {
  std::string title;
  std::vector<std::string> labels;
  std::vector<double> values;
  std::vector<std::string> parents;
  std::string sort = "none";
  // The spec borrows the texts and values: it is made only from an Input
  // that outlives the layout, never from a temporary.
  TreemapSpec spec() && = delete;
  // A const reference would also accept a temporary, so the deleted overload has to stay for the
  // compiler to refuse one.
  TreemapSpec spec() const& {
    TreemapSpec s;
    s.title = title;
    s.labels = labels;
    s.values = values;
    s.parents = parents;
    s.sort_mode = sort;
    return s;
  }
};

std::vector<std::string> kept_labels(const TreemapLayout& L) {
  std::vector<std::string> out;
  // kept holds indices into the layout's labels, which are already sorted, so the result is in
  // drawing order.
  for (auto k : L.kept) out.emplace_back(L.labels[k]);
  return out;
}

}  // namespace

TEST(TreemapSquarify, SingleValueTakesTheRectangle) {
  // A lone value gets the full rectangle even when it is 0, unlike the two zeros in the next test,
  // which get no area.
  auto r = squarify(std::vector<double>{0}, {0, 0, 100, 50});
  ASSERT_EQ(r.size(), 1u);
  expect_rect(r[0], 0, 0, 100, 50);
}

TEST(TreemapSquarify, ZeroTotalGivesEmptyRectanglesAtTheCorner) {
  auto r = squarify(std::vector<double>{0, 0}, {10, 20, 100, 50});
  ASSERT_EQ(r.size(), 2u);
  for (auto& q : r) expect_rect(q, 10, 20, 0, 0);
}

TEST(TreemapSquarify, TwoEqualValues) {
  // Each value is worth 2500 square units. Alone in a column 50 high the first is a square;
  // sharing the column would make both 100 by 25, so the second starts a new one.
  auto r = squarify(std::vector<double>{1, 1}, {0, 0, 100, 50});
  expect_rect(r[0], 0, 0, 50, 50);
  expect_rect(r[1], 50, 0, 50, 50);
}

TEST(TreemapSquarify, PublishedWorkedExample) {
  // The values add up to 24, the area of 6 by 4, so no scaling is needed. The first two share a
  // column 3 wide at a worst ratio of 1.5; adding the 4 would widen it to 4 and leave that tile 1
  // high, a ratio of 4, so the column closes after two.
  auto r = squarify(std::vector<double>{6, 6, 4, 3, 2, 2, 1}, {0, 0, 6, 4});
  ASSERT_EQ(r.size(), 7u);
  expect_rect(r[0], 0, 0, 3, 2);
  expect_rect(r[1], 0, 2, 3, 2);
  double area = 0;
  const double want[] = {6, 6, 4, 3, 2, 2, 1};
  for (std::size_t i = 0; i < 7; ++i) {
    EXPECT_NEAR(r[i].w * r[i].h, want[i], 1e-9) << i;
    area += r[i].w * r[i].h;
  }
  EXPECT_NEAR(area, 24, 1e-9);
}

TEST(TreemapSquarify, SquareLaysAColumnFirst) {
  // Ties count as not worse, so both values share one column, top to bottom.
  auto r = squarify(std::vector<double>{1, 1}, {0, 0, 10, 10});
  expect_rect(r[0], 0, 0, 10, 5);
  expect_rect(r[1], 0, 5, 10, 5);
}

TEST(TreemapSquarify, ZeroValueGetsAZeroAreaRectangle) {
  // The zero keeps its place in the result, so r[2] still belongs to the third value.
  auto r = squarify(std::vector<double>{2, 0, 1}, {0, 0, 30, 10});
  ASSERT_EQ(r.size(), 3u);
  EXPECT_EQ(r[1].w * r[1].h, 0);
  EXPECT_NEAR(r[0].w * r[0].h + r[2].w * r[2].h, 300, 1e-9);
}

TEST(TreemapSquarify, ZeroWidthGivesZeroRectangles) {
  auto r = squarify(std::vector<double>{1, 2}, {5, 5, 0, 10});
  // Here the corner is not kept either: x and y are 0, not 5.
  for (auto& q : r) expect_rect(q, 0, 0, 0, 0);
}

TEST(TreemapSquarify, ManyThinRowsDoNotExhaustTheStack) {
  std::vector<double> v(200000, 1.0);
  // Each tile has an area of 5, and the wider tolerance allows for rounding that adds up over
  // 200000 of them.
  auto r = squarify(v, {0, 0, 1000, 1000});
  ASSERT_EQ(r.size(), v.size());
  double area = 0;
  for (auto& q : r) area += q.w * q.h;
  EXPECT_NEAR(area, 1e6, 1e-3);
}

TEST(TreemapLayout, NothingToDraw) {
  const Input none, not_positive{"", {"a", "b"}, {0, -1}, {}};
  EXPECT_FALSE(treemap_layout(none.spec(), 0));
  EXPECT_FALSE(treemap_layout(not_positive.spec(), 0));
}

TEST(TreemapLayout, OnlyPositiveValuesBecomeTiles) {
  const Input in{"", {"a", "b", "c"}, {3, 0, -1}, {}};
  auto L = treemap_layout(in.spec(), 0);
  ASSERT_TRUE(L);
  ASSERT_EQ(L->kept.size(), 1u);
  expect_rect(L->tiles[0], L->area.x, L->area.y, L->area.w, L->area.h);
}

TEST(TreemapLayout, NonFiniteValuesAreNotTiles) {
  const double inf = std::numeric_limits<double>::infinity(), nan = std::nan("");
  // A single infinity or NaN in the total would spoil the shares of the finite values too, so such
  // values must go before the areas are worked out.
  const Input in{"", {"a", "b", "c", "d"}, {inf, 2, nan, 2}, {}};
  auto L = treemap_layout(in.spec(), 0);
  ASSERT_TRUE(L);
  EXPECT_EQ(kept_labels(*L), (std::vector<std::string>{"b", "d"}));
  for (auto& r : L->tiles) EXPECT_TRUE(std::isfinite(r.w) && std::isfinite(r.h));
}

TEST(TreemapLayout, ExtraLabelsAreIgnored) {
  // The shorter list sets the count: three labels with two values make two items.
  const Input in{"", {"a", "b", "c"}, {1, 2}, {}};
  auto L = treemap_layout(in.spec(), 0);
  ASSERT_TRUE(L);
  EXPECT_EQ(L->count, 2u);
  EXPECT_EQ(L->kept.size(), 2u);
}

TEST(TreemapLayout, ShortOrEmptyParentsGiveAFlatTreemap) {
  // No parents, too few of them, and only empty ones are treated alike.
  const std::vector<std::vector<std::string>> cases{{}, {"P"}, {"", "", ""}};
  for (const auto& parents : cases) {
    const Input in{"", {"a", "b", "c"}, {1, 2, 3}, parents};
    auto L = treemap_layout(in.spec(), 0);
    ASSERT_TRUE(L);
    EXPECT_FALSE(L->grouped);
    EXPECT_EQ(L->kept.size(), 3u);
    EXPECT_TRUE(L->groups.empty());
  }
}

TEST(TreemapLayout, GroupOwnItemIsNotATile) {
  // A is named as a parent, so its own 10 is neither drawn nor added: the total is 3 + 1 = 4.
  const Input in{"", {"A", "a1", "a2"}, {10, 3, 1}, {"", "A", "A"}};
  auto L = treemap_layout(in.spec(), 0);
  ASSERT_TRUE(L);
  EXPECT_TRUE(L->grouped);
  EXPECT_EQ(kept_labels(*L), (std::vector<std::string>{"a1", "a2"}));
  ASSERT_EQ(L->groups.size(), 1u);
  EXPECT_EQ(L->groups[0].name, "A");
  EXPECT_NEAR(L->total.value(), 4, 1e-12);
}

TEST(TreemapLayout, GroupsNeedNoItemOfTheirName) {
  const Input in{"", {"a1", "b1"}, {1, 2}, {"A", "B"}};
  auto L = treemap_layout(in.spec(), 0);
  ASSERT_TRUE(L);
  ASSERT_EQ(L->groups.size(), 2u);
  EXPECT_EQ(L->groups[0].name, "A");
  EXPECT_EQ(L->groups[1].name, "B");
}

TEST(TreemapLayout, HierarchyIsTwoLevelsOnly) {
  // Here a1 is a tile in group A and also the name of a second group holding x. The groups stand
  // side by side, not one inside the other.
  const Input in{"", {"A", "a1", "x"}, {1, 2, 3}, {"", "A", "a1"}};
  auto L = treemap_layout(in.spec(), 0);
  ASSERT_TRUE(L);
  ASSERT_EQ(L->groups.size(), 2u);
  EXPECT_EQ(L->groups[0].name, "A");
  EXPECT_EQ(L->groups[1].name, "a1");
  EXPECT_EQ(kept_labels(*L), (std::vector<std::string>{"a1", "x"}));
}

TEST(TreemapLayout, OnlyAnExtraParentNamedGivesNothing) {
  // The fifth parent belongs to no item, yet naming it makes the list count as grouped. The four
  // items have no group, so none becomes a tile.
  const Input in{"", {"a", "b", "c", "d"}, {1, 2, 3, 4}, {"", "", "", "", "P"}};
  EXPECT_FALSE(treemap_layout(in.spec(), 0));
}

TEST(TreemapLayout, ParentsFollowTheirItemsThroughSorting) {
  Input in{"", {"a", "b", "c"}, {1, 3, 2}, {"P", "Q", "P"}, "desc"};
  auto L = treemap_layout(in.spec(), 0);
  ASSERT_TRUE(L);
  EXPECT_EQ(L->labels, (std::vector<std::string_view>{"b", "c", "a"}));
  EXPECT_EQ(L->parents, (std::vector<std::string_view>{"Q", "P", "P"}));
  ASSERT_EQ(L->groups.size(), 2u);
  EXPECT_EQ(L->groups[0].name, "Q");
  EXPECT_EQ(L->groups[1].name, "P");
  // Colours go out in the order in which groups first appear after sorting, so Q, which holds the
  // largest value, gets the first.
  EXPECT_EQ(L->group_colors.at("Q"), 0x636efau);
  EXPECT_EQ(L->group_colors.at("P"), 0xef553bu);
}

TEST(TreemapLayout, SortModes) {
  struct Case { std::vector<std::string> labels; std::vector<double> values; const char* mode; std::vector<std::string> want; };
  // Ties keep their input order, as x and y show. Names are compared by character code, so capital
  // B comes before ab, and an unknown mode leaves the order alone.
  const Case cases[] = {
      {{"x", "y", "z"}, {2, 2, 1}, "desc", {"x", "y", "z"}},
      {{"x", "y", "z"}, {2, 3, 1}, "asc", {"z", "x", "y"}},
      {{"b", "B", "ab"}, {1, 1, 1}, "alpha", {"B", "ab", "b"}},
      {{"b", "B", "ab"}, {1, 1, 1}, "alpha_desc", {"b", "ab", "B"}},
      {{"b", "a"}, {1, 2}, "sideways", {"b", "a"}},
  };
  for (const Case& c : cases) {
    Input in{"", c.labels, c.values, {}, c.mode};
    auto L = treemap_layout(in.spec(), 0);
    ASSERT_TRUE(L);
    EXPECT_EQ(kept_labels(*L), c.want) << c.mode;
  }
}

TEST(TreemapLayout, ChartArea) {
  // The title takes 30 off the top: y moves from 8 to 38 and the height drops from 508 to 478,
  // while the bottom stays at 516.
  const Input titled{"T", {"a"}, {1}, {}}, untitled{"", {"a"}, {1}, {}};
  auto with = treemap_layout(titled.spec(), 0);
  expect_rect(with->area, 4, 38, 1092, 478);
  auto without = treemap_layout(untitled.spec(), 0);
  expect_rect(without->area, 4, 8, 1092, 508);
}

TEST(TreemapLayout, GroupPaddingNeedsRoom) {
  // Padding 6 needs a side above 14.
  TreemapSpec s;
  std::vector<std::string> labels{"a"}, parents{"P"};
  std::vector<double> values{1};
  s.labels = labels; s.values = values; s.parents = parents;
  // The chart area is 8 narrower and 12 lower than the canvas. At exactly 14 the padding is left
  // out and the group fills the area.
  s.width = 22; s.height = 26;  // area 14 x 14
  auto L = treemap_layout(s, 6);
  expect_rect(L->groups[0].rect, 4, 8, 14, 14);
  // One short side is enough to leave the padding out, although the width has plenty of room.
  s.width = 100; s.height = 26;  // area 92 x 14
  L = treemap_layout(s, 6);
  EXPECT_NEAR(L->groups[0].rect.w, 92, 1e-12);
}

TEST(TreemapLayout, GroupInsetWhenLargeEnough) {
  TreemapSpec s;
  std::vector<std::string> labels{"a"}, parents{"P"};
  std::vector<double> values{1};
  s.labels = labels; s.values = values; s.parents = parents;
  s.width = 23; s.height = 27;  // area 15 x 15
  auto L = treemap_layout(s, 6);
  // Padding of 6 on both sides leaves 15 - 12 = 3, and the corner moves from (4, 8) to (10, 14).
  expect_rect(L->groups[0].rect, 10, 14, 3, 3);
}

TEST(TreemapLayout, FallbackPaletteCyclesAfterFifteenGroups) {
  Input in;
  for (int g = 0; g < 16; ++g) {
    in.labels.push_back("i" + std::to_string(g));
    in.values.push_back(1);
    in.parents.push_back("G" + std::to_string(g));
  }
  auto L = treemap_layout(in.spec(), 0);
  ASSERT_TRUE(L);
  EXPECT_EQ(L->palette.size(), 15u);
  EXPECT_EQ(L->group_colors.at("G14"), 0xa78bfau);
  // The sixteenth group has index 15, which wraps round to 0 and so repeats the first colour.
  EXPECT_EQ(L->group_colors.at("G15"), 0x636efau);
}

TEST(TreemapLayout, ManyGroupsStayFast) {
  Input in;
  // Every item has a group of its own. Searching a plain list of groups for each item would take
  // over a billion comparisons, and the test would become noticeably slow.
  for (int g = 0; g < 50000; ++g) {
    in.labels.push_back("i" + std::to_string(g));
    in.values.push_back(1 + g % 7);
    in.parents.push_back("G" + std::to_string(g));
  }
  auto L = treemap_layout(in.spec(), 0);
  ASSERT_TRUE(L);
  EXPECT_EQ(L->groups.size(), 50000u);
}
