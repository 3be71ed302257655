/*
 * Compares the text written by the line, canvas, area and slope helpers with literals worked out
 * by hand, so a changed digit, space or attribute order fails. Most helpers append to a string the
 * caller passes in, which is why each case starts from an empty one. The canvas page is searched
 * only for the pieces that depend on its input.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "services/plot/canvas_points/canvas_points.hpp"
#include "services/plot/default/line.hpp"
#include "services/plot/statistical/area/area_record.hpp"
#include "services/plot/statistical/slope/slope_record.hpp"

using namespace korv::plot;

namespace {
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

TEST(LineTypeSvg, Marks) {
  struct Case {
    const char* name;
    std::vector<double> values;
    std::vector<std::string> colours;
    double ceiling;
    bool vertical;
    std::string want;
  };
  const std::vector<Case> cases = {
      // one value is one point, at the start of the category axis, 3/10 up
      {"one value",
       {3},
       {"#111"},
       10,
       true,
       "<circle cx=\"80\" cy=\"486\" r=\"3\" fill=\"#111\" stroke=\"white\" stroke-width=\"1\" "
       "class=\"interactive-point\" data-index=\"0\"/>"},
      {"no colour", {1, 2}, {}, 10, true, ""},
      {"two vertical",
       {0, 10},
       {"#a", "#b"},
       10,
       true,
       "<circle cx=\"80\" cy=\"660\" r=\"3\" fill=\"#a\" stroke=\"white\" stroke-width=\"1\" "
       "class=\"interactive-point\" data-index=\"0\"/><line x1=\"80\" y1=\"660\" x2=\"1160\" y2=\"80\" "
       "stroke=\"#b\" stroke-width=\"2\" class=\"interactive-line\"/><circle cx=\"1160\" cy=\"80\" r=\"3\" "
       "fill=\"#b\" stroke=\"white\" stroke-width=\"1\" class=\"interactive-point\" data-index=\"1\"/>"},
      {"horizontal",
       {0.5, 1},
       {"c"},
       1,
       false,
       "<circle cx=\"620\" cy=\"80\" r=\"3\" fill=\"c\" stroke=\"white\" stroke-width=\"1\" "
       "class=\"interactive-point\" data-index=\"0\"/><line x1=\"620\" y1=\"80\" x2=\"1160\" y2=\"660\" "
       "stroke=\"c\" stroke-width=\"2\" class=\"interactive-line\"/><circle cx=\"1160\" cy=\"660\" r=\"3\" "
       "fill=\"c\" stroke=\"white\" stroke-width=\"1\" class=\"interactive-point\" data-index=\"1\"/>"},
  };
  for (const Case& c : cases) {
    std::string out;
    // The plot starts at 80 and is 1080 wide and 580 high, so values rise from y 660 to y 80: 3 of
    // 10 gives 660 - 0.3 * 580 = 486. When not vertical, values run along x (0.5 of 1 gives 80 +
    // 540 = 620) and categories go down. A segment takes the colour of the point it ends at, and a
    // single colour serves both points.
    line_type_svg(out, c.values, c.colours, 80, 1080, 580, signed_scale(0, 0, c.ceiling), c.vertical);
    EXPECT_EQ(out, c.want) << c.name;
  }
}

TEST(CanvasPoints, Base64AndScriptText) {
  struct B64 {
    std::string in, want;
  };
  // One, two and three bytes cover both paddings and none. The last input needs its explicit
  // length, since its zero byte would otherwise end the string early.
  for (const B64& c : std::vector<B64>{{"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"},
                                       {"foobar", "Zm9vYmFy"}, {std::string("\xff\xfe\x00", 3), "//4A"}}) {
    std::string out;
    append_base64(out, std::span<const unsigned char>(reinterpret_cast<const unsigned char*>(c.in.data()),
                                                      c.in.size()));
    EXPECT_EQ(out, c.want) << c.in;
  }
  std::string js;
  // Angle brackets and the ampersand become hex escapes, so a closing script tag inside the text
  // cannot end the page's script element. The two UTF-8 bytes of the accented letter pass through
  // unchanged.
  push_js_escaped(js, "a'b\\c\nd\re</script>&\xc3\xa9");
  EXPECT_EQ(js, "a\\'b\\\\c\\nd\\re\\x3C/script\\x3E\\x26\xc3\xa9");
}

TEST(CanvasPoints, PageValues) {
  CanvasPointsSpec spec;
  spec.color = 0xff000a0b;
  spec.width = 50;
  // The fourth y has no x: it adds no point (N stays 3) but still widens the range to 100. The NaN
  // takes no part in the range.
  const std::vector<double> xs = {0, 1, 2}, ys = {5, kNaN, 7, 100};
  const std::string page = render_canvas_points(spec, xs, ys);
  EXPECT_NE(page.find("COLOR='#000a0b'"), std::string::npos);
  EXPECT_NE(page.find(",pW=10,pH=396,"), std::string::npos);
  EXPECT_NE(page.find("minY=5.00,maxY=100.00"), std::string::npos);
  EXPECT_NE(page.find("N=3,"), std::string::npos);
  EXPECT_NE(page.find("aria-label=\"2D chart\""), std::string::npos);
  // The largest x clamps to pW - 1 = 9, the smallest y to row pH - 1 = 395,
  // the missing y is the gap mark (-1, -1): (0,395) (-1,-1) (9,387) as
  // little-endian pairs 00 00 8b 01 ff ff ff ff 09 00 83 01, drawn by the
  // gap-aware pieces of the drawer.
  const std::size_t at = page.find("PTS=b64('") + 9;
  // Three pairs of 16-bit numbers are 12 bytes, hence 16 characters without padding. The 7 lies
  // 2/95 of 395, about 8 rows, above the lowest row, which gives 387.
  EXPECT_EQ(page.substr(at, 16), "AACLAf////8JAIMB");
  const std::string lift = "if(PTS[2*i]<0){run();pen=0;cc=NaN;continue;}";
  EXPECT_NE(page.find(lift), std::string::npos);
  // Dots leave a missing point out instead.
  spec.mode = 0;
  const std::string dots = render_canvas_points(spec, xs, ys);
  EXPECT_NE(dots.find("N=2,"), std::string::npos);
  EXPECT_EQ(dots.find(lift), std::string::npos);

  const std::string empty = render_canvas_points(CanvasPointsSpec{}, {}, {});
  // Without points the bounds stay inverted, the minimum above the maximum, yet the printed range
  // is 0.00 and not a negative number.
  EXPECT_NE(empty.find("minX=184467440737095516.15,maxX=-184467440737095516.15,rX=0.00"), std::string::npos);
  EXPECT_NE(empty.find("N=0,"), std::string::npos);
  EXPECT_NE(empty.find("PTS=b64('')"), std::string::npos);
}

TEST(AreaPath, Modes) {
  struct Case {
    const char* name;
    std::vector<AreaPoint> pts;
    AreaCurveMode mode;
    std::string want;
  };
  // Mode 0 draws a line to each point, mode 1 changes height halfway between two points (x 25 for
  // 0 and 50), and mode 2 starts from the first point without writing it. Its control points lie a
  // sixth of the way along the chord between a point's neighbours: at (60,60) the chord is
  // (120,0), giving (40,60) and (80,60).
  const std::vector<Case> cases = {
      {"straight", {{0, 10}, {50, 20}}, 0, " L0.00,10.00 L50.00,20.00"},
      {"step",
       {{0, 10}, {50, 20}, {100, 20}},
       1,
       " L0.00,10.00 L25.00,10.00 L25.00,20.00 L50.00,20.00 L75.00,20.00 L75.00,20.00 L100.00,20.00"},
      {"smooth with two points", {{0, 10}, {50, 20}}, 2, " L50.00,20.00"},
      {"smooth with three points",
       {{0, 0}, {60, 60}, {120, 0}},
       2,
       " C10.00,10.00 40.00,60.00 60.00,60.00 C80.00,60.00 110.00,10.00 120.00,0.00"},
      {"signs and NaN", {{-0.001, kNaN}, {12.5, 0.125}}, 0, " L-0.00,0.00 L12.50,0.13"},
  };
  for (const Case& c : cases) {
    std::string out;
    append_area_path(out, c.pts, c.pts.size(), c.mode);
    EXPECT_EQ(out, c.want) << c.name;
  }
}

TEST(BumpRanks, DistinctRanks) {
  struct Case {
    std::vector<double> values;
    std::vector<std::uint32_t> want;
  };
  const std::vector<Case> cases = {
      {{}, {}},
      {{3, 3, 1}, {1, 2, 3}},
      {{10, 5}, {1, 2}},
      {{kNaN, 2, kNaN, 5}, {3, 2, 4, 1}},  // NaN after every number, in order
  };
  // The largest value ranks first, and equal values keep their input order, so no rank is shared:
  // 3, 3, 1 gives 1, 2, 3.
  for (const Case& c : cases) EXPECT_EQ(bump_ranks(c.values), c.want);
}

}  // namespace
