// Word cloud boxes and inside tests.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "services/plot/statistical/wordcloud/wordcloud_record.hpp"

using namespace korv::plot;

TEST(WordCloudBoxes, WidthByCharacterClass) {
  struct Case {
    const char* word;
    double width;
  };
  const Case cases[] = {{"AAA", 29.6}, {"aaa", 24.5}, {"a a", 22.0}, {"", 8.0}, {"\xC3\x89t\xC3\xA9", 8 + 7.2 + 5.5 + 5.5},
                        {"\xD0\x96\xD0\xB6", 8 + 7.2 + 5.5}};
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
