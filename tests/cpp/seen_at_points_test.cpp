// What a text over several translucent marks lies on: which marks hold a
// point, and the colour they lay over the page in drawn order.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "services/plot/html/hover/background.hpp"
#include "services/plot/statistical/common/ink.hpp"

namespace {

using korv::plot::SeenAtPoints;
using Pts = std::vector<SeenAtPoints::Point>;

constexpr double kPi = 3.141592653589793;

struct HoldCase {
  std::string_view what;
  double x, y;
  bool held;
};

// A wedge from (100, 100) out to 50, and a ring between two squares.
void cover_case_shapes(SeenAtPoints& s, int shape) {
  const Pts outer{{0, 0}, {40, 0}, {40, 40}, {0, 40}}, inner{{10, 10}, {30, 10}, {30, 30}, {10, 30}};
  switch (shape) {
    case 0: s.cover_wedge(100, 100, 50, kPi * 0.75, kPi * 1.25, 0x000000, 1.0); break;  // across the left, where atan2 turns
    case 1: s.cover_wedge(100, 100, 50, -0.25, 0.25, 0x000000, 1.0); break;              // across the right
    case 2: s.cover_outlines({outer, inner}, 0x000000, 1.0); break;
    default: s.cover_circle(50, 50, 10, 0x000000, 1.0); break;
  }
}

TEST(SeenAtPoints, MarksHoldWhatTheyCover) {
  korv::plot::html::plan_page_background(std::nullopt);
  const struct {
    int shape;
    HoldCase c;
  } cases[] = {
      {0, {"left of the centre, above the seam", 70, 95, true}},
      {0, {"left of the centre, below the seam", 70, 105, true}},
      {0, {"right of the centre", 130, 100, false}},
      {0, {"past the radius", 40, 100, false}},
      {0, {"above the wedge's edge", 70, 60, false}},
      {1, {"right, above the axis (y down)", 130, 95, true}},
      {1, {"right, below the axis", 130, 105, true}},
      {1, {"left", 70, 100, false}},
      {2, {"between the outlines", 5, 20, true}},
      {2, {"inside the inner outline", 20, 20, false}},
      {2, {"outside both", 50, 20, false}},
      {3, {"on the circle's edge", 60, 50, true}},
      {3, {"just past the edge", 60.1, 50, false}},
  };
  for (const auto& [shape, c] : cases) {
    SeenAtPoints s;
    s.add(c.x, c.y);
    cover_case_shapes(s, shape);
    EXPECT_EQ(s.last_cover(0) == 1, c.held) << c.what;
    EXPECT_EQ(s.seen(0), c.held ? 0x000000u : 0xffffffu) << c.what;
  }
}

TEST(SeenAtPoints, FillsLayInDrawnOrderOverThePage) {
  korv::plot::html::plan_page_background(std::nullopt);
  SeenAtPoints s;
  s.add(100, 100); // under none
  s.add(15, 15);   // under the second only
  s.add(5, 5);     // under both squares
  s.add(std::nan(""), 5);  // nowhere
  const Pts a{{0, 0}, {10, 0}, {10, 10}, {0, 10}}, b{{0, 0}, {20, 0}, {20, 20}, {0, 20}};
  s.cover_polygon(a, 0xff0000, 0.5);
  s.cover_polygon(b, 0x0000ff, 0.5);
  // white, then half red (ff8080), then half blue over that
  EXPECT_EQ(s.seen(2), 0x8040c0u);
  EXPECT_EQ(s.seen(1), 0x8080ffu);
  EXPECT_EQ(s.seen(0), 0xffffffu);
  EXPECT_EQ(s.seen(3), 0xffffffu);
  EXPECT_EQ(s.last_cover(2), 2u);
  EXPECT_EQ(s.last_cover(0), 0u);
  EXPECT_EQ(s.last_cover(3), 0u);
  // the usual grey reads on white, not on the blue-grey where both lie
  EXPECT_EQ(s.ink(0, "#6b7280"), "#6b7280");
  EXPECT_NE(s.ink(2, "#6b7280"), "#6b7280");
}

}  // namespace

// Under a theme, a data mark is seen through its filter and a plain mark (one
// the theme leaves alone) as drawn: a text on a plain bulb takes its ink from
// the bulb's own colour.
TEST(SeenAtPoints, PlainMarksKeepTheirColourUnderATheme) {
  korv::plot::html::plan_page_background(std::nullopt);
  const struct {
    korv::plot::ThemeEffect effect;
    korv::plot::theme::MarkKind kind;
    bool as_drawn;
  } cases[] = {
      {korv::plot::ThemeEffect::None, korv::plot::theme::MarkKind::Shape, true},
      {korv::plot::ThemeEffect::Deluxe, korv::plot::theme::MarkKind::Shape, false},
      {korv::plot::ThemeEffect::Deluxe, korv::plot::theme::MarkKind::Plain, true},
      {korv::plot::ThemeEffect::Aurora, korv::plot::theme::MarkKind::Plain, true},
      {korv::plot::ThemeEffect::Inferno, korv::plot::theme::MarkKind::Bar, false},
  };
  for (const auto& c : cases) {
    korv::plot::plan_ink_theme(c.effect);
    SeenAtPoints s;
    s.add(50, 50);
    s.cover_circle(50, 50, 10, 0x636efa, 1.0, c.kind);
    EXPECT_EQ(s.seen(0) == 0x636efau, c.as_drawn) << static_cast<int>(c.effect) << std::hex << " " << s.seen(0);
    EXPECT_EQ(s.seen(0), korv::plot::seen_mark(0x636efa, 1.0, c.kind));
  }
  korv::plot::plan_ink_theme(korv::plot::ThemeEffect::None);
}
