// The settings readers' ranges and the work grant of the iterative fits.
#include <gtest/gtest.h>

#include <cmath>

#include "services/ml/requests/helpers.hpp"

using namespace korv::ml;

TEST(MlRequestSettings, RangesSayWhatTheyTake) {
  struct Case {
    Range r;
    const char* text;
  };
  const Case cases[] = {
      {kZeroToOne, "a number from 0 to 1"},
      {kZeroOrMore, "a number of 0 or more"},
      {kAboveZero, "a number above 0"},
      {{0.0, 0.5, false, true}, "a number above 0 and at most 0.5"},
      {kAnyNumber, "a number"},
  };
  for (const Case& c : cases) EXPECT_EQ(range_text(c.r), c.text);
  EXPECT_TRUE(kZeroToOne.holds(0) && kZeroToOne.holds(1) && !kZeroToOne.holds(-0.0001) && !kZeroToOne.holds(1.5));
  EXPECT_FALSE(kAboveZero.holds(0) || kAboveZero.holds(std::nan("")));
}

TEST(MlRequestSettings, AFitIsGrantedItsDefaultPassesAndTheCapBeyond) {
  struct Case {
    std::uint64_t max_iter, default_passes, per_pass;
    bool cut;
    std::uint64_t granted, runs;
  };
  const std::uint64_t cap = kMaxWorkSteps;
  const Case cases[] = {
      // within the cap: run as asked
      {1000, 1000, 6000, false, 1000, 1000},
      {cap / 6000, 1000, 6000, false, cap / 6000, cap / 6000},
      // past it: the cap's passes, and one more to tell convergence on the last
      {cap, 1000, 6000, true, cap / 6000, cap / 6000 + 1},
      // the default passes always, however many rows
      {1000, 1000, cap, false, 1000, 1000},
      {5000, 1000, cap, true, 1000, 1001},
      {0, 100, 7, false, 0, 0},
  };
  for (const Case& c : cases) {
    const PassBudget b = pass_budget(c.max_iter, c.default_passes, c.per_pass);
    EXPECT_EQ(b.cut, c.cut) << c.max_iter;
    EXPECT_EQ(b.granted, c.granted) << c.max_iter;
    EXPECT_EQ(b.max_iter, c.runs) << c.max_iter;
    EXPECT_FALSE(b.exceeded(b.granted));
    EXPECT_EQ(b.exceeded(b.granted + 1), c.cut);
  }
}
