/*
 * Pins the exact text format_web_number gives for each size of number, through one table of value
 * and expected text.
 */
#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "services/plot/statistical/plot_web/web_record.hpp"

using korv::plot::format_web_number;

TEST(WebNumber, FormsByMagnitude) {
  const double inf = std::numeric_limits<double>::infinity();
  struct Row {
    double v;
    const char* text;
  };
  // The form follows the magnitude before rounding, so 999.96 keeps one decimal and gives
  // "1000.0", not "1000"; ties go to even: 1000.5 gives "1000", 1001.5 "1002".
  const Row rows[] = {
      {1000, "1000"},      {12345.6, "12346"},  {1000.5, "1000"},     {1001.5, "1002"},   {42.37, "42.4"},
      {-42.37, "-42.4"},   {999.96, "1000.0"},  {10, "10.0"},         {3.14159, "3.14"},  {9.999, "10.00"},
      {1, "1.00"},         {0.5, "0.5000"},     {0.00123, "0.0012"},  {0.001, "0.0010"},  {0.000123, "1.23e-4"},
      {0.0009996, "1.00e-3"}, {-0.0004, "-4.00e-4"}, {0, "0.00e0"}, {-0.0, "-0.00e0"},   {5e-10, "5.00e-10"},
      {std::numeric_limits<double>::quiet_NaN(), "NaN"}, {inf, "inf"}, {-inf, "-inf"},
      // whole numbers of 16 digits and more would run to 309 of them
      {999999999999999.0, "999999999999999"}, {1e15, "1e15"}, {-2.5e300, "-2.5e300"},
      {std::numeric_limits<double>::max(), "1.8e308"},
  };
  // EXPECT lets later rows run after a mismatch; the streamed value tells which row failed.
  for (const Row& r : rows) EXPECT_EQ(format_web_number(r.v), r.text) << r.v;
}
