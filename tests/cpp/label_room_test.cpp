#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "services/plot/statistical/common/axes.hpp"
#include "services/plot/statistical/common/axis_names.hpp"
#include "services/plot/statistical/common/label_room.hpp"
#include "services/plot/statistical/common/small_marks.hpp"

namespace {

using korv::plot::LabelRoom;

struct Box {
  double x0, y0, x1, y1;
};

bool crosses(const Box& a, const Box& b, double pad) {
  return b.x0 < a.x1 + pad && a.x0 - pad < b.x1 && b.y0 < a.y1 + pad && a.y0 - pad < b.y1;
}

TEST(LabelRoom, TakesOnlyBoxesClearOfEveryKeptOne) {
  struct Case {
    const char* what;
    Box second;
    bool taken;
  };
  const Case cases[] = {
      {"far apart", {100, 100, 140, 112}, true},
      {"crossing", {30, 5, 70, 17}, false},
      {"inside", {10, 2, 20, 8}, false},
      {"reversed corners, crossing", {70, 17, 30, 5}, false},
      {"touching within the pad", {40.5, 0, 80, 12}, false},
      {"clear of the pad", {41.5, 0, 80, 12}, true},
      {"spans many cells and crosses", {-5000, 6, 5000, 7}, false},
      {"not finite", {std::nan(""), 0, 10, 10}, false},
      {"infinite", {0, 0, std::numeric_limits<double>::infinity(), 10}, false},
  };
  for (const Case& c : cases) {
    LabelRoom room;
    ASSERT_TRUE(room.take(0, 0, 40, 12)) << c.what;
    EXPECT_EQ(room.take(c.second.x0, c.second.y0, c.second.x1, c.second.y1), c.taken) << c.what;
    EXPECT_EQ(room.left_out(), c.taken ? 0u : 1u) << c.what;
  }
}

TEST(LabelRoom, HeldBoxesAreKeptClearOfButAlwaysTaken) {
  LabelRoom room;
  room.hold(0, 0, 100, 20);
  room.hold(50, 0, 150, 20);  // held over a held box: still kept
  EXPECT_EQ(room.kept(), 2u);
  EXPECT_FALSE(room.take(120, 10, 160, 30));
  EXPECT_TRUE(room.take(0, 40, 10, 50));
}

// The part of the smaller box two boxes share, against a box of 40 x 10
// kept at the origin.
TEST(LabelRoom, SharesThePartOfTheSmallerBox) {
  struct Case {
    const char* what;
    Box box;
    double shared;
  };
  const Case cases[] = {
      {"apart", {0, 20, 40, 30}, 0.0},
      {"touching", {40, 0, 80, 10}, 0.0},
      {"stacked a quarter over", {0, 7.5, 40, 17.5}, 0.25},
      {"a smaller box half over", {30, 0, 50, 5}, 0.5},
      {"a larger box over all of it", {-10, -10, 100, 100}, 1.0},
      {"reversed corners", {40, 17.5, 0, 7.5}, 0.25},
      {"spans many cells", {-5000, 5, 5000, 15}, 0.5},
      {"no area, inside", {10, 5, 10, 5}, 0.0},
      {"not finite", {std::nan(""), 0, 10, 10}, 1.0},
  };
  for (const Case& c : cases) {
    LabelRoom room;
    room.hold(0, 0, 40, 10);
    EXPECT_NEAR(room.most_shared(c.box.x0, c.box.y0, c.box.x1, c.box.y1), c.shared, 1e-12) << c.what;
  }
  LabelRoom room;
  EXPECT_EQ(room.most_shared(0, 0, 40, 10), 0.0);
  room.hold(0, 0, 40, 10);
  room.hold(0, 8, 40, 18);
  EXPECT_NEAR(room.most_shared(0, 6, 40, 16), 0.8, 1e-12) << "the most of any box kept";
}

// A seeded crowd: the largest share of any box kept, as a scan of them all
// finds it, while the crowd stays within the budget of one question.
TEST(LabelRoom, SharesWhatABruteForceScanFinds) {
  std::mt19937 rng(5);
  std::uniform_real_distribution<double> at(0.0, 900.0), size(4.0, 60.0);
  LabelRoom room;
  std::vector<Box> kept;
  auto share = [](const Box& a, const Box& b) {
    const double w = std::min(a.x1, b.x1) - std::max(a.x0, b.x0), h = std::min(a.y1, b.y1) - std::max(a.y0, b.y0);
    if (w <= 0 || h <= 0) return 0.0;
    return w * h / std::min((a.x1 - a.x0) * (a.y1 - a.y0), (b.x1 - b.x0) * (b.y1 - b.y0));
  };
  for (int i = 0; i < 2000; ++i) {
    Box b{at(rng), at(rng), 0, 0};
    b.x1 = b.x0 + size(rng) * (i % 97 == 0 ? 40.0 : 1.0);
    b.y1 = b.y0 + size(rng) / 3;
    double most = 0.0;
    for (const Box& k : kept) most = std::max(most, share(b, k));
    ASSERT_NEAR(room.most_shared(b.x0, b.y0, b.x1, b.y1), most, 1e-12) << i;
    if (most <= 0.3) {
      room.hold(b.x0, b.y0, b.x1, b.y1);
      kept.push_back(b);
    }
  }
  EXPECT_GT(kept.size(), 200u);
}

// A seeded crowd against the brute-force rule: the grid keeps the same
// boxes, wide and far ones included.
TEST(LabelRoom, CrowdKeepsWhatABruteForceScanKeeps) {
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> at(-300.0, 3000.0), size(2.0, 80.0);
  LabelRoom room(24.0);
  std::vector<Box> kept;
  for (int i = 0; i < 5000; ++i) {
    Box b{at(rng), at(rng), 0, 0};
    b.x1 = b.x0 + size(rng) * (i % 97 == 0 ? 200.0 : 1.0);
    b.y1 = b.y0 + size(rng) / 4;
    if (i % 501 == 0) b.x0 = -1e12;  // far off any page
    bool clear = true;
    for (const Box& k : kept) clear = clear && !crosses(b, k, 1.0);
    ASSERT_EQ(room.take(b.x0, b.y0, b.x1, b.y1), clear) << i;
    if (clear) kept.push_back(b);
  }
  EXPECT_EQ(room.kept(), kept.size());
  EXPECT_EQ(room.kept() + room.left_out(), 5000u);
}

// Texts beside a dense crowd of held marks (thousands along one line, as a
// long scatter draws them) are answered from the raster past the budget: no
// text taken crosses a mark or a text, and none is left out that stands
// clear of everything by more than a pixel.
TEST(LabelRoom, ADenseCrowdNeverLetsATextCrossAMark) {
  std::mt19937 rng(11);
  std::uniform_real_distribution<double> along(0.0, 1.0), off(-60.0, 60.0), wide(20.0, 70.0);
  LabelRoom room;
  std::vector<Box> held, taken;
  for (int i = 0; i < 20000; ++i) {
    const double t = along(rng), x = 40 + 500 * t, y = 40 + 300 * t;
    held.push_back({x - 3, y - 3, x + 3, y + 3});
    room.hold(x - 3, y - 3, x + 3, y + 3);
  }
  int near_misses = 0;
  for (int i = 0; i < 3000; ++i) {
    const double t = along(rng), x = 40 + 500 * t + off(rng), y = 40 + 300 * t + off(rng);
    const Box b{x, y, x + wide(rng), y + 10};
    bool clear = true, clear_by_a_pixel = true;
    for (const std::vector<Box>* boxes : {&held, &taken}) {
      for (const Box& k : *boxes) {
        clear = clear && !crosses(b, k, 1.0);
        clear_by_a_pixel = clear_by_a_pixel && !crosses(b, k, 2.0);
      }
    }
    const bool got = room.take(b.x0, b.y0, b.x1, b.y1);
    if (got) {
      ASSERT_TRUE(clear) << i;
      taken.push_back(b);
    } else {
      ASSERT_FALSE(clear_by_a_pixel) << i;
      near_misses += clear;
    }
  }
  EXPECT_GT(taken.size(), 100u);
  EXPECT_LT(near_misses, 300) << taken.size() << " taken";
}

TEST(RingLabels, NamesAroundARingKeepTheirRoomAcrossWhereItCloses) {
  struct Case {
    std::size_t count;
    double radius, room;
    std::vector<std::size_t> shown;  // empty: checked by the gaps alone
  };
  const Case cases[] = {
      {1, 100, 50, {0}},
      {4, 100, 50, {0, 1, 2, 3}},
      {7, 10, 50, {0}},               // a ring shorter than two names keeps its first
      {10, 40, 60, {0, 3, 6}},        // 9 would stand one slot from 0
      {9, 40, 60, {0, 3, 6}},         // a whole number of steps closes evenly
      {300, 250, 70, {}},
      {301, 250, 70, {}},
  };
  for (const Case& c : cases) {
    const korv::plot::RingLabels named = korv::plot::ring_label_step(c.count, c.radius, c.room);
    std::vector<std::size_t> shown;
    for (std::size_t i = 0; i < c.count; ++i)
      if (named.shown(i)) shown.push_back(i);
    if (!c.shown.empty()) {
      EXPECT_EQ(shown, c.shown) << c.count << " names at " << c.radius;
    }
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.front(), 0u);
    const double slot = 6.283185307179586 * c.radius / static_cast<double>(c.count);
    for (std::size_t k = 0; k + 1 < shown.size(); ++k)
      EXPECT_GE((shown[k + 1] - shown[k]) * slot, c.room) << c.count << " at " << shown[k];
    if (shown.size() > 1) {
      EXPECT_GE((c.count - shown.back()) * slot, c.room) << c.count << " where it closes";
    }
  }
}

}  // namespace

namespace {

TEST(NameStep, NamesAlongOrAcrossAnAxisKeepTheirRoom) {
  using korv::plot::across_name_step;
  using korv::plot::along_name_step;
  using korv::plot::kNameGap;
  struct Case {
    const char* what;
    std::size_t got, want;
  };
  const Case cases[] = {
      {"along: a slot that holds the name and its gap", along_name_step(40.0, 40.0 - kNameGap), 1},
      {"along: a slot a hair short", along_name_step(39.9, 40.0 - kNameGap), 2},
      {"along: a crowd", along_name_step(1.5, 40.0 - kNameGap), 27},
      {"along: a slot of no size", along_name_step(0.0, 30.0), 1},
      {"across: a row of a line", across_name_step(10.0 + kNameGap, 10.0), 1},
      {"across: rows of a pixel", across_name_step(1.0, 10.0), 14},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.want) << c.what;
}

TEST(NameStep, AMarkedNameIsMeasuredAsShown) {
  using korv::plot::marked_name_width;
  using korv::plot::name_text_width;
  // whole where it fits the limit
  EXPECT_DOUBLE_EQ(marked_name_width("Central", 10.0, 12), name_text_width("Central", 10.0));
  // cut: its start and the ellipsis, narrower than the whole name
  const double cut = marked_name_width("Central region east", 10.0, 8);
  EXPECT_DOUBLE_EQ(cut, name_text_width("Central\xe2\x80\xa6", 10.0));
  EXPECT_LT(cut, name_text_width("Central region east", 10.0));
  // the widest of a list is its widest as shown
  const std::vector<std::string> names = {"a", "Central region east", "bb"};
  EXPECT_DOUBLE_EQ(korv::plot::widest_marked_name(names, 10.0, 8), cut);
}

TEST(RingLabels, BoxesAroundARingAreKeptWhereTheyClearTheirNeighbours) {
  // n boxes w px wide, one a slot of 10 px along a line that closes on
  // itself (the last box's neighbour is the first, shifted a turn)
  struct Case {
    std::size_t count;
    double width;
    std::size_t least, every;
  };
  const Case cases[] = {
      {12, 7.0, 1, 1},   // apart: every name
      {12, 8.5, 1, 2},   // each meets the next: every other
      {12, 25.0, 1, 3},  // three slots to a name
      {12, 7.0, 3, 3},   // never below the family's own step
      {10, 25.0, 1, 3},  // 9 would meet 0 across the close: left out by RingLabels
      {1, 50.0, 1, 1},
  };
  for (const Case& c : cases) {
    const double turn = 10.0 * static_cast<double>(c.count);
    const korv::plot::RingLabels r = korv::plot::least_clear_ring_step(
        c.count,
        [&](std::size_t i, double* b) {
          b[0] = 10.0 * static_cast<double>(i);
          b[2] = b[0] + c.width;
          b[1] = 0.0;
          b[3] = 10.0;
        },
        2.0, c.least);
    EXPECT_EQ(r.every, c.every) << c.count << " boxes of " << c.width;
    // the kept boxes clear one another, the last the first a turn on
    std::vector<double> at;
    for (std::size_t i = 0; i < c.count; ++i)
      if (r.shown(i)) at.push_back(10.0 * static_cast<double>(i));
    ASSERT_FALSE(at.empty());
    EXPECT_EQ(at.front(), 0.0);
    for (std::size_t k = 1; k < at.size(); ++k) EXPECT_GE(at[k] - at[k - 1], c.width + 2.0);
    if (at.size() > 1) {
      EXPECT_GE(turn - at.back(), c.width + 2.0);
    }
  }
}

TEST(NameStep, AxisNamesKeepTheFamilysStepUnlessTheyWouldMeet) {
  const std::vector<std::string> shorts(12, "Jan"), longs(12, "Central African Republic");
  struct Case {
    const char* what;
    const std::vector<std::string>* names;
    double slot;
    std::size_t limit, least, every;
    bool whole;
  };
  const Case cases[] = {
      {"short names in wide slots", &shorts, 60.0, 12, 1, 1, true},
      {"the family's own step stands where names stay apart", &shorts, 60.0, 12, 3, 3, false},
      {"cut names thin by their shown width", &longs, 20.0, 12,  1, 0, false},
      {"a cut name is not whole even in a wide slot", &longs, 200.0, 12, 1, 1, false},
  };
  for (const Case& c : cases) {
    const korv::plot::AxisNameStep s = korv::plot::axis_name_step(*c.names, c.names->size(), c.slot, 9.0, c.limit, c.least);
    const std::size_t want =
        c.every ? c.every
                : korv::plot::along_name_step(c.slot, korv::plot::widest_marked_name(*c.names, 9.0, c.limit));
    EXPECT_EQ(s.every, want) << c.what;
    EXPECT_GT(s.every, 0u) << c.what;
    EXPECT_EQ(s.all_whole, c.whole) << c.what;
  }
}

}  // namespace
