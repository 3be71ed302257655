#include <gtest/gtest.h>

#include <cmath>

#include "services/plot/statistical/common/value_span.hpp"

using namespace korv::plot;

// The span an axis is mapped over is its own at every size; only equal ends
// take one (their size, or 1 at 0), and one past the largest double stays
// infinite for the map to take through halves.
TEST(ValueSpan, MapSpanOfEverySize) {
  struct Case {
    double lo, hi, span;
  };
  const Case cases[] = {
      {2.0, 3.0, 1.0},   {0.1, 0.2, 0.1},     {1e-9, 3e-9, 2e-9},   {1e-320, 3e-320, 2e-320},
      {5.0, 5.0, 5.0},   {-4.0, -4.0, 4.0},   {0.0, 0.0, 1.0},      {1.7e308, 1.7e308, 1.7e308},
      {-1.7e308, 1.7e308, INFINITY},
  };
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(map_span(c.lo, c.hi), c.span) << c.lo << " .. " << c.hi;
}

// A value's part of the axis, from 0 at lo to 1 at the far end, at every
// scale: the plain division where it is finite, through halves past it.
TEST(ValueSpan, AxisPartAtEveryScale) {
  struct Case {
    double lo, hi, v, part;
  };
  const Case cases[] = {
      {0.0, 4.0, 1.0, 0.25},           {1e-9, 5e-9, 2e-9, 0.25},        {-1.7e308, 1.7e308, 0.0, 0.5},
      {-1.7e308, 1.7e308, 1.7e308, 1.0}, {-1.7e308, 1.7e308, -0.85e308, 0.25}, {3.0, 3.0, 3.0, 0.0},
  };
  for (const Case& c : cases) {
    const AxisMap m(c.lo, c.hi, map_span(c.lo, c.hi), 400.0);
    EXPECT_DOUBLE_EQ(axis_part(m, c.v), c.part) << c.v << " on " << c.lo << " .. " << c.hi;
  }
  // Where the division is finite it is the one ordinary pages were written with.
  const AxisMap m(98.9, 117.3, 117.3 - 98.9, 410.0);
  EXPECT_EQ(axis_part(m, 104.5), (104.5 - 98.9) / (117.3 - 98.9));
}

TEST(ValueSpan, MidpointKeepsItsHalves) {
  EXPECT_EQ(midpoint(1.0, 4.0), 2.5);
  EXPECT_DOUBLE_EQ(midpoint(1.6e308, 1.7e308), 1.65e308);
  EXPECT_DOUBLE_EQ(midpoint(-1.7e308, -1.5e308), -1.6e308);
  EXPECT_TRUE(std::isinf(midpoint(INFINITY, 1.0)));
  EXPECT_TRUE(std::isnan(midpoint(NAN, 1.0)));
}
