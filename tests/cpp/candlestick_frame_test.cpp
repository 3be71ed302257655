// Candlestick frame and transforms on records that JSON cannot carry (NaN
// and infinite prices).
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "services/plot/statistical/candlestick/candlestick_record.hpp"

using namespace korv::plot;

namespace {

const double NaN = std::numeric_limits<double>::quiet_NaN();
const double Inf = std::numeric_limits<double>::infinity();

CandlestickSpec spec_of(std::vector<double> o, std::vector<double> h, std::vector<double> l, std::vector<double> c) {
  CandlestickSpec s;
  for (std::size_t i = 0; i < o.size(); ++i) s.labels.push_back("r" + std::to_string(i));
  s.open = std::move(o);
  s.high = std::move(h);
  s.low = std::move(l);
  s.close = std::move(c);
  return s;
}

TEST(CandlestickFrame, ScaleSkipsMissingAndInfiniteExtremes) {
  struct Case {
    const char* what;
    CandlestickSpec spec;
    double min, span;
  };
  const Case cases[] = {
      {"finite", spec_of({10, 12}, {14, 16}, {8, 11}, {12, 15}), 8 - 0.64, 8 + 0.64 + 0.64},
      {"one NaN high", spec_of({10, 12}, {NaN, 16}, {8, 11}, {12, 15}), 8 - 0.64, 9.28},
      // (the open of 10 below every finite low is a price of the scale too)
      {"infinite high and low", spec_of({10, 12}, {Inf, 16}, {-Inf, 11}, {12, 15}), 10 - 0.48, 6.96},
      // Opens and closes past the lows and highs stay on the scale.
      {"open past the high", spec_of({30, 12}, {14, 16}, {8, 11}, {12, -5}), -5 - 2.8, 35 * 1.16},
      // No high or low at all: the opens and closes give the scale.
      {"every high and low NaN", spec_of({10, 12}, {NaN, NaN}, {NaN, NaN}, {12, 11}), 10 - 0.16, 2.32},
      // No price at all: 0 padded by a share of 1.
      {"nothing", spec_of({NaN}, {NaN}, {NaN}, {NaN}), -0.08, 0.16},
      // Prices under 1 keep their own span.
      {"pennies", spec_of({0.001, 0.0012}, {0.0015, 0.0013}, {0.001, 0.0011}, {0.0012, 0.0012}), 0.001 - 0.00004,
       0.0005 * 1.16},
  };
  for (const Case& c : cases) {
    const auto f = build_price_frame(c.spec);
    ASSERT_TRUE(f) << c.what;
    EXPECT_NEAR(f->price_min, c.min, 1e-9) << c.what;
    EXPECT_NEAR(f->price_span, c.span, 1e-9) << c.what;
    for (double v : f->close)
      if (!std::isnan(v)) {
        EXPECT_GE(price_y(*f, v), f->top) << c.what;
        EXPECT_LE(price_y(*f, v), f->top + f->plot_h) << c.what;
      }
  }
}

TEST(CandlestickFrame, MissingPricesDrawAtTheTopAndFall) {
  const auto f = build_price_frame(spec_of({NaN, 10}, {14, 14}, {8, 8}, {12, NaN}));
  ASSERT_TRUE(f);
  EXPECT_EQ(price_y(*f, NaN), f->top);
  EXPECT_TRUE(candle_falls(f->open[0], f->close[0]));
  EXPECT_TRUE(candle_falls(f->open[1], f->close[1]));
  EXPECT_FALSE(candle_falls(10, 10));
}

TEST(HeikinAshi, WorkedExample) {
  const std::vector<double> o{10, 12}, h{14, 16}, l{8, 11}, c{12, 15};
  const HeikinAshi ha = heikin_ashi_series(o, h, l, c);
  EXPECT_DOUBLE_EQ(ha.close[0], 11);
  EXPECT_DOUBLE_EQ(ha.open[0], 11);
  EXPECT_DOUBLE_EQ(ha.high[0], 14);
  EXPECT_DOUBLE_EQ(ha.low[0], 8);
  EXPECT_DOUBLE_EQ(ha.close[1], 13.5);
  EXPECT_DOUBLE_EQ(ha.open[1], 11);
  EXPECT_DOUBLE_EQ(ha.high[1], 16);
  EXPECT_DOUBLE_EQ(ha.low[1], 11);
}

TEST(HeikinAshi, RestartsAfterAMissingPrice) {
  const std::vector<double> o{10, 12, 11, 12}, h{14, NaN, 15, 16}, l{8, 10, 10, 11}, c{12, 13, 14, 15};
  const HeikinAshi ha = heikin_ashi_series(o, h, l, c);
  EXPECT_TRUE(std::isnan(ha.close[1]));
  // The gap row keeps the operands that are numbers.
  EXPECT_DOUBLE_EQ(ha.open[1], 11);
  EXPECT_DOUBLE_EQ(ha.high[1], 11);
  EXPECT_DOUBLE_EQ(ha.low[1], 10);
  // The next row starts from its own open and close instead of staying NaN.
  EXPECT_DOUBLE_EQ(ha.open[2], 12.5);
  EXPECT_DOUBLE_EQ(ha.close[2], 12.5);
  EXPECT_DOUBLE_EQ(ha.open[3], 12.5);
  EXPECT_FALSE(std::isnan(ha.close[3]));
}

TEST(CandlestickRender, EveryVariantDrawsMissingPricesInsideThePage) {
  for (std::uint8_t v = 0; v < CANDLE_VARIANT_COUNT; ++v) {
    CandlestickSpec s = spec_of({10, NaN, 11}, {NaN, 14, 15}, {NaN, 8, NaN}, {12, 13, NaN});
    s.volume = {1, NaN, 3};
    s.variant = v;
    std::string page;
    render_candlestick(page, s);
    ASSERT_NE(page.find("</svg>"), std::string::npos) << int(v);
    // No coordinate wrapped to a huge value.
    EXPECT_EQ(page.find("=\"-21474"), std::string::npos) << int(v);
    EXPECT_EQ(page.find("=\"21474"), std::string::npos) << int(v);
  }
}

}  // namespace
