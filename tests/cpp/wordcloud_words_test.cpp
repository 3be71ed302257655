// Word cloud boxes and inside tests.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "services/plot/statistical/wordcloud/wordcloud_record.hpp"

using namespace korv::plot;

// A word's box is 8 px of page and its width in the widest bold face a
// browser may draw it in: its own advance for each ASCII character, other
// letters by their case, the wide scripts a whole em.
TEST(WordCloudBoxes, WidthByCharacter) {
  struct Case {
    const char* word;
    double width;
  };
  const Case cases[] = {{"AAA", 8 + 3 * 7.74},
                        {"aaa", 8 + 3 * 6.75},
                        {"a a", 8 + 2 * 6.75 + 3.49},
                        {"iii", 8 + 3 * 3.43},
                        {"WWW", 8 + 3 * 11.04},
                        {"", 8.0},
                        {"\xC3\x89t\xC3\xA9", 8 + 9.0 + 4.79 + 7.5},
                        {"\xD0\x96\xD0\xB6", 8 + 9.0 + 7.5},
                        {"\xE6\xBC\xA2\xE5\xAD\x97", 8 + 2 * 10.0}};
  for (const Case& c : cases) EXPECT_NEAR(word_box_width(c.word, 10.0), c.width, 1e-9) << c.word;
}

TEST(WordCloudShapes, HeartLobesAndPoint) {
  const WordArea a{0, 0, 1, 1};
  const std::uint8_t heart = SHAPE_HEART;
  struct Case {
    double nx, ny;
    bool inside;
  };
  const Case cases[] = {{0.9, -0.6, true}, {0.9, 0.6, false}, {1.0, 0.0, true}, {0.0, 0.0, true}};
  for (const Case& c : cases)
    EXPECT_EQ(inside_shape(&heart, c.nx, c.ny, 0, 0, a), c.inside) << c.nx << "," << c.ny;
}

TEST(WordCloudMask, TwoByOneKeepsTheLeftColumn) {
  const std::vector<std::int32_t> cells{1, 0};
  const MaskGrid g{cells, 2, 1};
  const WordArea a{0, 0, 1, 1};
  // u = (x + 1) / 2: below 0.5 is column 0.
  EXPECT_TRUE(inside_mask(&g, -0.9, -0.5, 0.5, 0.5, a));
  EXPECT_FALSE(inside_mask(&g, -0.5, -0.5, 0.5, 0.5, a));  // right corners reach u = 0.5
  const MaskGrid none{cells, 0, 1};
  EXPECT_TRUE(inside_mask(&none, 5, 5, 1, 1, a));
}

TEST(WordCloudPlacement, SpiralEndsOnHugeCanvases) {
  // A word that fits nowhere must not walk a spiral of a billion steps.
  std::vector<std::string> words{"first", std::string(400, 'W')};
  std::vector<double> sizes{12, 50};
  const std::uint8_t rect = SHAPE_RECT;
  const auto boxes = place_words(words, sizes, 2e9, 40, 8, &rect, &inside_shape);
  EXPECT_EQ(boxes.size(), 1u);
}

namespace {

struct Lcg {
  std::uint64_t x;
  std::uint64_t next() {
    x = x * 6364136223846793005ull + 1442695040888963407ull;
    return x >> 11;
  }
};

bool same_boxes(const std::vector<WordBox>& a, const std::vector<WordBox>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t k = 0; k < a.size(); ++k)
    if (a[k].x != b[k].x || a[k].y != b[k].y || a[k].w != b[k].w || a[k].h != b[k].h || a[k].index != b[k].index)
      return false;
  return true;
}

}  // namespace

// The shortcuts of the placement (steps known to be blocked, steps dropped
// for every word) must leave each word where testing every step puts it.
TEST(WordCloudPlacement, SameBoxesAsTestingEveryStep) {
  std::vector<std::int32_t> ring(30 * 20);
  for (int r = 0; r < 20; ++r)
    for (int c = 0; c < 30; ++c) {
      const double u = (c - 14.5) / 15.0, v = (r - 9.5) / 10.0;
      ring[r * 30 + c] = (u * u + v * v <= 1.0 && u * u + v * v >= 0.2) ? 1 : 0;
    }
  // Masks whose most cells are empty, as thin as one column, and of one cell:
  // the placement drops the steps whose centre lies outside them.
  std::vector<std::int32_t> sparse(24 * 16), column(20, 1), one{1};
  for (std::size_t i = 0; i < sparse.size(); ++i) sparse[i] = (i * 7919 % 97) < 9 ? 1 : 0;
  const MaskGrid masks[] = {{ring, 30, 20}, {sparse, 24, 16}, {column, 1, 20}, {one, 1, 1}};
  struct Case {
    const char* name;
    std::size_t words;
    double W, H, T;
    int distinct_sizes;  // 0: every size its own
    bool sorted;
  };
  const Case cases[] = {
      {"few", 30, 900, 500, 8, 0, true},        {"full canvas", 700, 500, 300, 38, 0, true},
      {"size ties", 800, 500, 300, 8, 12, true}, {"one size", 500, 400, 300, 8, 1, true},
      {"unsorted", 400, 500, 300, 8, 0, false},  {"tall small", 400, 120, 500, 8, 5, true},
      {"tiny canvas", 50, 30, 20, 8, 0, true},
  };
  for (const Case& c : cases) {
    Lcg g{c.words * 31 + 7};
    std::vector<std::string> words(c.words);
    std::vector<double> sizes(c.words);
    for (std::size_t i = 0; i < c.words; ++i) {
      const std::size_t len = 1 + g.next() % 9;
      for (std::size_t k = 0; k < len; ++k) words[i] += static_cast<char>(g.next() % 3 == 0 ? 'A' + g.next() % 26 : 'a' + g.next() % 26);
      sizes[i] = c.distinct_sizes ? 8.0 + 40.0 * double(g.next() % c.distinct_sizes) / c.distinct_sizes
                                  : 8.0 + double(g.next() % 100000) / 2500.0;
    }
    if (c.sorted) std::sort(sizes.begin(), sizes.end(), std::greater<>());
    for (std::uint8_t shape = SHAPE_RECT; shape <= SHAPE_STAR; ++shape) {
      SCOPED_TRACE(std::string(c.name) + " shape " + std::to_string(shape));
      const auto want = place_words_plain(words, sizes, c.W, c.H, c.T, &shape, &inside_shape);
      const auto got = place_words(words, sizes, c.W, c.H, c.T, &shape, &inside_shape);
      EXPECT_TRUE(same_boxes(got, want)) << got.size() << " boxes instead of " << want.size();
    }
    SCOPED_TRACE(c.name);
    for (const MaskGrid& mask : masks)
      EXPECT_TRUE(same_boxes(place_words(words, sizes, c.W, c.H, c.T, &mask, &inside_mask),
                             place_words_plain(words, sizes, c.W, c.H, c.T, &mask, &inside_mask)))
          << "mask " << mask.width << " x " << mask.height;
    EXPECT_TRUE(same_boxes(place_words(words, sizes, c.W, c.H, c.T, nullptr, &inside_anywhere),
                           place_words_plain(words, sizes, c.W, c.H, c.T, nullptr, &inside_anywhere)));
  }
}

namespace {

bool same_bubbles(const std::vector<PlacedBubble>& a, const std::vector<PlacedBubble>& b, std::string& why) {
  if (a.size() != b.size()) {
    why = std::to_string(a.size()) + " bubbles instead of " + std::to_string(b.size());
    return false;
  }
  for (std::size_t k = 0; k < a.size(); ++k)
    if (a[k].x != b[k].x || a[k].y != b[k].y || a[k].r != b[k].r || a[k].index != b[k].index ||
        a[k].found != b[k].found) {
      why = "bubble " + std::to_string(k) + " at " + std::to_string(a[k].x) + "," + std::to_string(a[k].y) +
            " instead of " + std::to_string(b[k].x) + "," + std::to_string(b[k].y);
      return false;
    }
  return true;
}

}  // namespace

// Steps known to be blocked for a radius and up, and steps dropped once the
// smallest bubble cannot fit, must leave every bubble where testing every
// step of its walk puts it.
TEST(WordCloudBubbles, SameAsTestingEveryStep) {
  struct Case {
    const char* name;
    std::size_t bubbles;
    double W, H, T;
    int distinct;  // 0: every radius its own
    int order;     // 1 largest first, -1 smallest first, 0 as drawn
    double r_lo, r_hi;
  };
  const Case cases[] = {
      {"few", 25, 900, 500, 38, 0, 1, 12, 74},
      {"plot fills up", 700, 900, 500, 38, 0, 1, 12, 74},
      {"radius ties", 700, 900, 500, 8, 7, 1, 12, 79},
      {"one radius", 800, 600, 400, 8, 1, 1, 20, 20},
      {"smallest first", 500, 700, 500, 8, 0, -1, 12, 60},
      {"as drawn", 500, 700, 500, 38, 0, 0, 12, 60},
      {"wide and low", 600, 2000, 160, 38, 9, 1, 12, 30},
      {"larger canvas", 900, 1800, 1400, 8, 40, 1, 12, 200},
      // A small plot makes the radii fall as frequencies grow, down to below 0.
      {"shrinking radii", 400, 100, 100, 38, 0, -1, -6, 12},
      {"tiny canvas", 60, 40, 30, 8, 0, 1, 12, 14},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Lcg g{c.bubbles * 131 + 17};
    std::vector<double> radii(c.bubbles);
    for (double& r : radii) {
      const double u = c.distinct ? double(g.next() % c.distinct) / std::max(c.distinct - 1, 1)
                                  : double(g.next() % 1000000) / 1e6;
      r = c.r_lo + (c.r_hi - c.r_lo) * u;
    }
    if (c.order > 0) std::sort(radii.begin(), radii.end(), std::greater<>());
    if (c.order < 0) std::sort(radii.begin(), radii.end());
    const auto want = place_bubbles_plain(radii, c.W, c.H, c.T);
    const auto got = place_bubbles(radii, c.W, c.H, c.T);
    std::string why;
    EXPECT_TRUE(same_bubbles(got, want, why)) << why;
  }
}

namespace {

bool apart(const WordBox& a, const WordBox& b) {
  return a.x + a.w <= b.x + 1e-9 || b.x + b.w <= a.x + 1e-9 || a.y + a.h <= b.y + 1e-9 || b.y + b.h <= a.y + 1e-9;
}

}  // namespace

// Boxes laid out by forces or a golden angle: a box clear of those before it
// stays where it was wanted, one on top of them moves to a clear place near
// by, and none leaves the area more than where it was wanted.
TEST(WordCloudPlacement, NearPlacesKeepBoxesApart) {
  const NearArea area{0, 0, 400, 300, 20, 20, 380, 280};
  struct Case {
    const char* what;
    std::vector<double> ws, hs, xs, ys;
  };
  const Case cases[] = {
      {"two apart", {60, 60}, {20, 20}, {100, 300}, {100, 200}},
      {"three on one spot", {80, 80, 80}, {30, 30, 30}, {200, 200, 200}, {150, 150, 150}},
      {"a row overlapping its neighbours", {90, 90, 90, 90}, {24, 24, 24, 24}, {150, 180, 210, 240}, {150, 150, 150, 150}},
      {"one wanted past the area's edge", {120, 120}, {40, 40}, {10, 30}, {150, 150}},
  };
  for (const Case& c : cases) {
    const auto boxes = place_near(c.ws, c.hs, c.xs, c.ys, area);
    ASSERT_EQ(boxes.size(), c.ws.size()) << c.what;
    // the first box never moves
    EXPECT_DOUBLE_EQ(boxes[0].x + boxes[0].w / 2, c.xs[0]) << c.what;
    EXPECT_DOUBLE_EQ(boxes[0].y + boxes[0].h / 2, c.ys[0]) << c.what;
    for (std::size_t i = 0; i < boxes.size(); ++i) {
      EXPECT_DOUBLE_EQ(boxes[i].w, c.ws[i]);
      for (std::size_t j = 0; j < i; ++j) EXPECT_TRUE(apart(boxes[i], boxes[j])) << c.what << ": " << i << " on " << j;
      const double wanted_out = std::max(0.0, area.x0 - (c.xs[i] - c.ws[i] / 2));
      EXPECT_GE(boxes[i].x, area.x0 - wanted_out - 1e-6) << c.what;
      EXPECT_LE(boxes[i].y + boxes[i].h, area.y1 + 1e-6) << c.what;
    }
  }
  // clear boxes stay where they were wanted
  const auto kept = place_near(cases[0].ws, cases[0].hs, cases[0].xs, cases[0].ys, area);
  EXPECT_DOUBLE_EQ(kept[1].x, 300 - 30.0);
  EXPECT_DOUBLE_EQ(kept[1].y, 200 - 10.0);
}
