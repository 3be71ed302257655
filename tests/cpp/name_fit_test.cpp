#include <gtest/gtest.h>

#include <string>

#include "services/plot/statistical/common/axes.hpp"

using namespace korv::plot;

TEST(NameFit, WholeCutOrNothing) {
  struct Row {
    const char* name;
    double room;
    std::size_t limit;
    const char* shown;
  };
  // 10 px names, each character as wide as DejaVu Sans or Arial draws it
  // ("Oslo" 21.99 px), 10 px for the ellipsis.
  const Row rows[] = {
      {"Oslo", 100, std::size_t(-1), "Oslo"},
      {"Oslo", 22, std::size_t(-1), "Oslo"},                           // just its room
      {"Oslo", 21.9, std::size_t(-1), "O\xe2\x80\xa6"},
      {"Porto", 28, std::size_t(-1), "Porto"},                         // no longer over-cut
      {"WWWW", 30, std::size_t(-1), "WW\xe2\x80\xa6"},                   // wide letters take their width
      {"abcdefghij", 40, std::size_t(-1), "abcd\xe2\x80\xa6"},
      {"abcdefghij", 5, std::size_t(-1), ""},                          // not even the ellipsis fits
      {"abcdefghijklmnop", 1000, 14, "abcdefghijklm\xe2\x80\xa6"},     // past the byte limit
      {"\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9", 40, std::size_t(-1),
       "\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9"},                // 36.96 px: fits
      {"\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9", 30, std::size_t(-1),
       "\xc3\xa9\xc3\xa9\xc3\xa9\xe2\x80\xa6"},                        // cut between characters
  };
  for (const Row& r : rows) {
    EXPECT_EQ(fitted_name(r.name, 10.0, r.room, r.limit), r.shown) << r.name << " " << r.room;
    const NameFit f = fit_name(r.name, 10.0, r.room, r.limit);
    EXPECT_EQ(f.whole, std::string(r.shown) == r.name);
  }
  // bold letters are wider: "Oslo" takes 24.78 px
  EXPECT_EQ(fitted_name("Oslo", 10.0, 25, kAnyLength, true), "Oslo");
  EXPECT_EQ(fitted_name("Oslo", 10.0, 22, kAnyLength, true), "O\xe2\x80\xa6");
}

TEST(NameFit, AppendedEscapedAndTellsACut) {
  std::string out;
  EXPECT_FALSE(append_fitted_name(out, "a&b<c", 10.0, 1000));
  EXPECT_EQ(out, "a&amp;b&lt;c");
  out.clear();
  EXPECT_TRUE(append_fitted_name(out, "a&b<cdefgh", 10.0, 40));
  EXPECT_EQ(out, "a&amp;b&lt;\xe2\x80\xa6");
}

TEST(NameFit, KeptOnThePageWithItsTitleWhereCut) {
  struct Row {
    double x;
    TickAnchor anchor;
    bool bold;
    const char* written;
  };
  // "Oslo" on a page 200 px wide, 2 px kept clear of each edge: 21.99 px,
  // 24.78 px bold
  const Row rows[] = {
      {20, TickAnchor::middle, false, "Oslo"},                                   // 36 px of room
      {12, TickAnchor::middle, false, "O\xe2\x80\xa6<title>Oslo</title>"},       // 20 px
      {188, TickAnchor::middle, false, "O\xe2\x80\xa6<title>Oslo</title>"},      // the right edge is nearer
      {170, TickAnchor::start, false, "Oslo"},                                   // 28 px
      {180, TickAnchor::start, false, "O\xe2\x80\xa6<title>Oslo</title>"},       // 18 px
      {30, TickAnchor::end, false, "Oslo"},                                      // 28 px
      {20, TickAnchor::end, false, "O\xe2\x80\xa6<title>Oslo</title>"},          // 18 px
      {172, TickAnchor::start, true, "Oslo"},                                    // 26 px
      {175, TickAnchor::start, true, "O\xe2\x80\xa6<title>Oslo</title>"},        // 23 px
      {-40, TickAnchor::middle, false, "<title>Oslo</title>"},                   // off the page
  };
  for (const Row& r : rows) {
    std::string out;
    append_name_on_page(out, "Oslo", 10.0, r.x, r.anchor, 200.0, r.bold);
    EXPECT_EQ(out, r.written) << r.x << " " << static_cast<int>(r.anchor);
  }
  std::string out;
  append_name_on_page(out, "a<b", 10.0, 100, TickAnchor::middle, 200.0);
  EXPECT_EQ(out, "a&lt;b");
}

TEST(NameFit, OutwardAnchors) {
  struct Row {
    double c;
    TickAnchor anchor;
    const char* word;
  };
  const Row rows[] = {
      {1.0, TickAnchor::start, "start"}, {0.16, TickAnchor::start, "start"}, {0.15, TickAnchor::middle, "middle"},
      {0.0, TickAnchor::middle, "middle"}, {-0.15, TickAnchor::middle, "middle"}, {-0.16, TickAnchor::end, "end"},
      {-1.0, TickAnchor::end, "end"},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(outward_anchor(r.c), r.anchor) << r.c;
    EXPECT_EQ(anchor_word(outward_anchor(r.c)), r.word) << r.c;
  }
}
