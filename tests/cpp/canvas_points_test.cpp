/*
 * Renders canvas point pages and checks the text that comes back: the numbers in the header, the
 * packed pixel pairs, the escaped title and the value texts for the cards. Each test fills a
 * CanvasPointsSpec, passes x and y lists to render_canvas_points and searches the page for exact
 * fragments. Where a whole literal must match, between() cuts it out, so extra content fails too.
 */
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "services/plot/canvas_points/canvas_points.hpp"

using namespace korv::plot;

namespace {
// Gives "" when a is not found. When b is not found, the length is larger than what is left and
// substr stops at the end of s, so the rest of the page comes back and the comparison fails with
// it visible.
std::string between(const std::string& s, const std::string& a, const std::string& b) {
  const auto i = s.find(a);
  if (i == std::string::npos) return "";
  const auto j = s.find(b, i + a.size());
  return s.substr(i + a.size(), j - i - a.size());
}
}  // namespace

TEST(CanvasPoints, HeaderNumbersAndPacking) {
  CanvasPointsSpec spec;
  spec.width = 50;
  spec.height = 480;
  spec.color = 0xff000a0b;
  spec.mode = 1;
  // Four x values meet three y values: N is 3, yet maxX is 3.00, so the unpaired x still widens
  // the range. That puts x=1 at pixel 3 of 0 to 9.
  const std::string page = render_canvas_points(spec, std::vector<double>{0, 1, 2, 3}, std::vector<double>{5, 6, 7});
  EXPECT_NE(page.find("pW=10,pH=396,W=50,H=480"), std::string::npos);
  EXPECT_NE(page.find(",N=3,MODE=1,GL=0,COLOR='#000a0b'"), std::string::npos);
  EXPECT_NE(page.find("minX=0.00,maxX=3.00,rX=3.00,minY=5.00,maxY=7.00,rY=2.00"), std::string::npos);
  // (0,5) -> (0, pH-1); (1,6) -> (3, 198); (2,7) -> (6, 0): little-endian pairs.
  EXPECT_EQ(between(page, "PTS=b64('", "'"), "AACLAQMAxgAGAAAA");
  EXPECT_NE(page.find("aria-label=\"2D chart\""), std::string::npos);
}

TEST(CanvasPoints, EmptyAndEscapes) {
  CanvasPointsSpec spec;
  spec.title = "a'b\\\n</script>";
  const std::string page = render_canvas_points(spec, std::vector<double>{}, std::vector<double>{});
  // With no values the bounds stay inverted, minimum above maximum, and the range is printed as
  // 0.00.
  EXPECT_NE(page.find("minX=184467440737095516.15,maxX=-184467440737095516.15,rX=0.00"), std::string::npos);
  EXPECT_NE(page.find(",N=0,"), std::string::npos);
  // The same title is escaped in two ways. In the script string the angle brackets become \x3C and
  // \x3E, so the title cannot close the script element; in the attribute, quote and brackets
  // become entities while backslash and line break stay.
  EXPECT_NE(page.find("TITLE='a\\'b\\\\\\n\\x3C/script\\x3E'"), std::string::npos);
  EXPECT_NE(page.find("aria-label=\"a&#39;b\\\n&lt;/script&gt;\""), std::string::npos);
}

TEST(CanvasPoints, CardsCarryThePointsOwnTexts) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    const char* name;
    int mode;
    bool index_x;
    std::vector<double> xs, ys;
    const char* texts;  // what follows "),VY=" up to the statement's end
  };
  const Case cases[] = {
      // a line names the index and its value; a gap keeps its slot, empty
      {"line", 1, true, {0, 1, 2, 3}, {4131693258540.1235, nan, -2.5, 1e-9}, "'4131693258540.1235,,-2.50,1e-9',VX=null;"},
      // dots name x and y; a missing dot leaves both lists, as it leaves the pixels
      {"dots", 0, false, {0.1, nan, 3e17, -7}, {5, 6, 7, 8}, "'5.00,7.00,8.00',VX='0.10,3e17,-7.00';"},
      {"empty", 1, true, {}, {}, "'',VX=null;"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CanvasPointsSpec spec;
    spec.mode = c.mode;
    spec.index_x = c.index_x;
    const std::string page = render_canvas_points(spec, c.xs, c.ys);
    // The cut stops before the semicolon, so it is put back to compare the complete statement.
    EXPECT_EQ(between(page, "'),VY=", ";") + ";", c.texts);
  }
}
