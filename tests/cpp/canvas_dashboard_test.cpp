// Canvas readers of chart pages, the attribute reader, curve data, fixed
// numbers of the SVG writer and the state layout.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>

#include "platform/errors.hpp"
#include "services/plot/dashboard/canvas.hpp"

using namespace korv::canvas;

// The name has to stand at the start of the text or after a space, so "stroke-width" does not
// answer for "width", and case counts. An unquoted value ends at a space or ">". A quoted value
// without its closing quote gives nothing, and so does an empty unquoted one, while an empty
// quoted value is a real empty string.
TEST(CanvasDashboard, TagAttribute) {
  struct Case {
    const char* tag;
    const char* name;
    std::optional<std::string> want;
  };
  const Case cases[] = {
      {" stroke-width=\"2\" width=\"300\"", "width", "300"},
      {"width=10 height=5>", "width", "10"},
      {" width=10>rest", "width", "10"},
      {" width='7' x", "width", "7"},
      {" width=\"7", "width", std::nullopt},
      {" width=", "width", std::nullopt},
      {" Width=3", "width", std::nullopt},
      {" data-idx=+2", "data-idx", "+2"},
      {" x=", "x", std::nullopt},
      {" w=\"\"", "w", ""},
  };
  for (const Case& c : cases) {
    auto got = tag_attribute(c.tag, c.name);
    if (c.want) {
      // Ends the test before the empty optional would be dereferenced.
      ASSERT_TRUE(got.has_value()) << c.tag;
      EXPECT_EQ(std::string(*got), *c.want) << c.tag;
    } else {
      EXPECT_FALSE(got.has_value()) << c.tag;
    }
  }
}

// The frame needs four numbers and a width above 0. Spaces around a number are ignored, a fifth
// number is dropped, and a field that is no number is skipped before the first four are taken, so
// "a,50,36,700,360" still gives 50, 36, 700, 360.
TEST(CanvasDashboard, ChartPageFrame) {
  struct Case {
    const char* dz;
    bool has;
  };
  const Case cases[] = {{"50,36,700,360", true}, {"50, 36 ,700,360,9", true}, {"50,36,0,360", false},
                        {"50,36,700", false},     {"a,50,36,700,360", true}};
  for (const Case& c : cases) {
    const std::string page = std::string("<svg width=\"800\" height=\"500\" data-zk=\"") + c.dz + "\">";
    const ChartPageFacts f = read_chart_page(page, 1, 1);
    EXPECT_EQ(f.frame.has_value(), c.has) << c.dz;
    if (c.has) {
      EXPECT_EQ(*f.frame, (Rect4{50, 36, 700, 360})) << c.dz;
    }
  }
  // Neither the page's sizes nor the two passed in are usable here, so both native sizes end at 1,
  // which keeps later divisions by them finite.
  const ChartPageFacts nan = read_chart_page("<svg width=\"inf\" height=\"nan\">", NAN, -3);
  EXPECT_EQ(nan.native_w, 1.0);
  EXPECT_EQ(nan.native_h, 1.0);
}

TEST(CanvasDashboard, CurvePathData) {
  EXPECT_EQ(curve_path_data({}, 1), "");
  EXPECT_EQ(curve_path_data({{1, 2}}, 1), "M 1.00,2.00");
  // With tension 1 a control point lies a sixth of the distance between the neighbouring points
  // away. At the ends the missing neighbour is the end point itself: 0 + 6/6 = 1 and 6 - 6/6 = 5.
  EXPECT_EQ(curve_path_data({{0, 0}, {6, 0}}, 1), "M 0.00,0.00 C 1.00,0.00 5.00,0.00 6.00,0.00");
  // Tension 0 puts each control point on an end of its segment.
  EXPECT_EQ(curve_path_data({{0, 0}, {6, 6}, {12, 0}}, 0),
            "M 0.00,0.00 C 0.00,0.00 6.00,6.00 6.00,6.00 C 6.00,6.00 12.00,0.00 12.00,0.00");
}

// 0.125 and 0.375 are exact in binary and so are true ties: they go to the even digits 0.12 and
// 0.38. 999999999999999.9 is stored as ...999.875, another tie, which gives .88. Infinity is
// written as the largest finite double and NaN as 0.00, and a small negative number keeps its
// sign.
TEST(CanvasDashboard, SvgFixedNumbersRoundHalfToEven) {
  struct Case {
    double v;
    const char* want;
  };
  // Past 1e15 the value's shortest digits with an exponent; a number that is
  // not finite is never written.
  const Case cases[] = {{0.125, "0.12"},           {0.375, "0.38"},
                        {-0.001, "-0.00"},         {1e308, "1e308"},
                        {-2.5e17, "-2.5e17"},      {999999999999999.9, "999999999999999.88"},
                        {NAN, "0.00"},             {INFINITY, "1.7976931348623157e308"},
                        {-INFINITY, "-1.7976931348623157e308"}};
  // The number writer is reached through the x of a rectangle, so the formatting is seen as it
  // lands in the page.
  for (const Case& c : cases) {
    el::Rect r;
    r.x = c.v;
    std::string defs, body;
    write_canvas_svg(El(r), defs, body);
    EXPECT_NE(body.find(std::string("<rect x=\"") + c.want + "\""), std::string::npos) << body;
  }
}

// These two kinds leave both output strings untouched, so a caller has to place them by other
// means.
TEST(CanvasDashboard, ChartAndImageWriteNoSvg) {
  std::string defs, body;
  write_canvas_svg(El(el::Chart{}), defs, body);
  write_canvas_svg(El(el::Image{}), defs, body);
  EXPECT_TRUE(defs.empty());
  EXPECT_TRUE(body.empty());
}

TEST(CanvasDashboard, StateLayoutAndNonFinite) {
  Canvas c;
  c.width = 2, c.height = 3;
  el::Polygon p;
  p.pts = {{1, 2}};
  c.elements.push_back(p);
  c.pins["0::a"] = Point{1.5, 1e16};
  const std::string doc = write_canvas_state(c);
  EXPECT_NE(doc.find("  \"elements\": [\n    {\n      \"Polygon\": {\n        \"pts\": [\n          [\n            1.0,\n"),
            std::string::npos)
      << doc;
  // Saved state writes the exponent with a plus sign, 1e+16, unlike the SVG numbers above, which
  // have none.
  EXPECT_NE(doc.find("\"0::a\": [\n      1.5,\n      1e+16\n    ]"), std::string::npos) << doc;
  EXPECT_EQ(doc.back(), '}');
  // Reading the text and writing it again must give the same bytes, so saving an unchanged canvas
  // does not alter it.
  const Canvas back = parse_canvas_state(doc);
  EXPECT_EQ(write_canvas_state(back), doc);
  // JSON has no NaN, so the writer throws and no unreadable document is produced.
  c.pins["0::a"] = Point{NAN, 0};
  EXPECT_THROW(write_canvas_state(c), korv::ValueError);
}
