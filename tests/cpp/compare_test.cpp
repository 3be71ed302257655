// Reading the comparison number from data marks, the card labels and the
// ranking order of the comparison page.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "services/plot/pages/compare.hpp"

namespace pg = korv::pages;

namespace {

// Infinity appears both as a parsed value and as the result of overflow, and NaN needs its own
// handling in comparison and in ranking.
const double kInf = std::numeric_limits<double>::infinity();
const double kNaN = std::numeric_limits<double>::quiet_NaN();

// Each text becomes one rect and goes into the attribute unescaped, so a text with a double quote
// would end the value early. Pages from two calls can be joined to mix data-v and data-y.
std::string marks(const std::vector<std::string>& v, const char* attr = "data-v") {
  std::string s;
  for (const auto& x : v) s += std::string("<rect ") + attr + "=\"" + x + "\"/>";
  return s;
}

// NaN is unequal to itself, so EXPECT_EQ would fail even on a right result. isnan also ignores the
// sign, which lets "-nan" share the kNaN expectation.
void expect_same(double got, double want) {
  if (std::isnan(want)) EXPECT_TRUE(std::isnan(got)) << got;
  else EXPECT_EQ(got, want);
}

}  // namespace

TEST(DataMetric, ValueTexts) {
  struct Case {
    const char* text;
    double sum;  // of the one value, 0 when skipped
    // Tells a parsed zero from a skipped text: "1e-400" underflows to sum 0 with count 1, while
    // "abc" gives 0 and 0.
    double count;
  };
  // The whole text has to be a number. "3 " and "1.2.3" are skipped, not read as 3 or 1.2, whereas
  // "1e400" overflows to infinity and still counts.
  const Case cases[] = {
      {"3", 3, 1},          {"-2.5", -2.5, 1},  {"+4", 4, 1},      {"1e3", 1000, 1},    {"1E-2", 0.01, 1},
      {"2.", 2, 1},         {".5", 0.5, 1},     {"007", 7, 1},     {"1e+2", 100, 1},    {"inf", kInf, 1},
      {"-Infinity", -kInf, 1}, {"INF", kInf, 1}, {"NaN", kNaN, 1}, {"-nan", kNaN, 1},   {"1e400", kInf, 1},
      {"-1e400", -kInf, 1}, {"1e-400", 0, 1},   {"abc", 0, 0},     {" 3", 0, 0},        {"3 ", 0, 0},
      {"", 0, 0},           {".", 0, 0},        {"e5", 0, 0},      {"1e", 0, 0},        {"1e+", 0, 0},
      {"0x10", 0, 0},       {"1,5", 0, 0},      {"--1", 0, 0},     {"infinit", 0, 0},   {"nan(1)", 0, 0},
      {"1.2.3", 0, 0},      {"+-1", 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const std::string page = marks({c.text});
    expect_same(pg::data_metric(page, "sum"), c.sum);
    EXPECT_EQ(pg::data_metric(page, "count"), c.count);
  }
}

TEST(DataMetric, MetricsOverBothAttributes) {
  // data-y values count as well, after every data-v value.
  const std::string page = marks({"4", "abc", "-1"}) + marks({"10", "2"}, "data-y");
  struct Case {
    const char* metric;
    double want;
  };
  // The numbers are 4, -1, 10 and 2, so the sum is 15 and the average 15 / 4 = 3.75. Dividing by
  // all five texts would give 3. Names match by exact case, and an unknown one falls back to the
  // sum.
  const Case cases[] = {
      {"sum", 15}, {"avg", 3.75}, {"mean", 3.75}, {"max", 10}, {"min", -1}, {"count", 4},
      {"median", 15}, {"MAX", 15}, {"", 15},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.metric);
    EXPECT_EQ(pg::data_metric(page, c.metric), c.want);
  }
}

// Without values the average would divide by zero and max and min would have nothing to pick, so
// zero is fixed for all of them.
TEST(DataMetric, NoValuesIsZeroUnderEveryMetric) {
  for (const char* m : {"sum", "avg", "mean", "max", "min", "count", "other"}) {
    SCOPED_TRACE(m);
    EXPECT_EQ(pg::data_metric("<svg><rect data-idx=\"0\"/></svg>", m), 0.0);
    EXPECT_EQ(pg::data_metric(marks({"x", ""}), m), 0.0);
  }
}

TEST(DataMetric, NanIsIgnoredByMaxAndMin) {
  EXPECT_EQ(pg::data_metric(marks({"nan", "2", "nan", "5"}), "max"), 5.0);
  EXPECT_EQ(pg::data_metric(marks({"nan", "2", "nan", "5"}), "min"), 2.0);
  // NaN texts are values, so the zero for a page without values does not apply here. No number
  // replaces the bounds, which leaves max at negative and min at positive infinity.
  EXPECT_EQ(pg::data_metric(marks({"nan", "nan"}), "max"), -kInf);
  EXPECT_EQ(pg::data_metric(marks({"nan", "nan"}), "min"), kInf);
  EXPECT_TRUE(std::isnan(pg::data_metric(marks({"1", "nan"}), "sum")));
  EXPECT_EQ(pg::data_metric(marks({"nan", "nan"}), "count"), 2.0);
}

TEST(DataMetric, UnclosedValueEndsOnlyThatAttribute) {
  // The open data-v ends the data-v scan; the data-y values still count.
  const std::string page = "<rect data-v=\"1\"/><rect data-y=\"2\"/><rect data-v=\"3";
  // 1 from data-v plus 2 from data-y. Reading the open value too would give 6.
  EXPECT_EQ(pg::data_metric(page, "sum"), 3.0);
  EXPECT_EQ(pg::data_metric(page, "count"), 2.0);
  // An escaped attribute of a nested page is not a value.
  EXPECT_EQ(pg::data_metric("<iframe srcdoc=\"&lt;rect data-v=&quot;9&quot;/&gt;\">", "count"), 0.0);
}

TEST(MetricLabel, Words) {
  struct Case {
    const char* metric;
    const char* label;
  };
  // The fallback to "sum" mirrors the one in data_metric, so the label names the number that was
  // really computed. "mean" shares the label of "avg".
  const Case cases[] = {{"sum", "sum"}, {"avg", "avg"},  {"mean", "avg"},  {"max", "max"}, {"min", "min"},
                        {"count", "n"}, {"median", "sum"}, {"MAX", "sum"}, {"Count", "sum"}, {"", "sum"}};
  for (const Case& c : cases) EXPECT_EQ(pg::metric_label(c.metric), c.label) << c.metric;
}

TEST(CompareLabel, TitleText) {
  struct Case {
    std::string page;
    const char* label;
  };
  // Trimming covers Unicode spaces as well as ASCII ones: no-break, ideographic and em space.
  // Entities stay escaped, as in "A &amp; B". The literal is split before "Ab" because a hex
  // escape would otherwise swallow both letters as digits.
  const Case cases[] = {
      {"<text class=\"zk-ttl\">  Revenue  </text>", "Revenue"},
      {"<text class=\"zk-ttl\" x=\"1\">A &amp; B</text>", "A &amp; B"},
      {"<text class=\"zk-ttl\">\n\t Q1 \xC2\xA0</text>", "Q1"},
      {"<text class=\"zk-ttl\">\xE3\x80\x80" "Ab\xE2\x80\x83</text>", "Ab"},
      {"<text class=\"zk-ttl\">\xC3\xA9t\xC3\xA9</text>", "\xC3\xA9t\xC3\xA9"},
      {"<text class=\"zk-ttl\">   </text>", "Chart"},
      {"<text class=\"zk-ttl\"></text>", "Chart"},
      {"<text class=\"title\">Revenue</text>", "Chart"},
      {"<text class=\"zk-ttl\"", "Chart"},
      {"<text class=\"zk-ttl\">Revenue", "Chart"},
      // A style rule for the class ahead of the title element is found first.
      {"<style>.zk-ttl{font-size:20px}</style></head><body><text class=\"zk-ttl\">Revenue</text>", "Chart"},
  };
  for (const Case& c : cases) EXPECT_EQ(pg::compare_label(c.page), c.label) << c.page;
}

TEST(RankOrder, LargestFirstStableNanLast) {
  struct Case {
    std::vector<double> values;
    std::vector<std::size_t> order;
  };
  // The result holds indices into the input: 30, 100, 80 gives 1, 2, 0. Equal values keep their
  // input order, and so do 0.0 and -0.0, which compare equal. NaN needs a rule of its own because
  // it has no consistent order under a plain comparison.
  const Case cases[] = {
      {{30, 100, 80}, {1, 2, 0}},
      {{5, 5, 7, 5}, {2, 0, 1, 3}},
      {{kNaN, 1, kNaN, 3}, {3, 1, 0, 2}},
      {{-1, -kInf, kInf, 0}, {2, 3, 0, 1}},
      {{0.0, -0.0}, {0, 1}},
      {{kNaN}, {0}},
      {{}, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(pg::rank_order(c.values), c.order);
}
