#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "platform/text/nearest.hpp"

using korv::text::edit_distance;
using korv::text::Nearest;

TEST(EditDistance, Cases) {
  struct Case {
    std::string_view a, b;
    std::size_t d;
  };
  const Case cases[] = {
      {"", "", 0},
      {"", "abc", 3},
      {"labels", "labels", 0},
      {"lables", "labels", 1},      // neighbours swapped
      {"lbael", "label", 1},
      {"titel", "title", 1},
      {"colr_hex", "color_hex", 1},  // one left out
      {"labels", "x_labels", 2},
      {"Title", "title", 0},         // letter case is no edit
      {"ca", "abc", 3},              // a swap is not combined with other edits of the same letters
      {"kitten", "sitting", 3},
      {"n_clusters", "k", 10},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(edit_distance(c.a, c.b), c.d) << c.a << " / " << c.b;
    EXPECT_EQ(edit_distance(c.b, c.a), c.d) << c.b << " / " << c.a;
  }
  const std::string longest(64, 'a'), too_long(65, 'a');
  EXPECT_EQ(edit_distance(longest, longest + ""), 0u);
  EXPECT_GT(edit_distance(too_long, too_long), 1000u);
}

TEST(Nearest, OffersOnlyNearWords) {
  struct Case {
    std::string_view word;
    std::vector<std::string_view> offered;
    std::string_view best;
  };
  const Case cases[] = {
      {"lables", {"label", "labels", "values"}, "labels"},
      {"lables", {"values"}, ""},                     // two edits are near for six letters, not three
      {"x_lable", {"x_label", "x_labels"}, "x_label"},
      {"kk", {"k"}, "k"},
      {"zzz", {"k", "x", "z"}, ""},                   // a hint keeps something of the word
      {"X", {"x", "y"}, "x"},                         // only the letter case differs
      {"abcd", {"abce", "abcf"}, "abce"},             // a tie keeps the first offered
      {"labels", {"labels"}, ""},                     // the word itself is no hint
      {"width", {"widths", "Width"}, "Width"},
  };
  for (const Case& c : cases) {
    Nearest n(c.word);
    for (std::string_view o : c.offered) n.offer(o);
    EXPECT_EQ(n.best(), c.best) << c.word;
  }
}
