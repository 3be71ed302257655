/*
 * Pins down how bar series are cut out of chart input and out of plot command values. Both tests
 * pass the result to one helper that compares names and values in order, doubles by exact
 * equality. Chart input may hold ready rows or one flat list; in the flat form the label count is
 * the block length.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "services/plot/statistical/bar/bar_series.hpp"
#include "services/plot/statistical/bar/group_stack_cmd.hpp"

using namespace korv::plot;

namespace {
using Names = std::vector<std::string>;
using Vals = std::vector<double>;

struct Expect {
  std::string name;
  Vals values;
};

void expect_series(const std::vector<BarSeries>& got, const std::vector<Expect>& want) {
  // A size mismatch returns from this helper before the loop can index past the end; the calling
  // test goes on.
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t i = 0; i < want.size(); ++i) {
    EXPECT_EQ(got[i].name, want[i].name) << i;
    EXPECT_EQ(got[i].values, want[i].values) << i;
  }
}

TEST(BarSeriesInput, BothForms) {
  struct Case {
    const char* name;
    // Missing and empty differ: an empty row list still wins over the flat values and gives no
    // series.
    std::optional<std::vector<Vals>> series;
    std::optional<Vals> values;
    std::optional<Names> names;
    std::size_t labels;
    std::vector<Expect> want;
  };
  const std::vector<Case> cases = {
      {"rows keep their lengths", std::vector<Vals>{{1, 2}, {3, 4, 5}}, std::nullopt, Names{"A"}, 2,
       {{"A", {1, 2}}, {"S2", {3, 4, 5}}}},
      {"empty rows", std::vector<Vals>{}, Vals{1}, Names{"A", "B"}, 1, {}},
      {"rows win over values", std::vector<Vals>{{7}}, Vals{1, 2}, std::nullopt, 3, {{"S1", {7}}}},
      {"flat padded", std::nullopt, Vals{1, 2, 3, 4}, Names{"A", "B"}, 3, {{"A", {1, 2, 3}}, {"B", {4, 0, 0}}}},
      {"flat surplus ignored", std::nullopt, Vals{1, 2, 3, 4, 5}, Names{"A"}, 2, {{"A", {1, 2}}}},
      {"no labels", std::nullopt, Vals{1, 2}, Names{"A"}, 0, {}},
      {"no names", std::nullopt, Vals{1, 2}, std::nullopt, 2, {}},
      {"no values", std::nullopt, std::nullopt, Names{"A"}, 2, {{"A", {0, 0}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ChartData data;
    ChartOptions opt;
    data.series = c.series;
    data.values = c.values;
    opt.series_names = c.names;
    expect_series(bar_series_from_input(data, opt, c.labels), c.want);
  }
}

TEST(CommandSeries, FlatBlocks) {
  const Vals seven = {1, 2, 3, 4, 5, 6, 7};
  const Vals six = {1, 2, 3, 4, 5, 6};
  const Names two = {"a", "b"}, four = {"a", "b", "c", "d"};
  // Without names the values fix the block count: 7 values in blocks of 3 give three series, the
  // last padded to 7, 0, 0. With names the name count decides, so two names drop the 7 and four
  // leave c and d as zeros.
  expect_series(command_series(nullptr, &seven, 3), {{"", {1, 2, 3}}, {"", {4, 5, 6}}, {"", {7, 0, 0}}});
  expect_series(command_series(&two, &seven, 3), {{"a", {1, 2, 3}}, {"b", {4, 5, 6}}});
  expect_series(command_series(&four, &six, 3),
                {{"a", {1, 2, 3}}, {"b", {4, 5, 6}}, {"c", {0, 0, 0}}, {"d", {0, 0, 0}}});
  expect_series(command_series(nullptr, nullptr, 3), {});
  expect_series(command_series(nullptr, &seven, 0), {});
  // With a block length of 0, names still yield one empty series apiece, unlike the chart input
  // with zero labels.
  expect_series(command_series(&two, &seven, 0), {{"a", {}}, {"b", {}}});
}

}  // namespace
