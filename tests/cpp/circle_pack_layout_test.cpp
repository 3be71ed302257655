/*
 * Checks the radii and centres that circle packing computes, then that each variant renders
 * well-formed SVG. Roots are placed first, because packing the children reads the parent's circle;
 * a test that skips that step sets the parent's radius by hand.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "services/plot/statistical/circle_pack/circle_pack_record.hpp"
#include "svg_wellformed.hpp"

using namespace korv::plot;

TEST(CirclePackLayout, OneChildIsConcentric) {
  std::vector<PackCircle> c(2);
  c[0].children = {1};
  std::vector<double> v{1.0, 1.0};
  std::vector<std::size_t> roots{0};
  place_pack_roots(c, v, roots, 700, 700, 2.0);
  pack_circle_children(c, v, 0, 2.0);
  EXPECT_DOUBLE_EQ(c[1].x, c[0].x);
  EXPECT_DOUBLE_EQ(c[1].y, c[0].y);
  // The 4.0 is twice the padding of 2.0 passed above.
  EXPECT_DOUBLE_EQ(c[1].r, 0.88 * (c[0].r - 4.0));
}

TEST(CirclePackLayout, SmallDrawingUsesBaseFloor) {
  std::vector<PackCircle> c(1);
  std::vector<double> v{1.0};
  std::vector<std::size_t> roots{0};
  place_pack_roots(c, v, roots, 100, 60, 2.0);
  // The base is half the shorter side, 60 / 2 = 30, which gives a radius of 27.6.
  EXPECT_DOUBLE_EQ(c[0].r, 0.92 * 30.0);
}

TEST(CirclePackLayout, NegativeAndNanChildrenKeepMinimumShare) {
  std::vector<PackCircle> c(4);
  c[0].children = {1, 2, 3};
  c[0].r = 300.0;
  std::vector<double> v{10.0, 9.0, -4.0, NAN};
  pack_circle_children(c, v, 0, 2.0);
  EXPECT_DOUBLE_EQ(c[2].r, c[3].r);
  // A negative and a NaN value both end at 0.42 of the largest sibling's radius instead of
  // vanishing.
  EXPECT_NEAR(c[2].r / c[1].r, 0.42, 1e-12);
}

TEST(CirclePackRender, EveryVariantIsWellFormed) {
  for (std::uint8_t variant = 0; variant < CIRCLE_PACK_VARIANT_COUNT; ++variant) {
    CirclePackSpec s;
    s.title = "a<&>";
    s.labels = {"r", "a", "b"};
    s.parents = {"", "r", "r"};
    s.values = {1, 2, 3};
    s.variant = variant;
    const std::string page = render_circle_pack(s);
    const auto a = page.find("<svg"), b = page.rfind("</svg>");
    ASSERT_NE(a, std::string::npos);
    // The closing tag has six characters, so the slice ends just after it.
    EXPECT_TRUE(korv_test::well_formed(page.substr(a, b + 6 - a)));
  }
}
