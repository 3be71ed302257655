/*
 * Covers three helper groups of the statistical charts: sorting labels with their values, writing
 * arrowhead polygons, and copying items out by index. sort_order() yields a permutation of
 * indices, and the gather functions take such index lists and return the chosen items in list
 * order. Most cases sit at the edges: ties, NaN, unequal lengths, unknown words and integer wrap.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <string>
#include <vector>

#include "services/plot/statistical/common/arrowhead.hpp"
#include "services/plot/statistical/common/collect.hpp"
#include "services/plot/statistical/common/sorting.hpp"

using namespace korv::plot;
using Strings = std::vector<std::string>;

namespace {
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
}

// Ties keep input order in both directions: A and C both hold 3, and A comes first under "asc" and
// under "desc", so descending is not the ascending list reversed. Words are case-sensitive, and an
// unknown one leaves the order alone.
TEST(RenderSort, Words) {
  const Strings labels = {"A", "B", "C", "D"};
  const std::vector<double> values = {3, 1, 3, 2};
  const struct {
    std::string word;
    Strings want;
  } cases[] = {
      {"desc", {"A", "C", "D", "B"}},       {"descending", {"A", "C", "D", "B"}},
      {"asc", {"B", "D", "A", "C"}},        {"ascending", {"B", "D", "A", "C"}},
      {"Desc", {"A", "B", "C", "D"}},       {"size", {"A", "B", "C", "D"}},
  };
  for (const auto& c : cases) EXPECT_EQ(sort_labels_values(labels, values, c.word).labels, c.want) << c.word;
  const Strings alpha = {"b", "B", "a", "ab"};
  const std::vector<double> zeros(4, 0);
  // Labels compare byte by byte, so upper-case "B" (0x42) precedes "a" (0x61), and "a" precedes
  // its extension "ab".
  EXPECT_EQ(sort_labels_values(alpha, zeros, "alpha").labels, (Strings{"B", "a", "ab", "b"}));
  EXPECT_EQ(sort_labels_values(alpha, zeros, "alphabetical").labels, (Strings{"B", "a", "ab", "b"}));
  EXPECT_EQ(sort_labels_values(alpha, zeros, "alpha_desc").labels, (Strings{"b", "ab", "a", "B"}));
  // Bytes above 127 sort after ASCII.
  const Strings utf = {"\xc3\xa9t\xc3\xa9", "zoo", "abc"};
  EXPECT_EQ(sort_labels_values(utf, zeros, "alpha").labels, (Strings{"abc", "zoo", "\xc3\xa9t\xc3\xa9"}));
}

TEST(RenderSort, LengthsAndNone) {
  const Strings five = {"a", "b", "c", "d", "e"};
  const std::vector<double> three = {3, 2, 1};
  // These two words return both inputs untouched, even with five labels against three values.
  for (std::string w : {"none", ""}) {
    const auto r = sort_labels_values(five, three, w);
    EXPECT_EQ(r.labels, five);
    EXPECT_EQ(r.values, three);
  }
  // Any other word, known or not, first cuts both lists to the shorter length, here 3.
  for (std::string w : {"None", "Desc", "size"}) {
    const auto r = sort_labels_values(five, three, w);
    EXPECT_EQ(r.labels, (Strings{"a", "b", "c"}));
    EXPECT_EQ(r.values, three);
  }
  EXPECT_TRUE(sort_labels_values({}, {}, "asc").labels.empty());
  // The extra list is cut to the common length too, so "R" disappears, and the rest moves with its
  // label.
  const auto x = sort_labels_values_extra(Strings{"p", "q"}, std::vector<double>{2, 1}, Strings{"P", "Q", "R"}, "asc");
  EXPECT_EQ(x.labels, (Strings{"q", "p"}));
  EXPECT_EQ(x.values, (std::vector<double>{1, 2}));
  EXPECT_EQ(x.extra, (Strings{"Q", "P"}));
}

// NaN compares false with every number, so a plain less-than is not the strict weak ordering that
// the standard sorts require. NaN entries are therefore expected after all numbers in both
// directions, in input order: 0, 2, 5.
TEST(RenderSort, NaNGoesLastInInputOrder) {
  const std::vector<double> v = {kNaN, 3, kNaN, 1, 2, kNaN, 1};
  const Strings l(v.size(), "x");
  EXPECT_EQ(sort_order(v.size(), v, l, "asc"), (std::vector<std::size_t>{3, 6, 4, 1, 0, 2, 5}));
  EXPECT_EQ(sort_order(v.size(), v, l, "desc"), (std::vector<std::size_t>{1, 4, 3, 6, 0, 2, 5}));
  // A long mixed list still gives a permutation with every number in order.
  std::vector<double> big(5000);
  for (std::size_t i = 0; i < big.size(); ++i) big[i] = i % 7 == 0 ? kNaN : std::sin(double(i)) * 100;
  const auto o = sort_order(big.size(), big, Strings(big.size()), "asc");
  // Sorting the result must give 0 to 4999 again, which proves that no index is lost or repeated.
  std::vector<std::size_t> sorted = o;
  std::sort(sorted.begin(), sorted.end());
  std::vector<std::size_t> ident(big.size());
  std::iota(ident.begin(), ident.end(), 0);
  EXPECT_EQ(sorted, ident);
  const auto first_nan = std::find_if(o.begin(), o.end(), [&](std::size_t i) { return std::isnan(big[i]); });
  EXPECT_TRUE(std::is_sorted(o.begin(), first_nan, [&](std::size_t a, std::size_t b) { return big[a] < big[b]; }));
  EXPECT_TRUE(std::all_of(first_nan, o.end(), [&](std::size_t i) { return std::isnan(big[i]); }));
  // Increasing indices in the NaN tail mean that input order was kept there.
  EXPECT_TRUE(std::is_sorted(first_nan, o.end()));
}

// The first point is the tip; the other two lie size away, 0.5 radians either side of the reverse
// direction. For size 8 at angle 0, 8 * cos 0.5 = 7.02 and 8 * sin 0.5 = 3.84, giving 92.98 and 50
// ± 3.84. SVG's y axis runs downwards, so a quarter turn points down. Coordinates that come out as
// NaN print as 0.00.
TEST(RenderArrowhead, Points) {
  const struct {
    double x, y, angle, size;
    std::string points;
  } cases[] = {
      {100, 50, 0, 8, "100.00,50.00 92.98,53.84 92.98,46.16"},
      {0, 0, 3.141592653589793 / 2, 10, "0.00,0.00 -4.79,-8.78 4.79,-8.78"},
      {10, 10, 3.141592653589793, 7, "10.00,10.00 16.14,6.64 16.14,13.36"},
      {kNaN, 1, 0, 8, "0.00,1.00 0.00,4.84 0.00,-2.84"},
  };
  for (const auto& c : cases) {
    std::string s;
    write_arrowhead(s, c.x, c.y, c.angle, c.size, "#333");
    EXPECT_EQ(s, "<polygon points=\"" + c.points + "\" fill=\"#333\"/>");
  }
  std::string s;
  write_arrowhead(s, 0, 0, 0, 1, "\"><script>");
  // The colour goes into a quoted attribute and has to be escaped for it.
  EXPECT_NE(s.find("fill=\"&quot;&gt;&lt;script&gt;\"/>"), std::string::npos);
}

TEST(RenderCollect, Gathers) {
  const Strings src = {"a", "b", "c"};
  // Entry i of an index list names the source item that lands at position i; an index may occur
  // more than once.
  const std::vector<std::size_t> perm = {2, 0, 1}, twice = {1, 1};
  EXPECT_EQ(gather_labels(perm, src), (Strings{"c", "a", "b"}));
  EXPECT_EQ(gather_labels(twice, src), (Strings{"b", "b"}));
  EXPECT_TRUE(gather_labels({}, src).empty());
  const std::vector<std::vector<double>> vecs = {{1, 2}, {3}};
  auto g = gather_value_vectors(std::vector<std::size_t>{1, 0}, vecs);
  EXPECT_EQ(g, (std::vector<std::vector<double>>{{3}, {1, 2}}));
  // A type local to this test, so gather_series() must work for any element type that fits, not
  // just one fixed series type.
  struct Series {
    std::string name;
    std::vector<double> values;
  };
  const std::vector<Series> ser = {{"s0", {1}}, {"s1", {2, 3}}};
  auto gs = gather_series(std::vector<std::size_t>{1}, ser);
  // Changing the gathered item must leave the source alone, which shows that the result holds
  // copies.
  gs[0].values.push_back(9);
  gs[0].name = "changed";
  EXPECT_EQ(ser[1].name, "s1");
  EXPECT_EQ(ser[1].values.size(), 2u);
}

TEST(RenderCollect, IntRangeAndJson) {
  // Both ends are included and each integer is multiplied by the step: 0 to 3 by 25 gives 0, 25,
  // 50, 75. A start above the end gives an empty list.
  EXPECT_EQ(collect_int_range(0, 3, 25), (std::vector<std::int32_t>{0, 25, 50, 75}));
  EXPECT_EQ(collect_int_range(2, 2, 7), (std::vector<std::int32_t>{14}));
  EXPECT_TRUE(collect_int_range(3, 2, 7).empty());
  EXPECT_EQ(collect_int_range(-1, 0, 5), (std::vector<std::int32_t>{-5, 0}));
  EXPECT_EQ(collect_int_range(1, 1, 0x80000000u), (std::vector<std::int32_t>{-2147483647 - 1}));  // wraps
  // JSON has no NaN or infinity, so these become null and the list keeps its length and positions.
  const auto nums = collect_json_numbers({1.5, kNaN, -std::numeric_limits<double>::infinity(), 0});
  ASSERT_EQ(nums.size(), 4u);
  EXPECT_EQ(nums[0].as_f64(), 1.5);
  EXPECT_TRUE(nums[1].is_null());
  EXPECT_TRUE(nums[2].is_null());
  EXPECT_TRUE(nums[3].is_number());
  EXPECT_EQ(nums[3].number(), 0.0);
  const auto strs = collect_json_strings({"say \"hi\""});
  ASSERT_EQ(strs.size(), 1u);
  EXPECT_EQ(strs[0].str(), "say \"hi\"");
}
