#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "services/plot/canvas_points/canvas_points.hpp"

using namespace korv::plot;

namespace {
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
  EXPECT_NE(page.find("minX=184467440737095516.15,maxX=-184467440737095516.15,rX=0.00"), std::string::npos);
  EXPECT_NE(page.find(",N=0,"), std::string::npos);
  EXPECT_NE(page.find("TITLE='a\\'b\\\\\\n\\x3C/script\\x3E'"), std::string::npos);
  EXPECT_NE(page.find("aria-label=\"a&#39;b\\\n&lt;/script&gt;\""), std::string::npos);
}
